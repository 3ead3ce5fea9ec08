/*
 * Turns the locale name in the environment into a numeric language identifier, unless an override
 * is set. userDefaultLanguage looks at the override first, and only without one passes the result
 * of userLocaleName to languageIdFromLocaleName. That function searches two constant tables, one
 * of whole locales and one of primary languages, and falls back from the more exact match to the
 * more general one. The override is the only state that changes after the lookup maps are built.
 */
#include "platform/sys/language.h"

#include <QByteArray>
#include <QHash>

#include <atomic>

namespace sys {

namespace {

// Primary language of each ISO 639 code that has one.
struct PrimaryEntry {
    const char *code;
    LanguageId primary;
};
// Several codes may share a number: "hr", "sr" and "bs" all have 0x1A, so only the sublanguages in
// the locale table tell them apart, and a number cannot be turned back into one code.
const PrimaryEntry primaryLanguages[] = {
    {"af", 0x36}, {"am", 0x5E}, {"ar", 0x01}, {"as", 0x4D}, {"az", 0x2C},  {"be", 0x23},
    {"bg", 0x02}, {"bn", 0x45}, {"br", 0x7E}, {"bs", 0x1A}, {"ca", 0x03},  {"cs", 0x05},
    {"cy", 0x52}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09},  {"es", 0x0A},
    {"et", 0x25}, {"eu", 0x2D}, {"fa", 0x29}, {"fi", 0x0B}, {"fil", 0x64}, {"fo", 0x38},
    {"fr", 0x0C}, {"fy", 0x62}, {"ga", 0x3C}, {"gd", 0x91}, {"gl", 0x56},  {"gu", 0x47},
    {"he", 0x0D}, {"hi", 0x39}, {"hr", 0x1A}, {"hu", 0x0E}, {"hy", 0x2B},  {"id", 0x21},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ka", 0x37}, {"kk", 0x3F},  {"km", 0x53},
    {"kn", 0x4B}, {"ko", 0x12}, {"ky", 0x40}, {"lb", 0x6E}, {"lo", 0x54},  {"lt", 0x27},
    {"lv", 0x26}, {"mi", 0x81}, {"mk", 0x2F}, {"ml", 0x4C}, {"mn", 0x50},  {"mr", 0x4E},
    {"ms", 0x3E}, {"mt", 0x3A}, {"nb", 0x14}, {"ne", 0x61}, {"nl", 0x13},  {"nn", 0x14},
    {"no", 0x14}, {"oc", 0x82}, {"or", 0x48}, {"pa", 0x46}, {"pl", 0x15},  {"ps", 0x63},
    {"pt", 0x16}, {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"sa", 0x4F},  {"se", 0x3B},
    {"si", 0x5B}, {"sk", 0x1B}, {"sl", 0x24}, {"sq", 0x1C}, {"sr", 0x1A},  {"sv", 0x1D},
    {"sw", 0x41}, {"ta", 0x49}, {"te", 0x4A}, {"tg", 0x28}, {"th", 0x1E},  {"tk", 0x42},
    {"tr", 0x1F}, {"tt", 0x44}, {"ug", 0x80}, {"uk", 0x22}, {"ur", 0x20},  {"uz", 0x43},
    {"vi", 0x2A}, {"wo", 0x88}, {"xh", 0x34}, {"yo", 0x6A}, {"zh", 0x04},  {"zu", 0x35},
};

// Language identifiers of the locales whose identifier is not the language's
// default sublanguage, or whose language code does not say it alone. Keys are
// "language_TERRITORY" with an optional "@modifier".
struct LocaleEntry {
    const char *locale;
    LanguageId id;
};
// Keys must be spelled as the lookup builds them: language in lower case, territory in upper case,
// modifier in lower case. The language also needs a row in primaryLanguages, because that is
// checked first and an unknown one never gets this far.
const LocaleEntry localeLanguages[] = {
    // Arabic
    {"ar_SA", 0x0401},
    {"ar_IQ", 0x0801},
    {"ar_EG", 0x0C01},
    {"ar_LY", 0x1001},
    {"ar_DZ", 0x1401},
    {"ar_MA", 0x1801},
    {"ar_TN", 0x1C01},
    {"ar_OM", 0x2001},
    {"ar_YE", 0x2401},
    {"ar_SY", 0x2801},
    {"ar_JO", 0x2C01},
    {"ar_LB", 0x3001},
    {"ar_KW", 0x3401},
    {"ar_AE", 0x3801},
    {"ar_BH", 0x3C01},
    {"ar_QA", 0x4001},
    // Chinese
    {"zh_TW", 0x0404},
    {"zh_CN", 0x0804},
    {"zh_HK", 0x0C04},
    {"zh_SG", 0x1004},
    {"zh_MO", 0x1404},
    // German
    {"de_DE", 0x0407},
    {"de_CH", 0x0807},
    {"de_AT", 0x0C07},
    {"de_LU", 0x1007},
    {"de_LI", 0x1407},
    {"de_BE", 0x0407},
    // English
    {"en_US", 0x0409},
    {"en_GB", 0x0809},
    {"en_AU", 0x0C09},
    {"en_CA", 0x1009},
    {"en_NZ", 0x1409},
    {"en_IE", 0x1809},
    {"en_ZA", 0x1C09},
    {"en_JM", 0x2009},
    {"en_BZ", 0x2809},
    {"en_TT", 0x2C09},
    {"en_ZW", 0x3009},
    {"en_PH", 0x3409},
    {"en_IN", 0x4009},
    {"en_MY", 0x4409},
    {"en_SG", 0x4809},
    // Spanish (modern sort for Spain)
    {"es_ES", 0x0C0A},
    {"es_MX", 0x080A},
    {"es_GT", 0x100A},
    {"es_CR", 0x140A},
    {"es_PA", 0x180A},
    {"es_DO", 0x1C0A},
    {"es_VE", 0x200A},
    {"es_CO", 0x240A},
    {"es_PE", 0x280A},
    {"es_AR", 0x2C0A},
    {"es_EC", 0x300A},
    {"es_CL", 0x340A},
    {"es_UY", 0x380A},
    {"es_PY", 0x3C0A},
    {"es_BO", 0x400A},
    {"es_SV", 0x440A},
    {"es_HN", 0x480A},
    {"es_NI", 0x4C0A},
    {"es_PR", 0x500A},
    {"es_US", 0x540A},
    // French
    {"fr_FR", 0x040C},
    {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C},
    {"fr_LU", 0x140C},
    {"fr_MC", 0x180C},
    // Italian, Dutch, Portuguese, Swedish
    {"it_IT", 0x0410},
    {"it_CH", 0x0810},
    {"nl_NL", 0x0413},
    {"nl_BE", 0x0813},
    {"pt_BR", 0x0416},
    {"pt_PT", 0x0816},
    {"sv_SE", 0x041D},
    {"sv_FI", 0x081D},
    // Norwegian: Bokmål and Nynorsk share the primary language
    {"nb_NO", 0x0414},
    {"no_NO", 0x0414},
    {"nn_NO", 0x0814},
    // Serbian, Croatian, Bosnian share the primary language
    {"hr_HR", 0x041A},
    {"hr_BA", 0x101A},
    {"sr_RS", 0x281A},
    {"sr_RS@latin", 0x241A},
    {"sr_ME", 0x301A},
    {"sr_ME@latin", 0x2C1A},
    {"bs_BA", 0x141A},
    // Others whose default differs from the first sublanguage
    {"ms_BN", 0x083E},
    {"uz_UZ@cyrillic", 0x0843},
    {"az_AZ", 0x042C},
    {"mn_MN", 0x0450},
    {"bn_BD", 0x0845},
    {"pa_PK", 0x0846},
    {"ta_LK", 0x0849},
    {"ur_IN", 0x0820},
    {"ne_IN", 0x0861},
    {"se_SE", 0x083B},
    {"se_FI", 0x0C3B},
    {"ga_IE", 0x083C},
    {"ro_MD", 0x0818},
    {"ru_MD", 0x0819},
};

// -1 means no override. An int is wider than the 16-bit identifier, so every identifier, 0
// included, stays distinct from it. Being atomic, it can be set on one thread while another reads
// it.
std::atomic<int> overrideLanguage{-1};

} // namespace

