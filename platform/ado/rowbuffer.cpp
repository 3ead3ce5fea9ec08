/*
 * Cells lie in one flat vector, row after row, while texts and bytes go to a shared byte store and
 * Variants to a vector of their own; a cell of these kinds holds just an offset or index into
 * them. Overwriting a cell or dropping rows leaves the old content there until the buffer is
 * cleared or projected into. Copies within one buffer can therefore share content, but a cell
 * taken to another buffer needs its content brought along.
 */
#include "platform/ado/rowbuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace ado {

void RowBuffer::clear(std::size_t width) {
    m_width = width;
    m_rows = 0;
    m_cells.clear();
    m_used = 0;
    m_variants.clear();
}

// With a width of 0 there are no cells to count rows by, so the number is kept by itself.
void RowBuffer::resize(std::size_t rows) {
    if (m_width)
        m_cells.resize(rows * m_width);
    else
        m_rows = rows;
}

vb::Variant RowBuffer::value(std::size_t row, std::size_t column) const {
    const Cell &c = cell(row, column);
    switch (c.kind) {
    case Kind::Null:
        return vb::Variant(vb::Null);
    case Kind::Integer:
        // 2147483647 still comes out as a 32-bit integer, 2147483648 as a Decimal.
        if (c.integer >= std::numeric_limits<std::int32_t>::min() &&
            c.integer <= std::numeric_limits<std::int32_t>::max())
            return vb::Variant(std::int32_t(c.integer));
        else {
            vb::Decimal d;
            d.mantissa = c.integer;
            return vb::Variant(d);
        }
    case Kind::Real:
        return vb::Variant(c.real);
    case Kind::Text: {
        const std::string_view b = bytes(c);
        return vb::Variant(QString::fromUtf8(b.data(), qsizetype(b.size())));
    }
    case Kind::Blob: {
        const std::string_view b = bytes(c);
        return vb::Variant::fromBytes(QByteArray(b.data(), qsizetype(b.size())));
    }
    case Kind::Variant:
        return variant(c);
    }
    return {};
}

void RowBuffer::grow(std::size_t size) {
    // With 4096 bytes of room and 4000 used, adding 5000 gives 9000, as doubling to 8192 would not
    // do.
    const std::size_t room = std::max({m_room * 2, m_used + size, std::size_t(4096)});
    auto bytes = std::make_unique_for_overwrite<char[]>(room);
    if (m_used)
        std::memcpy(bytes.get(), m_bytes.get(), m_used);
    // The old block is freed here, so views got from bytes() before are no longer valid.
    m_bytes = std::move(bytes);
    m_room = room;
}

void RowBuffer::setVariant(std::size_t row, std::size_t column, vb::Variant value) {
    Cell &c = at(row, column);
    c.kind = Kind::Variant;
    c.size = 0;
    c.variant = m_variants.size();
    m_variants.push_back(std::move(value));
}

void RowBuffer::setRow(std::size_t row, const Row &values) {
    for (std::size_t c = 0; c < m_width; ++c)
        setVariant(row, c, values[c]);
}

void RowBuffer::copyRow(const RowBuffer &source, std::size_t from, std::size_t to) {
    for (std::size_t c = 0; c < m_width; ++c) {
        const Cell &cell = source.cell(from, c);
        switch (cell.kind) {
        case Kind::Text:
        case Kind::Blob:
            if (&source == this) {
                at(to, c) = cell;
            } else {
                const std::string_view b = source.bytes(cell);
                Cell &copy = at(to, c);
                copy = cell;
                // The offset copied with the cell counts in source's bytes, so it is replaced by
                // the place in this buffer.
                copy.offset = b.empty() ? 0 : append(b.data(), b.size());
            }
            break;
        case Kind::Variant:
            if (&source == this)
                at(to, c) = cell;
            else
                setVariant(to, c, source.variant(cell));
            break;
        default:
            at(to, c) = cell;
            break;
        }
    }
}

void RowBuffer::project(const RowBuffer &source, const std::vector<int> &columns) {
    // The texts and bytes come along whole: their offsets stay as they are.
    m_width = columns.size();
    m_rows = m_width ? 0 : source.rows();
    // Source's bytes must land at offset 0 for its offsets to hold here; source must be another
    // buffer, since its count is read after this.
    m_used = 0;
    if (source.m_used)
        append(source.m_bytes.get(), source.m_used);
    m_variants = source.m_variants;
    m_cells.resize(source.rows() * m_width);
    // Columns {2, 0} put source's third value first and its first value second.
    for (std::size_t r = 0; r < source.rows(); ++r)
        for (std::size_t c = 0; c < m_width; ++c)
            at(r, c) = source.cell(r, std::size_t(columns[c]));
}

void RowBuffer::swap(RowBuffer &other) noexcept {
    std::swap(m_width, other.m_width);
    std::swap(m_rows, other.m_rows);
    m_cells.swap(other.m_cells);
    m_bytes.swap(other.m_bytes);
    std::swap(m_used, other.m_used);
    std::swap(m_room, other.m_room);
    m_variants.swap(other.m_variants);
}

} // namespace ado
