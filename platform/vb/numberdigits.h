#pragma once

#include "platform/vb/variant.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vb {

// A number as decimal digits: value = 0.d1 d2 d3 ... times 10 to the
// exponent, digits without leading or trailing zeros (none for zero). Text
// forms of numbers work on these, so that rounding is decimal, as a reader of
// the digits expects (1.005 to two places is 1.01).
struct NumberDigits {
    bool negative = false;
    QByteArray digits;
    int exponent = 0;

    bool isZero() const { return digits.isEmpty(); }
    // A double to 15 significant digits (7 for a single), rounded half away
    // from zero.
    static NumberDigits fromDouble(double value, int significant = 15);
    static NumberDigits fromInteger(qint64 value);
    static NumberDigits fromCurrency(Currency value);
    static NumberDigits fromDecimal(const Decimal &value);
    // Any numeric kind (Boolean -1/0, Date as days); Empty is zero.
    static NumberDigits fromVariant(const Variant &value);

    NumberDigits abs() const;
    // Rounded half away from zero to the given digits after the decimal point.
    NumberDigits rounded(int fractionDigits) const;
    // The digits before the decimal point ("" below 1) and the first n after it.
    QByteArray integerPart() const;
    QByteArray fractionPart(int n) const;
    // Multiplied by a power of ten.
    NumberDigits shifted(int powerOfTen) const;
};

// The run-time's general text of a number: up to as many significant digits
// as the value holds, the given decimal separator, no grouping, and the
// scientific form ("1.5E+20", "1E-12") when the exponent is below -11 or at
// least maxDigits; "0.00005" between.
// Currency and Decimal pass PlainDigits: they are never written in the
// scientific form.
constexpr int PlainDigits = 1000;
QString generalNumberText(const NumberDigits &number, const QString &decimal, int maxDigits = 15);

// The digits of a number text read by the locale (see CDbl), however many
// it has: an engine's decimal may hold 65. Nothing when the text is no
// number; &H and &O literals are CDbl's own.
std::optional<NumberDigits> parseNumberDigits(const QString &text);
// A number text of more digits than a Decimal holds (an engine's
// decimal(65,30)): read it with parseNumberDigits, send it as its text.
bool isNumberBeyondDecimal(const QString &text);

// Inserts the group separator every three digits from the right.
QString groupDigits(const QString &integerDigits, const QString &separator);

} // namespace vb
