/*
 * Implements Visual Basic's text functions over QString, whose positions count from 0 while these
 * count from 1. The functions check their arguments, raise a numbered run-time error for bad ones,
 * then shift the position and leave the search or cut to Qt. Those with a compare argument pass it
 * through sensitivity, so a bad value is refused even where the answer would not depend on it. The
 * byte conversions go character by character through Chr and Asc, which share one table for code
 * page 1252. Nothing is kept between calls.
 */
#include "platform/vb/stringhelpers.h"

#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <cmath>

namespace vb {

namespace {

// Relies on raiseError not returning: there is no value to give for another comparison.
Qt::CaseSensitivity sensitivity(int compare) {
    if (compare == vbBinaryCompare)
        return Qt::CaseSensitive;
    if (compare == vbTextCompare)
        return Qt::CaseInsensitive;
    raiseError(5);
}

// Code page 1252 in 0x80..0x9F; the five unassigned codes map to themselves.
constexpr char16_t westernHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// Letter by letter, so that the length stays (a sharp s stays one letter).
QString UCase(const QString &text) {
    QString out = text;
    // Works on single UTF-16 units, so letters stored as surrogate pairs keep their case.
    for (QChar &c : out)
        c = c.toUpper();
    return out;
}

QString LCase(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        c = c.toLower();
    return out;
}

QString Left(const QString &text, int length) {
    if (length < 0)
        raiseError(5);
    return text.left(length);
}

QString Right(const QString &text, int length) {
    if (length < 0)
        raiseError(5);
    return text.right(length);
}

QString Mid(const QString &text, int start) {
    if (start < 1)
        raiseError(5);
    return text.mid(start - 1);
}

QString Mid(const QString &text, int start, int length) {
    if (start < 1 || length < 0)
        raiseError(5);
    // A start past the end is no error and gives an empty text; a length reaching past the end is
    // cut short by Qt's mid.
    if (start > text.size())
        return QString();
    return text.mid(start - 1, length);
}

QString LTrim(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    return text.mid(i);
}

QString RTrim(const QString &text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

QString Trim(const QString &text) {
    return LTrim(RTrim(text));
}

QString Space(int count) {
    if (count < 0)
        raiseError(5);
    return QString(count, u' ');
}

QString String(int count, const Variant &character) {
    if (count < 0)
        raiseError(5);
    // Null is refused before the value is read as a text or a code.
    if (character.isNull())
        raiseError(94);
    QChar c;
    if (character.isString()) {
        if (character.stringRef().isEmpty())
            raiseError(5);
        c = character.stringRef().at(0);
    } else {
        const int code = CLng(character);
        // The remainder in C++ keeps the sign, hence the added 256: -1 becomes 255, and 321
        // becomes 65, the letter A. Chr therefore gets a code within its range.
        c = Chr(((code % 256) + 256) % 256).at(0);
    }
    return QString(count, c);
}

int InStr(const QString &string1, const QString &string2, int compare) {
    return InStr(1, string1, string2, compare);
}

int InStr(int start, const QString &string1, const QString &string2, int compare) {
    const Qt::CaseSensitivity cs = sensitivity(compare);
    if (start < 1)
        raiseError(5);
    // This comes before the test for an empty string2, so searching an empty string1 gives 0 even
    // for an empty string2.
    if (start > string1.size())
        return 0;
    if (string2.isEmpty())
        return start;
    // Qt's -1 for no match becomes 0, and a hit at index 3 becomes position 4.
    return int(string1.indexOf(string2, start - 1, cs)) + 1;
}

int InStrRev(const QString &text, const QString &match, int start, int compare) {
    const Qt::CaseSensitivity cs = sensitivity(compare);
    if (start == 0 || start < -1)
        raiseError(5);
    // For an empty text this makes start 0, and both ways on from here then return 0.
    if (start == -1)
        start = int(text.size());
    if (start > text.size())
        return 0;
    if (match.isEmpty())
        return start;
    // The last index at which a match can begin and still end by start. In "abcabc" with "bc" and
    // start 5 it is 3, so the match at index 4 is passed over and the result is 2.
    const qsizetype from = start - match.size();
    // Qt would count a negative index from the end of the text, so a match longer than start must
    // be answered here.
    if (from < 0)
        return 0;
    return int(text.lastIndexOf(match, from, cs)) + 1;
}

QString Replace(const QString &expression, const QString &find, const QString &replaceWith,
                int start, int count, int compare) {
    const Qt::CaseSensitivity cs = sensitivity(compare);
    if (start < 1 || count < -1)
        raiseError(5);
    // The text before start is dropped from the result: Replace("abcabc", "a", "x", 2) gives
    // "bcxbc".
    const QString text = expression.mid(start - 1);
    // An empty find must not reach the loop, where it would match at the same place without end.
    if (find.isEmpty() || count == 0)
        return text;
    QString out;
    qsizetype at = 0;
    int done = 0;
    while (count == -1 || done < count) {
        const qsizetype hit = text.indexOf(find, at, cs);
        if (hit < 0)
            break;
        out += QStringView(text).mid(at, hit - at);
        out += replaceWith;
        // The search goes on after the match in the source text, so the replacement is not
        // searched itself and "a" can become "aa".
        at = hit + find.size();
        ++done;
    }
    out += QStringView(text).mid(at);
    return out;
}

int StrComp(const QString &string1, const QString &string2, int compare) {
    // Qt promises just the sign of its result, not its size.
    const int c = QString::compare(string1, string2, sensitivity(compare));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString Chr(int code) {
    if (code < 0 || code > 255)
        raiseError(5);
    // Outside 0x80 to 0x9F the code page agrees with the first 256 Unicode characters, so the code
    // is used directly.
    if (code >= 0x80 && code <= 0x9F)
        return QString(QChar(westernHigh[code - 0x80]));
    return QString(QChar(code));
}

int Asc(const QString &text) {
    if (text.isEmpty())
        raiseError(5);
    const char16_t c = text.at(0).unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The reverse of Chr: the euro sign is found at index 0 and gives 128.
    for (int i = 0; i < 32; ++i)
        if (westernHigh[i] == c)
            return 0x80 + i;
    return u'?'; // no code in the Western code page
}

QString ChrW(int code) {
    if (code < -32768 || code > 65535)
        raiseError(5);
    // Negative codes stand for the upper half of the range: -1 becomes 65535, which is also what
    // AscW gives back for it.
    return QString(QChar(char16_t(code & 0xFFFF)));
}

int AscW(const QString &text) {
    if (text.isEmpty())
        raiseError(5);
    return text.at(0).unicode();
}

QByteArray toWesternBytes(const QString &text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(char(Asc(QString(c))));
    return bytes;
}

QString fromWesternBytes(const QByteArray &bytes) {
    QString text;
    text.reserve(bytes.size());
    // A char may be signed; without the cast, byte 0x80 could arrive as -128 and raise 5.
    for (const char b : bytes)
        text += Chr(std::uint8_t(b));
    return text;
}

Variant StrConv(const Variant &value, int conversion) {
    if (value.isNull())
        raiseError(94);
    switch (conversion) {
    case vbUpperCase:
        return UCase(CStr(value));
    case vbLowerCase:
        return LCase(CStr(value));
    case vbProperCase: {
        QString text = CStr(value);
        bool wordStart = true;
        for (QChar &c : text) {
            c = wordStart ? c.toUpper() : c.toLower();
            // Digits and apostrophes continue a word, other marks end it: "o'neil anne-marie"
            // becomes "O'neil Anne-Marie".
            wordStart = !c.isLetterOrNumber() && c != u'\'';
        }
        return text;
    }
    case vbUnicode:
        return fromWesternBytes(
            value.varType() == (vbArray | vbByte) ? value.bytes() : toWesternBytes(CStr(value)));
    case vbFromUnicode:
        return Variant::fromBytes(toWesternBytes(CStr(value)));
    default:
        raiseError(5);
    }
}

namespace {

Variant radixText(const Variant &number, int base) {
    switch (number.varType()) {
    case vbNull:
        return number;
    case vbInteger:
    case vbBoolean:
        // The step through a signed 16-bit number gives two's complement: -1, and so True, becomes
        // 65535 and reads "FFFF" in base 16.
        return QString::number(std::uint16_t(std::int16_t(number.numericValue())), base).toUpper();
    case vbByte:
        return QString::number(int(number.numericValue()), base).toUpper();
    default:
        // The same for 32 bits, where -1 reads "FFFFFFFF".
        return QString::number(std::uint32_t(CLng(number)), base).toUpper();
    }
}

} // namespace

Variant Hex(const Variant &number) {
    return radixText(number, 16);
}

Variant Oct(const Variant &number) {
    return radixText(number, 8);
}

Variant Split(const QString &expression, const QString &delimiter, int limit, int compare) {
    const Qt::CaseSensitivity cs = sensitivity(compare);
    if (limit < -1)
        raiseError(5);
    SafeArray a;
    a.elementType = vbString;
    a.lowerBounds = {0};
    if (!expression.isEmpty() && limit != 0) {
        if (delimiter.isEmpty()) {
            a.items.push_back(expression);
        } else {
            qsizetype at = 0;
            // Stops one part short of the limit and leaves the rest to the push below: "a b c"
            // with limit 2 gives "a" and "b c", and limit 1 gives the whole text.
            while (limit == -1 || int(a.items.size()) < limit - 1) {
                const qsizetype hit = expression.indexOf(delimiter, at, cs);
                if (hit < 0)
                    break;
                a.items.push_back(expression.mid(at, hit - at));
                at = hit + delimiter.size();
            }
            // Also runs after a closing delimiter, so "a," split at "," gives "a" and an empty
            // text.
            a.items.push_back(expression.mid(at));
        }
    }
    // Set last, so that the count agrees with the parts found; with no parts it is 0.
    a.counts = {std::int32_t(a.items.size())};
    return Variant(std::move(a));
}

QString Join(const Variant &sourceArray, const QString &delimiter) {
    const SafeArray *a = sourceArray.safeArray();
    // A byte array raises 13 as well, since safeArray gives null for it.
    if (!a || a->counts.size() != 1)
        raiseError(13);
    QString out;
    for (std::size_t i = 0; i < a->items.size(); ++i) {
        if (i > 0)
            out += delimiter;
        out += CStr(a->items[i]);
    }
    return out;
}

// Folding to small letters decides where marks between the two alphabets fall: "_" (0x5F) comes
// before "B", which counts as "b" (0x62).
int compareAsciiFolded(QStringView a, QStringView b, Qt::CaseSensitivity beyondAscii) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a[i].unicode(), cb = b[i].unicode();
        if (ca == cb)
            continue;
        // Qt's answer for the rest of both texts is final; what came before was equal, at least
        // once folded.
        if ((ca >= 0x80 || cb >= 0x80) && beyondAscii == Qt::CaseInsensitive) {
            const int c = a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (ca >= u'A' && ca <= u'Z')
            ca += u'a' - u'A';
        if (cb >= u'A' && cb <= u'Z')
            cb += u'a' - u'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With the common part equal, the shorter text comes first, as "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace vb
