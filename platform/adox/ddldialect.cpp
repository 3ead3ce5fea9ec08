/*
 * Turns a provider or engine name into the wording that engine uses for catalog statements and
 * column types. ddlDialectFor picks a row of dialects by name prefix, or else the general one;
 * typeName uses that row's typeColumn to choose a spelling from the type tables, and
 * columnTypesQuery uses its key to choose a query. It is all constant data, so no call has to come
 * first, but the tables depend on each other: a key or a column position changed in one has to be
 * changed in the others.
 */
#include "platform/adox/ddldialect.h"

namespace adox {

using namespace ado;

namespace {

// Column order of the spellings: SQLite, PostgreSQL, MariaDB, SQL Server,
// Oracle, and the general SQL ones. %1 is the size or precision, %2 the scale.
struct TypeSpelling {
    DataTypeEnum type;
    // The place in this array is DdlDialect::typeColumn, so it runs from 0 to 5. A spelling left
    // out of a row becomes a null pointer, which typeName tests for in beyondDoubleSpellings but
    // not in typeSpellings.
    const char *names[6];
};

// Where an engine lacks a type, the row holds a near one: PostgreSQL has no one-byte integer, so
// adTinyInt becomes SMALLINT, and SQL Server's tinyint is unsigned, so adTinyInt becomes smallint
// there while adUnsignedTinyInt stays tinyint. A type not listed is written as adVarWChar, so that
// row has to stay.
const TypeSpelling typeSpellings[] = {
    {adSmallInt, {"SMALLINT", "SMALLINT", "SMALLINT", "smallint", "NUMBER(5)", "SMALLINT"}},
    {adInteger, {"INTEGER", "INTEGER", "INT", "int", "NUMBER(10)", "INTEGER"}},
    {adTinyInt, {"TINYINT", "SMALLINT", "TINYINT", "smallint", "NUMBER(3)", "SMALLINT"}},
    {adUnsignedTinyInt,
     {"TINYINT", "SMALLINT", "TINYINT UNSIGNED", "tinyint", "NUMBER(3)", "SMALLINT"}},
    {adBigInt, {"BIGINT", "BIGINT", "BIGINT", "bigint", "NUMBER(19)", "BIGINT"}},
    {adBoolean, {"BOOLEAN", "BOOLEAN", "BOOL", "bit", "CHAR(1)", "SMALLINT"}},
    {adSingle, {"REAL", "REAL", "FLOAT", "real", "BINARY_FLOAT", "REAL"}},
    {adDouble, {"DOUBLE", "DOUBLE PRECISION", "DOUBLE", "float", "FLOAT", "DOUBLE PRECISION"}},
    {adCurrency,
     {"MONEY", "NUMERIC(19,4)", "DECIMAL(19,4)", "money", "NUMBER(19,4)", "DECIMAL(19,4)"}},
    {adNumeric,
     {"NUMERIC(%1,%2)", "NUMERIC(%1,%2)", "DECIMAL(%1,%2)", "decimal(%1,%2)", "NUMBER(%1,%2)",
      "DECIMAL(%1,%2)"}},
    {adDecimal,
     {"NUMERIC(%1,%2)", "NUMERIC(%1,%2)", "DECIMAL(%1,%2)", "decimal(%1,%2)", "NUMBER(%1,%2)",
      "DECIMAL(%1,%2)"}},
    {adDate, {"DATETIME", "TIMESTAMP", "DATETIME", "datetime", "DATE", "TIMESTAMP"}},
    {adDBTimeStamp, {"DATETIME", "TIMESTAMP", "DATETIME", "datetime", "DATE", "TIMESTAMP"}},
    {adDBDate, {"DATE", "DATE", "DATE", "date", "DATE", "DATE"}},
    {adDBTime, {"TIME", "TIME", "TIME", "time", "DATE", "TIME"}},
    {adChar, {"CHAR(%1)", "CHAR(%1)", "CHAR(%1)", "char(%1)", "CHAR(%1)", "CHAR(%1)"}},
    {adWChar, {"CHAR(%1)", "CHAR(%1)", "CHAR(%1)", "nchar(%1)", "NCHAR(%1)", "CHAR(%1)"}},
    {adVarChar,
     {"VARCHAR(%1)", "VARCHAR(%1)", "VARCHAR(%1)", "varchar(%1)", "VARCHAR2(%1)", "VARCHAR(%1)"}},
    {adVarWChar,
     {"VARCHAR(%1)", "VARCHAR(%1)", "VARCHAR(%1)", "nvarchar(%1)", "NVARCHAR2(%1)", "VARCHAR(%1)"}},
    {adLongVarChar, {"TEXT", "TEXT", "LONGTEXT", "text", "CLOB", "VARCHAR(8000)"}},
    {adLongVarWChar, {"TEXT", "TEXT", "LONGTEXT", "ntext", "NCLOB", "VARCHAR(8000)"}},
    {adBinary, {"BINARY(%1)", "BYTEA", "BINARY(%1)", "binary(%1)", "RAW(%1)", "BINARY(%1)"}},
    {adVarBinary,
     {"VARBINARY(%1)", "BYTEA", "VARBINARY(%1)", "varbinary(%1)", "RAW(%1)", "VARBINARY(%1)"}},
    {adLongVarBinary, {"BLOB", "BYTEA", "LONGBLOB", "image", "BLOB", "BLOB"}},
    {adGUID, {"GUID", "UUID", "CHAR(38)", "uniqueidentifier", "RAW(16)", "CHAR(38)"}},
};

// Exact numbers of more digits than a double keeps (15), where the engine's
// own spelling would store them as doubles: SQLite makes every value of a
// NUMERIC column the nearest double, while a column of no affinity keeps the
// digits it is given. Null: the spelling of typeSpellings.
constexpr int DoubleDigits = 15;
// SQLite derives the affinity from the type's text: "BLOB" in it gives none, while plain DECIMAL
// gives the numeric one. Another name would have to keep "BLOB" and avoid "INT", "CHAR", "CLOB"
// and "TEXT", which SQLite looks for first.
const TypeSpelling beyondDoubleSpellings[] = {
    {adNumeric, {"DECIMAL_BLOB(%1,%2)", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {adDecimal, {"DECIMAL_BLOB(%1,%2)", nullptr, nullptr, nullptr, nullptr, nullptr}},
};

// Rows are filled by position and most fields are strings, so two of them swapped still compile. A
// new field needs its value at the same place in each row and in general, unless it goes last with
// a default. The closing flags may be left out: MariaDB and SQL Server take the defaults of
// DdlDialect. PostgreSQL fills both alterColumn slots because it changes type and nullability in
// separate statements; MODIFY and SQL Server's ALTER COLUMN take a whole definition at once.
const DdlDialect dialects[] = {
    {"SQLite",
     "\"",
     "\"",
     0,
     "INTEGER",
     "CREATE TABLE {table} ({columns})",
     "DROP TABLE {table}",
     "ALTER TABLE {table} RENAME TO {new}",
     "ALTER TABLE {table} RENAME COLUMN {column} TO {new}",
     "ALTER TABLE {table} ADD COLUMN {definition}",
     "ALTER TABLE {table} DROP COLUMN {column}",
     {"", ""},
     "NOT NULL",
     "NULL",
     "CREATE {unique}INDEX {index} ON {table} ({columns})",
     "DROP INDEX {index}",
     "",
     "",
     "",
     "",
     "CREATE VIEW {view} AS {text}",
     "DROP VIEW {view}",
     false,
     "INTEGER PRIMARY KEY AUTOINCREMENT",
     "",
     "",
     true,
     true,
     true},
    {"PostgreSQL",
     "\"",
     "\"",
     1,
     "SERIAL",
     "CREATE TABLE {table} ({columns})",
     "DROP TABLE {table}",
     "ALTER TABLE {table} RENAME TO {new}",
     "ALTER TABLE {table} RENAME COLUMN {column} TO {new}",
     "ALTER TABLE {table} ADD COLUMN {definition}",
     "ALTER TABLE {table} DROP COLUMN {column}",
     {"ALTER TABLE {table} ALTER COLUMN {column} TYPE {type}",
      "ALTER TABLE {table} ALTER COLUMN {column} {nullability}"},
     "SET NOT NULL",
     "DROP NOT NULL",
     "CREATE {unique}INDEX {index} ON {table} ({columns})",
     "DROP INDEX {schema}{index}",
     "ALTER TABLE {table} ADD CONSTRAINT {name} {constraint}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "CREATE VIEW {view} AS {text}",
     "DROP VIEW {view}",
     false,
     "SERIAL PRIMARY KEY",
     "ALTER TABLE {table} ALTER COLUMN {column} SET DEFAULT {default}",
     "ALTER TABLE {table} ALTER COLUMN {column} DROP DEFAULT",
     true,
     true,
     true},
    {"MariaDB",
     "`",
     "`",
     2,
     "INT AUTO_INCREMENT",
     "CREATE TABLE {table} ({columns})",
     "DROP TABLE {table}",
     "ALTER TABLE {table} RENAME TO {new}",
     "ALTER TABLE {table} RENAME COLUMN {column} TO {new}",
     "ALTER TABLE {table} ADD COLUMN {definition}",
     "ALTER TABLE {table} DROP COLUMN {column}",
     {"ALTER TABLE {table} MODIFY {definition}", ""},
     "NOT NULL",
     "NULL",
     "CREATE {unique}INDEX {index} ON {table} ({columns})",
     "DROP INDEX {index} ON {table}",
     "ALTER TABLE {table} ADD CONSTRAINT {name} {constraint}",
     "ALTER TABLE {table} DROP PRIMARY KEY",
     "ALTER TABLE {table} DROP FOREIGN KEY {name}",
     "ALTER TABLE {table} DROP INDEX {name}",
     "CREATE VIEW {view} AS {text}",
     "DROP VIEW {view}",
     false,
     "INT AUTO_INCREMENT PRIMARY KEY",
     "",
     ""},
    {"SQL Server",
     "[",
     "]",
     3,
     "int IDENTITY(1,1)",
     "CREATE TABLE {table} ({columns})",
     "DROP TABLE {table}",
     "EXEC sp_rename ?, ?",
     "EXEC sp_rename ?, ?, 'COLUMN'",
     "ALTER TABLE {table} ADD {definition}",
     "ALTER TABLE {table} DROP COLUMN {column}",
     {"ALTER TABLE {table} ALTER COLUMN {definition}", ""},
     "NOT NULL",
     "NULL",
     "CREATE {unique}INDEX {index} ON {table} ({columns})",
     "DROP INDEX {index} ON {table}",
     "ALTER TABLE {table} ADD CONSTRAINT {name} {constraint}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "CREATE VIEW {view} AS {text}",
     "DROP VIEW {view}",
     true,
     "int IDENTITY(1,1) PRIMARY KEY",
     "",
     ""},
    {"Oracle",
     "\"",
     "\"",
     4,
     "NUMBER(10) GENERATED BY DEFAULT AS IDENTITY",
     "CREATE TABLE {table} ({columns})",
     "DROP TABLE {table}",
     "RENAME {oldname} TO {new}",
     "ALTER TABLE {table} RENAME COLUMN {column} TO {new}",
     "ALTER TABLE {table} ADD ({definition})",
     "ALTER TABLE {table} DROP COLUMN {column}",
     {"ALTER TABLE {table} MODIFY ({definition})", ""},
     "NOT NULL",
     "NULL",
     "CREATE {unique}INDEX {index} ON {table} ({columns})",
     "DROP INDEX {index}",
     "ALTER TABLE {table} ADD CONSTRAINT {name} {constraint}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "ALTER TABLE {table} DROP CONSTRAINT {name}",
     "CREATE VIEW {view} AS {text}",
     "DROP VIEW {view}",
     false,
     "NUMBER(10) GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY",
     "",
     "",
     false,
     true},
    {"SQL Anywhere",
     "\"",
     "\"",
     5,
     "INTEGER DEFAULT AUTOINCREMENT",
     "CREATE TABLE {table} ({columns})",
     "DROP TABLE {table}",
     "ALTER TABLE {table} RENAME {new}",
     "ALTER TABLE {table} RENAME {column} TO {new}",
     "ALTER TABLE {table} ADD {definition}",
     "ALTER TABLE {table} DROP {column}",
     {"ALTER TABLE {table} MODIFY {definition}", ""},
     "NOT NULL",
     "NULL",
     "CREATE {unique}INDEX {index} ON {table} ({columns})",
     "DROP INDEX {table}.{index}",
     "ALTER TABLE {table} ADD CONSTRAINT {name} {constraint}",
     "ALTER TABLE {table} DROP PRIMARY KEY",
     "ALTER TABLE {table} DROP FOREIGN KEY {name}",
     "ALTER TABLE {table} DROP UNIQUE {name}",
     "CREATE VIEW {view} AS {text}",
     "DROP VIEW {view}",
     false,
     "INTEGER DEFAULT AUTOINCREMENT PRIMARY KEY",
     "",
     "",
     false,
     false},
};

// Used when neither name is known. Its key is empty, so comparisons with an engine's key fail:
// columnTypesQuery gives no query, and the writer takes its counter types straight from the
// templates here. It shares type column 5 with SQL Anywhere, so a spelling changed there changes
// both.
const DdlDialect general{"",
                         "\"",
                         "\"",
                         5,
                         "INTEGER",
                         "CREATE TABLE {table} ({columns})",
                         "DROP TABLE {table}",
                         "ALTER TABLE {table} RENAME TO {new}",
                         "ALTER TABLE {table} RENAME COLUMN {column} TO {new}",
                         "ALTER TABLE {table} ADD {definition}",
                         "ALTER TABLE {table} DROP COLUMN {column}",
                         {"ALTER TABLE {table} ALTER COLUMN {definition}", ""},
                         "NOT NULL",
                         "NULL",
                         "CREATE {unique}INDEX {index} ON {table} ({columns})",
                         "DROP INDEX {index}",
                         "ALTER TABLE {table} ADD CONSTRAINT {name} {constraint}",
                         "ALTER TABLE {table} DROP CONSTRAINT {name}",
                         "ALTER TABLE {table} DROP CONSTRAINT {name}",
                         "ALTER TABLE {table} DROP CONSTRAINT {name}",
                         "CREATE VIEW {view} AS {text}",
                         "DROP VIEW {view}",
                         false,
                         "INTEGER PRIMARY KEY",
                         "",
                         ""};

// Which dialect a provider or engine name means: the first entry whose text
// starts the name (without regard to case).
struct DialectName {
    const char *prefix;
    // Has to equal a key of dialects letter for letter, as byKey compares exactly; otherwise
    // byName returns null and the search goes on as if the name were unknown.
    const char *key;
};
// The first match wins, so a prefix that begins another one would have to come after it. None of
// these does, so their order is free. A longer name matches too: "sqloledb.1" finds SQL Server.
const DialectName dialectNames[] = {
    {"SQLite", "SQLite"},
    {"PostgreSQL", "PostgreSQL"},
    {"MariaDB", "MariaDB"},
    {"MySQL", "MariaDB"},
    {"Microsoft SQL Server", "SQL Server"},
    {"SQLOLEDB", "SQL Server"},
    {"SQLNCLI", "SQL Server"},
    {"Oracle", "Oracle"},
    {"OraOLEDB", "Oracle"},
    {"MSDAORA", "Oracle"},
    {"ASAProv", "SQL Anywhere"},
    {"SQL Anywhere", "SQL Anywhere"},
    {"Adaptive Server Anywhere", "SQL Anywhere"},
};

const DdlDialect *byKey(const char *key) {
    for (const DdlDialect &d : dialects)
        if (qstrcmp(d.key, key) == 0)
            return &d;
    return nullptr;
}

// An empty name starts with none of the prefixes and gives null, which lets ddlDialectFor try its
// other name.
const DdlDialect *byName(const QString &name) {
    for (const DialectName &n : dialectNames)
        if (name.startsWith(QLatin1String(n.prefix), Qt::CaseInsensitive))
            return byKey(n.key);
    return nullptr;
}

} // namespace

QString columnTypesQuery(const DdlDialect &dialect) {
    // SQLite keeps the declared text itself; PostgreSQL writes a type with
    // its modifiers ("timestamp(3) with time zone", "numeric" of no
    // precision); MariaDB's column type holds its length, its sign and its
    // values ("int(10) unsigned", "enum('a','b')").
    static const std::pair<const char *, const char *> queries[] = {
        {"SQLite", "SELECT name, type FROM pragma_table_info(?2) WHERE ?1 IS NULL OR ?1 IS NOT "
                   "NULL ORDER BY cid"},
        {"PostgreSQL",
         "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod) FROM "
         "pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN "
         "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
         "COALESCE(?, current_schema()) AND c.relname = ? AND a.attnum > 0 AND NOT "
         "a.attisdropped ORDER BY a.attnum"},
        {"MariaDB", "SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE "
                    "TABLE_SCHEMA = COALESCE(?, DATABASE()) AND BINARY TABLE_NAME = ? ORDER BY "
                    "ORDINAL_POSITION"},
    };
    for (const auto &[key, sql] : queries)
        if (qstrcmp(dialect.key, key) == 0)
            return QString::fromLatin1(sql);
    // SQL Server, Oracle, SQL Anywhere and the general dialect end here.
    return {};
}

const DdlDialect &ddlDialectFor(const QString &providerName, const QString &dbmsName) {
    // The engine's name decides before the provider's, as one provider can reach several engines:
    // with "PostgreSQL" as dbmsName the provider does not matter.
    if (const DdlDialect *d = byName(dbmsName))
        return *d;
    if (const DdlDialect *d = byName(providerName))
        return *d;
    // Each return refers to a constant of this file, so a caller may keep the reference.
    return general;
}

QString typeName(const DdlDialect &dialect, DataTypeEnum type, int size, int precision, int scale) {
    // Precision 0 counts as 18, which is over 15: in SQLite an adNumeric of no precision and scale
    // 2 becomes DECIMAL_BLOB(18,2), while precision 10 goes on to the main table and gives
    // NUMERIC(10,2). The small table has to be searched first, since typeSpellings has rows for
    // the same types and would answer for them.
    const int digits = precision > 0 ? precision : 18;
    for (const TypeSpelling &t : beyondDoubleSpellings)
        if (t.type == type && digits > DoubleDigits && t.names[dialect.typeColumn])
            return QString::fromLatin1(t.names[dialect.typeColumn]).arg(digits).arg(scale);
    for (const TypeSpelling &t : typeSpellings) {
        if (t.type != type)
            continue;
        QString name = QString::fromLatin1(t.names[dialect.typeColumn]);
        // %2 is tested first because a spelling with a scale also holds %1, which the branch below
        // would fill with a size instead of a precision.
        if (name.contains(QLatin1String("%2")))
            return name.arg(precision > 0 ? precision : 18).arg(scale);
        // adVarWChar of size 0 gives VARCHAR(255) in PostgreSQL and nvarchar(255) in SQL Server;
        // size 40 gives 40 in both.
        if (name.contains(QLatin1String("%1")))
            return name.arg(size > 0 ? size : 255);
        return name;
    }
    // The second call cannot come here again, because typeSpellings has a row for adVarWChar. The
    // size goes along, so an unlisted type of size 0 becomes a text column of 255.
    return typeName(dialect, adVarWChar, size, precision, scale);
}

} // namespace adox
