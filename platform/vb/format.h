#pragma once

#include "platform/vb/datetime.h"
#include "platform/vb/variant.h"

#include <QString>

#include <optional>

namespace vb {

enum VbTriState : int { vbUseDefault = -2, vbTrue = -1, vbFalse = 0 };

enum VbDateTimeFormat : int {
    vbGeneralDate = 0,
    vbLongDate = 1,
    vbShortDate = 2,
    vbLongTime = 3,
    vbShortTime = 4,
};

// Formats a value by a named format or a pattern, with the user's regional
// settings (decimal and group separators, date and time separators, names,
// currency). Returns a text, or Null for a Null value without a section for
// it.
//
// Named formats (any letter case): "General Date", "Long Date", "Medium Date",
// "Short Date", "Long Time", "Medium Time", "Short Time", "General Number",
// "Currency", "Fixed", "Standard", "Percent", "Scientific", "Yes/No",
// "True/False", "On/Off".
//
// Patterns, in up to four sections separated by ";" (numbers: positive,
// negative, zero, Null; texts: text, empty text or Null); literal text in
// double quotes or after a backslash:
// - dates and times (letters in any case): c d dd ddd dddd ddddd dddddd w ww
//   m mm mmm mmmm (m after an hour code is the minute) q y (day of the
//   year) yy yyyy h hh n nn s ss ttttt, AM/PM am/pm A/P a/p AMPM (12-hour
//   clock), "/" and ":" the locale's separators;
// - numbers: 0 # . , (grouping between digits, scaling by 1000 before the
//   decimal point) % E+ E- e+ e-;
// - texts: @ & < > !.
// A pattern with digit codes formats numbers, one with date codes dates; a
// text that is no number or no date comes back unchanged. An empty pattern
// gives the value's CStr text.
Variant Format(const Variant &value, const QString &pattern = {}, int firstDayOfWeek = vbSunday,
               int firstWeekOfYear = vbFirstJan1);
// The same as a text: Null gives "" unless a section is meant for it.
QString FormatText(const Variant &value, const QString &pattern = {}, int firstDayOfWeek = vbSunday,
                   int firstWeekOfYear = vbFirstJan1);

// Numbers with the locale's notation. digits -1 takes the locale's default
// (2; the currency's own digits for currency); the tri-states vbUseDefault,
// vbTrue, vbFalse choose the leading 0 before the decimal point, parentheses
// around negative numbers and digit grouping. A value that is no number
// (Null included) raises 13.
QString FormatCurrency(const Variant &value, int digits = -1,
                       int includeLeadingDigit = vbUseDefault,
                       int useParensForNegativeNumbers = vbUseDefault,
                       int groupDigits = vbUseDefault);
QString FormatNumber(const Variant &value, int digits = -1, int includeLeadingDigit = vbUseDefault,
                     int useParensForNegativeNumbers = vbUseDefault,
                     int groupDigits = vbUseDefault);
QString FormatPercent(const Variant &value, int digits = -1, int includeLeadingDigit = vbUseDefault,
                      int useParensForNegativeNumbers = vbUseDefault,
                      int groupDigits = vbUseDefault);
// A date by one of the VbDateTimeFormat values; another value raises 5.
QString FormatDateTime(const Variant &date, int namedFormat = vbGeneralDate);

// The pattern a number of a column of that scale is shown in: the scale's
// decimals at least (an engine shows numeric(10,2)'s 5 as 5.00), and every
// further decimal the value holds, up to MaxShownDecimals: a value of more
// decimals than its column declares (a numeric of no declared scale) is
// shown whole, never rounded to the scale.
constexpr int MaxShownDecimals = 80;
QString scaledNumberPattern(int scale);

// The "General Date" text of a date (what CStr gives).
QString generalDateText(Date date);
// The "General Date" text of a date as a clock reads it: to the second it
// reached (never rounded into the next one), with the milliseconds after the
// seconds when it has any ("3/15/2024 2:05:00.123 PM", "12:00:00.500 AM"),
// written so that the date conversion reads it back as the same date.
QString generalDateTextToTheMillisecond(Date date);
// The same for a date and time or a time of day with a fraction of a second
// as an engine writes one that it gives as text (finer than a millisecond,
// "2020-05-08 11:19:23.098763", "23:59:59.999999", or written with fewer
// digits, "00:00:00.5"): to every digit of its fraction as written ("5/8/2020
// 11:19:23.098763 AM"), so that it shows as the dates beside it do. Any
// other text (a negative time, a time of more than a day, year 1) comes back
// as it is.
QString generalDateTextOfEngineText(const QString &text);
// Back from such a text as typed (a date and time, or a time alone, whose
// seconds have more than three digits after them) to the engine's text
// ("2020-05-08 11:19:23.098763"); nothing for any other text.
std::optional<QString> engineTextOfGeneralDate(const QString &typed);

} // namespace vb
