#include "platform/ado/idlist.h"

#include <algorithm>

namespace ado {

void IdList::store(Block &b, std::size_t count) {
    const std::size_t room = m_room.size();
    for (std::size_t at = 0; at < BlockSize; ++at)
        m_room.push_back(at < count ? inRun(b.first, at) : 0);
    b.stored = &m_room[room];
    b.room = room;
}

void IdList::set(std::size_t i, std::int64_t id) {
    Block &b = m_blocks[i >> BlockBits];
    const std::size_t at = i & (BlockSize - 1);
    if (!b.stored) {
        if (inRun(b.first, at) == id)
            return;
        const std::size_t start = i - at;
        store(b, std::min(BlockSize, m_size - start));
    }
    b.stored[at] = id;
}

void IdList::truncate(std::size_t n) {
    if (n >= m_size)
        return;
    m_size = n;
    m_blocks.resize((n + BlockSize - 1) >> BlockBits);
    // The room past the last block kept that stores its keys is free again.
    std::size_t used = 0;
    for (const Block &b : m_blocks)
        if (b.stored)
            used = std::max(used, b.room + BlockSize);
    m_room.truncate(used);
}

void IdList::clear() {
    m_blocks.clear();
    m_room.clear();
    m_size = 0;
}

std::size_t IdList::bytesUsed() const {
    return m_blocks.capacity() * sizeof(Block) + m_room.bytesUsed();
}

} // namespace ado
