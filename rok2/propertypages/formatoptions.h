#pragma once

#include "platform/vb/err.h"
#include "platform/vb/variant.h"

#include <QString>

#include <array>

namespace rok2 {

class grd;

// What the format editors (the text box's "Format" page and the data format
// panel) share about the kinds of format they offer.
namespace formatOptions {

// The named date and time formats, in the order the lists offer them.
inline constexpr std::array<const char *, 7> DateTimeNames = {
    "General Date", "Long Date",   "Medium Date", "Short Date",
    "Long Time",    "Medium Time", "Short Time"};

bool isDateTimeName(const QString &format);

// Readies `options` as an option list of one row: texts under "List",
// values under "ItemData".
void setUpGrid(grd &options);

// Rewrites the current value cell of `options`, if one is current, as the
// literal of its value in its standard form, so that texts and dates keep
// their kind. Throws when the cell holds no literal.
void normalizeValueCell(grd &options);

// Replaces the rows of `options` with an option list stored joined, each
// value shown as its literal; a list that cannot be split leaves the rows
// as they were.
void showJoined(grd &options, const vb::Variant &joined);

// Reports, through the library's error dialog titled `title`, an option
// list refused because one of its values is no literal.
void reportRefusedList(const vb::VbError &error, const QString &title);

} // namespace formatOptions

} // namespace rok2
