#pragma once

#include "platform/ado/provider.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace ado {

// Rows of values on their way from one table to another, each value kept
// either as the engine stored it (a number, a UTF-8 text or bytes, with
// no conversion on the way) or as a Variant (a value changed in a window,
// or from an engine whose values are not taken as stored). Stored values
// are only made for a destination that binds them as they stand
// (StatementPreparer::bindsStoredValues), so that a value read and written
// again is the same value of the same storage kind.
//
// The rows are width values each; the buffer keeps its room when cleared,
// so that a copy of many steps allocates nothing once it has grown.
class RowBuffer {
public:
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob, Variant };
    struct Cell {
        Kind kind = Kind::Null;
        std::uint32_t size = 0; // bytes of a text or of bytes
        union {
            std::int64_t integer = 0;
            double real;
            std::size_t offset;  // of a text's or bytes' first byte
            std::size_t variant; // index of a Variant
        };
    };

    explicit RowBuffer(std::size_t width = 0) : m_width(width) {}

    std::size_t width() const { return m_width; }
    std::size_t rows() const { return m_width ? m_cells.size() / m_width : m_rows; }
    bool empty() const { return rows() == 0; }
    // No rows, of width values each.
    void clear(std::size_t width);
    // Rows added or dropped at the end; added rows hold Nulls.
    void resize(std::size_t rows);

    const Cell &cell(std::size_t row, std::size_t column) const {
        return m_cells[row * m_width + column];
    }
    // The bytes of a text or bytes cell.
    std::string_view bytes(const Cell &cell) const {
        return {cell.size ? m_bytes.get() + cell.offset : "", cell.size};
    }
    const vb::Variant &variant(const Cell &cell) const { return m_variants[cell.variant]; }
    // A cell's value as a Variant: a stored text as a text, bytes as a byte
    // array, an integer as the smallest integer kind holding it.
    vb::Variant value(std::size_t row, std::size_t column) const;

    void setNull(std::size_t row, std::size_t column) { at(row, column) = Cell{}; }
    void setInteger(std::size_t row, std::size_t column, std::int64_t value) {
        Cell &c = at(row, column);
        c.kind = Kind::Integer;
        c.integer = value;
    }
    void setReal(std::size_t row, std::size_t column, double value) {
        Cell &c = at(row, column);
        c.kind = Kind::Real;
        c.real = value;
    }
    void setText(std::size_t row, std::size_t column, const char *utf8, std::size_t size) {
        setStored(Kind::Text, row, column, utf8, size);
    }
    void setBytes(std::size_t row, std::size_t column, const void *data, std::size_t size) {
        setStored(Kind::Blob, row, column, data, size);
    }
    void setVariant(std::size_t row, std::size_t column, vb::Variant value);
    // A whole row of Variants (at least width of them).
    void setRow(std::size_t row, const Row &values);

    // Row from of this buffer (or another) to row to; their texts stay or
    // are copied along.
    void copyRow(std::size_t from, std::size_t to) { copyRow(*this, from, to); }
    void copyRow(const RowBuffer &source, std::size_t from, std::size_t to);
    // This buffer gets the rows of source with the given columns of each,
    // in that order.
    void project(const RowBuffer &source, const std::vector<int> &columns);

    void swap(RowBuffer &other) noexcept;

private:
    Cell &at(std::size_t row, std::size_t column) { return m_cells[row * m_width + column]; }
    void setStored(Kind kind, std::size_t row, std::size_t column, const void *data,
                   std::size_t size) {
        Cell &c = at(row, column);
        c.kind = kind;
        c.size = std::uint32_t(size);
        c.offset = size ? append(data, size) : 0;
    }
    std::size_t append(const void *data, std::size_t size) {
        if (size > m_room - m_used)
            grow(size);
        std::memcpy(m_bytes.get() + m_used, data, size);
        m_used += size;
        return m_used - size;
    }
    void grow(std::size_t size);

    std::size_t m_width = 0;
    std::size_t m_rows = 0; // rows of no values
    std::vector<Cell> m_cells;
    // The texts and bytes one after another; grown by doubling, never
    // cleared byte by byte.
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_used = 0;
    std::size_t m_room = 0;
    std::vector<vb::Variant> m_variants;
};

} // namespace ado