QString userLocaleName() {
    // The first variable that is not empty decides, even if its value is "C": with LC_ALL=C and
    // LANG=de_DE.UTF-8 the result is "C", and the language is English. A variable set to an empty
    // string counts as unset.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return QString::fromLocal8Bit(value);
    }
    return {};
}

// Cuts the name into language, territory and modifier, then tries the locale with its modifier,
// the locale without it, and last the language's default. "sr_RS@latin" finds 0x241A at the first
// try; "de_DE@euro" has no entry of its own and gets 0x0407 from "de_DE".
LanguageId languageIdFromLocaleName(const QString &localeName) {
    // Both maps are built on the first call and only read afterwards. The language lets one thread
    // initialise a local static while others wait, so no lock is needed.
    static const auto primaries = [] {
        QHash<QString, LanguageId> map;
        for (const PrimaryEntry &e : primaryLanguages)
            map.insert(QString::fromLatin1(e.code), e.primary);
        return map;
    }();
    static const auto locales = [] {
        QHash<QString, LanguageId> map;
        for (const LocaleEntry &e : localeLanguages)
            map.insert(QString::fromLatin1(e.locale), e.id);
        return map;
    }();

    // language[_territory][.codeset][@modifier]; BCP 47 style dashes are
    // accepted too.
    QString name = localeName.trimmed();
    QString modifier;
    // The modifier is taken off before the codeset because it comes last: in "sr_RS.UTF-8@latin",
    // cutting at the dot first would throw "@latin" away too.
    if (const qsizetype at = name.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = name.mid(at + 1).toLower();
        name.truncate(at);
    }
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    // Done after the codeset is gone, so only dashes between the name's parts are left to change:
    // "de-ch" becomes "de_ch", and the case changes below make "de" and "CH" of it.
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    const QString language = (underscore < 0 ? name : name.left(underscore)).toLower();
    const QString territory = underscore < 0 ? QString() : name.mid(underscore + 1).toUpper();

    const auto primary = primaries.constFind(language);
    if (primary == primaries.cend())
        return LanguageEnglishUS; // also "C" and "POSIX"

    if (!territory.isEmpty()) {
        const QString key = language + QLatin1Char('_') + territory;
        if (!modifier.isEmpty()) {
            if (auto it = locales.constFind(key + QLatin1Char('@') + modifier);
                it != locales.cend())
                return it.value();
        }
        // This comes before the default because a country's identifier can differ from it: "es_ES"
        // gives 0x0C0A, while "es" alone gives 0x040A.
        if (auto it = locales.constFind(key); it != locales.cend())
            return it.value();
    }
    // Reached without a territory or with one that has no entry. "fi" gives (1 << 10) | 0x0B =
    // 0x040B, and "de_US" gives 0x0407, the same as "de".
    return makeLanguageId(primary.value(), SublanguageDefault);
}

LanguageId userDefaultLanguage() {
    // Loaded once, so the value tested is the value returned, even if another thread changes the
    // override in between.
    const int forced = overrideLanguage.load();
    if (forced >= 0)
        return LanguageId(forced);
    return languageIdFromLocaleName(userLocaleName());
}

void setUserDefaultLanguageOverride(std::optional<LanguageId> language) {
    // An override of LanguageNeutral is stored as 0 and still counts as set; only nullopt stores
    // the -1 that brings the environment back.
    overrideLanguage.store(language ? int(*language) : -1);
}

} // namespace sys
