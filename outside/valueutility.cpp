/*
 * Converts variants to text and back, and from one variant type to another. ToLiteral and
 * FromLiteral pass straight to the notation of literal.h, JoinArray and SplitArray restrict it to
 * arrays, and the stored form adds a prefix that ArrayFromStored checks before reading. JoinArray
 * and SplitArray raise 13 for a non-array, while ArrayFromStored answers Empty. The object holds
 * no state, so calls may come in any order.
 */
#include "outside/valueutility.h"

#include "outside/literal.h"
#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QDateTime>
#include <QLocale>

namespace CorvaneUtil {

namespace {

// Marks a stored array, so that any other value reads back as no array.
const QString storedPrefix = QStringLiteral("ArrayStored1:");

} // namespace

// Text without a null character comes back whole, and s itself is not changed. "ab", a null and
// "cd" give "ab".
QString ValueUtility::CutAtNull(QString &s) {
    const qsizetype at = s.indexOf(QChar(0));
    return at < 0 ? s : s.left(at);
}

// Empty and Null both become the word Null. A kind that has no case here and is not numeric, such
// as an array, raises 13.
QString ValueUtility::SqlLiteral(const vb::Variant &v) {
    switch (int(v.varType())) {
    case vb::vbEmpty:
    case vb::vbNull:
        return QStringLiteral("Null");
    case vb::vbString: {
        // Works on a copy so that the doubling of quotes leaves the variant alone: it's becomes
        // 'it''s'.
        QString s = v.stringRef();
        s.replace(u'\'', QStringLiteral("''"));
        return u'\'' + s + u'\'';
    }
    case vb::vbBoolean:
        return v.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case vb::vbDate: {
        static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        // Day 0 is 1899-12-30, so 1.5 days is 129600000 ms and gives #1899-12-31 12:00:00#.
        // Rounding to whole milliseconds keeps a tiny fraction error from showing the second
        // before.
        const QDateTime dt = base.addMSecs(qint64(std::llround(v.date().days * 86400000.0)));
        return u'#' + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'#';
    }
    // Uses the decimal's own text, since a double could not hold all its digits.
    case vb::vbDecimal:
        return v.decimal().toString();
    default:
        // The shortest form that reads back to the same double, with a point whatever the locale:
        // 0.1 gives 0.1.
        if (v.isNumeric())
            return QString::number(v.numericValue(), 'g', QLocale::FloatingPointShortest);
        vb::raiseError(13);
    }
}

// The check is needed because toLiteral also accepts single values.
QString ValueUtility::JoinArray(vb::Variant &a) {
    if (!a.isArray())
        vb::raiseError(13);
    return toLiteral(a);
}

// A readable text that is not an array, such as 5, raises 13 as well. Errors from fromLiteral
// reach the caller.
vb::Variant ValueUtility::SplitArray(QString &s) {
    vb::Variant v = fromLiteral(s);
    if (!v.isArray())
        vb::raiseError(13);
    return v;
}

vb::Variant ValueUtility::ArrayToStored(vb::Variant &a) {
    return storedPrefix + JoinArray(a);
}

// A value of another kind, a missing prefix and a damaged text all give Empty, so the caller tests
// for an array instead of handling errors.
vb::Variant ValueUtility::ArrayFromStored(vb::Variant &stored) {
    if (!stored.isString() || !stored.stringRef().startsWith(storedPrefix))
        return {};
    try {
        vb::Variant v = fromLiteral(stored.stringRef().mid(storedPrefix.size()));
        return v.isArray() ? v : vb::Variant();
    } catch (const vb::VbError &) {
        return {};
    }
}

// Null never reaches the conversions: it comes back as Null with fKeepEmpty and as Empty without,
// whatever vt asks for.
vb::Variant ValueUtility::ConvertToVarType(std::int16_t vt, const vb::Variant &v, bool fKeepEmpty,
                                           bool fRaise) {
    // With both flags set, as the controls call it, Null and Empty come back
    // as they are and a value that does not convert raises.
    if (v.isNull())
        return fKeepEmpty ? v : vb::Variant();
    // Without fKeepEmpty an Empty goes on to the switch and is converted like any other value.
    if (v.isEmpty() && fKeepEmpty)
        return v;
    try {
        switch (vt) {
        case vb::vbEmpty:
            return {};
        case vb::vbNull:
            return vb::Null;
        case vb::vbInteger:
            return vb::CInt(v);
        case vb::vbLong:
            return vb::CLng(v);
        case vb::vbSingle:
            return float(vb::CDbl(v));
        case vb::vbDouble:
            return vb::CDbl(v);
        case vb::vbCurrency:
            return vb::Currency::fromDouble(vb::CDbl(v));
        case vb::vbDate:
            // A date is passed on as it is; other values are read as a count of days.
            if (v.varType() == vb::vbDate)
                return v;
            return vb::Date{vb::CDbl(v)};
        case vb::vbString:
            return vb::CStr(v);
        case vb::vbBoolean:
            return vb::CBool(v);
        case vb::vbDecimal:
            // A decimal or a number text keeps every digit: a double would
            // round what a bigint or a numeric(38) column holds.
            if (v.varType() == vb::vbDecimal)
                return v;
            // Text that parseDecimalText cannot read falls through to the double conversion below,
            // which decides whether it fails.
            if (v.isString())
                if (const std::optional<vb::Decimal> d = vb::parseDecimalText(v.stringRef()))
                    return *d;
            return vb::Decimal::fromDouble(vb::CDbl(v));
        case vb::vbByte: {
            const std::int32_t b = vb::CLng(v);
            // Checked before the cast, which would wrap 300 to 44. Raises 6 (overflow) instead.
            if (b < 0 || b > 255)
                vb::raiseError(6);
            return std::uint8_t(b);
        }
        case vb::vbVariant:
            return v;
        default:
            vb::raiseError(13);
        }
    } catch (const vb::VbError &) {
        // Applies to an unknown vt too: without fRaise its error 13 becomes Null.
        if (!fRaise)
            return vb::Null;
        throw;
    }
}

QString ValueUtility::ToLiteral(const vb::Variant &v) {
    return toLiteral(v);
}

vb::Variant ValueUtility::FromLiteral(QString &s) {
    return fromLiteral(s);
}

const com::DispatchTable *ValueUtility::dispatchTable() const {
    using namespace com;
    // Captures nothing, so the static table built on the first call serves every instance; each
    // entry works on the object passed in.
    auto self = [](Object &o) -> ValueUtility & { return static_cast<ValueUtility &>(o); };
    static const DispatchTable table{
        {QStringLiteral("CutAtNull"), 0x6003000b, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             QString s = vb::CStr(argument(a, 0));
             return self(o).CutAtNull(s);
         }},
        {QStringLiteral("SqlLiteral"), 0x6003000c, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             return self(o).SqlLiteral(argument(a, 0));
         }},
        {QStringLiteral("JoinArray"), 0x60030012, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             vb::Variant v = argument(a, 0);
             return self(o).JoinArray(v);
         }},
        {QStringLiteral("SplitArray"), 0x60030013, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             QString s = vb::CStr(argument(a, 0));
             return self(o).SplitArray(s);
         }},
        {QStringLiteral("ArrayFromStored"), 0x60030014, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             vb::Variant v = argument(a, 0);
             return self(o).ArrayFromStored(v);
         }},
        {QStringLiteral("ArrayToStored"), 0x60030015, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             vb::Variant v = argument(a, 0);
             return self(o).ArrayToStored(v);
         }},
        {QStringLiteral("ConvertToVarType"), 0x60030016, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             // Both flags default to False, so a late-bound call with two arguments turns Null
             // into Empty and a failed conversion into Null. The arguments are converted before
             // the call, so their own errors are raised regardless of fRaise.
             return self(o).ConvertToVarType(vb::CInt(argument(a, 0)), argument(a, 1),
                                             vb::CBool(optionalArgument(a, 2, false)),
                                             vb::CBool(optionalArgument(a, 3, false)));
         }},
        {QStringLiteral("ToLiteral"), 0x60030018, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             return self(o).ToLiteral(argument(a, 0));
         }},
        {QStringLiteral("FromLiteral"), 0x60030019, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             QString s = vb::CStr(argument(a, 0));
             return self(o).FromLiteral(s);
         }},
    };
    return &table;
}

} // namespace CorvaneUtil
