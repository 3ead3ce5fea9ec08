#pragma once

#include "platform/ado/adoconstants.h"

#include <QString>

namespace adox {

// How one engine spells the statements that change a catalog. Templates
// name their parts in braces: {table} (quoted, with its schema), {new} (the
// new name, quoted), {column}, {type}, {definition} (a whole column),
// {oldname} (the table's own name, quoted, without its schema), {nullability} (the engine's words
// for allowing or refusing Null), {index}, {unique} ("UNIQUE " or ""), {columns}, {name},
// {constraint}, {view}, {text}. An empty template means the engine cannot do it in place.
struct DdlDialect {
    const char *key; // "SQLite", "PostgreSQL", "MariaDB", "SQL Server", "Oracle", ""
    const char *quoteOpen;
    const char *quoteClose;
    int typeColumn;            // which spelling of the type table this engine uses
    const char *autoIncrement; // the column type of an AutoNumber column
    const char *createTable;
    const char *dropTable;
    const char *renameTable;
    const char *renameColumn;
    const char *addColumn;
    const char *dropColumn;
    const char *alterColumn[2]; // the statements that change a column's type and nullability
    const char *notNull;        // {nullability} when Null is refused
    const char *allowNull;      // {nullability} when Null is allowed
    const char *createIndex;
    const char *dropIndex;
    const char *addConstraint;
    const char *dropPrimaryKey;
    const char *dropForeignKey;
    const char *dropUnique;
    const char *createView;
    const char *dropView;
    // Renames take the old and new names as bound text values.
    bool renameByParameters;
    // The column type of an AutoNumber column that is the whole primary key.
    const char *autoIncrementKey;
    const char *setDefault; // "" where {definition} of alterColumn carries the default
    const char *dropDefault;
    // Some providers make no tables or indexes through the catalog objects
    // (callers then write the statements themselves, on error 3251).
    bool appendsTables = true;
    bool appendsIndexes = true;
    // Changes of tables are part of a transaction and roll back with it.
    bool transactionalDdl = false;
};

// The dialect for a provider name and the engine's DBMS name.
const DdlDialect &ddlDialectFor(const QString &providerName, const QString &dbmsName);

// The query of the engine's own catalog that gives each column of a table
// (the parameters: its schema, or its database where tables live in
// databases, Null for the current one; and its name) with the type it was
// declared with, as the engine writes it again: (name, type). Empty where
// the engine has none.
QString columnTypesQuery(const DdlDialect &dialect);

// The engine's name for a data type; 0 size or precision leave the default.
QString typeName(const DdlDialect &dialect, ado::DataTypeEnum type, int size, int precision,
                 int scale);

} // namespace adox
