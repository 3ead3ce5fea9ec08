/*
 * Turns the flat per-language lists into blocks of 16 texts and answers lookups by language and
 * block. The first findStringBlock call converts every listed table through blocksOf; later calls
 * only search the finished hash.
 */
#include "rok2/resources/stringtable.h"

#include <QHash>

namespace rok2::resources {

namespace {

using Blocks = QHash<int, StringBlock>;

// Indexing by a new block number inserts 16 empty strings, so numbers without a text stay empty.
Blocks blocksOf(const StringTable &table) {
    Blocks blocks;
    for (const StringEntry &entry : table.entries)
        blocks[stringBlockOf(entry.id)][stringEntryOf(entry.id)] = QString::fromUtf16(entry.text);
    return blocks;
}

} // namespace

std::span<const StringTable *const> stringTables() {
    // Static, so the returned span stays valid after the call.
    static const StringTable *const tables[] = {
        &germanStrings,
        &englishStrings,
        &finnishStrings,
        &italianStrings,
        &portugueseBrazilStrings,
        &swedishStrings,
        &portuguesePortugalStrings,
    };
    return tables;
}

const StringBlock *findStringBlock(sys::LanguageId language, int block) {
    // Built once, even when several threads make the first call together.
    static const QHash<sys::LanguageId, Blocks> blocksByLanguage = [] {
        QHash<sys::LanguageId, Blocks> all;
        for (const StringTable *table : stringTables())
            all.insert(table->language, blocksOf(*table));
        return all;
    }();
    const auto language_it = blocksByLanguage.constFind(language);
    if (language_it == blocksByLanguage.cend())
        return nullptr;
    const auto block_it = language_it->constFind(block);
    // Points into the const static hash, so the caller must not free it.
    return block_it == language_it->cend() ? nullptr : &block_it.value();
}

} // namespace rok2::resources
