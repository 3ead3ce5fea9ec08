#pragma once

#include "platform/vb/variant.h"

#include <optional>

namespace vb {

// Conversions with the run-time's rules and the user's regional settings
// (see regional.h): Null raises 94, a text that is no number or date raises
// 13, a value out of range raises 6.
//
// CStr: numbers with the locale's decimal separator and up to 15 significant
// digits (7 for a Single, all for Currency and Decimal), dates as "General
// Date" (the short date, a blank and the long time; the time alone on day 0,
// the date alone at midnight), Boolean as "True"/"False", Empty as "".
QString CStr(const Variant &value);
// Numbers from texts by the locale: group separators, a currency symbol,
// a leading or trailing sign, parentheses for negative amounts, an exponent,
// and &H/&O for hexadecimal and octal; Boolean gives -1/0, a date its days,
// an object its default value (as for the conversions below).
double CDbl(const Variant &value);
float CSng(const Variant &value);
Currency CCur(const Variant &value);     // four decimals, rounded half to even
std::int32_t CLng(const Variant &value); // rounded half to even
std::int16_t CInt(const Variant &value);
// 0..255, rounded half to even; True is 255, its bits as a byte.
std::uint8_t CByte(const Variant &value);
// The truth words "True" and "False" and their written forms "#TRUE#" and
// "#FALSE#" (any case), or a number (non-zero true).
bool CBool(const Variant &value);
// A date from a date (itself), a number (days) or a date text read by the
// locale (see datetext.h); a text that is no date but a number gives the
// date of that number.
Date CDate(const Variant &value);

// The value an object stands for where a value is wanted: its default member
// (member id 0), followed while that gives another object. Nothing raises 91,
// an object without members 13, one without a default member 438. Values
// that are no objects come back as they are.
Variant defaultValue(const Variant &value);

// True for numbers, Boolean, Empty and texts that CDbl reads; false for
// Null, dates, objects and other texts.
bool IsNumeric(const Variant &value);
// True for dates and for texts that CDate reads.
bool IsDate(const Variant &value);

// The number at the start of a text, with "." as the decimal point whatever
// the locale, blanks, tabs and line feeds skipped anywhere, &H and &O
// prefixes; 0 when the text starts with no number.
double Val(const QString &text);

// The locale-aware reading of a number text behind CDbl; nothing when the
// text is no number.
std::optional<double> parseNumberText(const QString &text);
// The same text as a Decimal on all its digits: up to MaxDecimalDigits
// significant digits and MaxDecimalScale decimals, which is what the
// engines' exact numbers hold (a bigint, an unsigned bigint, numeric(38,s)).
// Nothing when the text is no number or has more digits than that.
constexpr int MaxDecimalDigits = 38;
constexpr int MaxDecimalScale = 28;
std::optional<Decimal> parseDecimalText(const QString &text);

// Compares two values as the run-time's `=` and `<` do on Variants: nullopt
// when either is Null, but Null against an object or an error value raises
// 13; a number ranks below a text and never equals one; texts compare by
// code unit (binary) or without regard to case (text); error values are all
// equal; objects compare by identity, Nothing raising 91. Numbers compare in
// the precision of the narrower one: a Single with a Double or a Date as two
// Singles, a Decimal with a whole number or another Decimal on all its
// digits.
std::optional<int> compareVariants(const Variant &a, const Variant &b, bool textCompare = false);

} // namespace vb
