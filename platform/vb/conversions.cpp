#include "platform/vb/conversions.h"

#include "platform/com/object.h"
#include "platform/vb/err.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace vb {

namespace {

QString numberText(double value)
{
    // General number: up to 15 significant digits, no exponent for ordinary sizes.
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e')) {
        s.replace(QStringLiteral("e+"), QStringLiteral("E+"));
        s.replace(QStringLiteral("e-"), QStringLiteral("E-"));
    }
    return s;
}

std::optional<double> parseNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith(QStringLiteral("&H"), Qt::CaseInsensitive)) {
        bool ok = false;
        const qlonglong v = t.mid(2).toLongLong(&ok, 16);
        return ok ? std::optional<double>(double(v)) : std::nullopt;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

QString CStr(const Variant &value)
{
    switch (value.varType()) {
    case vbEmpty:
        return QString();
    case vbNull:
        raiseError(94);
    case vbString:
        return value.stringRef();
    case vbBoolean:
        return value.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case vbCurrency:
        return numberText(value.currency().toDouble());
    case vbDecimal:
        return value.decimal().toString();
    case vbDate: {
        const double days = value.date().days;
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        const qint64 ms = qint64(std::llround(days * 86400000.0));
        const QDateTime dt = base.addMSecs(ms);
        const double frac = days - std::floor(days);
        if (frac == 0)
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (std::floor(days) == 0)
            return dt.time().toString(QStringLiteral("HH:mm:ss"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case vbError:
        return QStringLiteral("Error ") + QString::number(value.errorValue().scode);
    default:
        if (value.isNumeric())
            return numberText(value.numericValue());
        raiseError(13);
    }
}

double CDbl(const Variant &value)
{
    if (value.isNull())
        raiseError(94);
    if (value.isString()) {
        if (auto v = parseNumber(value.stringRef()))
            return *v;
        raiseError(13);
    }
    if (value.isEmpty())
        return 0;
    if (!value.isNumeric())
        raiseError(13);
    return value.numericValue();
}

std::int32_t CLng(const Variant &value)
{
    const double v = std::nearbyint(CDbl(value)); // round half to even
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        raiseError(6);
    return std::int32_t(v);
}

std::int16_t CInt(const Variant &value)
{
    const double v = std::nearbyint(CDbl(value));
    if (!(v >= -32768.0 && v <= 32767.0))
        raiseError(6);
    return std::int16_t(v);
}

bool CBool(const Variant &value)
{
    if (value.isString()) {
        const QString t = value.stringRef().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return CDbl(value) != 0;
}

std::optional<int> compareVariants(const Variant &a, const Variant &b, bool textCompare)
{
    if (a.isNull() || b.isNull())
        return std::nullopt;
    if (a.isObject() || b.isObject()) {
        if (a.isObject() && b.isObject())
            return a.object() == b.object() ? 0 : (a.object() < b.object() ? -1 : 1);
        raiseError(13);
    }
    const bool aText = a.isString(), bText = b.isString();
    const bool aNum = a.isNumeric() || a.isEmpty(), bNum = b.isNumeric() || b.isEmpty();
    if (aText && bText) {
        const int c = QString::compare(a.stringRef(), b.stringRef(),
                                       textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (aNum && bNum) {
        if (a.varType() == vbDecimal && b.varType() == vbDecimal && a.decimal() == b.decimal())
            return 0;
        const double x = a.numericValue(), y = b.numericValue();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (aNum && bText)
        return b.stringRef().isEmpty() && a.isEmpty() ? 0 : -1;
    if (aText && bNum)
        return a.stringRef().isEmpty() && b.isEmpty() ? 0 : 1;
    raiseError(13);
}

} // namespace vb
