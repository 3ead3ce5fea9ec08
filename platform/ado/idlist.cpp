#include "platform/ado/idlist.h"

#include <algorithm>
#include <array>
#include <bit>

namespace ado {

void IdList::append(const std::int64_t *ids, std::size_t n) {
    while (n > 0) {
        const std::size_t room = BlockSize - m_filling.size();
        const std::size_t take = std::min(room, n);
        m_filling.insert(m_filling.end(), ids, ids + take);
        m_size += take;
        ids += take;
        n -= take;
        if (m_filling.size() == BlockSize)
            seal();
    }
}

void IdList::append(Coded &coded) {
    if (!m_filling.empty()) {
        std::array<std::int64_t, BlockSize> keys;
        for (const Block &b : coded.m_blocks) {
            for (std::size_t at = 0; at < BlockSize; ++at)
                keys[at] = keyOf(b, &coded.m_segment, at);
            append(keys.data(), BlockSize);
        }
        coded.clear();
        return;
    }
    const bool coding = !coded.m_segment.parts.empty();
    const auto segment = std::uint32_t(m_segments.size());
    if (coding) {
        m_segments.push_back(std::move(coded.m_segment));
        // The list codes its own blocks into a segment after this one.
        m_ownBlocks = 0;
    }
    for (Block b : coded.m_blocks) {
        b.segment = b.part == Run ? 0 : segment;
        m_blocks.push_back(b);
    }
    m_size += coded.keys();
    coded.clear();
}

void IdList::Coded::code(const std::int64_t *keys) {
    m_blocks.push_back(IdList::code(keys, m_segment));
}

void IdList::Coded::fit() {
    m_segment.parts.shrink_to_fit();
    m_segment.words.shrink_to_fit();
}

void IdList::seal() {
    m_blocks.push_back(codeHere(m_filling.data()));
    m_filling.clear();
}

IdList::Block IdList::codeHere(const std::int64_t *keys) {
    if (runsOn(keys))
        return Block{keys[0], 0, Run, 0};
    if (m_ownBlocks == 0 || m_ownBlocks >= SegmentBlocks || m_segments.empty()) {
        m_segments.emplace_back();
        m_ownBlocks = 0;
    }
    ++m_ownBlocks;
    Block block = code(keys, m_segments.back());
    block.segment = std::uint32_t(m_segments.size() - 1);
    return block;
}

bool IdList::runsOn(const std::int64_t *keys) {
    for (std::size_t at = 1; at < BlockSize; ++at)
        if (keys[at] != inRun(keys[0], at))
            return false;
    return true;
}

IdList::Block IdList::code(const std::int64_t *keys, Segment &segment) {
    if (runsOn(keys))
        return Block{keys[0], 0, Run, 0};
    std::vector<Part> &parts = segment.parts;
    std::vector<std::uint64_t> &words = segment.words;
    Block block{keys[0], 0, std::uint32_t(parts.size()), words.size()};
    std::uint32_t word = 0;
    for (std::size_t p = 0; p < PartsPerBlock; ++p) {
        const std::int64_t *part = keys + p * PartSize;
        // The excess of each key over a run from the part's start; the
        // subtraction wraps, as inRun's addition does.
        std::int64_t least = part[0];
        std::int64_t most = part[0];
        for (std::size_t k = 1; k < PartSize; ++k) {
            const auto excess = std::int64_t(std::uint64_t(part[k]) - k);
            least = std::min(least, excess);
            most = std::max(most, excess);
        }
        const auto width =
            std::uint32_t(std::bit_width(std::uint64_t(most) - std::uint64_t(least)));
        parts.push_back({least, word, width});
        if (width == 0)
            continue;
        // PartSize keys of `width` bits fill exactly 2 * width words.
        std::uint64_t bits = 0;
        unsigned used = 0;
        for (std::size_t k = 0; k < PartSize; ++k) {
            const std::uint64_t v = std::uint64_t(part[k]) - k - std::uint64_t(least);
            bits |= v << used;
            if (used + width >= 64) {
                words.push_back(bits);
                const unsigned spent = 64 - used;
                bits = spent == 64 ? 0 : v >> spent;
                used = used + width - 64;
            } else {
                used += width;
            }
        }
        word += 2 * width;
    }
    return block;
}

void IdList::decode(std::size_t b, std::int64_t *keys) const {
    for (std::size_t at = 0; at < BlockSize; ++at)
        keys[at] = (*this)[(b << BlockBits) + at];
}

void IdList::set(std::size_t i, std::int64_t id) {
    const std::size_t b = i >> BlockBits;
    if (b == m_blocks.size()) {
        m_filling[i & (BlockSize - 1)] = id;
        return;
    }
    if ((*this)[i] == id)
        return;
    // A changed key codes its block anew into the list's own segment; the
    // room of the old coding stays unused until the list is cut back
    // before it.
    std::array<std::int64_t, BlockSize> keys;
    decode(b, keys.data());
    keys[i & (BlockSize - 1)] = id;
    m_blocks[b] = codeHere(keys.data());
}

void IdList::truncate(std::size_t n) {
    if (n >= m_size)
        return;
    const std::size_t b = n >> BlockBits;
    if (b < m_blocks.size()) {
        // The block cut into becomes the block being filled again.
        std::array<std::int64_t, BlockSize> keys;
        decode(b, keys.data());
        m_filling.assign(keys.begin(), keys.begin() + std::ptrdiff_t(n & (BlockSize - 1)));
        m_blocks.truncate(b);
        dropUnused();
    } else {
        m_filling.resize(n & (BlockSize - 1));
    }
    m_size = n;
}

void IdList::dropUnused() {
    // The segments and, in the last one kept, the parts and words the
    // blocks kept still use.
    std::size_t segments = 0;
    std::uint64_t parts = 0;
    std::uint64_t words = 0;
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        const Block &block = m_blocks[b];
        if (block.part == Run)
            continue;
        if (block.segment + 1 > segments) {
            segments = block.segment + 1;
            parts = 0;
            words = 0;
        }
        if (block.segment + 1 < segments)
            continue;
        const Segment &segment = m_segments[block.segment];
        parts = std::max<std::uint64_t>(parts, block.part + PartsPerBlock);
        const Part &last = segment.parts[block.part + PartsPerBlock - 1];
        words = std::max<std::uint64_t>(words, block.words + last.word + 2 * last.width);
    }
    m_segments.resize(segments);
    if (segments > 0) {
        m_segments.back().parts.resize(parts);
        m_segments.back().words.resize(words);
    }
    // Whose the last segment is, is not known any more: the list's next
    // block starts a segment of its own.
    m_ownBlocks = 0;
}

void IdList::clear() {
    m_blocks.clear();
    m_segments = {};
    m_ownBlocks = 0;
    m_filling = {};
    m_size = 0;
}

std::size_t IdList::bytesUsed() const {
    std::size_t bytes = m_blocks.bytesUsed() + m_segments.capacity() * sizeof(Segment) +
                        m_filling.capacity() * sizeof(std::int64_t);
    // Of each segment, what its parts and words use: room reserved beyond
    // them is never touched.
    for (const Segment &s : m_segments)
        bytes += s.parts.size() * sizeof(Part) + s.words.size() * sizeof(std::uint64_t);
    return bytes;
}

} // namespace ado
