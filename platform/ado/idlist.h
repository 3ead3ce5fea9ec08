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
// moves what is stored: the blocks are a ChunkedVector, and the parts and
// bits of the coded blocks are kept in segments of a few dozen blocks each.
// The blocks a reading thread coded arrive with a segment of their own,
// which the list adopts as it is: adding them copies no bits and touches no
// new memory on the thread that owns the list, however large it grows.
class IdList {
    struct Block {
        std::int64_t first;
        std::uint32_t segment; // of its parts and words, unless it runs on
        std::uint32_t part;    // index of its first part in the segment, Run when it runs on
        std::uint64_t words;   // index of its first word in the segment
    };
    struct Part {
        std::int64_t least;  // the least excess of its keys
        std::uint32_t word;  // where its bits begin, from its block's first word
        std::uint32_t width; // bits a key, 0 to 64
    };
    struct Segment {
        std::vector<Part> parts;
        std::vector<std::uint64_t> words;
    };

public:
    static constexpr std::size_t BlockBits = 12;
    static constexpr std::size_t BlockSize = std::size_t(1) << BlockBits;
    static constexpr std::size_t PartBits = 7;
    static constexpr std::size_t PartSize = std::size_t(1) << PartBits;
    static constexpr std::size_t PartsPerBlock = BlockSize / PartSize;
    // Blocks the list codes itself into one segment before it starts the next.
    static constexpr std::size_t SegmentBlocks = 16;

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
        return keyOf(m_blocks[b], m_segments.data(), at);
    }

    // Full blocks of keys coded apart from any list (by the thread that
    // reads them), to be added whole, in their order, by append(Coded&).
    class Coded {
    public:
        std::size_t keys() const { return m_blocks.size() * BlockSize; }
        bool empty() const { return m_blocks.empty(); }
        void clear() {
            m_blocks.clear();
            m_segment = Segment();
        }
        // Codes BlockSize keys as the next block.
        void code(const std::int64_t *keys);
        // Gives back the room coding reserved beyond what the blocks use, so
        // that the list adopts exactly what they need (on the coding thread:
        // the copy costs the list's owner nothing).
        void fit();

    private:
        friend class IdList;
        std::vector<Block> m_blocks; // their parts and words in m_segment
        Segment m_segment;
    };

    void push_back(std::int64_t id) {
        m_filling.push_back(id);
        ++m_size;
        if (m_filling.size() == BlockSize)
            seal();
    }
    void append(const std::int64_t *ids, std::size_t n);
    // Adds coded blocks after the keys so far, adopting their segment;
    // `coded` is left empty. Where the keys so far end inside a block (a key
    // was added meanwhile), the blocks' keys are added one by one instead.
    void append(Coded &coded);

    void set(std::size_t i, std::int64_t id);
    // Keeps the first n keys.
    void truncate(std::size_t n);
    void clear();
    std::size_t bytesUsed() const;

private:
    static constexpr std::uint32_t Run = ~std::uint32_t(0);

    // The key `at` places after `first` in a run; past the largest key a run
    // wraps around to the smallest, as the key read back does too.
    static std::int64_t inRun(std::int64_t first, std::size_t at) {
        return std::int64_t(std::uint64_t(first) + at);
    }
    // The key `at` places into a block whose parts and words are kept in
    // segments[block.segment].
    static std::int64_t keyOf(const Block &block, const Segment *segments, std::size_t at) {
        if (block.part == Run)
            return inRun(block.first, at);
        const Segment &segment = segments[block.segment];
        const Part &part = segment.parts[block.part + (at >> PartBits)];
        const std::size_t k = at & (PartSize - 1);
        // Keys far apart wrap around as they did when they were coded.
        return std::int64_t(std::uint64_t(inRun(part.least, k)) +
                            bitsOf(segment.words, block.words + part.word, part.width, k));
    }
    static std::uint64_t bitsOf(const std::vector<std::uint64_t> &words, std::uint64_t word,
                                std::uint32_t width, std::size_t k) {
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
    // A block of keys coded into the list's own segments.
    Block codeHere(const std::int64_t *keys);
    // A block of keys as a run, or coded into `segment` (whose index the
    // caller sets).
    static Block code(const std::int64_t *keys, Segment &segment);
    static bool runsOn(const std::int64_t *keys);
    // A sealed block's keys, plainly.
    void decode(std::size_t b, std::int64_t *keys) const;
    // Frees the room no block kept still uses.
    void dropUnused();

    ChunkedVector<Block> m_blocks;
    std::vector<Segment> m_segments;
    // The last segment is the list's own and takes more blocks: this many
    // so far (0: the next coded block starts a segment).
    std::size_t m_ownBlocks = 0;
    std::vector<std::int64_t> m_filling; // the keys of the block being filled
    std::size_t m_size = 0;
};

} // namespace ado
