#pragma once

#include "platform/ado/bulkinsert.h"
#include "platform/ado/odbchandle.h"

#include <string>
#include <vector>

namespace ado::odbc {

// PostgreSQL's bulk path through its ODBC driver: one INSERT ... SELECT
// FROM unnest(?::type[], ...) whose parameters are the values of each
// column as the text of an array, so that the driver handles one text a
// column instead of formatting every value of every row into the
// statement, and the server parses and plans one statement for many rows.
// Each element is cast by the server with the column's type, exactly as a
// bound text value of it would be.
class PgArrayInsert : public BulkInsert {
public:
    // castTypes: for each column, the name of the type its elements are
    // cast to (one of a few known names, never text from outside).
    PgArrayInsert(const LinkPtr &link, const QString &table, const QStringList &columns,
                  const QStringList &castTypes, bool failsAlone);
    void insert(std::span<const Row> rows) override;
    std::size_t maxRows() const override { return MaxRows; }
    bool failsAlone() const override { return m_failsAlone; }

    static constexpr std::size_t MaxRows = 5000;

private:
    Statement m_statement;
    QString m_sql;
    std::vector<std::u16string> m_arrays; // the array text of each column
    std::vector<SQLLEN> m_lengths;
    bool m_failsAlone;
};

// For a PostgreSQL connection through its own ODBC driver, the path for the
// table and columns; null for other engines and drivers, or when a column's
// type is not one whose text form the path writes exactly. completed: the
// connection string as the driver completed it, which tells how it undoes
// a failed statement.
std::unique_ptr<BulkInsert> prepareArrayInsert(const LinkPtr &link, const QString &completed,
                                               const QString &table, const QStringList &columns);

// Appends one value as an element of a PostgreSQL array's text: NULL for
// Null and Empty, else a quoted text that the element type's input reads as
// the value a bound parameter would give.
void appendArrayElement(std::u16string &array, const vb::Variant &value);

} // namespace ado::odbc
