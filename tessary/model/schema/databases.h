#pragma once

#include "platform/adox/catalog.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"

#include <QString>

namespace tessary::DataBases {

// Builds and rebuilds a connection's branch of the tree from what the
// provider reports. Levels are read lazily: catalogs, schemas and package
// containers get a placeholder child and are read when expanded. Every step
// runs with errors ignored; a source of objects that cannot be read is
// reported once in the error box and adds nothing.

// The catalogs of a connection (empty: the active one); the result of the
// lower level when the reading went down to it, else 0.
int FillConnectionNode(const CConnection &connection = {});
// The schemas of a catalog, or of a connection without catalogs.
int FillCatalogNode(const CNode &node);
// Folders and objects below a node (empty: the active node), or the members
// of a package. The node to select afterwards: keyToSelect, replaced by the
// key of a new folder captioned folderToSelect or a new object named
// nameToSelect. Result: the number of rows placed in "Tables".
int FillSchemaNode(const CNode &node, QString nameToSelect = {}, QString keyToSelect = {},
                   QString folderToSelect = {});
void FillObjectObjects(const CNode &node);
// Where a new node goes under the node with that key: appended last, but
// before the temporary commands folder.
void InsertPosition(QString &key, int &relationship);
void RefreshNode(const CNode &node = {});
void RefreshAllConnections();
// Drops the selected object after asking, unloading every window of it.
void DeleteActiveObject();
// Drops one object through the catalog, else by statement; errors reach the
// caller.
void DropObject(const adox::CatalogPtr &catalog, const QString &name, int objectType);

// The object type and folder type of a row's raw type text.
int ObjectTypeOfRow(const QString &rawType);
QString FolderTypeOfRow(const QString &rawType, const QString &providerKey);
int MemberTypeOfRow(const QString &rawType);

} // namespace tessary::DataBases
