#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

namespace vb {

// The user's regional settings that the run-time functions follow: number and
// date notation, names of days and months, currency layout. Taken from the
// user's locale (the environment's, unless a caller chose another one).
void setLocale(const QLocale &locale);
void resetLocale(); // back to the locale of the environment
QLocale locale();
// The locale of the environment (LC_ALL, LC_TIME, LANG...); the C locale,
// which holds no regional conventions, reads as English (United States).
QLocale environmentLocale();

// Chooses a locale for the lifetime of the object and restores the previous
// choice afterwards (tests, a host that formats for another user).
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale &locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    std::shared_ptr<const QLocale> m_previous;
};

// The order of day, month and year in the short date.
enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct RegionalSettings {
    QLocale locale;
    QString decimal;  // decimal separator
    QString group;    // digit group separator
    QString negative; // minus sign
    QString percent;
    // Date and time pictures in the notation of the regional settings:
    // d dd ddd dddd, M MM MMM MMMM, y yy yyyy, h hh (12-hour), H HH (24-hour),
    // m mm (minutes), s ss, tt (AM/PM designator), text in single quotes.
    QString shortDatePicture; // always with a four-digit year
    QString longDatePicture;
    QString timePicture;
    QString dateSeparator;
    QString timeSeparator;
    DateOrder dateOrder = DateOrder::MonthDayYear;
    QString amText;
    QString pmText;
    QStringList monthNames; // 12, January first
    QStringList monthAbbreviations;
    QStringList dayNames; // 7, Sunday first
    QStringList dayAbbreviations;
    int firstDayOfWeek = 1;  // 1 Sunday .. 7 Saturday
    int firstWeekOfYear = 1; // 1 week of 1 January, 2 first four-day week
    // Currency layout: the texts around the amount for positive and negative
    // amounts, and the digits after the decimal separator.
    QString currencyPositivePrefix;
    QString currencyPositiveSuffix;
    QString currencyNegativePrefix;
    QString currencyNegativeSuffix;
    int currencyDigits = 2;
    QString currencySymbol;
};

// The settings of the current locale, computed once per choice of locale.
std::shared_ptr<const RegionalSettings> regionalSettings();

// A Qt date or time format pattern in the picture notation above.
QString pictureFromQtFormat(const QString &qtFormat);

} // namespace vb
