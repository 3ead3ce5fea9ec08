#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace sys {

// A language identifier: the primary language in the low ten bits, the
// sublanguage (country or script) above them. 0x0407 is German (Germany),
// 0x0807 German (Switzerland), 0x0409 English (United States).
using LanguageId = std::uint16_t;

inline constexpr LanguageId LanguageNeutral = 0x0000;
inline constexpr LanguageId LanguageEnglishUS = 0x0409;
inline constexpr LanguageId SublanguageDefault = 0x01;

constexpr LanguageId makeLanguageId(LanguageId primary, LanguageId sublanguage) {
    return LanguageId((sublanguage << 10) | (primary & 0x3FF));
}
constexpr LanguageId primaryLanguage(LanguageId id) {
    return LanguageId(id & 0x3FF);
}
constexpr LanguageId sublanguage(LanguageId id) {
    return LanguageId(id >> 10);
}

// The user's locale name as the environment sets it for messages: LC_ALL,
// else LC_MESSAGES, else LANG; the first that is set and not empty ("" when
// none is).
QString userLocaleName();

// The language identifier of a POSIX locale name such as "de_CH.UTF-8",
// "pt_PT", "sr_RS@latin" or "fi". A known language in a country without an
// identifier of its own gets the language's default sublanguage. "C",
// "POSIX", an empty name and unknown languages give English (United States),
// the default a system without regional settings has.
LanguageId languageIdFromLocaleName(const QString &localeName);

// The user's default language: the override when one is set, else the
// language of userLocaleName(). Read afresh on every call.
LanguageId userDefaultLanguage();

// Replaces the language the environment gives (tests, or a host that knows
// better); nullopt goes back to the environment.
void setUserDefaultLanguageOverride(std::optional<LanguageId> language);

} // namespace sys
