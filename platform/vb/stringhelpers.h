#pragma once

#include "platform/vb/variant.h"

#include <QString>

namespace vb {

enum VbCompareMethod : int { vbBinaryCompare = 0, vbTextCompare = 1 };

// The run-time's text functions. Positions count from 1; a negative length,
// a start below 1 or a comparison other than binary (0) or text (1) raises 5.
// Text comparison ignores letter case.
QString UCase(const QString &text);
QString LCase(const QString &text);
QString Left(const QString &text, int length);
QString Right(const QString &text, int length);
QString Mid(const QString &text, int start);
QString Mid(const QString &text, int start, int length);
// Blanks (U+0020) only, as the run-time trims; tabs and line ends stay.
QString Trim(const QString &text);
QString LTrim(const QString &text);
QString RTrim(const QString &text);
QString Space(int count);
// count times the first character of a text, or of a character code (taken
// modulo 256, as Chr reads it).
QString String(int count, const Variant &character);

// The position of string2 in string1 from start, 0 when absent; an empty
// string2 is found at start.
int InStr(const QString &string1, const QString &string2, int compare = vbBinaryCompare);
int InStr(int start, const QString &string1, const QString &string2, int compare = vbBinaryCompare);
// The last position of match that ends at or before start (-1: the end).
int InStrRev(const QString &text, const QString &match, int start = -1,
             int compare = vbBinaryCompare);
// The text from start on with up to count (-1: every) occurrences replaced.
QString Replace(const QString &expression, const QString &find, const QString &replaceWith,
                int start = 1, int count = -1, int compare = vbBinaryCompare);
// -1, 0 or 1.
int StrComp(const QString &string1, const QString &string2, int compare = vbBinaryCompare);
// Names ordered quickly: -1, 0 or 1, ASCII capitals compared as small
// letters; from the first differing character outside ASCII on, the rest
// compares as beyondAscii says (binary, or Qt's comparison without case).
int compareAsciiFolded(QStringView a, QStringView b, Qt::CaseSensitivity beyondAscii);

// Character codes: Chr and Asc use the Western code page (code page 1252, so
// 128 is the euro sign) for 0..255; ChrW and AscW the UTF-16 code unit
// (ChrW takes -32768..65535, AscW gives 0..65535). An empty text raises 5.
QString Chr(int code);
int Asc(const QString &text);
QString ChrW(int code);
int AscW(const QString &text);

// StrConv: vbUpperCase 1, vbLowerCase 2, vbProperCase 3 (first letter of each
// word upper, the rest lower) on texts; vbUnicode 64 reads a byte array (or
// a byte string) in the Western code page into a text, vbFromUnicode 128
// writes a text into a byte array (characters outside the code page become
// "?"). Other conversions raise 5, Null raises 94.
enum VbStrConv : int {
    vbUpperCase = 1,
    vbLowerCase = 2,
    vbProperCase = 3,
    vbUnicode = 64,
    vbFromUnicode = 128,
};
Variant StrConv(const Variant &value, int conversion);
QByteArray toWesternBytes(const QString &text);
QString fromWesternBytes(const QByteArray &bytes);

// Upper-case hexadecimal and octal: an Integer, Byte or Boolean as 16 bits,
// anything else rounded to a Long as 32 bits (negative numbers in two's
// complement). Null gives Null.
Variant Hex(const Variant &number);
Variant Oct(const Variant &number);

// A String array (lower bound 0) of the parts between delimiters; an empty
// expression gives an empty array (upper bound -1); limit -1 takes every
// part, a positive limit leaves the rest in the last part.
Variant Split(const QString &expression, const QString &delimiter = QStringLiteral(" "),
              int limit = -1, int compare = vbBinaryCompare);
// The elements of a one-dimensional array as texts, joined; a value that is
// no array raises 13.
QString Join(const Variant &sourceArray, const QString &delimiter = QStringLiteral(" "));

} // namespace vb
