/*
 * Checks how the user's locale leads to a language, the language to a string table, and a number
 * to a text in that table. The locale variables or an override give the user's language, and
 * basLocale picks the nearest carried table and keeps that choice until Reinitialize. The tests
 * that change the language therefore reinitialize before loading a text. Others look into the
 * tables directly, to check that every language carries the same numbers and placeholders. A guard
 * object restores the environment and the cached choice after each test that alters them.
 */
#include "platform/sys/language.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/resources/stringtable.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace rok2;

namespace {

// Sets the locale variables for one test and puts the old ones back.
class LocaleEnvironment {
public:
    // The flag tells an unset variable from one set to an empty text, which the saved value alone
    // would not make plain.
    LocaleEnvironment() {
        for (const char *name : names)
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    // The variables go back first, then the override and the cached language are dropped, so the
    // next test chooses its language from the restored environment.
    ~LocaleEnvironment() {
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        sys::setUserDefaultLanguageOverride(std::nullopt);
        basLocale::Reinitialize();
    }
    // A null pointer removes the variable, while "" sets it to an empty text; the order test needs
    // both.
    void set(const char *lcAll, const char *lcMessages, const char *lang) {
        const char *values[] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                qputenv(names[i], values[i]);
            else
                qunsetenv(names[i]);
        }
    }

private:
    // The order matches the parameters of set(), which pairs names and values by index.
    static constexpr const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

QString text(std::int32_t id) {
    return basLocale::LoadLocalString(id);
}

} // namespace

TEST(LocalTexts, LanguageFollowsTheUsersLocale) {
    // Two steps are checked: the locale gives a language identifier, and that gives a table.
    // Regional forms share the low ten bits, so de_CH, 0x0807, ends at German 0x0407 and pt_PT,
    // 0x0816, at 0x0416. Languages with no table, such as Japanese 0x0411, end at English 0x0409.
    // The encoding suffix and even the country may be missing, and C and POSIX count as English.
    struct Case {
        const char *locale;
        sys::LanguageId userLanguage;
        sys::LanguageId table;
        const char16_t *retry; // text 2305 of that table
    };
    const Case cases[] = {
        {"en_US.UTF-8", 0x0409, 0x0409, u"Retry"},
        {"en_GB.UTF-8", 0x0809, 0x0409, u"Retry"},
        {"de_DE.UTF-8", 0x0407, 0x0407, u"Wiederholen"},
        {"de_CH.UTF-8", 0x0807, 0x0407, u"Wiederholen"},
        {"de_AT", 0x0C07, 0x0407, u"Wiederholen"},
        {"ja_JP.UTF-8", 0x0411, 0x0409, u"Retry"},
        {"fr_CA.UTF-8", 0x0C0C, 0x0409, u"Retry"},
        {"pt_PT.UTF-8", 0x0816, 0x0416, u"Tentar Novamente"},
        {"pt_BR.UTF-8", 0x0416, 0x0416, u"Tentar Novamente"},
        {"fi_FI.UTF-8", 0x040B, 0x040B, u"Yrittää uudelleen"},
        {"sv_FI.UTF-8", 0x081D, 0x041D, u"Försök igen"},
        {"sv_SE", 0x041D, 0x041D, u"Försök igen"},
        {"it_CH.UTF-8", 0x0810, 0x0410, u"Riprova"},
        {"sr_RS@latin", 0x241A, 0x0409, u"Retry"},
        {"fi", 0x040B, 0x040B, u"Yrittää uudelleen"},
        {"C.UTF-8", 0x0409, 0x0409, u"Retry"},
        {"POSIX", 0x0409, 0x0409, u"Retry"},
    };
    LocaleEnvironment env;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        // The other two variables are removed, so the machine's own settings cannot affect the
        // result.
        env.set(c.locale, nullptr, nullptr);
        // The table chosen in the previous round is remembered, so without this each case would
        // see the first one's language.
        basLocale::Reinitialize();
        EXPECT_EQ(sys::userDefaultLanguage(), c.userLanguage);
        EXPECT_EQ(basLocale::Language(), c.table);
        EXPECT_EQ(text(2305), QString::fromUtf16(c.retry));
    }
}

