#pragma once

#include "platform/sys/language.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace rok2::resources {

// One text of a language's string table; an empty text is an entry of
// length 0, not a missing one.
struct StringEntry {
    std::int32_t id;
    const char16_t *text;
};

// The texts of one language, each language carrying the same numbers.
struct StringTable {
    sys::LanguageId language;
    std::span<const StringEntry> entries;
};

// Texts are kept in blocks of 16: text `id` is entry `id % 16` of block
// `id / 16 + 1`. A block exists in a language when that language has any
// text of it; its other entries are empty.
inline constexpr int StringBlockSize = 16;
using StringBlock = std::array<QString, StringBlockSize>;
constexpr int stringBlockOf(std::int32_t id) {
    return id / StringBlockSize + 1;
}
constexpr int stringEntryOf(std::int32_t id) {
    return id % StringBlockSize;
}

// The languages the library carries, in the order they are kept.
std::span<const StringTable *const> stringTables();

// The block of a language; nullptr when the language has no such block (or
// no table at all).
const StringBlock *findStringBlock(sys::LanguageId language, int block);

// The per-language tables, one source file each.
extern const StringTable germanStrings;             // 0x0407
extern const StringTable englishStrings;            // 0x0409
extern const StringTable finnishStrings;            // 0x040B
extern const StringTable italianStrings;            // 0x0410
extern const StringTable portugueseBrazilStrings;   // 0x0416
extern const StringTable swedishStrings;            // 0x041D
extern const StringTable portuguesePortugalStrings; // 0x0816

} // namespace rok2::resources
