#pragma once

#include "platform/ado/provider.h"

namespace ado {

// The embedded file database: "Provider=SQLite;Data Source=<file>".
// Connection string keys: Data Source (the file; ":memory:" for a private
// database), Mode (Read, ReadWrite, Share Deny None...), Busy Timeout (ms a
// locked database is waited for, 2000 by default), Extended Properties.
class SqliteProvider : public Provider {
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    std::unique_ptr<Session> open(const ConnectionString &options, int mode) override;

    // Makes a new, empty database file; raises when it exists already.
    static void createDatabase(const QString &path);
};

} // namespace ado
