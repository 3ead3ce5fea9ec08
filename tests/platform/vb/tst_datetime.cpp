/*
 * Checks date values, which are doubles counting days from 1899-12-30 with the time of day as a
 * fraction, and the functions that build, split, shift, compare and name them. Many tests walk a
 * table of cases whose dates come from Qt's calendar through serial() and at(). Failures are read
 * as error numbers through errorOf, where 0 stands for nothing raised. Tests that depend on
 * regional settings hold a ScopedLocale while they run, so the machine's own settings do not
 * decide the result.
 */
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "platform/vb/regional.h"
#include "tests/support/errorof.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vb;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Days since 1899-12-30 by Qt's own calendar, as the reference.
double serial(int y, int m, int d) {
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// Adds the time as a positive amount, which fits day 0 and later. Before day 0 a time needs
// subtracting instead: 1899-12-29 06:00 is -1.25, but this sum would give -0.75.
Date at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return Date{serial(y, m, d) + (h * 3600 + n * 60 + s) / 86400.0};
}

} // namespace

// Months are carried into the year first, then days are counted from the first of that month. For
// 2000, 14, 35 the month becomes February 2001, and its day 35 is 7 March. Zero means one before
// the first, so day 0 is the last day of the previous month.
TEST(DateTime, DateSerialRollsOver) {
    struct Case {
        int y, m, d;    // arguments
        int ey, em, ed; // the date they give
    } cases[] = {
        {1999, 12, 31, 1999, 12, 31},
        {2000, 13, 1, 2001, 1, 1},
        {2000, 1, 0, 1999, 12, 31},
        {2000, 3, 0, 2000, 2, 29},
        {2001, 3, 0, 2001, 2, 28},
        {2000, 0, 1, 1999, 12, 1},
        {2000, -1, 1, 1999, 11, 1},
        {2000, 1, -1, 1999, 12, 30},
        {2000, 14, 35, 2001, 3, 7},
        {2024, 2, 30, 2024, 3, 1},
        {2000, -12, 1, 1998, 12, 1},
        {2000, 1, 366, 2000, 12, 31},
        {2000, 25, 1, 2002, 1, 1},
        {1900, 2, 29, 1900, 3, 1},
        {1899, 12, 29, 1899, 12, 29},
        {100, 1, 1, 100, 1, 1},
        {9999, 12, 31, 9999, 12, 31},
        // Years out of range on the way, the result within it.
        {-1, 12001, 1, 999, 1, 1},
        {-1020, 12001, 50000, 116, 11, 22},
        {2000, -23000, 700000, 1999, 10, 13},
        {10000, 0, 1, 9999, 12, 1},
    };
    // Whole days are exact in a double, so plain equality is enough here.
    for (const Case &c : cases)
        EXPECT_EQ(DateSerial(c.y, c.m, c.d).days, serial(c.ey, c.em, c.ed))
            << c.y << '-' << c.m << '-' << c.d;
    // Anchors of the day count itself.
    EXPECT_EQ(DateSerial(1899, 12, 30).days, 0);
    // A hundred years with 24 leap days, 1900 having none, make 36524 days up to 1999-12-30, and
    // one more gives 36525.
    EXPECT_EQ(DateSerial(1999, 12, 31).days, 36525);
    EXPECT_EQ(DateSerial(1899, 12, 29).days, -1);
    EXPECT_EQ(DateSerial(100, 1, 1).days, MinDateDays);
    EXPECT_EQ(DateSerial(9999, 12, 31).days, MaxDateDays);
    // Error 5 comes from the resulting date, one step past either end of the years 100 to 9999,
    // and not from an argument that is out of range by itself.
    EXPECT_EQ(errorOf([] { DateSerial(10000, 1, 1); }), 5);
    EXPECT_EQ(errorOf([] { DateSerial(9999, 12, 32); }), 5);
    EXPECT_EQ(errorOf([] { DateSerial(100, 1, 0); }), 5);
    // 12000 extra months add 1000 years to -1020, which leaves year -20. The table's case with the
    // same year and month succeeds because its 50000 days carry on into year 116.
    EXPECT_EQ(errorOf([] { DateSerial(-1020, 12001, 1); }), 5) << "year -20 itself";
}

