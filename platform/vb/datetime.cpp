/*
 * Builds, splits, shifts and compares dates held as days from 1899-12-30 with the time of day as
 * the fraction. Before that day the stored fraction runs away from zero, so arithmetic goes
 * through linearDays to a straight scale and comes back through dateFromLinear. Functions that
 * take a Variant pass it through CDate, and most calendar questions then go to QDate by way of a
 * day number. Interval names and week settings are checked before the date is looked at, so a bad
 * one raises 5 even for a Null date. splitDate and DateDiff round to whole seconds before they cut
 * the value into days.
 */
#include "platform/vb/datetime.h"

#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/regional.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace vb {

namespace {

const qint64 epochJulian = QDate(1899, 12, 30).toJulianDay();

// Rounds the quotient down, where C++ division cuts toward zero. Times before 1899-12-30 need this
// to stay in their own day: second -1 belongs to day -1, while plain division by 86400 would give
// day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Guards results: a computed date that left the calendar raises 5, while inCalendar raises 6 for a
// date that was already outside it.
Date checked(Date d) {
    if (!isValidDate(d))
        raiseError(5);
    return d;
}

// Replaces 0 by the user's own first day. weekdayOf does no such step and would count from
// Saturday if it were handed the 0.
int resolveDayOfWeek(int firstDayOfWeek) {
    if (firstDayOfWeek < 0 || firstDayOfWeek > 7)
        raiseError(5);
    return firstDayOfWeek == vbUseSystemDayOfWeek ? regionalSettings()->firstDayOfWeek
                                                  : firstDayOfWeek;
}

int resolveWeekOfYear(int firstWeekOfYear) {
    if (firstWeekOfYear < 0 || firstWeekOfYear > 3)
        raiseError(5);
    return firstWeekOfYear == vbUseSystem ? regionalSettings()->firstWeekOfYear : firstWeekOfYear;
}

QDate dayDate(std::int64_t dayNumber) {
    return QDate::fromJulianDay(epochJulian + dayNumber);
}

// Days from 1899-12-30 to the first of a month of the proleptic Gregorian
// calendar, for any year (year 0 included, which QDate has not).
std::int64_t daysFromCivil(std::int64_t year, int month) {
    // The year is taken to begin in March, which puts the leap day at its very end; January and
    // February therefore count with the year before.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    // Days from 1 March to the first of the month: April gives (153 * 1 + 2) / 5 = 31, January
    // (153 * 10 + 2) / 5 = 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    constexpr std::int64_t epoch = 693899; // 1899-12-30 counted from 0000-03-01
    // 400 Gregorian years always have 146097 days, so whole eras can be multiplied and only the
    // rest needs the leap year terms.
    return era * 146097 + dayOfEra - epoch;
}

std::int64_t dayNumber(const QDate &date) {
    return date.toJulianDay() - epochJulian;
}

// Finds the first day of week 1 by stepping back from 1 January to the start of its week, then
// moving on a week if the rule does not accept that one. The result can lie in the previous
// December. Expects both settings already resolved.
QDate week1Start(int year, int firstDayOfWeek, int firstWeekOfYear) {
    const QDate jan1(year, 1, 1);
    const int wd = weekdayOf(jan1, firstDayOfWeek);
    const QDate start = jan1.addDays(-(wd - 1));
    switch (firstWeekOfYear) {
    case vbFirstFourDays:
        // 8 - wd days of that week fall in the new year. With Monday first, 1 January 2021 is a
        // Friday, so wd is 5, only 3 days remain and week 1 starts on 4 January.
        return 8 - wd >= 4 ? start : start.addDays(7);
    case vbFirstFullWeek:
        return wd == 1 ? start : start.addDays(7);
    default:
        return start;
    }
}

QString intervalKey(const QString &interval) {
    // Callers compare the key with lower-case literals, and because an unknown one raises here,
    // their last branch can stand for the one interval left over.
    const QString key = interval.trimmed().toLower();
    static const QStringList known = {
        QStringLiteral("yyyy"), QStringLiteral("q"), QStringLiteral("m"),  QStringLiteral("y"),
        QStringLiteral("d"),    QStringLiteral("w"), QStringLiteral("ww"), QStringLiteral("h"),
        QStringLiteral("n"),    QStringLiteral("s")};
    if (!known.contains(key))
        raiseError(5);
    return key;
}

// A day count outside the calendar (NaN, 1e300) has no parts; converting it
// to whole seconds would overflow.
Date inCalendar(Date d) {
    if (!isValidDate(d))
        raiseError(6);
    return d;
}

std::int64_t linearSeconds(Date d) {
    // Rounding absorbs the small error a fraction of a day carries; cutting off could turn
    // 12:00:00 into 11:59:59.
    return std::llround(linearDays(inCalendar(d)) * 86400.0);
}

} // namespace

