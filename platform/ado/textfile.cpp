#include "platform/ado/textfile.h"

#include "platform/ado/sqlitetypes.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ado::text {

namespace {

// The codec name of a character-set key; empty for the default.
QString codecName(const QString &characterSet) {
    const QString c = characterSet.trimmed().toUpper();
    if (c.isEmpty())
        return {};
    if (c == QLatin1String("ANSI") || c == QLatin1String("1252"))
        return QStringLiteral("windows-1252");
    if (c == QLatin1String("OEM") || c == QLatin1String("850"))
        return QStringLiteral("IBM850");
    if (c == QLatin1String("437"))
        return QStringLiteral("IBM437");
    if (c == QLatin1String("UTF-8") || c == QLatin1String("UTF8") || c == QLatin1String("65001"))
        return QStringLiteral("UTF-8");
    if (c == QLatin1String("UNICODE") || c == QLatin1String("1200"))
        return QStringLiteral("UTF-16LE");
    bool number = false;
    const int page = c.toInt(&number);
    if (number)
        return QStringLiteral("windows-%1").arg(page);
    return characterSet.trimmed();
}

struct KindName {
    const char *name;
    ValueKind kind;
};
const KindName kindNames[] = {
    {"Bit", ValueKind::Boolean},   {"Byte", ValueKind::Byte},     {"Short", ValueKind::Short},
    {"Integer", ValueKind::Short}, {"Long", ValueKind::Long},     {"Currency", ValueKind::Currency},
    {"Single", ValueKind::Single}, {"Double", ValueKind::Double}, {"Float", ValueKind::Double},
    {"DateTime", ValueKind::Date}, {"Date", ValueKind::Date},     {"Text", ValueKind::Text},
    {"Char", ValueKind::Text},     {"Memo", ValueKind::Memo},     {"LongChar", ValueKind::Memo},
};

constexpr int DefaultTextWidth = 255;

// "Date(dd.mm.yy)": the pattern inside the parentheses; empty for plain dates.
QString datePattern(const QString &type) {
    const qsizetype open = type.indexOf(QLatin1Char('('));
    if (open < 0 || !type.endsWith(QLatin1Char(')')))
        return {};
    return type.mid(open + 1, type.size() - open - 2);
}

// Reads a date by a pattern of d, m and y runs and separators; two-digit
// years fall in 1930-2029 as the run-time reads them.
bool dateByPattern(const QString &field, const QString &pattern, vb::Date &date) {
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    static const QRegularExpression runs(QStringLiteral("d+|m+|y+"));
    QStringList order;
    for (auto it = runs.globalMatch(pattern.toLower()); it.hasNext();)
        order << it.next().captured().left(1);
    QList<int> values;
    for (auto it = numbers.globalMatch(field); it.hasNext();)
        values << it.next().captured().toInt();
    if (order.size() != 3 || values.size() < 3)
        return false;
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        if (order[i] == QLatin1String("d"))
            day = values[i];
        else if (order[i] == QLatin1String("m"))
            month = values[i];
        else
            year = values[i];
    }
    if (year < 100)
        year += year < 30 ? 2000 : 1900;
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    date = vb::fromQDate(d);
    return true;
}

QString textOfDate(vb::Date date, const QString &pattern) {
    if (pattern.isEmpty())
        return sqlite::isoTextOfDate(date);
    QString p = pattern.toLower();
    const QDate d = vb::toQDate(date);
    p.replace(QRegularExpression(QStringLiteral("y{3,}")), QStringLiteral("yyyy"));
    return d.toString(p.replace(QLatin1Char('m'), QLatin1Char('M')));
}

std::optional<double> numberOfField(const QString &field, const TextLayout &layout) {
    QString t = field.trimmed();
    if (!layout.decimalSymbol.isEmpty() && layout.decimalSymbol != QLatin1String("."))
        t.replace(layout.decimalSymbol, QStringLiteral("."));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool isIntegerText(const QString &field) {
    bool ok = false;
    field.trimmed().toInt(&ok);
    return ok;
}

} // namespace

