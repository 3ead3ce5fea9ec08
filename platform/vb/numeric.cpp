/*
 * Implements rounding, absolute value and sign over variants while keeping the numeric kind of the
 * argument where it can. Int, Fix and Round all go through stepped, which differs for them only in
 * the Step and the number of decimals. Currency and Decimal are worked on as scaled integers, so
 * no binary error enters; Single, Double and Date go through doubleStep. Abs and Sgn choose by
 * kind themselves and share only operand, which first turns Empty, Boolean and text into numbers.
 */
#include "platform/vb/numeric.h"

#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/numberdigits.h"

#include <cmath>
#include <limits>

namespace vb {

namespace {

using Int128 = Decimal::Int128;

// Floor goes toward minus infinity, Truncate toward zero, and HalfEven to the nearest value with
// ties to the even neighbour.
enum class Step { Floor, Truncate, HalfEven };

Int128 powerOfTen(int n) {
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// A scaled integer divided by 10^shift, rounded by the step.
Int128 scaledDown(Int128 value, int shift, Step step) {
    if (shift <= 0)
        return value;
    const Int128 divisor = powerOfTen(shift);
    Int128 q = value / divisor; // toward zero
    const Int128 r = value % divisor;
    if (r == 0)
        return q;
    switch (step) {
    case Step::Floor:
        // The division already went toward zero, so a negative value with a remainder needs one
        // more step down: -25 by 10 gives -2, then -3.
        return value < 0 ? q - 1 : q;
    case Step::Truncate:
        return q;
    case Step::HalfEven: {
        // Comparing twice the remainder with the divisor finds the half without fractions: 25 by
        // 10 is a tie on an even 2 and stays 2, while 35 ties on an odd 3 and becomes 4. The sign
        // decides which way is away from zero.
        const Int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > divisor || (twice == divisor && q % 2 != 0))
            q += value < 0 ? -1 : 1;
        return q;
    }
    }
    return q;
}

// A value with no more decimals than asked for keeps its scale, so no zeros are added. Otherwise
// the scale shrinks with the mantissa: 1.2345 to two decimals becomes 123 with scale 2.
Decimal decimalStep(const Decimal &d, int decimals, Step step) {
    if (d.scale <= decimals)
        return d;
    Decimal out;
    out.mantissa = scaledDown(d.mantissa, d.scale - decimals, step);
    out.scale = std::uint8_t(decimals);
    return out;
}

// A double rounded on its decimal digits (15 significant, as it reads).
double doubleStep(double value, int decimals, Step step, int significant = 15) {
    if (!std::isfinite(value))
        return value;
    // Floor and Truncate work on the binary value itself, without the cut to 15 digits:
    // 2.9999999999999996 floors to 2, although HalfEven to no decimals gives 3.
    if (step != Step::HalfEven) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        return (step == Step::Floor ? std::floor(scaled) : std::trunc(scaled)) / scale;
    }
    const NumberDigits n = NumberDigits::fromDouble(value, significant);
    const qsizetype keep = qsizetype(n.exponent) + decimals;
    NumberDigits kept = n; // 0.1 + 0.2 rounds to 0.3 too
    if (keep < n.digits.size()) {
        // A half of the last kept digit goes to the even neighbour.
        const bool tie = keep >= 0 && n.digits.at(keep) == '5' && keep + 1 == n.digits.size();
        // With no digit kept the last one counts as an even zero, so 0.5 to no decimals gives 0.
        // For 2.345 to two decimals the kept 4 is even and gives 2.34; for 2.355 the 5 is odd, and
        // rounded carries it to 2.36.
        const bool lastOdd = keep > 0 && (n.digits.at(keep - 1) - '0') % 2 != 0;
        kept = tie && !lastOdd ? NumberDigits{n.negative, n.digits.left(keep), n.exponent}
                               : n.rounded(decimals);
    }
    // Reading the digits back as text gives the double nearest to the decimal result. Zero is
    // handled apart, and multiplying by value keeps its sign.
    QString text = kept.negative ? QStringLiteral("-") : QString();
    text += QStringLiteral("0.") + QString::fromLatin1(kept.digits) + u'e' +
            QString::number(kept.exponent);
    return kept.isZero() ? 0.0 * value : text.toDouble();
}

// Takes the narrowest kind that holds the result, but none narrower than the argument's: Abs of
// the Integer -32768 becomes a Long, and Abs of the smallest Long a Double.
Variant integerResult(qint64 v, VbVarType kind) {
    if (kind == vbInteger && v >= -32768 && v <= 32767)
        return Variant(std::int16_t(v));
    if ((kind == vbInteger || kind == vbLong) && v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())
        return Variant(std::int32_t(v));
    return Variant(double(v));
}

// The kind the functions work on: Empty and Boolean as Integers, a text as
// the Double it reads as; other kinds as they are.
Variant operand(const Variant &number) {
    switch (number.varType()) {
    case vbEmpty:
        return Variant(std::int16_t(0));
    case vbBoolean:
        return Variant(std::int16_t(number.boolean() ? -1 : 0));
    case vbString:
        return Variant(CDbl(number));
    default:
        return number;
    }
}

// Applies a step to any numeric kind; Null stays Null.
Variant stepped(const Variant &argument, int decimals, Step step) {
    // Whole kinds return unchanged below, so Empty and text come back as the Integer or Double
    // that operand made of them.
    const Variant number = operand(argument);
    switch (number.varType()) {
    case vbNull:
    case vbInteger:
    case vbLong:
    case vbByte:
        return number;
    case vbSingle:
        return Variant(float(doubleStep(number.numericValue(), decimals, step, 7)));
    case vbDouble:
        return Variant(doubleStep(number.numericValue(), decimals, step));
    case vbDate:
        return Variant(Date{doubleStep(number.date().days, decimals, step)});
    case vbCurrency: {
        if (decimals >= 4)
            return number;
        Currency c;
        // Currency has a fixed scale of four, so the quotient is multiplied back: 2.5555 to two
        // decimals is 25555, then 256, then 25600, which is 2.56.
        c.scaled = std::int64_t(scaledDown(number.currency().scaled, 4 - decimals, step) *
                                powerOfTen(4 - decimals));
        return Variant(c);
    }
    case vbDecimal:
        return Variant(decimalStep(number.decimal(), decimals, step));
    default:
        raiseError(13);
    }
}

} // namespace