bool isValidDate(Date date) {
    // The limits are open and one day wider because the time of day adds to the size on both
    // sides: 18:00 on the first valid day is stored as -657434.75.
    return std::isfinite(date.days) && date.days > MinDateDays - 1.0 &&
           date.days < MaxDateDays + 1.0;
}

int windowYear(int year) {
    if (year >= 0 && year <= 29)
        return year + 2000;
    if (year >= 30 && year <= 99)
        return year + 1900;
    return year;
}

Date DateSerial(int year, int month, int day) {
    // Months and days roll over before the range is checked, so that month
    // 12001 of year -1020 is a date again; only the result must lie in it.
    const std::int64_t months = std::int64_t(windowYear(year)) * 12 + (std::int64_t(month) - 1);
    // Month 0 of 2024 makes 24287 months, which gives year 2023 and month 12; rounding down keeps
    // the month in 1..12 for negative counts too.
    const std::int64_t y = floorDiv(months, 12);
    const int m = int(months - y * 12) + 1;
    const double days = double(daysFromCivil(y, m) + std::int64_t(day) - 1);
    if (!(days > MinDateDays - 1.0 && days < MaxDateDays + 1.0))
        raiseError(5);
    return Date{days};
}

Date TimeSerial(int hour, int minute, int second) {
    const std::int64_t total =
        std::int64_t(hour) * 3600 + std::int64_t(minute) * 60 + std::int64_t(second);
    // Hour -1 is -0.0417 on the straight scale and becomes about -1.9583, which reads as 23:00 on
    // 1899-12-29.
    return checked(dateFromLinear(double(total) / 86400.0));
}

double linearDays(Date date) {
    const double whole = std::trunc(date.days);
    if (date.days >= 0)
        return date.days;
    // -1.25 becomes -1 + 0.25 = -0.75, a quarter day after the start of day -1. Between -1 and 0
    // the sign is lost: -0.25 and 0.25 are the same moment.
    return whole + std::fabs(date.days - whole);
}

Date dateFromLinear(double days) {
    const double whole = std::floor(days);
    const double fraction = days - whole;
    if (whole >= 0)
        return Date{days};
    // The reverse step: -0.75 has the floor -1 and the fraction 0.25, so it is stored as -1.25.
    return Date{whole - fraction};
}

Date wholeSecond(Date date) {
    if (!isValidDate(date))
        return date;
    // Rounds to the millisecond first, so that a value a hair below a full second is not cut to
    // the second before; only then is the rest dropped downwards.
    const std::int64_t ms = std::llround(linearDays(date) * 86400000.0);
    return dateFromLinear(double(floorDiv(ms, 1000) * 1000) / 86400000.0);
}

DateParts splitDate(Date date) {
    DateParts p;
    // The day is taken from the rounded seconds, so 23:59:59.6 becomes 00:00:00 of the next day
    // and date and time still agree.
    const std::int64_t seconds = linearSeconds(date);
    const std::int64_t dayNo = floorDiv(seconds, 86400);
    const int secondOfDay = int(seconds - dayNo * 86400);
    const QDate d = dayDate(dayNo);
    p.year = d.year();
    p.month = d.month();
    p.day = d.day();
    p.hour = secondOfDay / 3600;
    p.minute = secondOfDay / 60 % 60;
    p.second = secondOfDay % 60;
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 before 1 is added.
    p.weekday = d.dayOfWeek() % 7 + 1;
    p.dayOfYear = d.dayOfYear();
    return p;
}

QDateTime toQDateTime(Date date) {
    const double lin = linearDays(inCalendar(date));
    const std::int64_t ms = std::llround(lin * 86400000.0);
    const std::int64_t dayNo = floorDiv(ms, 86400000);
    const int msOfDay = int(ms - dayNo * 86400000);
    return QDateTime(dayDate(dayNo), QTime::fromMSecsSinceStartOfDay(msOfDay));
}

Date fromQDateTime(const QDateTime &dateTime) {
    const double lin =
        double(dayNumber(dateTime.date())) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return dateFromLinear(lin);
}

QDate toQDate(Date date) {
    // The stored form keeps the day in its whole part even when negative, so cutting off is right
    // here: -1.25 is day -1. Unlike splitDate, this never rounds up into the next day.
    return dayDate(std::int64_t(std::trunc(inCalendar(date).days)));
}

Date fromQDate(const QDate &date) {
    return Date{double(dayNumber(date))};
}