// Years 0 to 29 belong to 2000 and later, 30 to 99 to the 1900s, and from 100 on a year stands for
// itself.
TEST(DateTime, TwoDigitYearWindowEdges) {
    struct Case {
        int year, expected;
    } cases[] = {{0, 2000},  {1, 2001},  {29, 2029},   {30, 1930},  {31, 1931},
                 {99, 1999}, {100, 100}, {1929, 1929}, {2030, 2030}};
    for (const Case &c : cases) {
        EXPECT_EQ(windowYear(c.year), c.expected) << c.year;
        if (c.year < 100) {
            EXPECT_EQ(DateSerial(c.year, 6, 15).days, serial(c.expected, 6, 15)) << c.year;
        }
    }
    // The window applies before the months roll over.
    EXPECT_EQ(DateSerial(99, 13, 1).days, serial(2000, 1, 1));
    // Year 29 turns into 2029 and month 13 then reaches January 2030. Rolling over first would
    // make the year 30, which the window would turn into 1930.
    EXPECT_EQ(DateSerial(29, 13, 1).days, serial(2030, 1, 1));
    EXPECT_EQ(DateSerial(30, 0, 1).days, serial(1929, 12, 1));
    ScopedLocale scope(english);
    EXPECT_EQ(CDate(Variant("12/31/29")).days, serial(2029, 12, 31));
    EXPECT_EQ(CDate(Variant("1/1/30")).days, serial(1930, 1, 1));
}

// Expected values before day 0 come from flooring: -36 hours are -1.5 days, which is noon of day
// -2, stored as -2.5. The tolerance of 1e-9 days is below a tenth of a millisecond.
TEST(DateTime, TimeSerialRollsOver) {
    struct Case {
        int h, n, s;
        double days;
    } cases[] = {
        {13, 30, 0, 0.5625},
        {0, 90, 0, 1.5 / 24},
        {25, 0, 0, 1 + 1.0 / 24},
        {23, 59, 60, 1.0},
        {0, 0, 86400 + 3600, 1 + 1.0 / 24},
        // Before day 0 the day counts down and the time stays a positive fraction.
        {-1, 0, 0, -1 - 23.0 / 24},
        {0, -1, 0, -1 - 1439.0 / 1440},
        {-36, 0, 0, -2 - 12.0 / 24},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(TimeSerial(c.h, c.n, c.s).days, c.days, 1e-9)
            << c.h << ':' << c.n << ':' << c.s;
}

TEST(DateTime, NegativeDatesKeepTheTimeAsAPositiveFraction) {
    const Date d{-1.25}; // 1899-12-29 06:00
    const DateParts p = splitDate(d);
    EXPECT_EQ(QDate(p.year, p.month, p.day), QDate(1899, 12, 29));
    EXPECT_EQ(p.hour, 6);
    // The linear form adds the fraction to the signed day, -1 + 0.25, so it grows steadily with
    // time and can be used for arithmetic. The stored form does not: later on the same negative
    // day means a smaller number.
    EXPECT_EQ(linearDays(d), -0.75);
    EXPECT_EQ(dateFromLinear(-0.75).days, -1.25);
    EXPECT_EQ(toQDateTime(d), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(fromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))).days, -1.25);
    EXPECT_NEAR(DateAdd("d", 1, d).date().days, 0.25, 1e-9);
    // An hour later is 07:00 on the same day, so the stored number moves away from zero.
    EXPECT_NEAR(DateAdd("h", 1, d).date().days, -1 - 7.0 / 24, 1e-9);
    // Subtracting the raw doubles would give 1.5 days, or 36 hours, though both times are 06:00 on
    // neighbouring days.
    EXPECT_EQ(DateDiff("h", d, Date{0.25}), 24);
    // -0.5 and 0.5 are the same moment: noon of day 0.
    EXPECT_EQ(toQDateTime(Date{-0.5}), toQDateTime(Date{0.5}));
}

TEST(DateTime, QtRoundTrip) {
    // The samples cover milliseconds, the first and last day of the range, a time on a negative
    // day, and day 0.
    const QDateTime samples[] = {
        QDateTime(QDate(1999, 12, 31), QTime(13, 30, 5, 250)),
        QDateTime(QDate(100, 1, 1), QTime(0, 0)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(1850, 7, 4), QTime(18, 45)),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
    };
    for (const QDateTime &dt : samples) {
        EXPECT_EQ(toQDateTime(fromQDateTime(dt)), dt) << dt.toString().toStdString();
        EXPECT_EQ(toQDate(fromQDate(dt.date())), dt.date());
    }
    EXPECT_EQ(fromQDate(QDate(2000, 1, 1)).days, 36526);
}