TEST(LocalTexts, LocaleVariablesAreReadInOrder) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        sys::LanguageId expected;
    };
    // The first variable that is set and not empty wins: an empty LC_ALL lets LC_MESSAGES decide,
    // and with none set the answer is English, 0x0409.
    const Case cases[] = {
        {"de_DE.UTF-8", "fi_FI.UTF-8", "sv_SE.UTF-8", 0x0407},
        {"", "fi_FI.UTF-8", "sv_SE.UTF-8", 0x040B},
        {nullptr, nullptr, "sv_SE.UTF-8", 0x041D},
        {nullptr, nullptr, nullptr, 0x0409},
    };
    LocaleEnvironment env;
    for (const Case &c : cases) {
        env.set(c.lcAll, c.lcMessages, c.lang);
        // No Reinitialize is needed here, because this function reads the environment on each call
        // and the remembered choice belongs to basLocale.
        EXPECT_EQ(sys::userDefaultLanguage(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-");
    }
}

TEST(LocalTexts, LanguageIsChosenOnceUntilReloaded) {
    LocaleEnvironment env;
    env.set("de_CH.UTF-8", nullptr, nullptr);
    basLocale::Reinitialize();
    // Reinitialize only forgets the choice. The language is picked when the first text is loaded,
    // which is why Initialized turns true after the next line.
    EXPECT_FALSE(basLocale::Initialized());
    EXPECT_EQ(text(2307), QStringLiteral("Hilfe"));
    EXPECT_TRUE(basLocale::Initialized());

    env.set("sv_SE.UTF-8", nullptr, nullptr);
    EXPECT_EQ(text(2307), QStringLiteral("Hilfe")) << "a changed locale waits for a reload";

    basLocale::Reinitialize();
    EXPECT_EQ(text(2307), QStringLiteral("Hjälp"));

    // An override beats the environment.
    sys::setUserDefaultLanguageOverride(0x0810);
    basLocale::Reinitialize();
    EXPECT_EQ(basLocale::Language(), 0x0410);
    EXPECT_EQ(text(2307), QStringLiteral("Guida"));
}

TEST(LocalTexts, TextsAsEachLanguageCarriesThem) {
    struct Case {
        // This is the user's language and not the table's, so 0x0816 here is answered from the
        // Brazilian table.
        sys::LanguageId language;
        std::int32_t id;
        const char16_t *expected;
    };
    const Case cases[] = {
        // Portugal's users get the Brazilian table.
        {0x0816, 2107, u"Exibe o status do registro, pressione para salvar"},
        {0x0416, 2107, u"Exibe o status do registro, pressione para salvar"},
        {0x0409, 2107, u"Shows Record's Status, push to save"},
        // The about caption keeps its trailing blank where the table has one.
        {0x0409, 2503, u"About "},
        {0x0407, 2503, u"Info zu "},
        {0x041D, 2503, u"Om"},
        {0x040B, 2503, u"Info"},
        {0x0410, 2503, u"Info "},
        // Empty in Finnish and Swedish, no English in its place.
        {0x040B, 2711, u""},
        {0x041D, 2711, u""},
        {0x0409, 2711, u"Can't get object for form \"{0}\"."},
        {0x0407, 2711, u"Das Objekt für das Formular \"{0}\" kann nicht ermittelt werden."},
        // Toolbar separators have no tooltip in any language.
        {0x0407, 2203, u""},
        {0x0409, 2207, u""},
        {0x0416, 2203, u""},
        // A number inside a carried block that no language has is empty; one
        // outside every block as well.
        {0x0407, 2200, u""},
        {0x0407, 9999, u""},
        {0x0407, -1, u""},
        {0x0409, 2708, u"Do you want to set the input back to \"[Val]\"?"},
    };
    // No variable is set through this guard; it is here for its destructor, which takes the last
    // override away again.
    LocaleEnvironment env;
    for (const Case &c : cases) {
        sys::setUserDefaultLanguageOverride(c.language);
        basLocale::Reinitialize();
        EXPECT_EQ(text(c.id), QString::fromUtf16(c.expected))
            << std::hex << c.language << std::dec << " text " << c.id;
    }
}

TEST(LocalTexts, ErrorDialogButtonsInEveryLanguage) {
    // Texts 2304 to 2309 per table.
    struct Row {
        sys::LanguageId language;
        // Place i holds text 2304 + i, so "Help" at place 3 is text 2307.
        const char16_t *texts[6];
    };
    const Row rows[] = {
        {0x0409, {u"Abort", u"Retry", u"Ignore", u"Help", u"More", u"Copy"}},
        {0x0407, {u"Abbrechen", u"Wiederholen", u"Ignorieren", u"Hilfe", u"Details", u"Kopieren"}},
        {0x040B,
         {u"Keskeyttää", u"Yrittää uudelleen", u"Olla välittämättä", u"Apu", u"Lisä", u"Kopioida"}},
        {0x0410, {u"Abbandona", u"Riprova", u"Ignora", u"Guida", u"Ancora", u"Copia"}},
        {0x0416, {u"Cancelar", u"Tentar Novamente", u"Ignorar", u"Ajuda", u"Mais", u"Copiar"}},
        {0x041D, {u"Avbryt", u"Försök igen", u"Ignorera", u"Hjälp", u"Fler", u"Kopiera"}},
    };
    for (const Row &row : rows) {
        for (int i = 0; i < 6; ++i) {
            // The tables are searched directly by their exact language, so a missing block shows
            // up as null instead of being covered by another language.
            const resources::StringBlock *block =
                resources::findStringBlock(row.language, resources::stringBlockOf(2304 + i));
            // The block is dereferenced next, so a null has to end the test here.
            ASSERT_TRUE(block);
            EXPECT_EQ((*block)[resources::stringEntryOf(2304 + i)],
                      QString::fromUtf16(row.texts[i]))
                << std::hex << row.language << std::dec << " text " << 2304 + i;
        }
    }
    // The Portugal table is carried even though the language rule never picks it.
    const resources::StringBlock *portugal =
        resources::findStringBlock(0x0816, resources::stringBlockOf(2305));
    // The locale test expects 0x0816 to lead to table 0x0416, so a direct search is the way to see
    // this one.
    ASSERT_TRUE(portugal);
    EXPECT_EQ((*portugal)[resources::stringEntryOf(2305)], QStringLiteral("Tentar Novamente"));
}

TEST(LocalTexts, EveryLanguageCarriesTheSameTexts) {
    const auto tables = resources::stringTables();
    // Six tables can be reached from a user's language; the seventh is the one for Portugal.
    ASSERT_EQ(tables.size(), 7u);
    const QSet<std::int32_t> emptyEverywhere{2203, 2207};
    QSet<std::int32_t> englishIds;
    // English serves as the reference set that the other tables are compared with.
    for (const resources::StringEntry &e : resources::englishStrings.entries)
        englishIds.insert(e.id);
    EXPECT_EQ(englishIds.size(), 90);
    // Of the 90 numbers two are separators without a text, which leaves 88 that say something.
    EXPECT_EQ(englishIds.size() - emptyEverywhere.size(), 88);

    QSet<sys::LanguageId> languages;
    for (const resources::StringTable *table : tables) {
        SCOPED_TRACE(table->language);
        languages.insert(table->language);
        QSet<std::int32_t> ids;
        for (const resources::StringEntry &e : table->entries) {
            // Looked up before the insert, because a set would swallow a repeated number silently.
            EXPECT_FALSE(ids.contains(e.id)) << "twice: " << e.id;
            ids.insert(e.id);
            const bool noText2711 =
                e.id == 2711 && (table->language == 0x040B || table->language == 0x041D);
            const bool empty = QString::fromUtf16(e.text).isEmpty();
            // Works in both directions: a text missing by accident fails, and so does a text where
            // none is expected.
            EXPECT_EQ(empty, emptyEverywhere.contains(e.id) || noText2711) << e.id;
            // Placeholders survive translation.
            if (e.id == 2708) {
                // The place's name has to stay untranslated, quotes included, or the value could
                // no longer be put in.
                EXPECT_TRUE(QString::fromUtf16(e.text).contains(QStringLiteral("\"[Val]\"")));
            }
            if (e.id == 2711 && !empty) {
                EXPECT_TRUE(QString::fromUtf16(e.text).contains(QStringLiteral("\"{0}\"")));
            }
        }
        // Comparing whole sets catches a number missing from a table as well as one that English
        // does not have.
        EXPECT_EQ(ids, englishIds);
    }
    // Seven tables and seven distinct languages together show that no language occurs twice.
    EXPECT_EQ(languages,
              (QSet<sys::LanguageId>{0x0407, 0x0409, 0x040B, 0x0410, 0x0416, 0x041D, 0x0816}));
}

// Values go into a text's places in one pass: a value that holds a place
// of its own ("{1}") is said as it stands, and a place with no value stays.
TEST(LocalTexts, ValuesFillTheirPlacesOnce) {
    LocaleEnvironment env;
    env.set("en_US.UTF-8", nullptr, nullptr);
    basLocale::Reinitialize();
    // The first value itself contains "{1}". Filling the places one after another would turn it
    // into "Name x: x is not in the list."; a single pass leaves it as given.
    EXPECT_EQ(basLocale::LoadLocalString(2736, {QStringLiteral("Name {1}"), QStringLiteral("x")}),
              QStringLiteral("Name {1}: x is not in the list."));
    // With one value for two places, the second place stays visible and is not replaced by an
    // empty text.
    EXPECT_EQ(basLocale::LoadLocalString(2736, {QStringLiteral("Name")}),
              QStringLiteral("Name: {1} is not in the list."));
    basLocale::Reinitialize();
}
