/*
 * Converts Variants to self-describing JSON objects and back, keeping the exact kind of each
 * value. Encoding switches on the kind code and recurses into array items; decoding reads the code
 * first, then checks the data against what that kind allows before building the value. Numbers
 * that JSON cannot hold exactly travel as text. Decoding trusts no field to be present or well
 * formed: each failure goes through one helper that raises 321 with the path of the bad element.
 * Kinds without a stored form raise 5 on encoding.
 */
#include "platform/forms/storedvalue.h"

#include "platform/forms/picture.h"
#include "platform/vb/err.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace forms {

namespace {

// JSON has no notation for NaN or the infinities, so they are written as words that decodeDouble
// recognizes.
QJsonValue encodeDouble(double d) {
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return d;
}

// Marked noreturn so that callers can end a branch with it and need no dummy return value.
[[noreturn]] void malformed(const QString &where, const QString &what) {
    vb::raiseError(321, QStringLiteral("Invalid file format: %1: %2").arg(where, what));
}

// Accepts a JSON number or one of the three words from encodeDouble; a missing member or other
// text is malformed.
double decodeDouble(const QJsonValue &v, const QString &where) {
    if (v.isDouble())
        return v.toDouble();
    const QString s = v.toString();
    if (s == u"nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == u"inf")
        return std::numeric_limits<double>::infinity();
    if (s == u"-inf")
        return -std::numeric_limits<double>::infinity();
    malformed(where, QStringLiteral("a number was expected"));
}

qint64 decodeInteger(const QJsonValue &v, qint64 low, qint64 high, const QString &where) {
    if (!v.isDouble())
        malformed(where, QStringLiteral("a whole number was expected"));
    const double d = v.toDouble();
    if (d != std::floor(d) || d < double(low) || d > double(high))
        malformed(where, QStringLiteral("the number %1 is out of range").arg(d));
    return qint64(d);
}

// Removes the point and remembers how many digits followed it: "-1.25" becomes digits "125" and
// scale 2, then mantissa -125.
vb::Decimal decodeDecimal(const QString &text, const QString &where) {
    vb::Decimal d;
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s.remove(0, 1);
    }
    const qsizetype point = s.indexOf(u'.');
    const QString digits = point < 0 ? s : s.left(point) + s.mid(point + 1);
    const qsizetype scale = point < 0 ? 0 : s.size() - point - 1;
    // A Decimal has at most 29 significant digits and a scale of at most 28. The digit limit also
    // keeps the sum below from overflowing, as 29 digits fit easily in 128 bits.
    if (digits.isEmpty() || digits.size() > 29 || scale > 28)
        malformed(where, QStringLiteral("bad decimal \"%1\"").arg(text));
    // 29 digits may still exceed the 96 bits of a Decimal.
    constexpr vb::Decimal::Int128 maxMantissa = (vb::Decimal::Int128(1) << 96) - 1;
    // A second point or a stray sign is still among the digits here and is refused as a non-digit.
    for (QChar c : digits) {
        if (!c.isDigit())
            malformed(where, QStringLiteral("bad decimal \"%1\"").arg(text));
        d.mantissa = d.mantissa * 10 + (c.unicode() - u'0');
    }
    if (d.mantissa > maxMantissa)
        malformed(where, QStringLiteral("decimal \"%1\" out of range").arg(text));
    // Applied last, so the range check above needs to look at one bound only.
    if (negative)
        d.mantissa = -d.mantissa;
    d.scale = std::uint8_t(scale);
    return d;
}

} // namespace

