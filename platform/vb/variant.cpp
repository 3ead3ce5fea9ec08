/*
 * Holds the value types of the Visual Basic run-time: Currency and Decimal with their conversions,
 * and the Variant that carries one value of any kind. A Variant's kind follows from the
 * alternative stored in m_value, which varType translates and the accessors test before they read.
 * A wrong kind raises 13 and a bad index or dimension 9. Byte arrays are stored apart from other
 * arrays, so the bounds functions treat them first. Other arrays sit behind a shared pointer, and
 * writers go through mutableArray, which copies a shared one beforehand.
 */
#include "platform/vb/variant.h"

#include "platform/com/object.h"
#include "platform/vb/err.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vb {

Currency Currency::fromDouble(double value) {
    // 0.03125 gives 312.5, which rounds to the even 312 and stands for 0.0312.
    const double scaled = std::nearbyint(value * 10000.0); // banker's rounding in the default mode
    // The negated test also catches NaN, for which both comparisons are false. The upper bound is
    // 2^63, the first value that no longer fits, so it is excluded.
    if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18))
        raiseError(6); // Overflow
    return Currency{std::int64_t(scaled)};
}

namespace {

// A mantissa must stay below 2^96 in size; the sign is kept in the same 128-bit number.
constexpr Decimal::Int128 DecimalLimit = (Decimal::Int128(1) << 96); // exclusive

// The shortest digits that read back as the value: value = 0.digits * 10^exponent.
void shortestDigits(double value, QByteArray &digits, int &exponent) {
    char buffer[64];
    // The sign is dropped here, and callers put it back on the mantissa.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                 std::chars_format::scientific);
    const std::string_view text(buffer, std::size_t(r.ptr - buffer)); // d.ddde[+-]xx
    const std::size_t e = text.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits.append(text[i]);
    int power = 0;
    // std::from_chars accepts a minus but no plus, so the plus is skipped.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    power);
    // The point moves in front of the first digit: 12.5 is written "1.25e+01" and gives the digits
    // 125 with exponent 2.
    exponent = power + 1;
}

} // namespace

// Takes the shortest digits that read back as the double, so 0.1 becomes 1 with scale 1. Gives
// nothing when the value is not finite, needs more than 28 decimals or does not fit into 96 bits.
std::optional<Decimal> Decimal::exactly(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    Decimal d;
    if (value == 0)
        return d;
    QByteArray digits;
    int exponent = 0;
    shortestDigits(value, digits, exponent);
    // 12.5 has 3 digits and exponent 2, so scale 1. 1500 has the digits 15 and exponent 4, so
    // scale -2, and the loop below appends two zeros to reach scale 0.
    int scale = int(digits.size()) - exponent;
    if (scale > 28)
        return std::nullopt;
    Int128 m = 0;
    for (const char c : digits)
        m = m * 10 + (c - '0');
    for (; scale < 0; ++scale) {
        m *= 10;
        // Testing after each step also stops the loop long before a very large double could
        // overflow the 128 bits.
        if (m >= DecimalLimit)
            return std::nullopt;
    }
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    d.mantissa = value < 0 ? -m : m;
    d.scale = std::uint8_t(scale);
    return d;
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value))
        raiseError(6); // Overflow
    if (const auto d = exactly(value))
        return *d;
    QByteArray digits;
    int exponent = 0;
    shortestDigits(value, digits, exponent);
    const int scale = int(digits.size()) - exponent;
    // The value is finite and exactly refused it, so with a scale in range its size must be the
    // reason.
    if (scale <= 28)
        raiseError(6); // too large for 96 bits
    // Too small for all its digits: keep 28 decimals, rounded half to even.
    const qsizetype keep = digits.size() - (scale - 28);
    Int128 m = 0;
    for (qsizetype i = 0; i < keep; ++i)
        m = m * 10 + (digits.at(i) - '0');
    if (keep >= 0 && keep < digits.size()) {
        const char next = digits.at(keep);
        const bool rest = digits.size() > keep + 1;
        // For 1.5e-28 the next digit is a 5 with nothing after it and m is the odd 1, so it rounds
        // up to 2; 5e-29 has m 0, which is even, and stays 0.
        if (next > '5' || (next == '5' && (rest || m % 2 != 0)))
            ++m;
    }
    Decimal d;
    d.mantissa = value < 0 ? -m : m;
    d.scale = 28;
    // The test of the scale comes first because a mantissa of 0 divides by 10 without end.
    while (d.scale > 0 && d.mantissa % 10 == 0) {
        d.mantissa /= 10;
        --d.scale;
    }
    return d;
}

