#pragma once

#include "platform/ado/comparingupdate.h"
#include "platform/ado/odbchandle.h"
#include "platform/ado/provider.h"

#include <QStringList>

#include <optional>

namespace ado::odbc {

// Where the rows of a keyed rowset live and how they are found again.
struct KeyedSource {
    QString table;         // quoted, with its schema where there is one
    std::vector<int> keys; // positions of the key columns in the result
    QStringList names;     // quoted base names of all result columns
    QString autoKeyColumn; // quoted name of a generated key column, or ""
};

// The rows of an executed statement, read in order. A keyed rowset also
// reads, changes, adds and removes single rows of its base table by the
// values of its primary key, each with its own bound statement.
class OdbcRowset : public Rowset, public ComparingUpdater {
public:
    OdbcRowset(std::unique_ptr<Statement> statement, std::vector<ColumnInfo> columns,
               std::optional<KeyedSource> keyed = std::nullopt);

    const std::vector<ColumnInfo> &columns() const override { return m_columns; }
    KeyKind keyKind() const override { return m_keyed ? KeyKind::Values : KeyKind::None; }
    int updatability() const override;
    QString baseTable() const override;

    bool nextRow(Row &row, RowKey *key) override;
    void close() override;

    bool readRow(const RowKey &key, Row &row) override;
    void updateRow(const RowKey &key, const std::vector<int> &columns, const Row &values) override;
    void updateRowIfUnchanged(const RowKey &key, const std::vector<int> &columns, const Row &values,
                              const Row &original) override;
    RowKey insertRow(const std::vector<int> &columns, const Row &values) override;
    void deleteRow(const RowKey &key) override;

private:
    QString whereKey() const;
    std::int64_t run(const QString &sql, const std::vector<vb::Variant> &values,
                     Row *firstRow = nullptr);

    std::unique_ptr<Statement> m_statement;
    LinkPtr m_link;
    std::vector<ColumnInfo> m_columns;
    std::optional<KeyedSource> m_keyed;
    bool m_done = false;
};

// Describes every result column of an executed statement.
std::vector<ColumnInfo> describeResult(const Statement &statement);

} // namespace ado::odbc