TEST(DateTime, PartsOfDateValues) {
    ScopedLocale scope(english);
    const Variant text("12/31/1999 1:30:05 PM");
    EXPECT_EQ(Year(text), 1999);
    EXPECT_EQ(Month(text), 12);
    EXPECT_EQ(Day(text), 31);
    EXPECT_EQ(Hour(text), 13);
    EXPECT_EQ(Minute(text), 30);
    EXPECT_EQ(Second(text), 5);
    // 1999-12-31 was a Friday. Its number depends on the first day of the week: 6 counted from
    // Sunday, 5 counted from Monday.
    EXPECT_EQ(Weekday(text).numericValue(), vbFriday);
    EXPECT_EQ(Weekday(text, vbMonday).numericValue(), 5);
    EXPECT_EQ(Weekday(text, vbUseSystemDayOfWeek).numericValue(), 6)
        << "Sunday first in the United States";
    EXPECT_EQ(Year(Variant(36526)), 2000);
    // The value lies about 9 milliseconds before midnight, so rounding carries into the next day.
    // That is why the day below is 31 and not 30.
    EXPECT_EQ(Second(Variant(Date{0.9999999})), 0) << "rounded to the second";
    EXPECT_EQ(Day(Variant(Date{0.9999999})), 31);
    // Year raises error 94 for Null, while Weekday and DateAdd hand Null back.
    EXPECT_EQ(errorOf([] { Year(Variant(Null)); }), 94);
    EXPECT_EQ(errorOf([] { Year(Variant("no date")); }), 13);
    EXPECT_EQ(errorOf([&] { Weekday(text, 8); }), 5);
    ScopedLocale de(german);
    // Passes a Date instead of the text above, so no month-first string has to be read under the
    // German locale.
    EXPECT_EQ(Weekday(Variant(at(1999, 12, 31)), vbUseSystemDayOfWeek).numericValue(), 5)
        << "Monday first in Germany";
}

