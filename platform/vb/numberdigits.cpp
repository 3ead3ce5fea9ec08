/*
 * Turns numbers of the different variant kinds into one decimal form and then rounds, shifts,
 * splits and prints that form without further binary arithmetic. The from functions build the
 * digits, and normalize strips outer zeros so that zero is always the empty digit string with no
 * sign. Integers, Currency and Decimal enter exactly as a scaled whole number; doubles enter
 * through their shortest text and are cut to 15 or 7 significant digits. Callers that want a fixed
 * number of decimals call rounded first and then integerPart and fractionPart, because those two
 * only cut.
 */
#include "platform/vb/numberdigits.h"

#include "platform/vb/err.h"

#include <charconv>
#include <cmath>

namespace vb {

namespace {

// Below this power of ten the general text switches to the scientific form.
constexpr int SmallestPlainExponent = -11;

// Dropping a leading zero moves the first digit one place right, so the exponent falls with each
// one; trailing zeros carry no value and leave it alone. "0050" with exponent 4 becomes "5" with
// exponent 2, still 50.
void normalize(NumberDigits &n) {
    qsizetype lead = 0;
    while (lead < n.digits.size() && n.digits.at(lead) == '0')
        ++lead;
    n.digits.remove(0, lead);
    n.exponent -= int(lead);
    while (!n.digits.isEmpty() && n.digits.endsWith('0'))
        n.digits.chop(1);
    if (n.digits.isEmpty()) {
        n.exponent = 0;
        n.negative = false;
    }
}

// Reads the digits as a whole number divided by 10^scale: "12500" with scale 4 gets exponent 1, so
// 0.125 times 10, which is 1.25. The size must be read before the digits are moved away.
NumberDigits fromScaledText(bool negative, QByteArray digits, int scale) {
    NumberDigits n;
    n.negative = negative;
    n.exponent = int(digits.size()) - scale;
    n.digits = std::move(digits);
    normalize(n);
    return n;
}

} // namespace

// Infinity and NaN have no digits and raise 6. Both zeros leave early, so a negative zero loses
// its sign.
NumberDigits NumberDigits::fromDouble(double value, int significant) {
    if (!std::isfinite(value))
        raiseError(6);
    NumberDigits n;
    if (value == 0)
        return n;
    // The shortest digits that read back as the value (as a Single for seven
    // digits), then rounded half away from zero as the digits read: a Single
    // of 654322.25 is "654322.3".
    char buffer[64];
    const auto r = significant <= 7
                       ? std::to_chars(buffer, buffer + sizeof buffer, std::fabs(float(value)),
                                       std::chars_format::scientific)
                       : std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific);
    const QByteArray text(buffer, int(r.ptr - buffer)); // d.ddde[+-]xx
    const qsizetype e = text.indexOf('e');
    QByteArray digits = text.left(e);
    digits.replace(".", "");
    n.negative = value < 0;
    n.digits = digits;
    // The text has one digit before its point while this form has none, hence the one added:
    // "6.5432225e+05" gives exponent 6.
    n.exponent = text.mid(e + 1).toInt() + 1;
    normalize(n);
    // Asking for significant minus exponent decimals makes rounded keep exactly that many
    // significant digits, also for large numbers, where the count turns negative.
    return n.rounded(significant - n.exponent);
}
NumberDigits NumberDigits::fromInteger(qint64 value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude has no
    // signed counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    return fromScaledText(negative, QByteArray::number(magnitude), 0);
}

NumberDigits NumberDigits::fromCurrency(Currency value) {
    const bool negative = value.scaled < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value.scaled) : quint64(value.scaled);
    return fromScaledText(negative, QByteArray::number(magnitude), 4);
}