// Differs from Fix only below zero: -2.5 gives -3 here and -2 there.
Variant Int(const Variant &number) {
    return stepped(number, 0, Step::Floor);
}

Variant Fix(const Variant &number) {
    return stepped(number, 0, Step::Truncate);
}

// Negative decimals raise 5 before the kind is looked at, so even Null fails with them.
Variant Round(const Variant &number, int decimals) {
    if (decimals < 0)
        raiseError(5);
    // A Boolean is whole already, and stays one.
    if (number.varType() == vbBoolean)
        return number;
    return stepped(number, decimals, Step::HalfEven);
}

Variant Abs(const Variant &argument) {
    const Variant number = operand(argument);
    switch (number.varType()) {
    case vbNull:
    case vbByte:
        return number;
    case vbInteger:
    case vbLong:
        // Widening to 64 bits first keeps the negation of the smallest Long in range.
        return integerResult(std::llabs(qint64(number.numericValue())), number.varType());
    case vbSingle:
        return Variant(std::fabs(float(number.numericValue())));
    case vbDouble:
        return Variant(std::fabs(number.numericValue()));
    case vbDate:
        return Variant(Date{std::fabs(number.date().days)});
    case vbCurrency: {
        const Currency c = number.currency();
        // The smallest scaled value has no positive counterpart in 64 bits, so it raises 6 instead
        // of being negated.
        if (c.scaled == std::numeric_limits<std::int64_t>::min())
            raiseError(6);
        return Variant(Currency{c.scaled < 0 ? -c.scaled : c.scaled});
    }
    case vbDecimal: {
        Decimal d = number.decimal();
        if (d.mantissa < 0)
            d.mantissa = -d.mantissa;
        return Variant(d);
    }
    default:
        raiseError(13);
    }
}

Variant Sgn(const Variant &argument) {
    // A sign needs a number: unlike the others, Null has none to give.
    if (argument.isNull())
        raiseError(94);
    const Variant number = operand(argument);
    double v = 0;
    // The mantissa alone carries a Decimal's sign, whatever its scale, so no conversion to double
    // is needed.
    if (number.varType() == vbDecimal)
        v = number.decimal().mantissa < 0 ? -1 : (number.decimal().mantissa > 0 ? 1 : 0);
    else if (number.isNumeric())
        v = number.numericValue();
    else
        raiseError(13);
    return Variant(std::int16_t(v < 0 ? -1 : (v > 0 ? 1 : 0)));
}

} // namespace vb