// Reading the decimal text rounds once, to the nearest double; converting the mantissa and then
// dividing could round twice.
double Decimal::toDouble() const {
    const QByteArray text = toString().toLatin1();
    double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

QString Decimal::toString() const {
    Int128 m = mantissa < 0 ? -mantissa : mantissa;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    // Makes room for a digit before the point: mantissa 5 with scale 2 becomes "005" and then
    // "0.05".
    while (digits.size() <= scale)
        digits.prepend(u'0');
    if (scale > 0)
        digits.insert(digits.size() - scale, u'.');
    if (mantissa < 0)
        digits.prepend(u'-');
    return digits;
}

bool Decimal::operator==(const Decimal &other) const {
    Int128 a = mantissa, b = other.mantissa;
    int sa = scale, sb = other.scale;
    while (sa < sb) {
        a *= 10;
        ++sa;
    }
    while (sb < sa) {
        b *= 10;
        ++sb;
    }
    return a == b;
}

Variant Variant::fromBytes(QByteArray bytes) {
    Variant v;
    v.m_value = std::move(bytes);
    return v;
}

// Builds one dimension and leaves elementType at the default of SafeArray. The count is taken
// before the items are moved away.
Variant Variant::array(std::vector<Variant> items, std::int32_t lowerBound) {
    SafeArray a;
    a.lowerBounds = {lowerBound};
    a.counts = {std::int32_t(items.size())};
    a.items = std::move(items);
    return Variant(std::move(a));
}

VbVarType Variant::varType() const {
    // The numbers follow the order of alternatives in m_value, so a change there must be repeated
    // here. An index without a case would reach the default, where std::get throws unless an array
    // is stored.
    switch (m_value.index()) {
    case 0:
        return vbEmpty;
    case 1:
        return vbNull;
    case 2:
        return vbInteger;
    case 3:
        return vbLong;
    case 4:
        return vbSingle;
    case 5:
        return vbDouble;
    case 6:
        return vbCurrency;
    case 7:
        return vbDate;
    case 8:
        return vbString;
    case 9:
        return vbObject;
    case 10:
        return vbError;
    case 11:
        return vbBoolean;
    case 12:
        return vbDecimal;
    case 13:
        return vbByte;
    case 14:
        return VbVarType(vbArray | vbByte);
    default:
        return VbVarType(vbArray | std::get<std::shared_ptr<SafeArray>>(m_value)->elementType);
    }
}

bool Variant::isArray() const {
    return std::holds_alternative<QByteArray>(m_value) ||
           std::holds_alternative<std::shared_ptr<SafeArray>>(m_value);
}

// Date and Boolean count as numeric; Empty does not, although numericValue reads it as 0.
bool Variant::isNumeric() const {
    switch (varType()) {
    case vbInteger:
    case vbLong:
    case vbSingle:
    case vbDouble:
    case vbCurrency:
    case vbDecimal:
    case vbByte:
    case vbBoolean:
    case vbDate:
        return true;
    default:
        return false;
    }
}

// An argument left out is carried as an Error value with this particular code.
bool Variant::isMissing() const {
    return std::holds_alternative<ErrorValue>(m_value) &&
           std::get<ErrorValue>(m_value).scode == DispEParamNotFound;
}

Variant::ObjectPtr Variant::object() const {
    if (auto p = std::get_if<ObjectPtr>(&m_value))
        return *p;
    raiseError(13); // Type mismatch
}

double Variant::numericValue() const {
    return std::visit(
        [](const auto &v) -> double {
            using T = std::decay_t<decltype(v)>;
            // Must come before the arithmetic test, which bool also passes: True would then read
            // as 1 instead of -1.
            if constexpr (std::is_same_v<T, bool>)
                return v ? -1.0 : 0.0;
            else if constexpr (std::is_arithmetic_v<T>)
                return double(v);
            else if constexpr (std::is_same_v<T, Currency>)
                return v.toDouble();
            else if constexpr (std::is_same_v<T, Date>)
                return v.days;
            else if constexpr (std::is_same_v<T, Decimal>)
                return v.toDouble();
            else if constexpr (std::is_same_v<T, std::monostate>)
                return 0.0;
            else
                raiseError(13);
        },
        m_value);
}

// Null for anything but a SafeArray, byte arrays included. The pointer is borrowed and must not
// outlive the stored array.
const SafeArray *Variant::safeArray() const {
    if (auto p = std::get_if<std::shared_ptr<SafeArray>>(&m_value))
        return p->get();
    return nullptr;
}

// While two Variants share an array, the first write through either gives that one its own copy,
// so the other keeps the old elements.
SafeArray &Variant::mutableArray() {
    auto p = std::get_if<std::shared_ptr<SafeArray>>(&m_value);
    if (!p)
        raiseError(13);
    if (p->use_count() > 1) // arrays are values: copy before writing
        *p = std::make_shared<SafeArray>(**p);
    return **p;
}

int Variant::dimensions() const {
    if (std::holds_alternative<QByteArray>(m_value))
        return 1;
    if (auto a = safeArray())
        return int(a->counts.size());
    raiseError(13);
}

std::int32_t Variant::lBound(int dimension) const {
    if (std::holds_alternative<QByteArray>(m_value)) {
        if (dimension != 1)
            raiseError(9);
        return 0;
    }
    auto a = safeArray();
    if (!a)
        raiseError(13);
    if (dimension < 1 || dimension > int(a->lowerBounds.size()))
        raiseError(9);
    return a->lowerBounds[dimension - 1];
}

std::int32_t Variant::uBound(int dimension) const {
    if (auto b = std::get_if<QByteArray>(&m_value)) {
        if (dimension != 1)
            raiseError(9);
        // An empty byte array has the upper bound -1.
        return std::int32_t(b->size()) - 1;
    }
    auto a = safeArray();
    if (!a)
        raiseError(13);
    if (dimension < 1 || dimension > int(a->counts.size()))
        raiseError(9);
    // Computed in 64 bits, since a bound near either end of the 32-bit range could overflow: a
    // lower bound of INT32_MIN with count 0 gives an upper bound one below the range, which raises
    // 6.
    const std::int64_t upper =
        std::int64_t(a->lowerBounds[dimension - 1]) + a->counts[dimension - 1] - 1;
    if (upper > INT32_MAX || upper < INT32_MIN)
        raiseError(6);
    return std::int32_t(upper);
}

const Variant &Variant::at(std::int32_t index) const {
    auto a = safeArray();
    if (!a)
        raiseError(13);
    // With a lower bound of 1, index 3 is the item at 2. The 64-bit difference cannot wrap round
    // into the valid range.
    const std::int64_t i = std::int64_t(index) - a->lowerBounds[0];
    if (i < 0 || i >= std::int64_t(a->items.size()))
        raiseError(9);
    return a->items[std::size_t(i)];
}

// Chosen for a Variant that is not const, even when the caller just reads, so a shared array is
// copied first. The reference ends when redimPreserve resizes the items.
Variant &Variant::at(std::int32_t index) {
    SafeArray &a = mutableArray();
    const std::int64_t i = std::int64_t(index) - a.lowerBounds[0];
    if (i < 0 || i >= std::int64_t(a.items.size()))
        raiseError(9);
    return a.items[std::size_t(i)];
}

QByteArray Variant::bytes() const {
    if (auto b = std::get_if<QByteArray>(&m_value))
        return *b;
    raiseError(13);
}

void Variant::redimPreserve(std::int32_t upperBound) {
    if (auto b = std::get_if<QByteArray>(&m_value)) {
        b->resize(std::max(0, upperBound + 1));
        return;
    }
    SafeArray &a = mutableArray();
    if (a.counts.size() != 1)
        raiseError(9);
    // The bound includes its last element: from 1 to 3 makes 3 items. A bound below the lower one
    // gives an empty array, and the count is kept equal to the number of items.
    const std::int32_t count = std::max(0, upperBound - a.lowerBounds[0] + 1);
    a.counts[0] = count;
    a.items.resize(std::size_t(count));
}

bool Variant::operator==(const Variant &other) const {
    // Kinds are not converted, so an Integer 1 and a Long 1 differ.
    if (m_value.index() != other.m_value.index())
        return false;
    if (auto a = safeArray()) {
        auto b = other.safeArray();
        // Arrays are compared by shape and content; comparing the shared pointers would ask
        // whether they are the same array.
        return a->elementType == b->elementType && a->lowerBounds == b->lowerBounds &&
               a->counts == b->counts && a->items == b->items;
    }
    return m_value == other.m_value;
}

QString typeName(const Variant &value) {
    if (value.isObject()) {
        // Nothing holds no object to ask for its name, so it is answered first.
        if (value.isNothing())
            return QStringLiteral("Nothing");
        return value.object()->typeName();
    }
    static const char *const names[] = {"Empty",  "Null",     "Integer", "Long",    "Single",
                                        "Double", "Currency", "Date",    "String",  "Object",
                                        "Error",  "Boolean",  "Variant", "Unknown", "Decimal"};
    const int type = value.varType();
    QString name;
    const int base = type & ~vbArray;
    // The code of Byte lies beyond the end of the table, so it is named apart. Other names stand
    // at the position of their type code, and an array's name is that of its elements with "()"
    // added.
    if (base == vbByte)
        name = QStringLiteral("Byte");
    else if (base >= 0 && base <= vbDecimal)
        name = QString::fromLatin1(names[base]);
    if (type & vbArray)
        name += QStringLiteral("()");
    return name;
}

} // namespace vb
