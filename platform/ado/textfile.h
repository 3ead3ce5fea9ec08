#pragma once

#include "platform/ado/textlayout.h"
#include "platform/vb/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace ado::text {

// Reading and writing the rows of one text-file table by its layout.

// The text of a file's bytes in the layout's character set ("ANSI", "OEM",
// "UTF-8", "Unicode" or a code page number; by default UTF-8, or Latin-1 for
// bytes that are not UTF-8). A byte-order mark is dropped.
QString decodeText(const QByteArray &bytes, const QString &characterSet);
QByteArray encodeText(const QString &text, const QString &characterSet);

// For a file whose section names no format: a first line that holds more
// tabs than commas (outside double quotes) makes the file tab-separated, as
// a tab-separated export of a spreadsheet is written. Rows appended later are
// written with the same delimiter, so reading and writing agree.
void guessFormat(const QString &text, TextLayout &layout);

// The records of a text: for the delimited formats, fields split at the
// delimiter, where a field in double quotes may hold delimiters, line breaks
// and doubled quotes; for fixed length, fields cut by the columns' widths.
// Empty lines are no records.
std::vector<QStringList> splitRecords(const QString &text, const TextLayout &layout);
// One record as a line (without its line end), quoting what needs it;
// false when a value does not fit a fixed-length column.
bool joinRecord(const QStringList &fields, const TextLayout &layout, QString &line);

// What a column type of a layout stores.
enum class ValueKind { Text, Memo, Boolean, Byte, Short, Long, Currency, Single, Double, Date };
ValueKind kindOfType(const QString &type);
// Whether a text-file table knows the type: one of the type names (in any
// case), or a date type with its pattern of day, month and year in
// parentheses ("Date(dd.mm.yy)"). Any other word would be read as Text.
bool isKnownType(const QString &type);
// The declared type of the column in the engine that holds the rows.
QString declaredTypeOf(const TextColumn &column);

// Completes the layout's columns for the records read: names from the header
// row (or F1, F2...), types guessed from up to maxScanRows records for the
// columns the section does not describe. Removes the header record.
void completeColumns(TextLayout &layout, std::vector<QStringList> &records);

// A field's value for its column: Null for an empty field or one that does
// not read as the column's type.
vb::Variant valueOfField(const QString &field, const TextColumn &column, const TextLayout &layout);
// A value as its field text.
QString fieldOfValue(const vb::Variant &value, const TextColumn &column, const TextLayout &layout);

} // namespace ado::text
