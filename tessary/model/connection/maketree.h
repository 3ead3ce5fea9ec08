#pragma once

#include "platform/ado/connection.h"
#include "platform/vb/variant.h"

#include <QString>

namespace tessary {

// Registers an open connection and builds and fills its connection node
// under the root "Connections" (which it adds when missing): the connection
// array's next number, its companion and broker, the provider's separators,
// the node's data, the selection and the first level of the branch. Returns
// the fill's result; the new number is the last index of gConnections.
int MakeTree(const QString &pathForFilenameTranslation,
             const QString &extensionForFilenameTranslation, const QString &conText,
             const ado::ConnectionPtr &cnn, const vb::Variant &connProps = {},
             const vb::Variant &fileType = {});

// Adds the root node "Connections" when the tree has none.
void AddRootNode();

} // namespace tessary
