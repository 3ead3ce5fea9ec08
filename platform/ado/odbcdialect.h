#pragma once

#include <QString>

namespace ado::odbc {

// The tables rowset read by a query of the engine's own catalog instead of
// the driver's SQLTables: the same rows, values and order, where the driver
// is the one named and runs with the settings named (others list other
// rows). The query is rows, then " AND " and each condition that applies,
// then orderBy; every "?" takes a restriction, bound as a parameter.
struct TablesQuery {
    const char *driverName; // matched against the start of SQL_DRIVER_NAME
    // "key=value;..." that the driver's completed connection string holds.
    const char *settings;
    // (catalog, schema, name, type) of every table the driver lists; ends in
    // a condition.
    const char *rows;
    const char *orderBy;
    const char *catalogIs;
    const char *schemaIs;
    const char *nameIs;
    // Where a name is restricted but its schema is not.
    const char *nameWithoutSchema;
    // The condition of each table type restriction the query answers ("" for
    // none); for any other the driver is asked.
    struct Kind {
        const char *type;
        const char *condition;
    };
    Kind kinds[6];
};

// What the ODBC provider asks of a database engine beyond the catalog
// functions, chosen by the engine's DBMS name. Queries return their rows in
// the column order stated.
struct Dialect {
    const char *dbmsName; // matched against the start of SQL_DBMS_NAME, without regard to case
    // (name) of every database, for engines that list them only by query.
    const char *catalogs;
    // (catalog, schema, name, definition) of every view.
    const char *viewDefinitions;
    // (catalog, schema, name, definition) of every procedure and function.
    const char *procedureDefinitions;
    // (catalog, schema, table, column) of the generated-number columns of the
    // table given as the one parameter, where the catalog functions do not tell.
    const char *autoIncrementColumns;
    // Inserts may end with RETURNING to give the generated key.
    bool insertReturning;
    // Tables live in catalogs that can be switched, not in schemas.
    bool catalogsAreDatabases;
    // Texts are bound as UTF-8 characters (SQL_C_CHAR): the engine's driver
    // stores a wide text with a character of its end added to it when the
    // text holds characters of three UTF-8 bytes.
    bool textAsUtf8;
    const TablesQuery *tables;
};

// The dialect of an engine; a general one for engines not listed.
const Dialect &dialectFor(const QString &dbmsName);

} // namespace ado::odbc
