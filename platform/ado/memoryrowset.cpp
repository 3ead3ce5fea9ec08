/*
 * Keeps rows in slots found by id, with a separate list of ids that gives the reading order.
 * Sequential reading walks that list from a stored position, while reading, changing and deleting
 * by key go straight to the slot. Sorting moves only ids, and deleting empties the slot without
 * closing the gap, so the keys callers hold still name the same rows.
 */
#include "platform/ado/memoryrowset.h"

#include "platform/ado/error.h"
#include "platform/vb/conversions.h"

#include <algorithm>

namespace ado {

ColumnInfo column(const QString &name, DataTypeEnum type, std::int32_t size, bool nullable) {
    ColumnInfo c;
    c.name = name;
    c.type = type;
    c.definedSize = size;
    c.attributes = nullable ? (adFldIsNullable | adFldMayBeNull) : 0;
    return c;
}

MemoryRowset::MemoryRowset(std::vector<ColumnInfo> columns, bool updatable)
    : m_columns(std::move(columns)), m_updatable(updatable) {}

int MemoryRowset::updatability() const {
    return m_updatable ? (DBPROPVAL_UP_CHANGE | DBPROPVAL_UP_DELETE | DBPROPVAL_UP_INSERT) : 0;
}

// Ids start at 1, so id 1 is slot 0; zero, negative and too large ids give nullptr, as deleted
// ones do. The pointer goes into m_rows and may dangle once a row is added.
Row *MemoryRowset::rowOf(std::int64_t id) {
    if (id < 1 || std::size_t(id) > m_rows.size() || !m_rows[std::size_t(id - 1)])
        return nullptr;
    return &*m_rows[std::size_t(id - 1)];
}

void MemoryRowset::appendRow(Row row) {
    // A short row is filled up with Null and a longer one cut, so that every column position can
    // be indexed.
    row.resize(m_columns.size(), vb::Variant(vb::Null));
    m_rows.emplace_back(std::move(row));
    m_order.push_back(std::int64_t(m_rows.size()));
}

bool MemoryRowset::nextRow(Row &row, RowKey *key) {
    while (m_next < m_order.size()) {
        const std::int64_t id = m_order[m_next++];
        const Row *found = rowOf(id);
        if (!found)
            continue;
        row = *found;
        if (key)
            *key = RowKey{id, {}};
        return true;
    }
    return false;
}

bool MemoryRowset::readRow(const RowKey &key, Row &row) {
    const Row *found = rowOf(key.id);
    if (!found)
        return false;
    row = *found;
    return true;
}

void MemoryRowset::updateRow(const RowKey &key, const std::vector<int> &columns,
                             const Row &values) {
    if (!m_updatable)
        Rowset::updateRow(key, columns, values);
    Row *found = rowOf(key.id);
    if (!found)
        raiseProviderError(hr::DB_E_DELETEDROW,
                           QStringLiteral("The row was deleted or is no longer available."));
    // Both rows are indexed by column position: with columns {2}, values[2] is read, not
    // values[0].
    for (int c : columns)
        (*found)[std::size_t(c)] = values[std::size_t(c)];
}

RowKey MemoryRowset::insertRow(const std::vector<int> &columns, const Row &values) {
    if (!m_updatable)
        return Rowset::insertRow(columns, values);
    Row row(m_columns.size(), vb::Variant(vb::Null));
    for (int c : columns)
        row[std::size_t(c)] = values[std::size_t(c)];
    m_rows.emplace_back(std::move(row));
    m_order.push_back(std::int64_t(m_rows.size()));
    return RowKey{std::int64_t(m_rows.size()), {}};
}

void MemoryRowset::deleteRow(const RowKey &key) {
    if (!m_updatable)
        Rowset::deleteRow(key);
    if (!rowOf(key.id))
        raiseProviderError(hr::DB_E_DELETEDROW,
                           QStringLiteral("The row was deleted or is no longer available."));
    m_rows[std::size_t(key.id - 1)].reset();
    std::erase(m_order, key.id);
}

void MemoryRowset::sortBy(const std::vector<int> &columns) {
    // Every id in m_order must have a live row here, as the results of rowOf are dereferenced
    // unchecked. Rows equal in all the columns keep their present order.
    std::stable_sort(m_order.begin(), m_order.end(), [&](std::int64_t a, std::int64_t b) {
        const Row &ra = *rowOf(a);
        const Row &rb = *rowOf(b);
        for (int c : columns) {
            const vb::Variant &va = ra[std::size_t(c)];
            const vb::Variant &vb_ = rb[std::size_t(c)];
            // Null sorts before any value; two Nulls tie and the next column decides.
            if (va.isNull() || vb_.isNull()) {
                if (va.isNull() != vb_.isNull())
                    return va.isNull();
                continue;
            }
            const auto cmp = vb::compareVariants(va, vb_, true);
            if (cmp && *cmp != 0)
                return *cmp < 0;
        }
        return false;
    });
}

} // namespace ado