QString decodeText(const QByteArray &bytes, const QString &characterSet) {
    const QString codec = codecName(characterSet);
    if (codec.isEmpty()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    QStringDecoder decoder(codec.toLatin1().constData());
    QString text = decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QByteArray encodeText(const QString &text, const QString &characterSet) {
    const QString codec = codecName(characterSet);
    if (codec.isEmpty())
        return text.toUtf8();
    QStringEncoder encoder(codec.toLatin1().constData());
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

void guessFormat(const QString &text, TextLayout &layout) {
    if (layout.formatGiven)
        return;
    // The first line that is not empty decides (a quoted field may hold
    // line breaks, delimiters and quotes).
    qsizetype tabs = 0, commas = 0;
    bool quoted = false, seen = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (seen)
                break;
            continue;
        } else if (c == QLatin1Char('\t'))
            ++tabs;
        else if (c == QLatin1Char(','))
            ++commas;
        seen = true;
    }
    if (tabs > commas) {
        layout.format = TextLayout::Format::TabDelimited;
        layout.delimiter = QLatin1Char('\t');
    }
}

std::vector<QStringList> splitRecords(const QString &text, const TextLayout &layout) {
    std::vector<QStringList> records;
    if (layout.format == TextLayout::Format::FixedLength) {
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (const QString &line : lines) {
            if (line.isEmpty())
                continue;
            QStringList fields;
            qsizetype at = 0;
            for (const TextColumn &c : layout.columns) {
                fields << line.mid(at, c.width).trimmed();
                at += c.width;
            }
            records.push_back(fields);
        }
        return records;
    }
    const QChar delimiter = layout.delimiter;
    QStringList fields;
    QString field;
    bool quoted = false;   // inside a quoted part
    bool lineEmpty = true; // nothing read yet on this record
    auto endRecord = [&] {
        if (!lineEmpty) {
            fields << field;
            records.push_back(fields);
        }
        fields.clear();
        field.clear();
        lineEmpty = true;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
            continue;
        }
        lineEmpty = false;
        if (c == delimiter) {
            fields << field;
            field.clear();
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quoted = true;
        } else {
            field += c;
        }
    }
    endRecord();
    return records;
}

bool joinRecord(const QStringList &fields, const TextLayout &layout, QString &line) {
    line.clear();
    if (layout.format == TextLayout::Format::FixedLength) {
        for (qsizetype i = 0; i < fields.size() && i < qsizetype(layout.columns.size()); ++i) {
            const int width = layout.columns[size_t(i)].width;
            if (fields[i].size() > width)
                return false;
            line += fields[i].leftJustified(width, QLatin1Char(' '));
        }
        return true;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += layout.delimiter;
        const QString &f = fields[i];
        const bool needsQuotes = f.contains(layout.delimiter) || f.contains(QLatin1Char('"')) ||
                                 f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')) ||
                                 (!f.isEmpty() && (f.front().isSpace() || f.back().isSpace()));
        if (needsQuotes) {
            QString q = f;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            line += f;
        }
    }
    return true;
}