QJsonValue encodeValue(const vb::Variant &value) {
    QJsonObject o;
    const int vt = value.varType();
    o.insert(QStringLiteral("vt"), vt);
    if (value.isArray()) {
        // Byte arrays keep their data as one block and not as a SafeArray, so a null pointer here
        // tells the two apart. They are stored without bounds.
        if (!value.safeArray()) { // a byte array
            o.insert(QStringLiteral("v"), QString::fromLatin1(value.bytes().toBase64()));
            return o;
        }
        const vb::SafeArray *a = value.safeArray();
        QJsonArray lbounds, counts, items;
        for (auto b : a->lowerBounds)
            lbounds.append(b);
        for (auto c : a->counts)
            counts.append(c);
        // Each item carries its own kind code, so arrays of Variants may mix kinds and contain
        // further arrays.
        for (const vb::Variant &item : a->items)
            items.append(encodeValue(item));
        o.insert(QStringLiteral("lbounds"), lbounds);
        o.insert(QStringLiteral("counts"), counts);
        o.insert(QStringLiteral("items"), items);
        return o;
    }
    switch (vt) {
    case vb::vbEmpty:
    case vb::vbNull:
        break;
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte:
        o.insert(QStringLiteral("v"), qint64(value.numericValue()));
        break;
    case vb::vbSingle:
    case vb::vbDouble:
    case vb::vbDate:
        o.insert(QStringLiteral("v"), encodeDouble(value.numericValue()));
        break;
    case vb::vbCurrency:
        // Written as text because the scaled value is a 64-bit integer, and a JSON number read as
        // a double is exact only up to 2^53.
        o.insert(QStringLiteral("v"), QString::number(value.currency().scaled));
        break;
    case vb::vbDecimal:
        o.insert(QStringLiteral("v"), value.decimal().toString());
        break;
    case vb::vbString:
        o.insert(QStringLiteral("v"), value.stringRef());
        break;
    case vb::vbError:
        o.insert(QStringLiteral("v"), qint64(value.errorValue().scode));
        break;
    case vb::vbBoolean:
        o.insert(QStringLiteral("v"), value.boolean());
        break;
    case vb::vbObject: {
        // Nothing is stored as the bare kind code; decoding recognizes it by the absence of
        // "picture".
        if (value.isNothing())
            break;
        auto picture = value.objectAs<StdPicture>();
        if (!picture)
            vb::raiseError(
                5,
                QStringLiteral("An object of type %1 cannot be stored").arg(vb::typeName(value)));
        QJsonArray images;
        // A picture may yield several images, so they are stored as a list in the order given.
        for (const QByteArray &png : picture->toPng())
            images.append(QString::fromLatin1(png.toBase64()));
        o.insert(QStringLiteral("picture"), images);
        o.insert(QStringLiteral("icon"), picture->isIcon());
        break;
    }
    default:
        vb::raiseError(
            5, QStringLiteral("A value of type %1 cannot be stored").arg(vb::typeName(value)));
    }
    return o;
}

namespace {

// Declared ahead because the public overload below starts the recursion before the definition
// appears.
vb::Variant decodeValue(const QJsonValue &stored, const QString &where, int depth);

} // namespace

vb::Variant decodeValue(const QJsonValue &stored, const QString &where) {
    return decodeValue(stored, where, 0);
}

