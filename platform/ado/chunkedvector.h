#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace ado {

// A growing array kept in blocks. Appending never moves what is already
// stored: there is no doubling of one large buffer (whose copy stalls the
// caller and briefly needs the room of both), and no final shrink either.
//
// The first two blocks hold 2^BlockBits elements, and each later one as many
// as all before it, so that a long fetch asks for memory a few dozen times,
// not once every few thousand elements. Elements are made as they are
// appended: the unused tail of the last block is never touched and takes no
// resident memory. Blocks of 2 MiB and more are aligned for huge pages, one
// page fault for 2 MiB instead of one for 4 KiB where the system hands them
// out freely; they are not asked for with madvise, since the system then
// compacts its memory to find one inside the page fault, which stalls the
// thread that appends (often the user interface's) for tens of milliseconds
// on a machine whose memory is fragmented.
template <typename T, std::size_t BlockBits = 12> class ChunkedVector {
public:
    static constexpr std::size_t BlockSize = std::size_t(1) << BlockBits;

    ChunkedVector() = default;
    ChunkedVector(const ChunkedVector &) = delete;
    ChunkedVector &operator=(const ChunkedVector &) = delete;
    ChunkedVector(ChunkedVector &&other) noexcept
        : m_blocks(std::move(other.m_blocks)), m_size(std::exchange(other.m_size, 0)) {
        other.m_blocks.clear();
    }
    ChunkedVector &operator=(ChunkedVector &&other) noexcept {
        if (this != &other) {
            clear();
            m_blocks = std::move(other.m_blocks);
            other.m_blocks.clear();
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~ChunkedVector() { clear(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    const T &operator[](std::size_t i) const {
        const std::size_t b = blockOf(i);
        return m_blocks[b][i - blockStart(b)];
    }
    T &operator[](std::size_t i) {
        const std::size_t b = blockOf(i);
        return m_blocks[b][i - blockStart(b)];
    }

    void push_back(T value) {
        const std::size_t b = blockOf(m_size);
        if (b == m_blocks.size()) {
            m_blocks.reserve(b + 1);
            m_blocks.push_back(allocate(blockLength(b)));
        }
        ::new (static_cast<void *>(m_blocks[b] + (m_size - blockStart(b)))) T(std::move(value));
        ++m_size;
    }

    // Keeps the first n elements.
    void truncate(std::size_t n) {
        if (n >= m_size)
            return;
        for (std::size_t i = n; i < m_size; ++i)
            (*this)[i].~T();
        m_size = n;
        const std::size_t kept = n == 0 ? 0 : blockOf(n - 1) + 1;
        for (std::size_t b = kept; b < m_blocks.size(); ++b)
            release(m_blocks[b], blockLength(b));
        m_blocks.resize(kept);
    }

    // The bytes held: the blocks before the last one whole, and of the last
    // one the pages its elements reach.
    std::size_t bytesUsed() const {
        std::size_t bytes = m_blocks.capacity() * sizeof(T *);
        if (m_blocks.empty())
            return bytes;
        const std::size_t last = m_blocks.size() - 1;
        bytes += blockStart(last) * sizeof(T);
        const std::size_t page = hugePages(blockLength(last)) ? HugePage : std::size_t(4096);
        const std::size_t tail = (m_size - blockStart(last)) * sizeof(T);
        return bytes + std::min((tail + page - 1) / page * page, blockLength(last) * sizeof(T));
    }

    void clear() { truncate(0); }

private:
    static constexpr std::size_t HugePage = std::size_t(2) << 20;

    static std::size_t blockOf(std::size_t i) {
        return std::size_t(std::bit_width(i >> BlockBits));
    }
    static std::size_t blockStart(std::size_t b) { return b == 0 ? 0 : BlockSize << (b - 1); }
    static std::size_t blockLength(std::size_t b) { return b == 0 ? BlockSize : blockStart(b); }
    static bool hugePages(std::size_t length) { return length * sizeof(T) >= HugePage; }

    static T *allocate(std::size_t length) {
        const std::size_t bytes = length * sizeof(T);
        if (!hugePages(length))
            return static_cast<T *>(::operator new(bytes, std::align_val_t(alignof(T))));
        const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
        void *p = std::aligned_alloc(HugePage, rounded);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    static void release(T *block, std::size_t length) {
        if (hugePages(length))
            std::free(block);
        else
            ::operator delete(block, std::align_val_t(alignof(T)));
    }

    std::vector<T *> m_blocks;
    std::size_t m_size = 0;
};

} // namespace ado
