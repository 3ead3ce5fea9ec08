/*
 * Writes automation values as text and reads that text back into values of the same kind.
 * toLiteral picks the form by the value's type: a suffix character for numbers, quotes for
 * strings, # marks for dates, and words such as Null or Array<...>(...) for the rest. fromLiteral
 * runs a Reader over the text: one position moves forward only, the first character of a value
 * selects the method that reads it, and arrays call back into the same entry point for their
 * elements. The two directions must be changed together, since each suffix, word and bracket
 * written here is matched literally there.
 */
#include "outside/literal.h"

#include "platform/vb/err.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace CorvaneUtil {

namespace {

// Gives the fewest digits that still read back as the same double. Large values come out with an
// exponent, such as 1e+20, which readNumber therefore has to accept.
QString numberText(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Day 0 of the automation date. It is kept in UTC so that each day counts exactly 86400 seconds,
// with no daylight saving shifts.
const QDateTime &dateBase() {
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return base;
}

QString dateLiteral(double days) {
    // Whole seconds within the calendar's range read back exactly; anything
    // else keeps the day count itself.
    const double seconds = days * 86400.0;
    // For example, 1.5 days are 129600 whole seconds and give #1899-12-31 12:00:00#, while -0.5
    // fails the test for negative days and gives #D:-0.5#. isfinite comes first because infinity
    // would pass the whole-second comparison.
    if (std::isfinite(days) && days >= 0 && std::floor(seconds) == seconds && days < 2958466.0) {
        const QDateTime dt = dateBase().addSecs(qint64(seconds));
        const QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return u'#' + text + u'#';
    }
    return QStringLiteral("#D:") + numberText(days) + u'#';
}

class Reader {
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the reader.
    explicit Reader(const QString &text) : m_text(text) {}

    // Reads one value from the current position and stops right behind it, leaving what follows to
    // the caller: expectEnd at the top level, the comma and bracket checks inside an array. A
    // character that starts no known form ends up in readNumber, which finds no digits and raises
    // 13.
    vb::Variant readValue() {
        skipBlanks();
        if (atEnd())
            vb::raiseError(13);
        const QChar c = m_text[m_pos];
        if (c == u'"')
            return readString();
        if (c == u'#')
            return readDate();
        if (c.isLetter())
            return readWord();
        return readNumber();
    }

    // Trailing text raises 5, unlike the 13 of a malformed value: 1% 2 is a good value with
    // something left over.
    void expectEnd() {
        skipBlanks();
        if (!atEnd())
            vb::raiseError(5);
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    void skipBlanks() {
        while (!atEnd() && m_text[m_pos] == u' ')
            ++m_pos;
    }
    void expect(QChar c) {
        skipBlanks();
        if (atEnd() || m_text[m_pos] != c)
            vb::raiseError(13);
        ++m_pos;
    }

    vb::Variant readString() {
        QString s;
        ++m_pos;
        for (;;) {
            if (atEnd())
                vb::raiseError(13);
            const QChar c = m_text[m_pos++];
            // A quote ends the string unless another one follows directly; the pair stands for one
            // quote character. So "a""b" is read as a"b, and a text that ends before the closing
            // quote raises 13.
            if (c == u'"') {
                if (!atEnd() && m_text[m_pos] == u'"') {
                    s += u'"';
                    ++m_pos;
                    continue;
                }
                return vb::Variant(s);
            }
            s += c;
        }
    }

    vb::Variant readDate() {
        const qsizetype end = m_text.indexOf(u'#', m_pos + 1);
        if (end < 0)
            vb::raiseError(13);
        const QString body = m_text.mid(m_pos + 1, end - m_pos - 1);
        // The position moves behind the closing mark before the body is examined, so both date
        // forms below leave the reader at the same place.
        m_pos = end + 1;
        if (body.startsWith(QStringLiteral("D:"))) {
            bool ok = false;
            const double days = body.mid(2).toDouble(&ok);
            if (!ok)
                vb::raiseError(13);
            if (!std::isfinite(days)) // no date, and no way back through the literal
                vb::raiseError(6);
            return vb::Variant(vb::Date{days});
        }
        QDateTime dt = QDateTime::fromString(body, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            vb::raiseError(13);
        // Relabels the same clock time as UTC, the zone of dateBase(); otherwise the local offset
        // would enter the second count.
        dt.setTimeSpec(Qt::UTC);
        return vb::Variant(vb::Date{double(dateBase().secsTo(dt)) / 86400.0});
    }

    // Takes the longest run of letters, digits and underscores, so True1 is one unknown word and
    // not True followed by a number.
    QString readIdentifier() {
        const qsizetype start = m_pos;
        while (!atEnd() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // The words are compared with their exact case: true or NULL raises 13.
    vb::Variant readWord() {
        const QString word = readIdentifier();
        if (word == QLatin1String("Empty"))
            return {};
        if (word == QLatin1String("Null"))
            return vb::Null;
        if (word == QLatin1String("Nothing"))
            return vb::Variant(nullptr);
        if (word == QLatin1String("True"))
            return true;
        if (word == QLatin1String("False"))
            return false;
        if (word == QLatin1String("Error")) {
            expect(u'(');
            const std::int32_t code = readLong();
            expect(u')');
            return vb::ErrorValue{code};
        }
        if (word == QLatin1String("Bytes")) {
            expect(u'(');
            const qsizetype end = m_text.indexOf(u')', m_pos);
            if (end < 0)
                vb::raiseError(13);
            const QByteArray hex = m_text.mid(m_pos, end - m_pos).toLatin1();
            m_pos = end + 1;
            return vb::Variant::fromBytes(QByteArray::fromHex(hex));
        }
        if (word == QLatin1String("Array"))
            return readArray();
        vb::raiseError(13);
    }

    // Reads the part after the word Array: lower bound, element kind, then the elements.
    // Array<0,2>(1%,2%) gives lower bound 0, kind 2 (Integer) and a count of 2.
    vb::Variant readArray() {
        expect(u'<');
        const std::int32_t lower = readLong();
        expect(u',');
        const std::int32_t kind = readLong();
        expect(u'>');
        expect(u'(');
        static const int elementKinds[] = {vb::vbInteger, vb::vbLong,     vb::vbSingle,
                                           vb::vbDouble,  vb::vbCurrency, vb::vbDate,
                                           vb::vbString,  vb::vbObject,   vb::vbError,
                                           vb::vbBoolean, vb::vbVariant,  vb::vbDecimal};
        // The kind comes from the text, so it is checked against the list before it is cast to the
        // enumeration.
        if (std::find(std::begin(elementKinds), std::end(elementKinds), kind) ==
            std::end(elementKinds))
            vb::raiseError(13);
        // Arrays in arrays are read by recursion: a bound keeps a hostile
        // text from exhausting the stack.
        if (++m_nesting > MaxNesting)
            vb::raiseError(28, QStringLiteral("Out of stack space"));
        vb::SafeArray a;
        a.elementType = vb::VbVarType(kind);
        a.lowerBounds = {lower};
        skipBlanks();
        // Empty brackets are handled apart, because readValue would raise 13 on the closing one.
        // For the same reason a comma before the closing bracket is refused.
        if (!atEnd() && m_text[m_pos] == u')') {
            ++m_pos;
        } else {
            for (;;) {
                a.items.push_back(readValue());
                skipBlanks();
                if (atEnd())
                    vb::raiseError(13);
                const QChar c = m_text[m_pos++];
                if (c == u')')
                    break;
                if (c != u',')
                    vb::raiseError(13);
            }
        }
        --m_nesting;
        // The upper bound, lower + count - 1, must be a Long as well.
        if (std::int64_t(lower) + std::int64_t(a.items.size()) - 1 > INT32_MAX)
            vb::raiseError(6);
        a.counts = {std::int32_t(a.items.size())};
        return vb::Variant(std::move(a));
    }

    // A whole number that fits a Long (error codes, bounds, kinds).
    std::int32_t readLong() {
        const double value = readNumber().numericValue();
        // Written as a negated range test so that a NaN would be refused too; a fraction such as
        // 2.5 also raises 6.
        if (!(value >= -2147483648.0 && value <= 2147483647.0) || value != std::floor(value))
            vb::raiseError(6);
        return std::int32_t(value);
    }

    // Collects the characters of a number first, converts them, and then lets the character
    // directly behind them decide the type. Without a suffix the smallest fitting type is taken: 5
    // is an Integer, 40000 a Long, 3000000000 a Double, and 1.0 a Double because of its point.
    vb::Variant readNumber() {
        skipBlanks();
        const qsizetype start = m_pos;
        if (!atEnd() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+'))
            ++m_pos;
        while (!atEnd()) {
            const QChar c = m_text[m_pos];
            // The scan is loose and lets a second point or exponent through; the conversion below
            // refuses such text with 13. An E as the very last character is not taken, since no
            // exponent can follow it.
            if (c.isDigit() || c == u'.' ||
                ((c == u'E' || c == u'e') && m_pos + 1 < m_text.size())) {
                if (c == u'E' || c == u'e') {
                    ++m_pos;
                    if (!atEnd() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+'))
                        ++m_pos;
                    continue;
                }
                ++m_pos;
                continue;
            }
            break;
        }
        const QString digits = m_text.mid(start, m_pos - start);
        if (digits.isEmpty() || digits == QLatin1String("-") || digits == QLatin1String("+"))
            vb::raiseError(13);
        bool ok = false;
        const double value = QLocale::c().toDouble(digits, &ok);
        if (!ok)
            vb::raiseError(13);
        // No blank is skipped here, so a suffix must touch its number. At the end of the text the
        // null character leads to the default case.
        const QChar suffix = atEnd() ? QChar() : m_text[m_pos];
        auto take = [&] { ++m_pos; };
        switch (suffix.unicode()) {
        case u'%':
            take();
            if (value < -32768 || value > 32767 || value != std::floor(value))
                vb::raiseError(6);
            return std::int16_t(value);
        case u'&':
            take();
            if (value < -2147483648.0 || value > 2147483647.0 || value != std::floor(value))
                vb::raiseError(6);
            return std::int32_t(value);
        case u'!':
            take();
            // A Single beyond its range would be infinity, which no literal
            // reads back.
            if (std::isinf(float(value)))
                vb::raiseError(6);
            return float(value);
        // No clash with dates: a date has its # at the start of the value, a Double behind its
        // digits.
        case u'#':
            take();
            return value;
        case u'@':
            take();
            return vb::Currency::fromDouble(value);
        case u'~':
            take();
            if (value < 0 || value > 255 || value != std::floor(value))
                vb::raiseError(6);
            return std::uint8_t(value);
        case u'D':
            take();
            // Built from the digits and not from value, because a double holds only about 17
            // significant digits.
            return decimalFrom(digits);
        default:
            break;
        }
        const bool integral = !digits.contains(u'.') && !digits.contains(u'E', Qt::CaseInsensitive);
        if (integral && value >= -32768 && value <= 32767)
            return std::int16_t(value);
        if (integral && value >= -2147483648.0 && value <= 2147483647.0)
            return std::int32_t(value);
        return value;
    }

    // Gathers all digits into one whole number and counts those behind the point: -1.25 becomes
    // mantissa 125 with scale 2, then -125. Zeros at the end count as places, so 1.50 keeps scale
    // 2. A plus sign or an exponent raises 13.
    static vb::Decimal decimalFrom(const QString &digits) {
        // A Decimal holds 96 bits and at most 28 places after the point.
        constexpr vb::Decimal::Int128 maxMantissa = (vb::Decimal::Int128(1) << 96) - 1;
        vb::Decimal d;
        bool negative = false;
        bool afterPoint = false;
        for (QChar c : digits) {
            if (c == u'-')
                negative = true;
            else if (c == u'.')
                afterPoint = true;
            else if (c.isDigit()) {
                // Tested before the multiplication: a mantissa up to (max - digit) / 10 guarantees
                // that mantissa * 10 + digit stays within 96 bits. The sign is applied after the
                // loop so that this test sees the magnitude only.
                if (d.mantissa > (maxMantissa - c.digitValue()) / 10 ||
                    (afterPoint && d.scale == 28))
                    vb::raiseError(6);
                d.mantissa = d.mantissa * 10 + c.digitValue();
                if (afterPoint)
                    ++d.scale;
            } else {
                vb::raiseError(13);
            }
        }
        if (negative)
            d.mantissa = -d.mantissa;
        return d;
    }

    static constexpr int MaxNesting = 64;

    const QString &m_text;
    qsizetype m_pos = 0;
    int m_nesting = 0;
};

} // namespace

QString toLiteral(const vb::Variant &value) {
    switch (int(value.varType())) {
    case vb::vbEmpty:
        return QStringLiteral("Empty");
    case vb::vbNull:
        return QStringLiteral("Null");
    case vb::vbInteger:
        return QString::number(value.numericValue(), 'f', 0) + u'%';
    case vb::vbLong:
        return QString::number(value.numericValue(), 'f', 0) + u'&';
    case vb::vbSingle:
        return QString::number(float(value.numericValue()), 'g', QLocale::FloatingPointShortest) +
               u'!';
    case vb::vbDouble:
        return numberText(value.numericValue()) + u'#';
    case vb::vbCurrency: {
        // Works on the scaled integer, so no rounding takes place: 12500 gives 1.2500@. Division
        // cuts toward zero, which loses the sign of amounts between -1 and 0; it is put back by
        // hand, so -5000 gives -0.5000@.
        const std::int64_t s = value.currency().scaled;
        const std::int64_t whole = s / 10000, frac = std::llabs(s % 10000);
        QString t =
            (s < 0 && whole == 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
        if (frac)
            t += u'.' + QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        return t + u'@';
    }
    case vb::vbDecimal:
        return value.decimal().toString() + u'D';
    case vb::vbByte:
        return QString::number(value.numericValue(), 'f', 0) + u'~';
    case vb::vbDate:
        return dateLiteral(value.date().days);
    case vb::vbString: {
        QString s = value.stringRef();
        // Doubling the quotes is what lets readString tell a quote in the text from the closing
        // one.
        s.replace(u'"', QStringLiteral("\"\""));
        return u'"' + s + u'"';
    }
    case vb::vbBoolean:
        return value.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case vb::vbError:
        return QStringLiteral("Error(") + QString::number(value.errorValue().scode) + u')';
    case vb::vbObject:
        if (value.isNothing())
            return QStringLiteral("Nothing");
        vb::raiseError(13); // an object has no literal
    // Byte arrays are written as one run of hex digits and never reach the general array form
    // below.
    case vb::vbArray | vb::vbByte:
        return QStringLiteral("Bytes(") + QString::fromLatin1(value.bytes().toHex()) + u')';
    default:
        break;
    }
    if (const vb::SafeArray *a = value.safeArray()) {
        if (a->counts.size() != 1)
            vb::raiseError(5); // only the first dimension is written
        // Bound and kind are written ahead of the elements, so even an empty array keeps both: a
        // String array from 1 gives Array<1,8>(). Each element is a full literal of its own, which
        // makes nested arrays work by recursion.
        QString t = QStringLiteral("Array<%1,%2>(").arg(a->lowerBounds[0]).arg(int(a->elementType));
        for (std::size_t i = 0; i < a->items.size(); ++i) {
            if (i)
                t += u',';
            t += toLiteral(a->items[i]);
        }
        return t + u')';
    }
    vb::raiseError(13);
}

// The whole text must be one literal; blanks around it are accepted, anything else behind it
// raises 5.
vb::Variant fromLiteral(const QString &text) {
    Reader reader(text);
    vb::Variant v = reader.readValue();
    reader.expectEnd();
    return v;
}

} // namespace CorvaneUtil
