#pragma once

#include "platform/ado/parametermarkers.h"

#include <QString>

namespace ado::odbc {

// The tables rowset read by a query of the engine's own catalog instead of
// the driver's SQLTables: the same rows, values and order, where the driver
// is the one named and runs with the settings named (others list other
// rows). The query is rows, then " AND " and each condition that applies,
// then orderBy where the engine sorts; every "?" takes a restriction, bound
// as a parameter.
struct TablesQuery {
    const char *driverName; // matched against the start of SQL_DRIVER_NAME
    // "key=value;..." that the driver's completed connection string holds.
    const char *settings;
    // One row: the catalog of every row, and 1 where the driver's order of
    // schema and name is the order of their characters' code points (then
    // the rows are sorted here: sorting holds back an engine's first row
    // until its last is read), else 0.
    const char *catalog;
    // (schema, name, kind) of every table the driver lists; ends in a
    // condition.
    const char *rows;
    const char *orderBy;
    const char *schemaIs;
    const char *nameIs;
    // Where a name is restricted but its schema is not.
    const char *nameWithoutSchema;
    // The condition of each table type restriction the query answers ("" for
    // none); for any other the driver is asked.
    struct Restriction {
        const char *type;
        const char *condition;
    };
    Restriction types[6];
    // The table type of each kind.
    struct Kind {
        const char *kind;
        const char *type;
    };
    Kind kinds[6];
};

// How the rows of a query without a key are kept on the server and read by
// their places (1 for the first row), so that the program holds only the
// rows shown, however large the result. %1 is the server-side name of the
// rows (quoted), %2 the query, or the first place wanted, %3 the last place
// wanted, %4 how many.
struct PlacesQueries {
    // Runs the query once and keeps its rows.
    const char *open;
    // Counts up to %2 further rows (the statement's row count); nullptr
    // where the open's row count is the count of all the rows.
    const char *count;
    // Goes to the row before the first wanted; nullptr where read needs not.
    const char *seek;
    // The rows of places %2 to %3, in their order.
    const char *read;
    // The columns of read's rows before the query's own.
    int readSkips;
    // Lets the rows go.
    const char *close;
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
    // The foreign keys of a table, in the columns and order of SQLForeignKeys,
    // where the driver's leaves out keys that refer to a unique column other
    // than the primary key. Parameters: the catalog (Null for the current
    // one) and the table; foreignKeysOf gives the keys the table holds,
    // foreignKeysTo those that refer to it.
    const char *foreignKeysOf = nullptr;
    const char *foreignKeysTo = nullptr;
    // The condition that the text column %1 holds exactly the text of the
    // one "?", where "=" ignores case or trailing blanks; nullptr where "="
    // is exact.
    const char *sameText = nullptr;
    // The declared types, each between blanks, that have no "=" (or that
    // the driver names only "unknown"): an update cannot compare the values
    // it read of such a column, and writes it by key alone.
    const char *incomparableTypes = nullptr;
    // A failure of the class that rolls a transaction back (SQLSTATE 40: a
    // deadlock, a serialization failure) ends the whole transaction, its
    // savepoints with it; false where the engine only aborts it, and a
    // rollback to a savepoint goes on in it.
    bool rollbackClassEndsTransaction = true;
    // One row of one number, not 0 while the session is inside a
    // transaction (one its statements began by themselves included).
    const char *transactionOpen = nullptr;
    const PlacesQueries *places = nullptr;
};

// The dialect of an engine; a general one for engines not listed.
const Dialect &dialectFor(const QString &dbmsName);

// Where the engine's texts hold literals and comments, in which a "?" or a
// colon is no parameter.
SqlLexis lexisOf(const Dialect &dialect);

} // namespace ado::odbc
