#pragma once

#include "platform/vb/variant.h"

#include <QDateTime>

#include <cstdint>

namespace vb {

enum VbDayOfWeek : int {
    vbUseSystemDayOfWeek = 0,
    vbSunday = 1,
    vbMonday = 2,
    vbTuesday = 3,
    vbWednesday = 4,
    vbThursday = 5,
    vbFriday = 6,
    vbSaturday = 7,
};

enum VbFirstWeekOfYear : int {
    vbUseSystem = 0,
    vbFirstJan1 = 1,
    vbFirstFourDays = 2,
    vbFirstFullWeek = 3,
};

// The range of a date: 1 January 100 to 31 December 9999. Days before
// 1899-12-30 are negative, their time of day still a positive fraction
// (-1.25 is 1899-12-29 06:00).
constexpr double MinDateDays = -657434.0;
constexpr double MaxDateDays = 2958465.0;
bool isValidDate(Date date);

// A year below 100 given with two digits falls into 1930-2029.
int windowYear(int year);

// Compose a date or a time of day. Parts out of range roll over: month 13 is
// January of the next year, day 0 the last day of the previous month, hour 25
// one o'clock of the next day, negative values count backwards. A result
// outside the date range raises 5.
Date DateSerial(int year, int month, int day);
Date TimeSerial(int hour, int minute, int second);

// The date as a point on a straight time line (days since 1899-12-30 with the
// time added, also before that day), and back. Date arithmetic works on this.
double linearDays(Date date);
Date dateFromLinear(double days);

// The date without the part of its second past the millisecond it holds: a
// clock's reading, which shows 23:59:59.999 as 23:59:59 and never as the
// next day. A date out of range comes back as it is.
Date wholeSecond(Date date);
// A date or time written as the engines write it that a Date would not hold
// as written: fractions of a second, a negative time or one of a day and
// more, a year before 100. Such a text goes to the engine as it stands.
bool isEngineTimeText(const QString &text);

// A date broken into its parts, rounded to the second.
struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    int weekday = 7;   // 1 Sunday .. 7 Saturday
    int dayOfYear = 1; // 1..366
};
DateParts splitDate(Date date);

// Conversion to and from Qt's date types, in local time; milliseconds kept.
QDateTime toQDateTime(Date date);
Date fromQDateTime(const QDateTime &dateTime);
QDate toQDate(Date date);
Date fromQDate(const QDate &date);

Date Now();     // the local date and time, to the second
double Timer(); // seconds since midnight, local time

// The parts of a date value (a date, a number or a date text; Null raises 94).
int Year(const Variant &date);
int Month(const Variant &date);
int Day(const Variant &date);
int Hour(const Variant &date);
int Minute(const Variant &date);
int Second(const Variant &date);
// Weekday of Null is Null; otherwise an Integer 1..7 counted from the first
// day of the week.
Variant Weekday(const Variant &date, int firstDayOfWeek = vbSunday);

// Intervals: "yyyy" year, "q" quarter, "m" month, "y" day of year, "d" day,
// "w" weekday, "ww" week, "h" hour, "n" minute, "s" second (any case).
// An unknown interval or a day or week setting out of range raises 5.
// DateAdd of a Null date is Null.
Variant DateAdd(const QString &interval, double number, const Variant &date);
std::int64_t DateDiff(const QString &interval, const Variant &date1, const Variant &date2,
                      int firstDayOfWeek = vbSunday, int firstWeekOfYear = vbFirstJan1);
int DatePart(const QString &interval, const Variant &date, int firstDayOfWeek = vbSunday,
             int firstWeekOfYear = vbFirstJan1);

// Week of the year (1..54) and weekday (1..7 from the first day of the week).
int weekOfYear(const QDate &date, int firstDayOfWeek, int firstWeekOfYear);
int weekdayOf(const QDate &date, int firstDayOfWeek);

// Names from the user's locale; weekday counts from firstDayOfWeek (the
// locale's first day by default). Out of range raises 5.
QString WeekdayName(int weekday, bool abbreviate = false,
                    int firstDayOfWeek = vbUseSystemDayOfWeek);
QString MonthName(int month, bool abbreviate = false);

} // namespace vb
