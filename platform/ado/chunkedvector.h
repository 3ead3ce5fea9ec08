#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace ado {

// A growing array kept in blocks of fixed size. Appending never moves what
// is already stored: there is no doubling of one large buffer (whose copy
// stalls the caller and briefly needs the room of both), and no final
// shrink either, since at most one block is partly empty.
template <typename T, std::size_t BlockBits = 12> class ChunkedVector {
public:
    static constexpr std::size_t BlockSize = std::size_t(1) << BlockBits;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    const T &operator[](std::size_t i) const {
        return m_blocks[i >> BlockBits][i & (BlockSize - 1)];
    }
    T &operator[](std::size_t i) { return m_blocks[i >> BlockBits][i & (BlockSize - 1)]; }

    void push_back(T value) {
        const std::size_t offset = m_size & (BlockSize - 1);
        if (offset == 0 && (m_size >> BlockBits) == m_blocks.size())
            m_blocks.push_back(std::make_unique<T[]>(BlockSize));
        m_blocks[m_size >> BlockBits][offset] = std::move(value);
        ++m_size;
    }

    // Keeps the first n elements.
    void truncate(std::size_t n) {
        if (n >= m_size)
            return;
        for (std::size_t i = n; i < m_size && (i & (BlockSize - 1)) != 0; ++i)
            (*this)[i] = T();
        m_blocks.resize((n + BlockSize - 1) >> BlockBits);
        m_size = n;
    }

    // The bytes held, counting the unused tail of the last block.
    std::size_t bytesUsed() const {
        return m_blocks.size() * BlockSize * sizeof(T) +
               m_blocks.capacity() * sizeof(std::unique_ptr<T[]>);
    }

    void clear() {
        m_blocks.clear();
        m_size = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};

} // namespace ado
