/*
 * Turns Variants and texts into numbers, dates, Booleans and strings, and ranks two Variants
 * against each other. A number text goes through one reader that applies the regional settings and
 * rewrites it as a plain literal with "." and "e"; its callers then make a double, a run of digits
 * with an exponent or an exact decimal of that literal. The narrower numeric conversions build on
 * CDbl and add their own rounding and range check, so a change in CDbl reaches them too. Val scans
 * by itself without the locale and shares only the &H and &O reader. The parse functions answer
 * nothing on a bad text, and the conversions turn that into a numbered error.
 */
#include "platform/vb/conversions.h"

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/vb/datetext.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "platform/vb/numberdigits.h"
#include "platform/vb/regional.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace vb {

namespace {

// The value of the digits of a &H or &O literal: up to four hexadecimal
// digits (six octal) make a 16-bit Integer, more a 32-bit Long, both with the
// top bit as the sign; a trailing "&" asks for a Long.
std::optional<double> radixValue(QStringView digits, int base, bool wholeText) {
    bool forceLong = false;
    qsizetype n = 0;
    quint64 value = 0;
    while (n < digits.size()) {
        // digitValue covers 0 to 9, and letters count only in base 16. An 8 or 9 in an octal
        // literal gets a value here but fails the test against the base, so it ends the digits
        // like any other character.
        const int d = QChar(digits.at(n)).digitValue() >= 0
                          ? QChar(digits.at(n)).digitValue()
                          : (base == 16 && QChar(digits.at(n)).toLower() >= u'a' &&
                                     QChar(digits.at(n)).toLower() <= u'f'
                                 ? QChar(digits.at(n)).toLower().unicode() - u'a' + 10
                                 : -1);
        if (d < 0 || d >= base)
            break;
        value = value * quint64(base) + quint64(d);
        // Testing after each digit keeps value below 2^32 before the next multiplication, so the
        // 64-bit variable cannot wrap however long the text is.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
        ++n;
    }
    if (n < digits.size() && digits.at(n) == u'&') {
        forceLong = true;
        ++n;
    }
    // At least one digit is needed. CDbl wants the whole text used up, while Val passes false and
    // takes what it has: "&H1G" is 1 for Val and no number for CDbl.
    if (n == 0 || (wholeText && n != digits.size()))
        return std::nullopt;
    // The size of the value picks the width here: &HFFFF is 65535, fits 16 bits and becomes -1,
    // &HFFFF& stays 65535, and &H10000 is 65536.
    if (!forceLong && value <= 0xFFFF)
        return double(std::int16_t(std::uint16_t(value)));
    // The top bit of the 32 is the sign, so &HFFFFFFFF gives -1.
    return double(std::int32_t(std::uint32_t(value)));
}

std::optional<double> radixLiteral(const QString &t, bool wholeText) {
    // The shortest literal is the "&", the letter and one digit.
    if (t.size() < 3 || t.at(0) != u'&')
        return std::nullopt;
    const QChar kind = t.at(1).toUpper();
    if (kind == u'H')
        return radixValue(QStringView(t).mid(2), 16, wholeText);
    if (kind == u'O')
        return radixValue(QStringView(t).mid(2), 8, wholeText);
    return std::nullopt;
}

// Tells whether the locale groups digits with a single blank of some kind. numberLiteral then
// takes an ordinary, a no-break or a narrow no-break space alike, since people type the first
// where the locale names another.
bool isSpaceLike(const QString &s) {
    return s.size() == 1 && (s.at(0).isSpace() || s.at(0) == QChar(0x202F));
}

bool stripPrefix(QString &t, const QString &prefix) {
    // Every text starts with the empty string, so an empty symbol has to be refused or it would
    // count as found.
    if (prefix.isEmpty() || !t.startsWith(prefix))
        return false;
    // Blanks behind the prefix go too, so that the next sign or symbol stands at the very start
    // for the following call.
    t = t.mid(prefix.size()).trimmed();
    return true;
}

bool stripSuffix(QString &t, const QString &suffix) {
    if (suffix.isEmpty() || !t.endsWith(suffix))
        return false;
    t.chop(suffix.size());
    t = t.trimmed();
    return true;
}

QString numberString(const Variant &value) {
    const auto r = regionalSettings();
    // A number that is none, or beyond every number, is named as the
    // engines that hold one name it, so that it is never taken for a blank.
    if (value.varType() == vbSingle || value.varType() == vbDouble) {
        // Only the floating kinds can hold these values, and they have no digits for the formatter
        // to lay out.
        const double v = value.numericValue();
        if (std::isnan(v))
            return QStringLiteral("NaN");
        if (std::isinf(v))
            return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    }
    switch (value.varType()) {
    case vbSingle:
        // Seven digits are what a Single holds reliably; with 15 a Single of 0.1 would show the
        // noise of its binary form.
        return generalNumberText(NumberDigits::fromVariant(value), r->decimal, 7);
    case vbCurrency:
    case vbDecimal:
        return generalNumberText(NumberDigits::fromVariant(value), r->decimal, PlainDigits);
    default:
        return generalNumberText(NumberDigits::fromVariant(value), r->decimal, 15);
    }
}

int sign(Decimal::Int128 v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Two decimals on all their digits: whole parts first, then the fractions
// brought to 28 places (which fit where the scaled values would not).
int compareDecimals(const Decimal &a, const Decimal &b) {
    // Division and remainder both keep the sign of the mantissa, so negative values need no case
    // of their own: -1.5 splits into -1 and -5, and -1.25 into -1 and -25. With equal whole parts
    // the fractions, widened to 28 places, decide, and -1.5 ranks lower. The scale may not exceed
    // 28, or the fractions would end at different widths.
    auto split = [](const Decimal &d, Decimal::Int128 &whole, Decimal::Int128 &fraction) {
        Decimal::Int128 p = 1;
        for (int i = 0; i < d.scale; ++i)
            p *= 10;
        whole = d.mantissa / p;
        fraction = d.mantissa % p;
        for (int i = d.scale; i < 28; ++i)
            fraction *= 10;
    };
    Decimal::Int128 aw, af, bw, bf;
    split(a, aw, af);
    split(b, bw, bf);
    if (aw != bw)
        return aw < bw ? -1 : 1;
    return sign(af - bf);
}

// A whole-number or currency kind as a decimal, exactly.
std::optional<Decimal> exactDecimal(const Variant &v) {
    // Kinds without an entry, a Date among them, give nothing, and compareNumbers then falls back
    // to doubles.
    switch (v.varType()) {
    case vbDecimal:
        return v.decimal();
    case vbEmpty:
        return Decimal{};
    case vbInteger:
    case vbLong:
    case vbByte:
    case vbBoolean:
        return Decimal{Decimal::Int128(v.numericValue()), 0};
    case vbCurrency:
        // The scaled integer counts ten-thousandths, so it serves as the mantissa unchanged: 1.5
        // is 15000 with scale 4.
        return Decimal{v.currency().scaled, 4};
    case vbSingle:
    case vbDouble:
        return Decimal::exactly(v.numericValue());
    default:
        return std::nullopt;
    }
}

int compareNumbers(const Variant &a, const Variant &b) {
    const VbVarType ta = a.varType(), tb = b.varType();
    // Decimals come first because a double holds only about 15 to 17 digits and would call two
    // long, different values equal.
    if (ta == vbDecimal || tb == vbDecimal) {
        const auto x = exactDecimal(a), y = exactDecimal(b);
        if (x && y)
            return compareDecimals(*x, *y);
    }
    const auto wide = [](VbVarType t) { return t == vbDouble || t == vbDate; };
    // A Single of 0.1 widened to a double is about 0.10000000149 and would differ from the Double
    // 0.1. Narrowing both sides to float makes them equal.
    if ((ta == vbSingle && wide(tb)) || (wide(ta) && tb == vbSingle)) {
        const float x = float(a.numericValue()), y = float(b.numericValue());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.numericValue(), y = b.numericValue();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

namespace {

// A number text read by the locale, written as C reads it: an optional "-",
// digits, an optional "." and digits, an optional exponent. Nothing when the
// text is no number (radix literals are the callers' own).
std::optional<QByteArray> numberLiteral(QString t) {
    const auto r = regionalSettings();
    bool negative = false, signed_ = false;
    // Parentheses stand for the minus sign and use up the one sign allowed. "(5)" becomes "-5",
    // while "(-5)" stops at its inner sign and is no number.
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = signed_ = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    auto takeLeadingSign = [&] {
        if (signed_)
            return;
        if (stripPrefix(t, QStringLiteral("-")) || stripPrefix(t, r->negative))
            negative = signed_ = true;
        else if (stripPrefix(t, QStringLiteral("+")))
            signed_ = true;
    };
    takeLeadingSign();
    // The sign may stand on either side of a leading currency symbol, as in "-$5" and "$-5", so it
    // is looked for again once the symbol is gone.
    if (stripPrefix(t, r->currencySymbol))
        takeLeadingSign();
    // The symbol is tried before and after the trailing sign for the same reason: both "5$-" and
    // "5-$" lose the two marks.
    stripSuffix(t, r->currencySymbol);
    if (!signed_) {
        if (stripSuffix(t, QStringLiteral("-")) || stripSuffix(t, r->negative))
            negative = signed_ = true;
        else if (stripSuffix(t, QStringLiteral("+")))
            signed_ = true;
    }
    stripSuffix(t, r->currencySymbol);

    const bool spaceGroups = isSpaceLike(r->group);
    QByteArray c = negative ? QByteArray("-") : QByteArray();
    bool digit = false, point = false;
    qsizetype i = 0;
    for (; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch >= u'0' && ch <= u'9') {
            c.append(char(ch.unicode()));
            digit = true;
            continue;
        }
        // A group separator counts only after a digit and before the decimal separator. The size
        // of the groups is not checked: where the comma groups, "1,2,3" reads as 123.
        if (!point && digit &&
            (t.mid(i, r->group.size()) == r->group ||
             (spaceGroups && (ch == u' ' || ch == QChar(0xA0) || ch == QChar(0x202F))))) {
            // The loop itself steps over one character, so a longer separator needs only the rest
            // of its length added.
            i += r->group.size() - 1;
            continue;
        }
        // Whatever the locale's separator is, the literal gets a "."; a second one ends the digits
        // and makes the text fail below.
        if (!point && t.mid(i, r->decimal.size()) == r->decimal) {
            c.append('.');
            point = true;
            i += r->decimal.size() - 1;
            continue;
        }
        break;
    }
    if (!digit)
        return std::nullopt;
    if (i < t.size()) {
        const QChar e = t.at(i).toLower();
        // Both "e" and "d" introduce an exponent and come out as "e", so the callers have one form
        // to look for.
        if (e != u'e' && e != u'd')
            return std::nullopt;
        c.append('e');
        ++i;
        if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
            c.append(char(t.at(i++).unicode()));
        bool expDigit = false;
        for (; i < t.size() && t.at(i) >= u'0' && t.at(i) <= u'9'; ++i) {
            c.append(char(t.at(i).unicode()));
            expDigit = true;
        }
        // An exponent needs a digit, and nothing may follow it: "1e" and "1e5x" are no numbers.
        if (!expDigit || i < t.size())
            return std::nullopt;
    }
    return c;
}

// The literal of a number text that the digit readers take: no &H or &O
// form, which only CDbl reads.
std::optional<QByteArray> decimalLiteral(const QString &text) {
    // Blanks are trimmed here because numberLiteral expects a text without them at its ends.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(u'&'))
        return std::nullopt;
    return numberLiteral(t);
}

} // namespace

// The result may be infinite, as for "1e999"; the callers decide what that means. CDbl raises 6
// and IsNumeric answers false.
std::optional<double> parseNumberText(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith(u'&'))
        return radixLiteral(t, true);
    const std::optional<QByteArray> c = numberLiteral(t);
    if (!c)
        return std::nullopt;
    return std::strtod(c->constData(), nullptr);
}

// Reads the text as digits standing behind a decimal point, times a power of ten. "120.50" gives
// the digits 1205 and exponent 3, that is 0.1205 times 1000; "0.005" gives 5 and exponent -2. No
// double is involved, so no digit is lost however long the text is.
std::optional<NumberDigits> parseNumberDigits(const QString &text) {
    const std::optional<QByteArray> c = decimalLiteral(text);
    if (!c)
        return std::nullopt;
    const QByteArray &literal = *c;
    NumberDigits n;
    qsizetype i = 0;
    n.negative = literal.startsWith('-');
    if (n.negative)
        ++i;
    int beforePoint = 0;
    bool point = false;
    for (; i < literal.size() && literal.at(i) != 'e'; ++i) {
        const char ch = literal.at(i);
        if (ch == '.') {
            point = true;
            continue;
        }
        if (n.digits.isEmpty() && ch == '0') {
            // A leading zero holds no digit: before the point it is dropped,
            // after it the digits that follow stand one place lower.
            if (point)
                --beforePoint;
            continue;
        }
        n.digits.append(ch);
        if (!point)
            ++beforePoint;
    }
    int exponent = 0;
    if (i < literal.size()) {
        bool ok = false;
        exponent = literal.mid(i + 1).toInt(&ok);
        // The bound keeps the sum with beforePoint far from the limits of an int.
        if (!ok || exponent > 100000 || exponent < -100000)
            return std::nullopt;
    }
    // Trailing zeros add nothing to the value, because the exponent counts from the first digit:
    // "1200" is 12 with exponent 4.
    while (n.digits.endsWith('0'))
        n.digits.chop(1);
    // Each way of writing zero gives the same default result, so "-0" loses its sign.
    if (n.digits.isEmpty())
        return NumberDigits{};
    n.exponent = beforePoint + exponent;
    return n;
}

// Gathers the significant digits as one integer and counts the decimals as its scale: "0.050"
// becomes 50 with scale 3. Leading zeros are left out so that they do not use up the digits
// allowed, but those after the point still count as decimals.
std::optional<Decimal> parseDecimalText(const QString &text) {
    const std::optional<QByteArray> c = decimalLiteral(text);
    if (!c)
        return std::nullopt;
    const QByteArray &literal = *c;
    qsizetype i = 0;
    const bool negative = literal.startsWith('-');
    if (negative)
        ++i;
    QByteArray digits;
    int scale = 0;
    bool point = false;
    for (; i < literal.size() && literal.at(i) != 'e'; ++i) {
        if (literal.at(i) == '.') {
            point = true;
            continue;
        }
        if (digits.isEmpty() && literal.at(i) == '0') {
            if (point)
                ++scale;
            continue;
        }
        digits.append(literal.at(i));
        if (point)
            ++scale;
    }
    if (i < literal.size()) {
        bool ok = false;
        const int exponent = literal.mid(i + 1).toInt(&ok);
        // The bound also limits how many zeros the loop below can append.
        if (!ok || exponent > 64 || exponent < -64)
            return std::nullopt;
        scale -= exponent;
    }
    // A negative scale stands for zeros to the left of the point, which the digits must then hold:
    // "1.5e3" starts as 15 with scale 1 - 3 = -2 and ends as 1500 with scale 0.
    while (scale < 0 && !digits.isEmpty()) {
        digits.append('0');
        ++scale;
    }
    scale = std::max(scale, 0);
    // A zero keeps the decimals it was written with, as an engine's does.
    if (digits.isEmpty())
        return Decimal{0, std::uint8_t(std::min(scale, MaxDecimalScale))};
    // Zeros past the last decimal a Decimal holds are no digits lost.
    while (scale > MaxDecimalScale && digits.endsWith('0')) {
        digits.chop(1);
        --scale;
    }
    // This test has to come before the digits are summed up: 38 digits stay below 10^38, which a
    // signed 128-bit integer holds.
    if (scale > MaxDecimalScale || digits.size() > MaxDecimalDigits)
        return std::nullopt;
    Decimal d;
    for (const char ch : digits)
        d.mantissa = d.mantissa * 10 + (ch - '0');
    if (negative)
        d.mantissa = -d.mantissa;
    d.scale = std::uint8_t(scale);
    return d;
}

// raiseError does not return, so the cases that raise do not run on into the next one. An object
// is not replaced by its default value here, unlike in CDbl.
QString CStr(const Variant &value) {
    switch (value.varType()) {
    case vbEmpty:
        return QString();
    case vbNull:
        raiseError(94);
    case vbString:
        return value.stringRef();
    case vbBoolean:
        return value.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case vbDate:
        return generalDateText(value.date());
    case vbError:
        return QStringLiteral("Error ") + QString::number(value.errorValue().scode);
    default:
        if (value.isNumeric())
            return numberString(value);
        raiseError(13);
    }
}

double CDbl(const Variant &value) {
    // defaultValue never hands back an object, so this calls itself once at most.
    if (value.isObject())
        return CDbl(defaultValue(value));
    if (value.isNull())
        raiseError(94);
    if (value.isString()) {
        const auto v = parseNumberText(value.stringRef());
        if (!v)
            raiseError(13);
        // A text such as "1e999" is a well-formed number that is too large, hence an overflow and
        // not a type mismatch.
        if (!std::isfinite(*v))
            raiseError(6);
        return *v;
    }
    if (value.isEmpty())
        return 0;
    if (!value.isNumeric())
        raiseError(13);
    return value.numericValue();
}

float CSng(const Variant &value) {
    const double v = CDbl(value);
    // The range is tested before the cast, since casting a double beyond the range of float is
    // undefined.
    if (std::fabs(v) > double(FLT_MAX))
        raiseError(6);
    return float(v);
}

Currency CCur(const Variant &value) {
    if (value.isObject())
        return CCur(defaultValue(value));
    // A Currency passes through untouched, because a large amount with its four decimals has more
    // digits than a double can keep.
    if (value.varType() == vbCurrency)
        return value.currency();
    return Currency::fromDouble(CDbl(value));
}

std::int32_t CLng(const Variant &value) {
    const double v = std::nearbyint(CDbl(value)); // round half to even
    // The range is tested on the rounded value: 2147483647.4 passes, while 2147483647.5 rounds up
    // to 2147483648 and raises 6. Written as a negation, the test catches NaN as well, which fails
    // every comparison.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        raiseError(6);
    return std::int32_t(v);
}

std::int16_t CInt(const Variant &value) {
    const double v = std::nearbyint(CDbl(value));
    // Ties go to the even neighbour, so -32768.5 becomes -32768 and passes, whereas 32767.5
    // becomes 32768 and raises 6.
    if (!(v >= -32768.0 && v <= 32767.0))
        raiseError(6);
    return std::int16_t(v);
}

std::uint8_t CByte(const Variant &value) {
    // This must come before CDbl, where True is -1 and would fail the range check.
    if (value.varType() == vbBoolean)
        return value.boolean() ? 255 : 0;
    // The default value goes back through CByte and not CDbl, so that a Boolean found there gets
    // the same treatment.
    if (value.isObject())
        return CByte(defaultValue(value));
    const double v = std::nearbyint(CDbl(value));
    if (!(v >= 0.0 && v <= 255.0))
        raiseError(6);
    return std::uint8_t(v);
}

bool CBool(const Variant &value) {
    if (value.isObject())
        return CBool(defaultValue(value));
    if (value.isString()) {
        const QString t = value.stringRef().trimmed();
        // The words are fixed and do not follow the locale. Other texts go on to CDbl, which reads
        // them as numbers or raises 13.
        for (const char *word : {"True", "#TRUE#"})
            if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return true;
        for (const char *word : {"False", "#FALSE#"})
            if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return false;
    }
    return CDbl(value) != 0;
}

Variant defaultValue(const Variant &value) {
    Variant v = value;
    // A default member may answer with another object; follow a few steps.
    for (int depth = 0; v.isObject() && depth < 8; ++depth) {
        if (v.isNothing())
            raiseError(91);
        if (!v.object()->dispatchTable())
            raiseError(13);
        com::Arguments none;
        v = com::invoke(v.object(), com::DispIdValue, com::InvokePropertyGet, none);
    }
    if (v.isObject())
        raiseError(13);
    return v;
}

Date CDate(const Variant &value) {
    switch (value.varType()) {
    case vbNull:
        raiseError(94);
    case vbDate:
        return value.date();
    case vbString: {
        // The date reading goes first and wins where both are possible: where the point separates
        // no dates, "2.5" is 02:05 and not day 2.5.
        if (const auto d = parseDateText(value.stringRef()))
            return *d;
        // A number text is the date of its number; one beyond the dates is
        // no date text at all.
        if (const auto v = parseNumberText(value.stringRef());
            v && *v > MinDateDays - 1.0 && *v < MaxDateDays + 1.0)
            return Date{*v};
        raiseError(13);
    }
    case vbEmpty:
        return Date{0};
    default: {
        if (!value.isNumeric())
            raiseError(13);
        const Date d{value.numericValue()};
        // The limits are one day wider and exclusive because the last day still has its hours:
        // MaxDateDays + 0.75 is valid, MaxDateDays + 1 is not. A number out of range raises 6, a
        // text 13.
        if (!(d.days > MinDateDays - 1.0 && d.days < MaxDateDays + 1.0))
            raiseError(6);
        return d;
    }
    }
}

bool IsNumeric(const Variant &value) {
    switch (value.varType()) {
    case vbEmpty:
        return true;
    // Dates are refused here although CDbl reads them as their days.
    case vbDate:
        return false;
    case vbString: {
        const auto v = parseNumberText(value.stringRef());
        return v && std::isfinite(*v);
    }
    default:
        return value.isNumeric();
    }
}

bool IsDate(const Variant &value) {
    if (value.varType() == vbDate)
        return true;
    // Only date texts count. "45000" gives false although CDate makes a date of it through its
    // number.
    if (value.isString())
        return parseDateText(value.stringRef()).has_value();
    return false;
}

double Val(const QString &text) {
    QString t;
    t.reserve(text.size());
    // Blanks go before anything is read, so digits apart from each other join: "12 34" is 1234.
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n')
            t += c;
    if (t.startsWith(u'&')) {
        const auto v = radixLiteral(t, false);
        return v ? *v : 0.0;
    }
    QByteArray c;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        c.append(char(t.at(i++).unicode()));
    // Scanning stops at the first character that does not fit, and what came before it stands:
    // "12.5.7" gives 12.5.
    bool digit = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch >= u'0' && ch <= u'9') {
            c.append(char(ch.unicode()));
            digit = true;
        } else if (ch == u'.' && !point) {
            c.append('.');
            point = true;
        } else {
            break;
        }
    }
    if (!digit)
        return 0;
    // The exponent is collected apart and joined only when it has a digit, so "2e+" and "2 east"
    // are both 2.
    if (i + 1 < t.size() && (t.at(i).toLower() == u'e' || t.at(i).toLower() == u'd')) {
        QByteArray e("e");
        qsizetype j = i + 1;
        if (t.at(j) == u'+' || t.at(j) == u'-')
            e.append(char(t.at(j++).unicode()));
        bool expDigit = false;
        for (; j < t.size() && t.at(j) >= u'0' && t.at(j) <= u'9'; ++j) {
            e.append(char(t.at(j).unicode()));
            expDigit = true;
        }
        if (expDigit)
            c.append(e);
    }
    const double v = std::strtod(c.constData(), nullptr);
    if (!std::isfinite(v))
        raiseError(6);
    return v;
}