Date Now() {
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return fromQDateTime(now);
}

double Timer() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// This and the next five functions each split the whole date, so they share its rounding: at
// 23:59:59.6 Hour gives 0 and Day gives the next day.
int Year(const Variant &date) {
    return splitDate(CDate(date)).year;
}

int Month(const Variant &date) {
    return splitDate(CDate(date)).month;
}

int Day(const Variant &date) {
    return splitDate(CDate(date)).day;
}

int Hour(const Variant &date) {
    return splitDate(CDate(date)).hour;
}

int Minute(const Variant &date) {
    return splitDate(CDate(date)).minute;
}

int Second(const Variant &date) {
    return splitDate(CDate(date)).second;
}

int weekdayOf(const QDate &date, int firstDayOfWeek) {
    const int sundayBased = date.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
    // With Monday (2) as the first day, a Sunday gives (1 - 2 + 7) % 7 + 1 = 7; adding 7 keeps the
    // remainder from going negative.
    return (sundayBased - firstDayOfWeek + 7) % 7 + 1;
}

Variant Weekday(const Variant &date, int firstDayOfWeek) {
    const int first = resolveDayOfWeek(firstDayOfWeek);
    if (date.isNull())
        return date;
    const DateParts p = splitDate(CDate(date));
    return Variant(std::int16_t(weekdayOf(QDate(p.year, p.month, p.day), first)));
}

int weekOfYear(const QDate &date, int firstDayOfWeek, int firstWeekOfYear) {
    const int first = resolveDayOfWeek(firstDayOfWeek);
    const int rule = resolveWeekOfYear(firstWeekOfYear);
    // Only this rule can start week 1 in December and still hand those days to the new year. With
    // Monday first, 30 December 2024 is in week 1 of 2025.
    if (rule == vbFirstFourDays && date >= week1Start(date.year() + 1, first, rule))
        return 1; // the last days of December already in week 1 of the next year
    QDate start = week1Start(date.year(), first, rule);
    // Days before week 1 belong to the last week of the previous year. By the four-day rule with
    // Monday first, 1 January 2021 is 368 days after 30 December 2019, which gives week 53.
    if (date < start)
        start = week1Start(date.year() - 1, first, rule);
    return int(start.daysTo(date) / 7) + 1;
}

Variant DateAdd(const QString &interval, double number, const Variant &date) {
    const QString key = intervalKey(interval);
    if (date.isNull())
        return date;
    const Date d = CDate(date);
    const double n = std::trunc(number);
    // Must come before the conversions to integer below, which are undefined for NaN and for
    // values too large.
    if (!std::isfinite(n) || std::fabs(n) > 1e9)
        raiseError(5);
    const double lin = linearDays(d);
    if (key == u"yyyy" || key == u"q" || key == u"m") {
        const int perStep = key == u"yyyy" ? 12 : (key == u"q" ? 3 : 1);
        const double whole = std::floor(lin);
        const double fraction = lin - whole;
        const QDate day = dayDate(std::int64_t(whole));
        const std::int64_t months =
            std::int64_t(day.year()) * 12 + day.month() - 1 + std::int64_t(n) * perStep;
        const std::int64_t y = floorDiv(months, 12);
        const int m = int(months - y * 12) + 1;
        // Checked before the QDate is built, since the year is narrowed to int there and QDate has
        // no year 0.
        if (y < 100 || y > 9999)
            raiseError(5);
        const QDate first(int(y), m, 1);
        // A day the target month lacks becomes its last one: 31 January 2024 plus one month is 29
        // February.
        const QDate target(int(y), m, std::min(day.day(), first.daysInMonth()));
        return checked(dateFromLinear(double(dayNumber(target)) + fraction));
    }
    double add = 0;
    // "w" moves by single days just like "d"; whole weeks need "ww".
    if (key == u"y" || key == u"d" || key == u"w")
        add = n;
    else if (key == u"ww")
        add = n * 7;
    else if (key == u"h")
        add = n / 24.0;
    else if (key == u"n")
        add = n / 1440.0;
    else
        add = n / 86400.0;
    return checked(dateFromLinear(lin + add));
}

