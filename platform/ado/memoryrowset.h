#pragma once

#include "platform/ado/provider.h"

#include <optional>

namespace ado {

// Rows held in memory, keyed by an integer given on insertion. Serves schema
// rowsets (read-only) and recordsets made without a connection (changeable).
class MemoryRowset : public Rowset {
public:
    explicit MemoryRowset(std::vector<ColumnInfo> columns, bool updatable = false);

    const std::vector<ColumnInfo> &columns() const override { return m_columns; }
    KeyKind keyKind() const override { return KeyKind::Integer; }
    int updatability() const override;

    bool nextRow(Row &row, RowKey *key) override;
    bool readRow(const RowKey &key, Row &row) override;
    void updateRow(const RowKey &key, const std::vector<int> &columns, const Row &values) override;
    RowKey insertRow(const std::vector<int> &columns, const Row &values) override;
    void deleteRow(const RowKey &key) override;

    void appendRow(Row row);
    std::size_t rowCount() const { return m_order.size(); }
    // Keeps only the rows for which keep is true.
    template <class Pred> void filter(Pred keep) {
        std::vector<std::int64_t> order;
        for (std::int64_t id : m_order)
            if (keep(*rowOf(id)))
                order.push_back(id);
            else
                m_rows[std::size_t(id - 1)].reset();
        m_order = std::move(order);
    }
    // Orders the rows by the given column positions.
    void sortBy(const std::vector<int> &columns);
    void rewind() { m_next = 0; }

private:
    // The row with the id, or nullptr once it is deleted.
    Row *rowOf(std::int64_t id);

    std::vector<ColumnInfo> m_columns;
    bool m_updatable;
    // By id - 1: ids are given in turn and never reused, so a vector keeps
    // them without a hash node per row.
    std::vector<std::optional<Row>> m_rows;
    std::vector<std::int64_t> m_order;
    std::size_t m_next = 0;
};

// Shorthand for the columns of schema rowsets.
ColumnInfo column(const QString &name, DataTypeEnum type, std::int32_t size = 0,
                  bool nullable = true);

} // namespace ado