ValueKind kindOfType(const QString &type) {
    QString base = type.trimmed();
    const qsizetype open = base.indexOf(QLatin1Char('('));
    if (open >= 0)
        base = base.left(open);
    for (const KindName &k : kindNames)
        if (base.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.kind;
    return ValueKind::Text;
}

bool isKnownType(const QString &type) {
    const QString t = type.trimmed();
    const qsizetype open = t.indexOf(QLatin1Char('('));
    const QString base = open >= 0 ? t.left(open) : t;
    bool known = false;
    for (const KindName &k : kindNames)
        known = known || base.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0;
    if (!known || open < 0)
        return known;
    // Only a date takes a pattern, of one run each of d, m and y.
    if (kindOfType(t) != ValueKind::Date || !t.endsWith(QLatin1Char(')')))
        return false;
    static const QRegularExpression pattern(
        QStringLiteral("^[^dmy()]*(d+|m+|y+)[^dmy()]+(d+|m+|y+)[^dmy()]+(d+|m+|y+)[^dmy()]*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(datePattern(t));
    if (!m.hasMatch())
        return false;
    QString letters;
    for (int i = 1; i <= 3; ++i)
        letters += m.captured(i).at(0).toLower();
    std::sort(letters.begin(), letters.end());
    return letters == QLatin1String("dmy");
}

QString declaredTypeOf(const TextColumn &column) {
    switch (kindOfType(column.type)) {
    case ValueKind::Boolean:
        return QStringLiteral("BIT");
    case ValueKind::Byte:
        return QStringLiteral("BYTE");
    case ValueKind::Short:
        return QStringLiteral("SHORT");
    case ValueKind::Long:
        return QStringLiteral("LONG");
    case ValueKind::Currency:
        return QStringLiteral("CURRENCY");
    case ValueKind::Single:
        return QStringLiteral("SINGLE");
    case ValueKind::Double:
        return QStringLiteral("DOUBLE");
    case ValueKind::Date:
        return QStringLiteral("DATETIME");
    case ValueKind::Memo:
        return QStringLiteral("MEMO");
    case ValueKind::Text:
        break;
    }
    return QStringLiteral("VARCHAR(%1)").arg(column.width > 0 ? column.width : DefaultTextWidth);
}

void completeColumns(TextLayout &layout, std::vector<QStringList> &records) {
    QStringList names;
    if (layout.header && !records.empty()) {
        names = records.front();
        records.erase(records.begin());
    }
    qsizetype count = qsizetype(layout.columns.size());
    if (layout.format != TextLayout::Format::FixedLength) {
        count = std::max(count, names.size());
        const size_t scan = layout.maxScanRows > 0
                                ? std::min(records.size(), size_t(layout.maxScanRows))
                                : records.size();
        for (size_t r = 0; r < scan; ++r)
            count = std::max(count, records[r].size());
    }
    QStringList taken;
    for (const TextColumn &c : layout.columns)
        taken << c.name.toLower();
    for (qsizetype i = qsizetype(layout.columns.size()); i < count; ++i) {
        TextColumn c;
        c.name = i < names.size() ? names[i].trimmed() : QString();
        if (c.name.isEmpty() || taken.contains(c.name.toLower()))
            c.name = QStringLiteral("F%1").arg(i + 1);
        taken << c.name.toLower();
        // Guess the type from the values: whole numbers, numbers, dates,
        // else text (memo when a value is longer than a text column takes).
        bool allInt = true, allNumber = true, allDate = true, any = false, longText = false;
        const size_t scan = layout.maxScanRows > 0
                                ? std::min(records.size(), size_t(layout.maxScanRows))
                                : records.size();
        for (size_t r = 0; r < scan; ++r) {
            if (i >= records[r].size())
                continue;
            const QString f = records[r][i].trimmed();
            if (f.isEmpty())
                continue;
            any = true;
            allInt = allInt && isIntegerText(f);
            allNumber = allNumber && numberOfField(f, layout).has_value();
            vb::Date d;
            allDate = allDate && sqlite::dateOfIsoText(f, d);
            longText = longText || records[r][i].size() > DefaultTextWidth;
        }
        if (!any)
            c.type = QStringLiteral("Text");
        else if (allInt)
            c.type = QStringLiteral("Long");
        else if (allNumber)
            c.type = QStringLiteral("Double");
        else if (allDate)
            c.type = QStringLiteral("DateTime");
        else
            c.type = longText ? QStringLiteral("Memo") : QStringLiteral("Text");
        layout.columns.push_back(c);
    }
}

vb::Variant valueOfField(const QString &field, const TextColumn &column, const TextLayout &layout) {
    const ValueKind kind = kindOfType(column.type);
    if (kind == ValueKind::Text || kind == ValueKind::Memo)
        return field.isEmpty() ? vb::Variant(vb::Null) : vb::Variant(field);
    const QString t = field.trimmed();
    if (t.isEmpty())
        return vb::Null;
    switch (kind) {
    case ValueKind::Boolean: {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("yes") || l == QLatin1String("-1") ||
            l == QLatin1String("1"))
            return true;
        if (l == QLatin1String("false") || l == QLatin1String("no") || l == QLatin1String("0"))
            return false;
        return vb::Null;
    }
    case ValueKind::Byte:
    case ValueKind::Short:
    case ValueKind::Long: {
        const auto v = numberOfField(t, layout);
        if (!v || *v != std::floor(*v))
            return vb::Null;
        const double lo = kind == ValueKind::Byte    ? 0
                          : kind == ValueKind::Short ? -32768
                                                     : double(std::numeric_limits<int>::min());
        const double hi = kind == ValueKind::Byte    ? 255
                          : kind == ValueKind::Short ? 32767
                                                     : double(std::numeric_limits<int>::max());
        if (*v < lo || *v > hi)
            return vb::Null;
        return std::int32_t(*v);
    }
    case ValueKind::Currency:
    case ValueKind::Single:
    case ValueKind::Double: {
        const auto v = numberOfField(t, layout);
        return v ? vb::Variant(*v) : vb::Variant(vb::Null);
    }
    case ValueKind::Date: {
        vb::Date d;
        const QString pattern = datePattern(column.type);
        if (!pattern.isEmpty() ? dateByPattern(t, pattern, d) : sqlite::dateOfIsoText(t, d))
            return d;
        // Other spellings as the run-time reads dates; what does not read
        // as a date is no value, as a number in a text column would be.
        try {
            return vb::CDate(vb::Variant(t));
        } catch (const vb::VbError &) {
            return vb::Null;
        }
    }
    case ValueKind::Text:
    case ValueKind::Memo:
        break;
    }
    return field;
}

QString fieldOfValue(const vb::Variant &value, const TextColumn &column, const TextLayout &layout) {
    if (value.isNull() || value.isEmpty())
        return {};
    const ValueKind kind = kindOfType(column.type);
    const QString decimal =
        layout.decimalSymbol.isEmpty() ? QStringLiteral(".") : layout.decimalSymbol;
    auto number = [&](double v) {
        QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
        if (t.contains(QLatin1Char('e')))
            t = QString::number(v, 'f', QLocale::FloatingPointShortest);
        return t.replace(QLatin1Char('.'), decimal);
    };
    switch (kind) {
    case ValueKind::Boolean:
        return vb::CBool(value) ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Byte:
    case ValueKind::Short:
    case ValueKind::Long:
        return QString::number(vb::CLng(value));
    case ValueKind::Currency:
    case ValueKind::Single:
    case ValueKind::Double:
        return number(vb::CDbl(value));
    case ValueKind::Date:
        return textOfDate(vb::CDate(value), datePattern(column.type));
    case ValueKind::Text:
    case ValueKind::Memo:
        break;
    }
    return vb::CStr(value);
}

} // namespace ado::text
