#pragma once

// Set-up shared by the tests of the control library: its server libraries,
// and SQLite files made by the test.

#include "platform/ado/connection.h"
#include "platform/ado/connectionstring.h"
#include "platform/com/classfactory.h"

#include <QFile>
#include <QString>

namespace testsupport {

// Servers are found in the given build folder, never through the user's
// class registry.
inline void useServersIn(const char *folder) {
    qputenv("CORVANE_CLASS_REGISTRY", "/nonexistent/classes.ini");
    com::setServerSearchPath({QString::fromUtf8(folder)});
}

// A connection to a new, empty database file (an empty file is an empty
// SQLite database). The path is a quoted value of its own, whatever it holds.
inline ado::ConnectionPtr openNewDatabase(const QString &path) {
    QFile(path).open(QIODevice::WriteOnly);
    ado::ConnectionString text;
    text.set(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    text.set(QStringLiteral("Data Source"), path);
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(text.toString());
    return connection;
}

} // namespace testsupport
