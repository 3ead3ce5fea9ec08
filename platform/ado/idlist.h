#pragma once

#include "platform/ado/chunkedvector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ado {

// The integer keys of a fetch, in blocks of 4096. A table read in key order
// mostly hands out keys that follow one another (each one more than the one
// before): a block whose keys do so holds only its first key, and a million
// such keys take a few kilobytes instead of eight megabytes. The first key
// that breaks the run gives its block room for every key of the block.
// Appending never moves what is stored, as with ChunkedVector, which holds
// the stored blocks.
class IdList {
public:
    static constexpr std::size_t BlockBits = 12;
    static constexpr std::size_t BlockSize = std::size_t(1) << BlockBits;

    IdList() = default;
    IdList(const IdList &) = delete;
    IdList &operator=(const IdList &) = delete;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    std::int64_t operator[](std::size_t i) const {
        const Block &b = m_blocks[i >> BlockBits];
        const std::size_t at = i & (BlockSize - 1);
        return b.stored ? b.stored[at] : inRun(b.first, at);
    }

    void push_back(std::int64_t id) {
        const std::size_t at = m_size & (BlockSize - 1);
        if (at == 0) {
            m_blocks.push_back({id});
        } else {
            Block &b = m_blocks.back();
            if (!b.stored && inRun(b.first, at) != id)
                store(b, at);
            if (b.stored)
                b.stored[at] = id;
        }
        ++m_size;
    }

    void set(std::size_t i, std::int64_t id);
    // Keeps the first n keys.
    void truncate(std::size_t n);
    void clear();
    std::size_t bytesUsed() const;

private:
    struct Block {
        std::int64_t first;
        std::int64_t *stored = nullptr; // null while the keys run on from the first
        std::size_t room = 0;           // where `stored` lies in m_room
    };

    // The key `at` places after `first` in a run; past the largest key a run
    // wraps around to the smallest, as the key read back does too.
    static std::int64_t inRun(std::int64_t first, std::size_t at) {
        return std::int64_t(std::uint64_t(first) + at);
    }
    // Gives a block room for all its keys, the first `count` of the run.
    void store(Block &b, std::size_t count);

    std::vector<Block> m_blocks;
    // The room of the blocks that store their keys, BlockSize keys each. The
    // chunks of a ChunkedVector begin at multiples of BlockSize, so a block's
    // keys never straddle two chunks.
    ChunkedVector<std::int64_t, BlockBits> m_room;
    std::size_t m_size = 0;
};

} // namespace ado
