#include "platform/ado/odbcdatasources.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/odbchandle.h"
#include "platform/vb/err.h"

namespace ado {

QList<OdbcDataSource> odbcDataSources() {
    QList<OdbcDataSource> sources;
    SQLHENV env = SQL_NULL_HENV;
    if (!vb::resumeNext([&] { env = odbc::environment(); }) || env == SQL_NULL_HENV) {
        vb::Err().Clear();
        return sources;
    }
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR description[512];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(
        SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                        description, SQLSMALLINT(std::size(description)), &descriptionLength))) {
        direction = SQL_FETCH_NEXT;
        OdbcDataSource source{odbc::fromWide(name), odbc::fromWide(description)};
        if (!source.name.isEmpty() && !sources.contains(source))
            sources << source;
    }
    return sources;
}

QStringList odbcDrivers() {
    QStringList drivers;
    SQLHENV env = SQL_NULL_HENV;
    if (!vb::resumeNext([&] { env = odbc::environment(); }) || env == SQL_NULL_HENV) {
        vb::Err().Clear();
        return drivers;
    }
    SQLWCHAR name[512];
    SQLWCHAR attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversW(env, direction, name, SQLSMALLINT(std::size(name)),
                                     &nameLength, attributes, SQLSMALLINT(std::size(attributes)),
                                     &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        const QString driver = odbc::fromWide(name);
        if (!driver.isEmpty() && !drivers.contains(driver, Qt::CaseInsensitive))
            drivers << driver;
    }
    return drivers;
}

namespace {

QString driverRefusal(const QString &connectionString, int depth) {
    const ConnectionString text(connectionString);
    for (const auto &[givenKey, givenValue] : text.pairs()) {
        const QString key = givenKey.trimmed();
        const QString value = ConnectionString::unbraced(givenValue).trimmed();
        auto is = [&](const char *name) {
            return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (value.isEmpty())
            continue;
        if (is("FileDSN") || is("SaveFile"))
            return QStringLiteral(
                       "The connection names the file data source '%1' (%2). A connection file "
                       "may name an ODBC data source only by its name, and its driver only by a "
                       "name the ODBC driver manager has registered.")
                .arg(value, key);
        if (is("Driver")) {
            if (value.contains(u'/') || value.contains(u'\\'))
                return QStringLiteral(
                           "The connection names the ODBC driver by the path '%1'. A connection "
                           "file may name a driver only by a name the ODBC driver manager has "
                           "registered (odbcinst.ini), so that opening it never loads a library "
                           "of its own choosing.")
                    .arg(value);
            if (!odbcDrivers().contains(value, Qt::CaseInsensitive))
                return QStringLiteral(
                           "The connection names the ODBC driver '%1', which the ODBC driver "
                           "manager has not registered. A connection file may name a driver "
                           "only by a name registered in odbcinst.ini, so that opening it never "
                           "loads a library of its own choosing.")
                    .arg(value);
        }
        if (depth < 8 && value.contains(u'=')) {
            const QString nested = driverRefusal(value, depth + 1);
            if (!nested.isEmpty())
                return nested;
        }
    }
    return {};
}

} // namespace

QString odbcDriverRefusal(const QString &connectionString) {
    return driverRefusal(connectionString, 0);
}

} // namespace ado
