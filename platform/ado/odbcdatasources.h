#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// The drivers the driver manager has registered (its odbcinst.ini), by the
// names a connection string gives as Driver.
QStringList odbcDrivers();

// Why a connection string taken from a file is not opened, or an empty text
// when it may be: the driver manager loads whatever library a "Driver=" names
// (by a path, or a name it has not registered), and reads or writes the
// files "FileDSN=" and "SaveFile=" name. A file may therefore name a driver
// only by a name the driver manager has registered. Extended Properties are
// looked into as well.
QString odbcDriverRefusal(const QString &connectionString);

} // namespace ado