namespace {

// Arrays in arrays are decoded by recursion; deeper ones than any control
// stores are refused before they exhaust the stack.
constexpr int MaxNesting = 64;

// Decodes one value at the given depth; the outermost is 0, so depth 64 is still read and 65 is
// refused. The path grows on the way down: a bad kind code in the third item of "List" is reported
// as "List[2].vt".
vb::Variant decodeValue(const QJsonValue &stored, const QString &where, int depth) {
    if (depth > MaxNesting)
        malformed(where, QStringLiteral("arrays nested deeper than %1").arg(MaxNesting));
    if (!stored.isObject())
        malformed(where, QStringLiteral("a value object was expected"));
    const QJsonObject o = stored.toObject();
    const QJsonValue vtValue = o.value(QStringLiteral("vt"));
    // A missing code is not a number and therefore fails here too.
    const int vt = int(decodeInteger(vtValue, 0, 0xFFFF, where + QStringLiteral(".vt")));
    const QJsonValue v = o.value(QStringLiteral("v"));
    if (vt & vb::vbArray) {
        // Clearing the array flag leaves the element kind: 8204 - 8192 = 12, a Variant.
        const int element = vt & ~vb::vbArray;
        if (element == vb::vbByte) {
            if (!v.isString())
                malformed(where, QStringLiteral("byte array without data"));
            // Without the abort option Qt skips invalid characters and returns damaged data with
            // no sign of it.
            auto bytes = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes)
                malformed(where, QStringLiteral("byte array data is not base64"));
            return vb::Variant::fromBytes(*bytes);
        }
        // Any other leftover, such as Empty or an unknown flag bit, matches no entry and is
        // refused.
        static const int elementKinds[] = {vb::vbInteger, vb::vbLong,     vb::vbSingle,
                                           vb::vbDouble,  vb::vbCurrency, vb::vbDate,
                                           vb::vbString,  vb::vbObject,   vb::vbError,
                                           vb::vbBoolean, vb::vbVariant,  vb::vbDecimal};
        if (std::find(std::begin(elementKinds), std::end(elementKinds), element) ==
            std::end(elementKinds))
            malformed(where, QStringLiteral("unknown array type %1").arg(vt));
        // A member that is missing or not an array reads as an empty one; the checks on bounds and
        // total then decide whether that is acceptable.
        const QJsonArray lbounds = o.value(QStringLiteral("lbounds")).toArray();
        const QJsonArray counts = o.value(QStringLiteral("counts")).toArray();
        const QJsonArray items = o.value(QStringLiteral("items")).toArray();
        if (lbounds.isEmpty() || lbounds.size() != counts.size())
            malformed(where, QStringLiteral("array bounds missing or uneven"));
        vb::SafeArray a;
        a.elementType = vb::VbVarType(element);
        // Drops whatever bounds a new SafeArray starts with, so that the lists hold just the
        // stored dimensions.
        a.lowerBounds.clear();
        a.counts.clear();
        // The element total is checked against the items at every step, so
        // that counts whose product overflows cannot pass for a small total.
        qint64 total = 1;
        for (qsizetype i = 0; i < lbounds.size(); ++i) {
            const qint64 lower =
                decodeInteger(lbounds[i], INT32_MIN, INT32_MAX, where + QStringLiteral(".lbounds"));
            const qint64 count =
                decodeInteger(counts[i], 0, INT32_MAX, where + QStringLiteral(".counts"));
            // The upper bound must fit 32 bits too: a lower bound of 2147483647 allows one
            // element, not two. The sum is done in 64 bits and cannot wrap.
            if (lower + count - 1 > INT32_MAX)
                malformed(where,
                          QStringLiteral("array bound %1 + %2 out of range").arg(lower).arg(count));
            a.lowerBounds.push_back(std::int32_t(lower));
            a.counts.push_back(std::int32_t(count));
            // Counts of 2 and 3 take the total to 2, then 6, so six items are required.
            total *= count;
            if (total > items.size())
                break;
        }
        if (total != items.size())
            malformed(where, QStringLiteral("array has %1 items where its bounds give %2")
                                 .arg(items.size())
                                 .arg(total));
        // Sized from the items really present, after the check, and not from counts claimed by the
        // file.
        a.items.reserve(std::size_t(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            a.items.push_back(
                decodeValue(items[i], where + QStringLiteral("[%1]").arg(i), depth + 1));
        return vb::Variant(std::move(a));
    }
    switch (vt) {
    case vb::vbEmpty:
        return {};
    case vb::vbNull:
        return vb::Null;
    case vb::vbInteger:
        return std::int16_t(decodeInteger(v, INT16_MIN, INT16_MAX, where));
    case vb::vbLong:
        return std::int32_t(decodeInteger(v, INT32_MIN, INT32_MAX, where));
    case vb::vbByte:
        return std::uint8_t(decodeInteger(v, 0, 255, where));
    case vb::vbSingle:
        // A Single was widened to double when stored, so narrowing it again gives back the same
        // value.
        return float(decodeDouble(v, where));
    case vb::vbDouble:
        return decodeDouble(v, where);
    case vb::vbDate:
        return vb::Date{decodeDouble(v, where)};
    case vb::vbCurrency: {
        bool ok = false;
        // A currency stored as a JSON number gives no text to parse and is refused, which keeps
        // inexact values out.
        const qint64 scaled = v.toString().toLongLong(&ok);
        if (!ok)
            malformed(where, QStringLiteral("bad currency value"));
        return vb::Currency{scaled};
    }
    case vb::vbDecimal:
        return decodeDecimal(v.toString(), where);
    case vb::vbString:
        if (!v.isString())
            malformed(where, QStringLiteral("a text was expected"));
        return v.toString();
    case vb::vbError:
        return vb::ErrorValue{std::int32_t(decodeInteger(v, INT32_MIN, INT32_MAX, where))};
    case vb::vbBoolean:
        if (!v.isBool())
            malformed(where, QStringLiteral("true or false was expected"));
        return v.toBool();
    case vb::vbObject: {
        if (!o.contains(QStringLiteral("picture")))
            return nullptr;
        QList<QByteArray> images;
        for (const QJsonValue &image : o.value(QStringLiteral("picture")).toArray()) {
            auto bytes = QByteArray::fromBase64Encoding(image.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes)
                malformed(where, QStringLiteral("picture data is not base64"));
            images.append(*bytes);
        }
        // A missing "icon" member reads as false, an ordinary picture.
        auto picture = StdPicture::fromPng(images, o.value(QStringLiteral("icon")).toBool());
        if (!picture)
            malformed(where, QStringLiteral("picture data is not a PNG image"));
        return picture;
    }
    default:
        malformed(where, QStringLiteral("unknown value type %1").arg(vt));
    }
}

} // namespace

} // namespace forms
