#pragma once

#include <QList>
#include <QString>

namespace ado {

// An ODBC data source the driver manager knows, by the name a connection
// string gives as DSN, and the description of its driver.
struct OdbcDataSource {
    QString name;
    QString description;
    bool operator==(const OdbcDataSource &) const = default;
};

// The data sources of the user and of the system, as the driver manager
// lists them (its odbc.ini files), in its order; empty when there is no
// driver manager or no source.
QList<OdbcDataSource> odbcDataSources();

} // namespace ado
