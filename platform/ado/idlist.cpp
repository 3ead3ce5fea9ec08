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
                keys[at] = keyOf(b, coded.m_parts, coded.m_words, at);
            append(keys.data(), BlockSize);
        }
        coded.clear();
        return;
    }
    const std::uint64_t parts = m_parts.size();
    const std::uint64_t words = m_words.size();
    for (const Block &b : coded.m_blocks)
        m_blocks.push_back({b.first, b.parts == Run ? Run : b.parts + parts, b.words + words});
    for (const Part &part : coded.m_parts)
        m_parts.push_back(part);
    for (const std::uint64_t word : coded.m_words)
        m_words.push_back(word);
    m_size += coded.keys();
    coded.clear();
}

void IdList::Coded::code(const std::int64_t *keys) {
    m_blocks.push_back(IdList::code(keys, m_parts, m_words));
}

void IdList::seal() {
    m_blocks.push_back(code(m_filling.data(), m_parts, m_words));
    m_filling.clear();
}

template <class Parts, class Words>
IdList::Block IdList::code(const std::int64_t *keys, Parts &parts, Words &words) {
    Block block{keys[0], Run, words.size()};
    bool run = true;
    for (std::size_t at = 1; at < BlockSize && run; ++at)
        run = keys[at] == inRun(keys[0], at);
    if (run)
        return block;
    block.parts = parts.size();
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
    // A changed key codes its block anew after the others; the room of the
    // old coding stays unused until the list is cut back before it.
    std::array<std::int64_t, BlockSize> keys;
    decode(b, keys.data());
    keys[i & (BlockSize - 1)] = id;
    m_blocks[b] = code(keys.data(), m_parts, m_words);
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
    std::uint64_t parts = 0;
    std::uint64_t words = 0;
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        const Block &block = m_blocks[b];
        if (block.parts == Run)
            continue;
        parts = std::max<std::uint64_t>(parts, block.parts + PartsPerBlock);
        const Part &last = m_parts[block.parts + PartsPerBlock - 1];
        words = std::max<std::uint64_t>(words, block.words + last.word + 2 * last.width);
    }
    m_parts.truncate(parts);
    m_words.truncate(words);
}

void IdList::clear() {
    m_blocks.clear();
    m_parts.clear();
    m_words.clear();
    m_filling = {};
    m_size = 0;
}

std::size_t IdList::bytesUsed() const {
    return m_blocks.bytesUsed() + m_parts.bytesUsed() + m_words.bytesUsed() +
           m_filling.capacity() * sizeof(std::int64_t);
}

} // namespace ado
