#pragma once

#include "tessary/model/connection/cconnection.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tessary {

// The images of the objects a reading puts into the tree before their nodes
// are made. An object with a script file shows the file's state; what that
// needs is read once a reading (the script folder and its files), not once
// an object.
class FolderImages {
public:
    explicit FolderImages(CConnection connection) : m_connection(std::move(connection)) {}

    // The image of the object, or nothing when it can be told only from the
    // object's node: its script file is compared with the database.
    std::optional<int> image(int objectType, const QString &schema, const QString &name);

private:
    // The files of a folder, each with whether it is read-only.
    const QHash<QString, bool> &filesIn(const QString &folder);

    CConnection m_connection;
    std::optional<QString> m_scriptFolder; // read on the first object that needs it
    QHash<QString, QHash<QString, bool>> m_files;
};

} // namespace tessary
