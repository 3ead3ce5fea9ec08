/*
 * Keeps one process-wide choice of locale and turns it into the number, date, time and currency
 * conventions that callers read as a RegionalSettings. Choosing, resetting or leaving a
 * ScopedLocale goes through choose, which swaps the locale and drops the cached settings in one
 * locked step. The next call of regionalSettings rebuilds them with compute, which asks QLocale
 * for its formats, rewrites them with pictureFromQtFormat and reads separators, field order and
 * currency layout off the results. Later calls share that object until the next choice.
 */
#include "platform/vb/regional.h"

#include <mutex>

namespace vb {

namespace {

// The mutex guards both pointers, which belong together: settings is either null or was computed
// for the present choice.
struct LocaleState {
    std::mutex mutex;
    std::shared_ptr<const QLocale> chosen; // null: the environment's locale
    std::shared_ptr<const RegionalSettings> settings;
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe.
LocaleState &state() {
    static LocaleState s;
    return s;
}

// A null locale selects the environment's. Dropping the settings under the same lock keeps a
// reader from getting the new locale with the old settings.
void choose(std::shared_ptr<const QLocale> locale) {
    LocaleState &s = state();
    std::lock_guard lock(s.mutex);
    s.chosen = std::move(locale);
    s.settings.reset();
}

// Other letters, such as 年, count as text between the codes.
bool isCodeLetter(QChar c) {
    return c.isLetter() && c.unicode() < 128;
}

// Splits a currency sample such as "($1,234.50)" into the texts before and
// after the amount.
void splitAroundAmount(const QString &sample, QString &prefix, QString &suffix) {
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        if (sample.at(i).isDigit()) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        prefix = sample;
        suffix.clear();
        return;
    }
    // "($1,234.50)" has its first digit at 2 and its last at 9, which gives "($" and ")".
    prefix = sample.left(first);
    suffix = sample.mid(last + 1);
}

QString separatorOf(const QString &picture, const QString &fallback) {
    // The characters between the first and the second code of the picture.
    qsizetype i = 0;
    while (i < picture.size() && !isCodeLetter(picture.at(i)))
        ++i;
    const QChar code = i < picture.size() ? picture.at(i) : QChar();
    while (i < picture.size() && picture.at(i) == code)
        ++i;
    qsizetype j = i;
    // A quote ends the separator, so "HH'h'mm" leaves nothing here and takes the fallback.
    while (j < picture.size() && !isCodeLetter(picture.at(j)) && picture.at(j) != u'\'')
        ++j;
    QString sep = picture.mid(i, j - i);
    // "d. M. yyyy" gives "." without its blank, but a separator made of blanks alone stays as it
    // is.
    if (!sep.trimmed().isEmpty())
        sep = sep.trimmed();
    return sep.isEmpty() ? fallback : sep;
}

// Runs while regionalSettings holds the mutex, so it must work from its argument: calling locale()
// in here would lock the mutex a second time.
std::shared_ptr<RegionalSettings> compute(const QLocale &l) {
    auto r = std::make_shared<RegionalSettings>();
    r->locale = l;
    r->decimal = l.decimalPoint();
    r->group = l.groupSeparator();
    r->negative = l.negativeSign();
    r->percent = l.percent();

    QString shortDate = pictureFromQtFormat(l.dateFormat(QLocale::ShortFormat));
    // Two-digit years are ambiguous: the short date shows all four digits.
    {
        QString widened;
        bool quoted = false;
        for (qsizetype i = 0; i < shortDate.size();) {
            const QChar c = shortDate.at(i);
            if (c == u'\'')
                quoted = !quoted;
            // A run of any length is replaced as a whole, so "d/M/yy" becomes "d/M/yyyy"; a y
            // inside quotes is copied.
            if (!quoted && c == u'y') {
                qsizetype n = 0;
                while (i + n < shortDate.size() && shortDate.at(i + n) == u'y')
                    ++n;
                widened += QStringLiteral("yyyy");
                i += n;
                continue;
            }
            widened += c;
            ++i;
        }
        shortDate = widened;
    }
    r->shortDatePicture = shortDate;
    r->longDatePicture = pictureFromQtFormat(l.dateFormat(QLocale::LongFormat));
    r->timePicture = pictureFromQtFormat(l.timeFormat(QLocale::LongFormat));
    r->dateSeparator = separatorOf(r->shortDatePicture, QStringLiteral("/"));
    {
        // The short time holds the plain separator where the long one may
        // spell out units (9時30分).
        const QString shortTime = pictureFromQtFormat(l.timeFormat(QLocale::ShortFormat));
        qsizetype h = shortTime.indexOf(u'h');
        if (h < 0)
            h = shortTime.indexOf(u'H');
        // Starting at the hour skips a designator that stands first: "tt h:mm" is read as "h:mm"
        // and gives ":" instead of the blank.
        r->timeSeparator = separatorOf(h < 0 ? shortTime : shortTime.mid(h), QStringLiteral(":"));
    }
    const qsizetype d = shortDate.indexOf(u'd'), m = shortDate.indexOf(u'M'),
                    y = shortDate.indexOf(u'y');
    // In "dd.MM.yyyy" the fields start at 0, 3 and 6, so the day leads; "M/d/yyyy" falls through
    // to the last case.
    if (y >= 0 && y < m && y < d)
        r->dateOrder = DateOrder::YearMonthDay;
    else if (d >= 0 && d < m)
        r->dateOrder = DateOrder::DayMonthYear;
    else
        r->dateOrder = DateOrder::MonthDayYear;

    r->amText = l.amText();
    r->pmText = l.pmText();
    for (int i = 1; i <= 12; ++i) {
        r->monthNames << l.monthName(i, QLocale::LongFormat);
        r->monthAbbreviations << l.monthName(i, QLocale::ShortFormat);
    }
    for (int i = 0; i < 7; ++i) {
        // Qt numbers the days from Monday 1 to Sunday 7.
        const int qtDay = i == 0 ? 7 : i; // Sunday first
        r->dayNames << l.dayName(qtDay, QLocale::LongFormat);
        r->dayAbbreviations << l.dayName(qtDay, QLocale::ShortFormat);
    }
    // Shifts Qt's numbering to Sunday first: 7 % 7 + 1 is 1 for Sunday, and Monday's 1 becomes 2.
    r->firstDayOfWeek = int(l.firstDayOfWeek()) % 7 + 1;
    // Where weeks begin on Monday, the first week of the year is the first
    // one with four days in it; elsewhere it is the week of 1 January.
    r->firstWeekOfYear = l.firstDayOfWeek() == Qt::Monday ? 2 : 1;

    r->currencySymbol = l.currencySymbol();
    const QString positive = l.toCurrencyString(0.0);
    splitAroundAmount(positive, r->currencyPositivePrefix, r->currencyPositiveSuffix);
    splitAroundAmount(l.toCurrencyString(-1.0), r->currencyNegativePrefix,
                      r->currencyNegativeSuffix);
    // The blank between amount and symbol is a plain one, as users type it.
    for (QString *affix : {&r->currencyPositivePrefix, &r->currencyPositiveSuffix,
                           &r->currencyNegativePrefix, &r->currencyNegativeSuffix})
        affix->replace(QChar(0xA0), u' ');
    // "$0.00" has two digits after the separator; "¥0" has no separator and leaves the count at 0.
    const qsizetype point = positive.indexOf(r->decimal);
    r->currencyDigits = 0;
    if (point >= 0)
        for (qsizetype i = point + r->decimal.size();
             i < positive.size() && positive.at(i).isDigit(); ++i)
            ++r->currencyDigits;
    return r;
}

} // namespace

// The environment's locale; the C locale, which holds no regional
// conventions, reads as English (United States), the run-time's own default.
QLocale environmentLocale() {
    // Takes no lock, since locale and regionalSettings call it while they hold the mutex.
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

void setLocale(const QLocale &locale) {
    choose(std::make_shared<const QLocale>(locale));
}

void resetLocale() {
    choose(nullptr);
}

QLocale locale() {
    LocaleState &s = state();
    std::lock_guard lock(s.mutex);
    return s.chosen ? *s.chosen : environmentLocale();
}

ScopedLocale::ScopedLocale(const QLocale &locale) {
    {
        // The lock must end with this block, because setLocale takes the same mutex and a
        // std::mutex cannot be locked twice by one thread.
        LocaleState &s = state();
        std::lock_guard lock(s.mutex);
        m_previous = s.chosen;
    }
    setLocale(locale);
}

// A null previous choice brings back the environment's locale. Nested objects must end in reverse
// order of creation, or a choice already left comes back.
ScopedLocale::~ScopedLocale() {
    choose(m_previous);
}

std::shared_ptr<const RegionalSettings> regionalSettings() {
    LocaleState &s = state();
    std::lock_guard lock(s.mutex);
    // Computing under the lock keeps two first callers from building the settings twice. A
    // caller's pointer stays valid after a later choice, but still shows the older settings.
    if (!s.settings)
        s.settings = compute(s.chosen ? *s.chosen : environmentLocale());
    return s.settings;
}

// Works run by run of equal characters: "h:mm:ss AP t" becomes "h:mm:ss tt", and "h:mm" becomes
// "H:mm".
QString pictureFromQtFormat(const QString &qtFormat) {
    // Qt reads h as a 12-hour code just where the pattern has a designator, so this must be known
    // before the first run.
    const bool twelveHour = qtFormat.contains(u'a', Qt::CaseInsensitive);
    QString out;
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat.at(i);
        if (c == u'\'') {
            const qsizetype end = qtFormat.indexOf(u'\'', i + 1);
            // Quoted text keeps its quotes, so its letters are not read as codes; without a
            // closing quote it runs to the end.
            const qsizetype stop = end < 0 ? qtFormat.size() : end + 1;
            out += qtFormat.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype n = 1;
        while (i + n < qtFormat.size() && qtFormat.at(i + n) == c)
            ++n;
        const QString run = qtFormat.mid(i, n);
        switch (c.unicode()) {
        case u'h':
            out += QString(n, twelveHour ? u'h' : u'H');
            break;
        case u'a':
        case u'A':
            out += QStringLiteral("tt");
            // The P of Qt's AP is consumed here, or the default branch would copy it into the
            // picture.
            if (i + n < qtFormat.size() && qtFormat.at(i + n).toLower() == u'p')
                ++n;
            break;
        case u't': // time zone: not part of the regional time
            while (out.endsWith(u' '))
                out.chop(1);
            break;
        case u'z':
            // Without the milliseconds, the point of "ss.zzz" would be left hanging.
            if (out.endsWith(u'.') || out.endsWith(u','))
                out.chop(1);
            break;
        default:
            out += run;
        }
        i += n;
    }
    return out.trimmed();
}

} // namespace vb