NumberDigits NumberDigits::fromDecimal(const Decimal &value) {
    Decimal::Int128 m = value.mantissa < 0 ? -value.mantissa : value.mantissa;
    QByteArray digits;
    // The loop runs at least once, so a zero mantissa yields "0", which normalize then empties.
    do {
        digits.prepend(char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    return fromScaledText(value.mantissa < 0, digits, value.scale);
}

NumberDigits NumberDigits::fromVariant(const Variant &value) {
    switch (value.varType()) {
    case vbEmpty:
        return {};
    case vbInteger:
    case vbLong:
    case vbByte:
    case vbBoolean:
        return fromInteger(qint64(value.numericValue()));
    case vbSingle:
        return fromDouble(value.numericValue(), 7);
    case vbCurrency:
        return fromCurrency(value.currency());
    case vbDecimal:
        return fromDecimal(value.decimal());
    default:
        return fromDouble(value.numericValue());
    }
}

NumberDigits NumberDigits::abs() const {
    NumberDigits n = *this;
    n.negative = false;
    return n;
}

NumberDigits NumberDigits::shifted(int powerOfTen) const {
    NumberDigits n = *this;
    if (!n.isZero())
        n.exponent += powerOfTen;
    return n;
}

// keep is how many stored digits survive. Below 0 even the first digit lies beyond the rounding
// place and the result is zero; at 0 the first digit alone decides, so 0.06 to one place becomes
// 0.1.
NumberDigits NumberDigits::rounded(int fractionDigits) const {
    const qsizetype keep = qsizetype(exponent) + fractionDigits;
    if (keep >= digits.size())
        return *this;
    NumberDigits n;
    n.negative = negative;
    if (keep < 0)
        return NumberDigits{};
    const bool up = digits.at(keep) >= '5';
    n.digits = digits.left(keep);
    n.exponent = exponent;
    if (up) {
        qsizetype i = n.digits.size() - 1;
        while (i >= 0 && n.digits.at(i) == '9') {
            n.digits[i] = '0';
            --i;
        }
        // All kept digits were nines, or none were kept, so the carry becomes a new first digit
        // and the exponent grows: 9.96 to one place goes from "99" to "100" with exponent 2, which
        // is 10.
        if (i < 0) {
            n.digits.prepend('1');
            ++n.exponent;
        } else {
            n.digits[i] = char(n.digits.at(i) + 1);
        }
    }
    normalize(n);
    if (n.isZero())
        n.negative = false;
    return n;
}

QByteArray NumberDigits::integerPart() const {
    if (exponent <= 0)
        return {};
    QByteArray part = digits.left(exponent);
    while (part.size() < exponent)
        part.append('0');
    return part;
}

// Positions before the first digit or after the last read as zero: 0.05 has exponent -1, so its
// first two decimals are "0" and "5". Digits past n are cut, not rounded.
QByteArray NumberDigits::fractionPart(int n) const {
    QByteArray part;
    for (int i = 0; i < n; ++i) {
        const qsizetype at = qsizetype(exponent) + i;
        part.append(at < 0 || at >= digits.size() ? '0' : digits.at(at));
    }
    return part;
}

QString generalNumberText(const NumberDigits &number, const QString &decimal, int maxDigits) {
    if (number.isZero())
        return QStringLiteral("0");
    QString text = number.negative ? QStringLiteral("-") : QString();
    // With one digit before the point the exponent is one less than the stored one: "15" with
    // exponent 21 prints as 1.5E+20.
    const int scientificExponent = number.exponent - 1;
    if (maxDigits < PlainDigits &&
        (scientificExponent < SmallestPlainExponent || scientificExponent >= maxDigits)) {
        text += QChar(u'0' + (number.digits.at(0) - '0'));
        if (number.digits.size() > 1)
            text += decimal + QString::fromLatin1(number.digits.mid(1));
        text += scientificExponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        text += QStringLiteral("%1").arg(std::abs(scientificExponent), 2, 10, QChar(u'0'));
        return text;
    }
    const QByteArray whole = number.integerPart();
    text += whole.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(whole);
    // Digits left over after the whole part; a negative exponent adds the zeros after the point,
    // so "5" with exponent -4 needs 5 places, 0.00005.
    const int fractionDigits = int(number.digits.size()) - number.exponent;
    if (fractionDigits > 0)
        text += decimal + QString::fromLatin1(number.fractionPart(fractionDigits));
    return text;
}

// Expects bare digits, since a sign would count as a place. In "1234567" separators go before
// indexes 1 and 4, where 6 and 3 digits remain.
QString groupDigits(const QString &integerDigits, const QString &separator) {
    QString out;
    const qsizetype n = integerDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += integerDigits.at(i);
    }
    return out;
}

} // namespace vb