// The order of the tests carries the rules: Null first, then error values, then objects, and only
// then texts and numbers. A pair that fits none of them raises 13.
std::optional<int> compareVariants(const Variant &a, const Variant &b, bool textCompare) {
    const bool aError = a.varType() == vbError, bError = b.varType() == vbError;
    if (a.isNull() || b.isNull()) {
        // Null leaves the answer open only among values.
        if (a.isObject() || b.isObject() || aError || bError)
            raiseError(13);
        return std::nullopt;
    }
    if (aError && bError)
        return 0;
    if (a.isObject() || b.isObject()) {
        if (a.isNothing() || b.isNothing())
            raiseError(91);
        // Only equality means something here; the order follows the addresses and can differ from
        // run to run.
        if (a.isObject() && b.isObject())
            return a.object() == b.object() ? 0 : (a.object() < b.object() ? -1 : 1);
        raiseError(13);
    }
    const bool aText = a.isString(), bText = b.isString();
    // Empty counts as a number, so against a text it takes the two mixed cases below.
    const bool aNum = a.isNumeric() || a.isEmpty(), bNum = b.isNumeric() || b.isEmpty();
    if (aText && bText) {
        const int c = QString::compare(a.stringRef(), b.stringRef(),
                                       textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (aNum && bNum)
        return compareNumbers(a, b);
    // The text is not converted, so 10 ranks below "9". The one tie is Empty with the empty text.
    if (aNum && bText)
        return b.stringRef().isEmpty() && a.isEmpty() ? 0 : -1;
    if (aText && bNum)
        return a.stringRef().isEmpty() && b.isEmpty() ? 0 : 1;
    raiseError(13);
}

// True for a valid number that an exact Decimal cannot take, such as one with 39 significant
// digits, or "1e-30", which needs 30 decimals. A text that is no number fails both readings and
// gives false.
bool isNumberBeyondDecimal(const QString &text) {
    return !parseDecimalText(text) && parseNumberDigits(text).has_value();
}

} // namespace vb
