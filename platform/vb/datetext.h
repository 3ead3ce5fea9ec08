#pragma once

#include "platform/vb/variant.h"

#include <QString>

#include <optional>

namespace vb {

// Reads a date, a time or both from a text as the run-time's date conversion
// does, by the user's regional settings: numbers in the order of the short
// date (a leading number of three or four digits is a year), month names in
// full or abbreviated (the locale's or English), day names skipped, times as
// h:m[:s[.fraction]] or h.m (where "." is no date separator) with an
// optional AM/PM designator (an hour over 12 with one is no time). Three
// numbers whose first is over 31 start with the year. Two-digit years fall into
// 1930-2029; a missing year is the current one. A day or month out of range
// makes the text no date. Nothing when the text is no date.
std::optional<Date> parseDateText(const QString &text);

} // namespace vb
