#include "platform/ado/odbcdatasources.h"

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

} // namespace ado
