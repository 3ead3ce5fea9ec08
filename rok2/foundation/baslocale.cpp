/*
 * Looks up numbered texts in string blocks of one language, which is chosen once per thread on
 * first use. Both LoadLocalString overloads and Language go through initialize, which settles the
 * language with LanguageForUser and keeps it in the thread's State until Reinitialize clears it.
 * The overload with values fetches the plain text first and then fills in its placeholders.
 */
#include "rok2/foundation/baslocale.h"

#include "rok2/resources/stringtable.h"

namespace basLocale {

namespace {

// The text of 2503 (the about caption) marks a complete table: a language
// without its block is not carried.
constexpr std::int32_t ProbeText = 2503;

struct State {
    // Has no meaning until initialized is true.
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

QString textOfBlock(const rok2::resources::StringBlock &block, std::int32_t id) {
    return block[std::size_t(rok2::resources::stringEntryOf(id))];
}

} // namespace

sys::LanguageId LanguageForUser(sys::LanguageId userDefaultLanguage) {
    const sys::LanguageId language =
        sys::makeLanguageId(sys::primaryLanguage(userDefaultLanguage), sys::SublanguageDefault);
    // The probe asks for the block that holds the text, not for the text itself, so a block with
    // an empty entry still counts as carried.
    if (!rok2::resources::findStringBlock(language, rok2::resources::stringBlockOf(ProbeText)))
        return sys::LanguageEnglishUS;
    return language;
}

QString LoadLocalString(std::int32_t id, const QStringList &values) {
    const QString text = LoadLocalString(id);
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'{') {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end).isDigit())
                ++end;
            bool ok = false;
            const qsizetype n = text.mid(i + 1, end - i - 1).toLongLong(&ok);
            // With one value, "{0}" is replaced and the scan resumes after its closing brace.
            // "{1}" is out of range and "{}" is no number, so both are copied character by
            // character. Inserted values go straight to the result and are never scanned again.
            if (ok && end < text.size() && text.at(end) == u'}' && n < values.size()) {
                result += values.at(n);
                i = end;
                continue;
            }
        }
        result += text.at(i);
    }
    return result;
}

QString LoadLocalString(std::int32_t id) {
    initialize();
    if (id < 0)
        return {};
    const int block = rok2::resources::stringBlockOf(id);
    if (const rok2::resources::StringBlock *found =
            rok2::resources::findStringBlock(state().language, block))
        return textOfBlock(*found, id);
    // The platform loader's own choice: the neutral table is English here.
    if (const rok2::resources::StringBlock *english =
            rok2::resources::findStringBlock(sys::LanguageEnglishUS, block))
        return textOfBlock(*english, id);
    return {};
}

sys::LanguageId Language() {
    initialize();
    return state().language;
}

// Does not call initialize, so asking the question does not itself make the choice.
bool Initialized() {
    return state().initialized;
}

// Affects the calling thread only, since the state is kept per thread.
void Reinitialize() {
    state() = State{};
}

} // namespace basLocale
