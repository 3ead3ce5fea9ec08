#include "platform/ado/odbcdialect.h"

namespace ado::odbc {

namespace {

// psqlodbc lists relations of the kinds r, v, m, f and p ordered by schema
// and name (names sort bytewise). Without ShowSystemTables it leaves out pg_catalog,
// information_schema, pg_toast and pg_temp_1 unless system tables are asked
// for. It types every relation of a system schema (information_schema or one
// starting "pg_", as temporary tables' schemas do) "SYSTEM TABLE", and lists
// such rows only where system tables are asked for or, for views, where
// views are. A name restricted without its schema is looked for in the
// current schema only, if there is one. It gives no remarks.
const TablesQuery postgresTables{
    "psqlodbc",
    "ShowSystemTables=0;ExtraSysTablePrefixes=;LowerCaseIdentifier=0",
    "SELECT current_database(), CAST(CASE getdatabaseencoding() WHEN 'UTF8' THEN 1 ELSE 0 END AS "
    "smallint)",
    "SELECT t.nspname, t.relname, CASE WHEN t.system THEN 's' ELSE t.relkind END FROM (SELECT "
    "n.nspname, c.relname, c.relkind, n.nspname = 'information_schema' OR substr(n.nspname, 1, 3) "
    "= 'pg_' AS system FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
    "c.relnamespace WHERE c.relkind IN ('r', 'v', 'm', 'f', 'p')) t WHERE TRUE",
    " ORDER BY t.nspname, t.relname",
    "t.nspname = ?",
    "t.relname = ?",
    "(t.nspname = current_schema() OR current_schema() IS NULL)",
    {
        {"", "t.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast', 'pg_temp_1') "
             "AND (t.relkind = 'v' OR NOT t.system)"},
        {"TABLE", "t.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast', "
                  "'pg_temp_1') AND t.relkind <> 'v' AND NOT t.system"},
        {"VIEW", "t.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast', 'pg_temp_1') "
                 "AND t.relkind = 'v'"},
        {"SYSTEM TABLE", "t.system"},
        {"MATVIEW", "t.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast', "
                    "'pg_temp_1') AND t.relkind = 'm' AND NOT t.system"},
        {"FOREIGN TABLE", "t.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast', "
                          "'pg_temp_1') AND t.relkind = 'f' AND NOT t.system"},
    },
    {
        {"s", "SYSTEM TABLE"},
        {"r", "TABLE"},
        {"p", "TABLE"},
        {"v", "VIEW"},
        {"m", "MATVIEW"},
        {"f", "FOREIGN TABLE"},
    },
};

// The keys of KEY_COLUMN_USAGE with their rules, in the columns of
// SQLForeignKeys; names compare as the engine keeps them (BINARY), so that
// tables whose names differ only in case are told apart.
#define MARIADB_FOREIGN_KEYS(side)                                                                 \
    "SELECT k.REFERENCED_TABLE_SCHEMA, NULL, k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, "  \
    "k.TABLE_SCHEMA, NULL, k.TABLE_NAME, k.COLUMN_NAME, k.ORDINAL_POSITION, CASE r.UPDATE_RULE "   \
    "WHEN 'CASCADE' THEN 0 WHEN 'SET NULL' THEN 2 WHEN 'NO ACTION' THEN 3 WHEN 'SET DEFAULT' "     \
    "THEN 4 ELSE 1 END, CASE r.DELETE_RULE WHEN 'CASCADE' THEN 0 WHEN 'SET NULL' THEN 2 WHEN 'NO " \
    "ACTION' THEN 3 WHEN 'SET DEFAULT' THEN 4 ELSE 1 END, k.CONSTRAINT_NAME, "                     \
    "r.UNIQUE_CONSTRAINT_NAME, 7 FROM information_schema.KEY_COLUMN_USAGE k JOIN "                 \
    "information_schema.REFERENTIAL_CONSTRAINTS r ON r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA "   \
    "AND r.CONSTRAINT_NAME = k.CONSTRAINT_NAME AND r.TABLE_NAME = k.TABLE_NAME WHERE "             \
    "k.REFERENCED_TABLE_NAME IS NOT NULL AND k." side "TABLE_SCHEMA = COALESCE(?, DATABASE()) "    \
    "AND BINARY k." side "TABLE_NAME = ? ORDER BY k.TABLE_SCHEMA, k.TABLE_NAME, "                  \
    "k.CONSTRAINT_NAME, k.ORDINAL_POSITION"

// A held cursor is filled once, as its statement ends; it moves both ways.
const PlacesQueries postgresPlaces{"DECLARE %1 SCROLL CURSOR WITH HOLD FOR %2",
                                   "MOVE FORWARD %2 IN %1",
                                   "MOVE ABSOLUTE %2 IN %1",
                                   "FETCH FORWARD %4 FROM %1",
                                   0,
                                   "CLOSE %1"};
// A temporary table of the session numbers the rows as the query gives them;
// one that does not take part in transactions keeps them whatever the
// session's transactions do.
const PlacesQueries mariadbPlaces{
    "CREATE TEMPORARY TABLE %1 (tessary_place BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY) "
    "ENGINE=MyISAM %2",
    nullptr,
    nullptr,
    "SELECT * FROM %1 WHERE tessary_place BETWEEN %2 AND %3 ORDER BY tessary_place",
    1,
    "DROP TEMPORARY TABLE IF EXISTS %1"};

const Dialect dialects[] = {
    {"PostgreSQL", "SELECT datname FROM pg_catalog.pg_database WHERE NOT datistemplate ORDER BY 1",
     "SELECT current_database(), schemaname, viewname, definition FROM pg_catalog.pg_views",
     "SELECT current_database(), n.nspname, p.proname, pg_catalog.pg_get_functiondef(p.oid) "
     "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
     "WHERE p.prokind IN ('f', 'p') AND n.nspname NOT IN ('pg_catalog', 'information_schema')",
     "SELECT table_catalog, table_schema, table_name, column_name FROM information_schema.columns "
     "WHERE table_name = ? AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')",
     true, false, false, &postgresTables, nullptr, nullptr, nullptr,
     " unknown json xml point line lseg box path polygon circle ", false,
     // The first statement of a transaction starts at its start.
     "SELECT CASE WHEN statement_timestamp() <> transaction_timestamp() THEN 1 ELSE 0 END",
     &postgresPlaces},
    {"MariaDB", "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA ORDER BY 1",
     "SELECT TABLE_SCHEMA, NULL, TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS",
     "SELECT ROUTINE_SCHEMA, NULL, ROUTINE_NAME, ROUTINE_DEFINITION "
     "FROM information_schema.ROUTINES",
     "SELECT TABLE_SCHEMA, NULL, TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
     "WHERE TABLE_NAME = ? AND EXTRA LIKE '%auto_increment%'",
     true, true, true, nullptr, MARIADB_FOREIGN_KEYS(""), MARIADB_FOREIGN_KEYS("REFERENCED_"),
     "BINARY %1 = ?", nullptr, true, "SELECT @@in_transaction", &mariadbPlaces},
    {"MySQL", "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA ORDER BY 1",
     "SELECT TABLE_SCHEMA, NULL, TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS",
     "SELECT ROUTINE_SCHEMA, NULL, ROUTINE_NAME, ROUTINE_DEFINITION "
     "FROM information_schema.ROUTINES",
     "SELECT TABLE_SCHEMA, NULL, TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
     "WHERE TABLE_NAME = ? AND EXTRA LIKE '%auto_increment%'",
     false, true, true, nullptr, MARIADB_FOREIGN_KEYS(""), MARIADB_FOREIGN_KEYS("REFERENCED_"),
     "BINARY %1 = ?"},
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
                      false,
                      nullptr};

#undef MARIADB_FOREIGN_KEYS

} // namespace

const Dialect &dialectFor(const QString &dbmsName) {
    for (const Dialect &d : dialects)
        if (dbmsName.startsWith(QLatin1String(d.dbmsName), Qt::CaseInsensitive))
            return d;
    return general;
}

SqlLexis lexisOf(const Dialect &dialect) {
    const QLatin1String name(dialect.dbmsName);
    SqlLexis lexis;
    lexis.dollarQuotes = name == QLatin1String("PostgreSQL");
    lexis.backslashEscapes = lexis.hashComments =
        name == QLatin1String("MariaDB") || name == QLatin1String("MySQL");
    return lexis;
}

} // namespace ado::odbc
