#include "rok2/foundation/baslocale.h"

#include "rok2/resources/stringtable.h"

namespace rok2::basLocale {

namespace {

// The text of 2503 (the about caption) marks a complete table: a language
// without its block is not carried.
constexpr std::int32_t ProbeText = 2503;

struct State {
    sys::LanguageId language = 0;
    bool initialized = false;
};

State &state() {
    thread_local State s;
    return s;
}

void initialize() {
    State &s = state();
    if (s.initialized)
        return;
    s.language = LanguageForUser(sys::userDefaultLanguage());
    s.initialized = true;
}

QString textOfBlock(const resources::StringBlock &block, std::int32_t id) {
    return block[std::size_t(resources::stringEntryOf(id))];
}

} // namespace

sys::LanguageId LanguageForUser(sys::LanguageId userDefaultLanguage) {
    const sys::LanguageId language =
        sys::makeLanguageId(sys::primaryLanguage(userDefaultLanguage), sys::SublanguageDefault);
    if (!resources::findStringBlock(language, resources::stringBlockOf(ProbeText)))
        return sys::LanguageEnglishUS;
    return language;
}

QString LoadLocalString(std::int32_t id) {
    initialize();
    if (id < 0)
        return {};
    const int block = resources::stringBlockOf(id);
    if (const resources::StringBlock *found = resources::findStringBlock(state().language, block))
        return textOfBlock(*found, id);
    // The platform loader's own choice: the neutral table is English here.
    if (const resources::StringBlock *english =
            resources::findStringBlock(sys::LanguageEnglishUS, block))
        return textOfBlock(*english, id);
    return {};
}

sys::LanguageId Language() {
    initialize();
    return state().language;
}

bool Initialized() {
    return state().initialized;
}

void Reinitialize() {
    state() = State{};
}

} // namespace rok2::basLocale
