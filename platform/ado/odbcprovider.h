#pragma once

#include "platform/ado/provider.h"

namespace ado {

// Any database with an ODBC driver, through the unixODBC driver manager:
// "Provider=MSDASQL;DSN=<name>;UID=...;PWD=..." or
// "Provider=MSDASQL;Driver={<driver>};Server=...;Database=...". The ODBC
// part may also be given as Extended Properties. "Data Source", "User ID",
// "Password" and "Initial Catalog" stand for DSN, UID, PWD and DATABASE;
// Prompt (1-4) is kept, but no driver dialog is ever shown.
class OdbcProvider : public Provider {
public:
    explicit OdbcProvider(QString name = QStringLiteral("MSDASQL")) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    std::unique_ptr<Session> open(const ConnectionString &options, int mode) override;
    bool overNetwork() const override { return true; }

    // The ODBC connection string for a data-layer connection string.
    static QString odbcConnectionString(const ConnectionString &options);

    // Makes the provider known under "MSDASQL" and "ODBC" (once).
    static void registerProviders();

private:
    QString m_name;
};

} // namespace ado