// Month, quarter and year steps keep the day but clamp it to the length of the target month, so 31
// January plus one month is 29 February 2000. "d", "y" and "w" all add single days, and "ww" adds
// seven. The number is cut to a whole one, 1.9 to 1, and the interval's case does not matter.
TEST(DateTime, DateAdd) {
    struct Case {
        const char *interval;
        double number;
        Date from, expected;
    } cases[] = {
        {"m", 1, at(2000, 1, 31), at(2000, 2, 29)},
        {"m", -1, at(2000, 3, 31), at(2000, 2, 29)},
        {"yyyy", 1, at(2000, 2, 29), at(2001, 2, 28)},
        {"q", 1, at(1999, 11, 30), at(2000, 2, 29)},
        {"M", 13, at(1999, 12, 15, 8, 0), at(2001, 1, 15, 8, 0)},
        {"d", -1, at(2000, 3, 1), at(2000, 2, 29)},
        {"y", 1, at(1999, 12, 31), at(2000, 1, 1)},
        {"w", 3, at(2000, 1, 1), at(2000, 1, 4)},
        {"ww", 2, at(2000, 1, 1), at(2000, 1, 15)},
        {"h", 25, at(1999, 12, 31), at(2000, 1, 1, 1, 0)},
        {"n", -30, at(2000, 1, 1), at(1999, 12, 31, 23, 30)},
        {"s", 3661, at(2000, 1, 1), at(2000, 1, 1, 1, 1, 1)},
        {"d", 1.9, at(2000, 1, 1), at(2000, 1, 2)},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(DateAdd(c.interval, c.number, c.from).date().days, c.expected.days, 1e-8)
            << c.interval << ' ' << c.number;
    EXPECT_EQ(errorOf([] { DateAdd("yyyy", 1, at(9999, 1, 1)); }), 5);
    EXPECT_EQ(errorOf([] { DateAdd("x", 1, at(2000, 1, 1)); }), 5);
}

TEST(DateTime, NullDatesGiveNull) {
    EXPECT_TRUE(DateAdd("d", 1, Variant(Null)).isNull());
    EXPECT_TRUE(Weekday(Variant(Null)).isNull());
    EXPECT_EQ(Weekday(Variant(at(1999, 12, 31))), Variant(std::int16_t(vbFriday)));
    EXPECT_EQ(errorOf([] { DateAdd("x", 1, Variant(Null)); }), 5)
        << "the interval is checked first";
    // The first day of the week is checked even when the date is Null.
    EXPECT_EQ(errorOf([] { Weekday(Variant(Null), 9); }), 5);
}

// Counts the boundaries crossed, not the time elapsed: two minutes around midnight already make
// one day and one hour. "w" differs and counts full spans of seven days, so 13 days give 1. "ww"
// counts starts of a week, so Saturday to Sunday gives 1 and Sunday to the next Saturday gives 0.
TEST(DateTime, DateDiffCountsBoundaries) {
    struct Case {
        const char *interval;
        Date a, b;
        long long expected;
    } cases[] = {
        {"d", at(1999, 12, 31, 23, 59), at(2000, 1, 1, 0, 1), 1},
        {"h", at(1999, 12, 31, 23, 59), at(2000, 1, 1, 0, 1), 1},
        {"n", at(1999, 12, 31, 23, 59), at(2000, 1, 1, 0, 1), 2},
        {"s", at(1999, 12, 31, 23, 59), at(2000, 1, 1, 0, 1), 120},
        {"yyyy", at(1999, 12, 31), at(2000, 1, 1), 1},
        {"m", at(2000, 1, 31), at(2000, 2, 1), 1},
        {"q", at(2000, 3, 31), at(2000, 4, 1), 1},
        {"y", at(2000, 1, 1), at(2000, 12, 31), 365},
        {"w", at(2000, 1, 1), at(2000, 1, 15), 2},
        {"w", at(2000, 1, 1), at(2000, 1, 14), 1},
        {"ww", at(2000, 1, 1), at(2000, 1, 2), 1},
        {"ww", at(2000, 1, 2), at(2000, 1, 8), 0},
        {"d", at(2000, 1, 10), at(2000, 1, 1), -9},
        {"m", at(2000, 3, 1), at(1999, 12, 31), -3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateDiff(c.interval, c.a, c.b), c.expected) << c.interval;
    // Sunday to Monday crosses a week start here only because Monday is the first day.
    EXPECT_EQ(DateDiff("ww", at(2000, 1, 2), at(2000, 1, 3), vbMonday), 1);
}

// 2000-01-01 was a Saturday, which separates the week rules. With vbFirstJan1 it is week 1 by
// itself and Sunday starts week 2. With the other two rules its week belongs to the old year, as
// number 52. Likewise 2003-12-29 is already in week 1, since that week has four days in 2004.
TEST(DateTime, DatePartAndWeeks) {
    struct Case {
        const char *interval;
        Date date;
        int firstDay, firstWeek, expected;
    } cases[] = {
        {"ww", at(2000, 1, 1), vbSunday, vbFirstJan1, 1},
        {"ww", at(2000, 1, 2), vbSunday, vbFirstJan1, 2},
        {"ww", at(1999, 12, 31), vbSunday, vbFirstJan1, 53},
        {"ww", at(2000, 1, 1), vbMonday, vbFirstFourDays, 52},
        {"ww", at(2004, 12, 31), vbMonday, vbFirstFourDays, 53},
        {"ww", at(2003, 12, 29), vbMonday, vbFirstFourDays, 1},
        {"ww", at(2000, 1, 1), vbSunday, vbFirstFullWeek, 52},
        {"ww", at(2000, 1, 2), vbSunday, vbFirstFullWeek, 1},
        {"w", at(2000, 1, 1), vbSunday, vbFirstJan1, 7},
        {"w", at(2000, 1, 1), vbMonday, vbFirstJan1, 6},
        {"y", at(1999, 12, 31), vbSunday, vbFirstJan1, 365},
        {"q", at(1999, 12, 31), vbSunday, vbFirstJan1, 4},
        {"yyyy", at(1999, 12, 31, 13, 30, 5), vbSunday, vbFirstJan1, 1999},
        {"h", at(1999, 12, 31, 13, 30, 5), vbSunday, vbFirstJan1, 13},
        {"n", at(1999, 12, 31, 13, 30, 5), vbSunday, vbFirstJan1, 30},
        {"s", at(1999, 12, 31, 13, 30, 5), vbSunday, vbFirstJan1, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DatePart(c.interval, c.date, c.firstDay, c.firstWeek), c.expected)
            << c.interval << ' ' << c.date.days;
    EXPECT_EQ(errorOf([] { DatePart("ww", at(2000, 1, 1), vbSunday, 4); }), 5);
}

TEST(DateTime, FirstFourDayWeeksStartingMondayAreIsoWeeks) {
    // ASSERT stops at the first wrong day, as one mistake in the rule could otherwise report
    // thousands.
    for (QDate d(1999, 1, 1); d <= QDate(2030, 12, 31); d = d.addDays(1))
        ASSERT_EQ(weekOfYear(d, vbMonday, vbFirstFourDays), d.weekNumber())
            << d.toString(Qt::ISODate).toStdString();
}

TEST(DateTime, NamesOfDaysAndMonths) {
    {
        ScopedLocale scope(english);
        EXPECT_EQ(WeekdayName(1), "Sunday");
        // The number counts from the given first day, so 1 is Monday here and Sunday in the line
        // above.
        EXPECT_EQ(WeekdayName(1, true, vbMonday), "Mon");
        EXPECT_EQ(WeekdayName(7, false, vbSunday), "Saturday");
        EXPECT_EQ(MonthName(12), "December");
        EXPECT_EQ(MonthName(2, true), "Feb");
        EXPECT_EQ(errorOf([] { MonthName(13); }), 5);
        EXPECT_EQ(errorOf([] { WeekdayName(0); }), 5);
    }
    ScopedLocale scope(german);
    EXPECT_EQ(WeekdayName(1), "Montag") << "the locale's first day by default";
    EXPECT_EQ(WeekdayName(1, false, vbSunday), "Sonntag");
    EXPECT_EQ(MonthName(3), QString::fromUtf8("März"));
}

TEST(DateTime, NowAndTimer) {
    const QDateTime before = QDateTime::currentDateTime();
    const Date now = Now();
    const double timer = Timer();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime n = toQDateTime(now);
    EXPECT_EQ(n.time().msec(), 0) << "whole seconds";
    EXPECT_LE(n, after);
    // Now() drops the milliseconds and may therefore lie before the first sample, so the lower
    // bound drops them too.
    EXPECT_GE(n, before.addMSecs(-before.time().msec()));
    // Timer() counts from midnight and starts again there, so its bounds hold only if both samples
    // fall on one day.
    if (before.date() == after.date()) {
        EXPECT_GE(timer, before.time().msecsSinceStartOfDay() / 1000.0);
        EXPECT_LE(timer, after.time().msecsSinceStartOfDay() / 1000.0);
    }
}

// Half a day beyond either limit is still valid, being noon of the last or first day: before day 0
// the fraction is subtracted, so MinDateDays - 0.5 is not an earlier day.
TEST(DateTime, DaysOutsideTheCalendarOverflowInsteadOfSplitting) {
    struct Case {
        const char *what;
        double days;
        int error;
    } cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 6},
        {"infinity", std::numeric_limits<double>::infinity(), 6},
        {"1e300", 1e300, 6},
        {"-1e300", -1e300, 6},
        {"a day past the last", MaxDateDays + 1.0, 6},
        {"the last day", MaxDateDays + 0.5, 0},
        {"the first day", MinDateDays - 0.5, 0},
    };
    for (const Case &c : cases) {
        // Built outside errorOf, so storing such a number must not raise; the error has to come
        // from the functions that split it.
        const Variant date(Date{c.days});
        EXPECT_EQ(errorOf([&] { Year(date); }), c.error) << c.what;
        EXPECT_EQ(errorOf([&] { Second(date); }), c.error) << c.what;
        EXPECT_EQ(errorOf([&] { FormatText(date); }), c.error) << c.what;
        EXPECT_EQ(errorOf([&] { FormatText(date, QStringLiteral("yyyy-mm-dd hh:nn")); }), c.error)
            << c.what;
        // From day 0 to the last day there are about 256 billion seconds, so the valid case also
        // needs a count wider than 32 bits.
        EXPECT_EQ(errorOf([&] { DateDiff(QStringLiteral("s"), Variant(Date{0}), date); }), c.error)
            << c.what;
        EXPECT_EQ(errorOf([&] { toQDateTime(Date{c.days}); }), c.error) << c.what;
        EXPECT_EQ(errorOf([&] { toQDate(Date{c.days}); }), c.error) << c.what;
    }
    EXPECT_EQ(Year(Variant(Date{MaxDateDays + 0.5})), 9999);
    EXPECT_EQ(Year(Variant(Date{MinDateDays - 0.5})), 100);
}