std::int64_t DateDiff(const QString &interval, const Variant &date1, const Variant &date2,
                      int firstDayOfWeek, int firstWeekOfYear) {
    const QString key = intervalKey(interval);
    const int first = resolveDayOfWeek(firstDayOfWeek);
    // Called for its range check alone; the count does not depend on this setting.
    resolveWeekOfYear(firstWeekOfYear);
    const Date a = CDate(date1), b = CDate(date2);
    const std::int64_t sa = linearSeconds(a), sb = linearSeconds(b);
    const std::int64_t da = floorDiv(sa, 86400), db = floorDiv(sb, 86400);
    if (key == u"s")
        return sb - sa;
    // Counts the minute marks passed, not full minutes: 10:00:59 to 10:01:00 is 1. Hours, days,
    // months, quarters and years work the same way.
    if (key == u"n")
        return floorDiv(sb, 60) - floorDiv(sa, 60);
    if (key == u"h")
        return floorDiv(sb, 3600) - floorDiv(sa, 3600);
    if (key == u"d" || key == u"y")
        return db - da;
    // Counts full spans of seven days, while "ww" counts the week starts passed. From a Saturday
    // to the next day, with Sunday first, "w" gives 0 and "ww" gives 1.
    if (key == u"w")
        return (db - da) / 7;
    if (key == u"ww") {
        // Both days are moved back to the start of their week, so the difference is an exact
        // multiple of 7.
        const std::int64_t wa = da - (weekdayOf(dayDate(da), first) - 1);
        const std::int64_t wb = db - (weekdayOf(dayDate(db), first) - 1);
        return (wb - wa) / 7;
    }
    const QDate qa = dayDate(da), qb = dayDate(db);
    if (key == u"yyyy")
        return qb.year() - qa.year();
    if (key == u"q")
        return (std::int64_t(qb.year()) * 4 + (qb.month() - 1) / 3) -
               (std::int64_t(qa.year()) * 4 + (qa.month() - 1) / 3);
    return (std::int64_t(qb.year()) * 12 + qb.month()) -
           (std::int64_t(qa.year()) * 12 + qa.month());
}

int DatePart(const QString &interval, const Variant &date, int firstDayOfWeek,
             int firstWeekOfYear) {
    const QString key = intervalKey(interval);
    const int first = resolveDayOfWeek(firstDayOfWeek);
    const int rule = resolveWeekOfYear(firstWeekOfYear);
    const DateParts p = splitDate(CDate(date));
    const QDate day(p.year, p.month, p.day);
    if (key == u"yyyy")
        return p.year;
    if (key == u"q")
        return (p.month - 1) / 3 + 1;
    if (key == u"m")
        return p.month;
    if (key == u"y")
        return p.dayOfYear;
    if (key == u"d")
        return p.day;
    if (key == u"w")
        return weekdayOf(day, first);
    if (key == u"ww")
        return weekOfYear(day, first, rule);
    if (key == u"h")
        return p.hour;
    if (key == u"n")
        return p.minute;
    return p.second;
}

QString WeekdayName(int weekday, bool abbreviate, int firstDayOfWeek) {
    const int first = resolveDayOfWeek(firstDayOfWeek);
    if (weekday < 1 || weekday > 7)
        raiseError(5);
    const auto r = regionalSettings();
    // The name lists start with Sunday. With Monday (2) first, weekday 1 gives (0 + 1) % 7 = 1,
    // the entry for Monday.
    const int sundayBased = (weekday - 1 + first - 1) % 7; // 0 Sunday
    return abbreviate ? r->dayAbbreviations.at(sundayBased) : r->dayNames.at(sundayBased);
}

QString MonthName(int month, bool abbreviate) {
    if (month < 1 || month > 12)
        raiseError(5);
    const auto r = regionalSettings();
    return abbreviate ? r->monthAbbreviations.at(month - 1) : r->monthNames.at(month - 1);
}

bool isEngineTimeText(const QString &text) {
    static const QRegularExpression time(
        QStringLiteral("^(-?)(\\d{1,3}):([0-5]\\d):([0-5]\\d)(?:\\.(\\d{1,6}))?$"));
    static const QRegularExpression stamp(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):([0-5]\\d):([0-5]\\d)(?:\\.(\\d{1,6}))?)?$"));
    const QString t = text.trimmed();
    // A plain time of day such as 12:30:00 fits the pattern but gives false, as a Date can hold
    // it; 25:00:00, -01:00:00 and 12:30:00.5 give true.
    if (const QRegularExpressionMatch m = time.match(t); m.hasMatch())
        return !m.captured(1).isEmpty() || m.captured(2).toInt() >= 24 || !m.captured(5).isEmpty();
    const QRegularExpressionMatch m = stamp.match(t);
    if (!m.hasMatch())
        return false;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern limits minutes and seconds but lets any two digits pass as the hour, so the hour
    // is tested here.
    if (!day.isValid() || (!m.captured(4).isEmpty() && m.captured(4).toInt() > 23))
        return false;
    return day.year() < 100 || !m.captured(7).isEmpty();
}

} // namespace vb
