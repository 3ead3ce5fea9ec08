#pragma once

#include "platform/ado/chunkedvector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ado {

// The integer keys of a fetch, in blocks of 4096. A table read in key order
// mostly hands out keys that rise by one, now and then by more where rows
// were deleted, and seldom out of order.
//
//  - A block whose keys run on from its first key (each one more than the
//    one before) holds that key alone.
//  - Any other block is coded in parts of 128 keys: a part holds the least
//    of its keys' excess over such a run (key - place in the part) and
//    each key's excess above that least one in as few bits as the part's
//    largest needs. Keys with gaps cost a bit or a few a key; a key out of
//    order widens only its own part; keys in no order cost 8 bytes a key
//    and 16 bytes a part, as plain keys would.
//  - The block being filled holds its keys plainly until it is full.
//  - The thread that reads the keys may code whole blocks itself (Coded),
//    so that the thread that owns the list only adds them.
//
// A key is read in constant time from its block and part. Appending never
// moves what is stored: the blocks, parts and bits are ChunkedVectors.
class IdList {
    struct Block;
    struct Part;

public:
    static constexpr std::size_t BlockBits = 12;
    static constexpr std::size_t BlockSize = std::size_t(1) << BlockBits;
    static constexpr std::size_t PartBits = 7;
    static constexpr std::size_t PartSize = std::size_t(1) << PartBits;
    static constexpr std::size_t PartsPerBlock = BlockSize / PartSize;

    IdList() = default;
    IdList(const IdList &) = delete;
    IdList &operator=(const IdList &) = delete;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    std::int64_t operator[](std::size_t i) const {
        const std::size_t b = i >> BlockBits;
        const std::size_t at = i & (BlockSize - 1);
        if (b == m_blocks.size())
            return m_filling[at];
        return keyOf(m_blocks[b], m_parts, m_words, at);
    }

    // Full blocks of keys coded apart from any list (by the thread that
    // reads them), to be added whole, in their order, by append(Coded&).
    class Coded {
    public:
        std::size_t keys() const { return m_blocks.size() * BlockSize; }
        bool empty() const { return m_blocks.empty(); }
        void clear() {
            m_blocks.clear();
            m_parts.clear();
            m_words.clear();
        }
        // Codes BlockSize keys as the next block.
        void code(const std::int64_t *keys);

    private:
        friend class IdList;
        std::vector<Block> m_blocks; // parts and words from the start of the two below
        std::vector<Part> m_parts;
        std::vector<std::uint64_t> m_words;
    };

    void push_back(std::int64_t id) {
        m_filling.push_back(id);
        ++m_size;
        if (m_filling.size() == BlockSize)
            seal();
    }
    void append(const std::int64_t *ids, std::size_t n);
    // Adds coded blocks after the keys so far; `coded` is left empty. Where
    // the keys so far end inside a block (a key was added meanwhile), the
    // blocks' keys are added one by one instead.
    void append(Coded &coded);

    void set(std::size_t i, std::int64_t id);
    // Keeps the first n keys.
    void truncate(std::size_t n);
    void clear();
    std::size_t bytesUsed() const;

private:
    static constexpr std::uint64_t Run = ~std::uint64_t(0);

    struct Block {
        std::int64_t first;
        std::uint64_t parts; // index of its first part in m_parts, Run when it runs on
        std::uint64_t words; // index of its first word in m_words
    };
    struct Part {
        std::int64_t least;  // the least excess of its keys
        std::uint32_t word;  // where its bits begin, from its block's first word
        std::uint32_t width; // bits a key, 0 to 64
    };

    // The key `at` places after `first` in a run; past the largest key a run
    // wraps around to the smallest, as the key read back does too.
    static std::int64_t inRun(std::int64_t first, std::size_t at) {
        return std::int64_t(std::uint64_t(first) + at);
    }
    // The key `at` places into a block whose parts and words are kept in
    // `parts` and `words` (of the list, or of a Coded).
    template <class Parts, class Words>
    static std::int64_t keyOf(const Block &block, const Parts &parts, const Words &words,
                              std::size_t at) {
        if (block.parts == Run)
            return inRun(block.first, at);
        const Part &part = parts[block.parts + (at >> PartBits)];
        const std::size_t k = at & (PartSize - 1);
        // Keys far apart wrap around as they did when they were coded.
        return std::int64_t(std::uint64_t(inRun(part.least, k)) +
                            bitsOf(words, block.words + part.word, part.width, k));
    }
    template <class Words>
    static std::uint64_t bitsOf(const Words &words, std::uint64_t word, std::uint32_t width,
                                std::size_t k) {
        if (width == 0)
            return 0;
        const std::size_t bit = k * width;
        const std::size_t w = word + (bit >> 6);
        const unsigned shift = unsigned(bit & 63);
        std::uint64_t v = words[w] >> shift;
        if (shift + width > 64)
            v |= words[w + 1] << (64 - shift);
        return width == 64 ? v : v & ((std::uint64_t(1) << width) - 1);
    }
    // Codes the full block being filled and starts the next.
    void seal();
    // Appends the coded form of a block's keys to parts and words (of the
    // list, or of a Coded); the block's parts and words index them.
    template <class Parts, class Words>
    static Block code(const std::int64_t *keys, Parts &parts, Words &words);
    // A sealed block's keys, plainly.
    void decode(std::size_t b, std::int64_t *keys) const;
    // Frees the room no block kept still uses.
    void dropUnused();

    ChunkedVector<Block> m_blocks;
    ChunkedVector<Part, 10> m_parts;
    ChunkedVector<std::uint64_t, 12> m_words;
    std::vector<std::int64_t> m_filling; // the keys of the block being filled
    std::size_t m_size = 0;
};

} // namespace ado
