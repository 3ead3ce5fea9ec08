#pragma once

#include "platform/ado/textlayout.h"
#include "platform/vb/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace ado::text {

// Reading and writing the rows of one text-file table by its layout.

// The text of a file's bytes in the layout's character set ("ANSI", "OEM",
// "UTF-8", "Unicode" or a code page number; by default UTF-8, or Latin-1 for
// bytes that are not UTF-8). A byte-order mark is dropped.
QString decodeText(const QByteArray &bytes, const QString &characterSet);
QByteArray encodeText(const QString &text, const QString &characterSet);
// The codec a character-set key names; empty for the default.
QString codecOfCharacterSet(const QString &characterSet);

// For a file whose section names no format: a first line that holds more
// tabs than commas (outside double quotes) makes the file tab-separated, as
// a tab-separated export of a spreadsheet is written. Rows appended later are
// written with the same delimiter, so reading and writing agree.
void guessFormat(const QString &text, TextLayout &layout);

// The records of a whole text (see RecordSplitter, which reads them piece
// by piece).
std::vector<QStringList> splitRecords(const QString &text, const TextLayout &layout);
// One record as a line (without its line end), quoting what needs it; in a
// fixed-length line each value stands in its width as the file's own lines
// align it. False when a value does not fit a fixed-length column.
bool joinRecord(const QStringList &fields, const TextLayout &layout, QString &line);

// A 64-bit whole number as the data layer holds one: a Long where it fits,
// else a decimal of scale 0.
vb::Variant wholeNumberValue(qint64 v);

// What a column type of a layout stores. BigInt (a 64-bit whole number) and
// Decimal (an exact number, "Decimal(38,10)" with its precision and scale)
// keep every digit of what the other engines hold, and Time a time as an
// engine holds it ("23:59:59.999999", "-838:59:59"); a reader that does not
// know them reads them as text, never as a rounded number or a date.
enum class ValueKind {
    Text,
    Memo,
    Boolean,
    Byte,
    Short,
    Long,
    BigInt,
    Currency,
    Single,
    Double,
    Decimal,
    Date,
    // A time of day, or an engine's time of more (a negative one, one of
    // more than a day, one finer than a millisecond), kept as written.
    Time
};
ValueKind kindOfType(const QString &type);
// Whether a text-file table knows the type: one of the type names (in any
// case), a date type with its pattern of day, month and year in
// parentheses ("Date(dd.mm.yy)"), or a decimal with its precision and scale
// ("Decimal(38,10)"). Any other word would be read as Text.
bool isKnownType(const QString &type);
// The declared type of the column in the engine that holds the rows.
QString declaredTypeOf(const TextColumn &column);
// A Decimal type's precision and scale; nothing for a type without them.
std::optional<std::pair<int, int>> decimalDigitsOf(const QString &type);

// The longest field whose text the type guess reads as a number or a date:
// a longer one is text, so that the guess never parses a huge field.
constexpr qsizetype GuessedFieldChars = 64;

// Completes the layout's columns for the records read: names from the header
// row (or F1, F2...), types guessed from up to maxScanRows records for the
// columns the section does not describe. Removes the header record.
void completeColumns(TextLayout &layout, std::vector<QStringList> &records);
// For a fixed-length file: how its own lines align each numeric column's
// values (right-aligned or filled with zeros), read from some of its lines.
void readAlignments(const QString &text, TextLayout &layout);
// For the date columns: whether the file's own values carry their time
// (by the records read; by the type, Date or DateTime, when none has one).
void readDateForms(const std::vector<QStringList> &records, TextLayout &layout);

// An exact number's text as a plain decimal ("-12.50", never "1.25E1" or
// "+012.50"), or nothing for a text that is no number; decimalSymbol is the
// file's ("." when empty).
std::optional<QString> plainDecimalText(const QString &text, const QString &decimalSymbol = {});

// A field's value for its column: Null for an empty field or one that does
// not read as the column's type.
vb::Variant valueOfField(const QString &field, const TextColumn &column, const TextLayout &layout);
// The same for a column whose kind the caller knows (a file's rows read
// one after the other).
vb::Variant valueOfField(const QString &field, const TextColumn &column, const TextLayout &layout,
                         ValueKind kind);
// A value as its field text. A value the column's type cannot hold is
// refused with a message that names the column and the value.
QString fieldOfValue(const vb::Variant &value, const TextColumn &column, const TextLayout &layout);

} // namespace ado::text
