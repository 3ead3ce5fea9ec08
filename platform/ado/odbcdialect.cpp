#include "platform/ado/odbcdialect.h"

namespace ado::odbc {

namespace {

const Dialect dialects[] = {
    {"PostgreSQL", "SELECT datname FROM pg_catalog.pg_database WHERE NOT datistemplate ORDER BY 1",
     "SELECT current_database(), schemaname, viewname, definition FROM pg_catalog.pg_views",
     "SELECT current_database(), n.nspname, p.proname, pg_catalog.pg_get_functiondef(p.oid) "
     "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
     "WHERE p.prokind IN ('f', 'p') AND n.nspname NOT IN ('pg_catalog', 'information_schema')",
     "SELECT table_catalog, table_schema, table_name, column_name FROM information_schema.columns "
     "WHERE table_name = ? AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')",
     true, false, false},
    {"MariaDB", "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA ORDER BY 1",
     "SELECT TABLE_SCHEMA, NULL, TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS",
     "SELECT ROUTINE_SCHEMA, NULL, ROUTINE_NAME, ROUTINE_DEFINITION "
     "FROM information_schema.ROUTINES",
     "SELECT TABLE_SCHEMA, NULL, TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
     "WHERE TABLE_NAME = ? AND EXTRA LIKE '%auto_increment%'",
     true, true, true},
    {"MySQL", "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA ORDER BY 1",
     "SELECT TABLE_SCHEMA, NULL, TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS",
     "SELECT ROUTINE_SCHEMA, NULL, ROUTINE_NAME, ROUTINE_DEFINITION "
     "FROM information_schema.ROUTINES",
     "SELECT TABLE_SCHEMA, NULL, TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
     "WHERE TABLE_NAME = ? AND EXTRA LIKE '%auto_increment%'",
     false, true, true},
};

const Dialect general{"",
                      nullptr,
                      "SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, VIEW_DEFINITION "
                      "FROM INFORMATION_SCHEMA.VIEWS",
                      "SELECT ROUTINE_CATALOG, ROUTINE_SCHEMA, ROUTINE_NAME, ROUTINE_DEFINITION "
                      "FROM INFORMATION_SCHEMA.ROUTINES",
                      nullptr,
                      false,
                      false,
                      false};

} // namespace

const Dialect &dialectFor(const QString &dbmsName) {
    for (const Dialect &d : dialects)
        if (dbmsName.startsWith(QLatin1String(d.dbmsName), Qt::CaseInsensitive))
            return d;
    return general;
}

} // namespace ado::odbc
