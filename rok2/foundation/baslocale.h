#pragma once

#include "platform/sys/language.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The library's texts by number, in the user's language.
namespace basLocale {

// The text with number `id` in the language chosen for this process. An
// entry the language carries empty gives "" (no fall-back to another
// language); a number whose block the language lacks is looked up in the
// English table, and "" when no table has it. Never raises.
QString LoadLocalString(std::int32_t id);
// The same text with each "{n}" replaced by values[n], in one pass: a value
// that holds "{1}" itself stays as it is. A "{n}" beyond the values stays.
QString LoadLocalString(std::int32_t id, const QStringList &values);

// The language the texts come from; chooses it on first use.
sys::LanguageId Language();
// True once the language has been chosen.
bool Initialized();

// The table a user default language leads to: its primary language with the
// default sublanguage, or English (United States) when that language lacks
// the block of text 2503. So 0x0807 gives 0x0407, 0x0816 gives 0x0416 and
// 0x0411 gives 0x0409.
sys::LanguageId LanguageForUser(sys::LanguageId userDefaultLanguage);

// Forgets the choice, so that the next call chooses again from the user's
// settings, as loading the library anew does.
void Reinitialize();

} // namespace basLocale
