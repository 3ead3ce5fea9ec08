#pragma once

#include <QByteArray>
#include <QString>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace com {
class Object;
}

namespace vb {

// The kinds of an automation value, with their original codes.
enum VbVarType : int {
    vbEmpty = 0,
    vbNull = 1,
    vbInteger = 2,
    vbLong = 3,
    vbSingle = 4,
    vbDouble = 5,
    vbCurrency = 6,
    vbDate = 7,
    vbString = 8,
    vbObject = 9,
    vbError = 10,
    vbBoolean = 11,
    vbVariant = 12,
    vbDataObject = 13,
    vbDecimal = 14,
    vbByte = 17,
    vbArray = 8192,
};

constexpr bool True = true;
constexpr bool False = false;

// Fixed point with four decimals, kept as the scaled 64-bit integer.
struct Currency {
    std::int64_t scaled = 0;
    static Currency fromDouble(double value);
    double toDouble() const { return double(scaled) / 10000.0; }
    auto operator<=>(const Currency &) const = default;
};

// A point in time as days since 1899-12-30, the fraction being the time of day.
struct Date {
    double days = 0;
    auto operator<=>(const Date &) const = default;
};

// 96-bit scaled integer; kept in a wider integer, scale 0..28.
struct Decimal {
    __extension__ using Int128 = __int128;
    Int128 mantissa = 0;
    std::uint8_t scale = 0;
    // The shortest decimal that reads back as the same double, rounded to 28
    // decimals when smaller; too large a value raises 6.
    static Decimal fromDouble(double value);
    // The same when no digit is lost in it, else nothing.
    static std::optional<Decimal> exactly(double value);
    // The double nearest to the decimal.
    double toDouble() const;
    QString toString() const;
    bool operator==(const Decimal &other) const;
};

// An error value (vbError), such as the marker of a missing optional argument.
struct ErrorValue {
    std::int32_t scode = 0;
    bool operator==(const ErrorValue &) const = default;
};
constexpr std::int32_t DispEParamNotFound = std::int32_t(0x80020004u);

struct NullTag {
    bool operator==(const NullTag &) const = default;
};
inline constexpr NullTag Null{};

class Variant;

// A safe array: element kind, bounds per dimension and the elements in
// row-major order of the first dimension (the Parts only index the first).
struct SafeArray {
    VbVarType elementType = vbVariant;
    std::vector<std::int32_t> lowerBounds{0};
    std::vector<std::int32_t> counts{0};
    std::vector<Variant> items;
};

class Variant {
public:
    using ObjectPtr = std::shared_ptr<com::Object>;

    Variant() = default;
    Variant(NullTag) : m_value(NullTag{}) {}
    Variant(std::int16_t v) : m_value(v) {}
    Variant(std::int32_t v) : m_value(v) {}
    Variant(float v) : m_value(v) {}
    Variant(double v) : m_value(v) {}
    Variant(Currency v) : m_value(v) {}
    Variant(Date v) : m_value(v) {}
    Variant(const QString &v) : m_value(v) {}
    Variant(QString &&v) : m_value(std::move(v)) {}
    Variant(const char *v) : m_value(QString::fromUtf8(v)) {}
    Variant(const char16_t *v) : m_value(QString::fromUtf16(v)) {}
    Variant(QLatin1StringView v) : m_value(QString(v)) {}
    Variant(bool v) : m_value(v) {}
    Variant(std::uint8_t v) : m_value(v) {}
    Variant(Decimal v) : m_value(v) {}
    Variant(ErrorValue v) : m_value(v) {}
    Variant(ObjectPtr v) : m_value(std::move(v)) {}
    template <class T>
    requires std::is_base_of_v<com::Object, T> Variant(std::shared_ptr<T> v)
        : m_value(ObjectPtr(std::move(v))) {}
    Variant(std::nullptr_t) : m_value(ObjectPtr()) {} // Nothing
    Variant(SafeArray v) : m_value(std::make_shared<SafeArray>(std::move(v))) {}
    // A byte array (vbArray | vbByte) with lower bound 0.
    static Variant fromBytes(QByteArray bytes);
    // A one-dimensional Variant array with the given lower bound.
    static Variant array(std::vector<Variant> items, std::int32_t lowerBound = 0);
    static Variant missing() { return Variant(ErrorValue{DispEParamNotFound}); }

    VbVarType varType() const;
    bool isEmpty() const { return m_value.index() == 0; }
    bool isNull() const { return std::holds_alternative<NullTag>(m_value); }
    bool isObject() const { return std::holds_alternative<ObjectPtr>(m_value); }
    bool isNothing() const { return isObject() && !std::get<ObjectPtr>(m_value); }
    bool isArray() const;
    bool isString() const { return std::holds_alternative<QString>(m_value); }
    bool isNumeric() const; // a number kind, Boolean included, not a text
    bool isMissing() const;

    // Direct access without conversion; each requires the matching kind.
    const QString &stringRef() const { return std::get<QString>(m_value); }
    ObjectPtr object() const;
    template <class T> std::shared_ptr<T> objectAs() const {
        return std::dynamic_pointer_cast<T>(object());
    }
    Currency currency() const { return std::get<Currency>(m_value); }
    Date date() const { return std::get<Date>(m_value); }
    Decimal decimal() const { return std::get<Decimal>(m_value); }
    bool boolean() const { return std::get<bool>(m_value); }
    ErrorValue errorValue() const { return std::get<ErrorValue>(m_value); }

    // A number as a double (Boolean True = -1, Date as days, Currency as value);
    // only for numeric kinds.
    double numericValue() const;

    // Arrays: bounds of a dimension (1-based), element access by index.
    std::int32_t lBound(int dimension = 1) const;
    std::int32_t uBound(int dimension = 1) const;
    int dimensions() const;
    const Variant &at(std::int32_t index) const;
    Variant &at(std::int32_t index);
    QByteArray bytes() const;
    void redimPreserve(std::int32_t upperBound);
    const SafeArray *safeArray() const;

    // Identity of kind and value; texts with exact case, objects by identity.
    bool operator==(const Variant &other) const;

private:
    SafeArray &mutableArray();

    std::variant<std::monostate, NullTag, std::int16_t, std::int32_t, float, double, Currency, Date,
                 QString, ObjectPtr, ErrorValue, bool, Decimal, std::uint8_t, QByteArray,
                 std::shared_ptr<SafeArray>>
        m_value;
};

QString typeName(const Variant &value); // VB's TypeName

} // namespace vb
