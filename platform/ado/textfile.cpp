/*
 * Turns the bytes of a delimited or fixed-width text file into records and typed values, and turns
 * values back into lines. On the way in, text is decoded, its delimiter guessed, its records
 * split, and its columns completed before fields are read as values; on the way out, a value
 * becomes a field, fields a line, and text bytes. The TextLayout passed along carries the state:
 * guessFormat sets the delimiter that splitting needs, and completeColumns adds the columns that
 * the later steps walk. Reading is lenient and gives Null for a field its type cannot take, while
 * writing throws rather than lose part of a value.
 */
#include "platform/ado/textfile.h"

#include "platform/ado/sqlitetypes.h"
#include "platform/ado/textrecords.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ado::text {

// An empty result means that no character set was declared, which decodeText and encodeText treat
// as a case of its own. Names are compared trimmed and in capitals, but a name not listed here
// goes on to the converter in its own spelling.
QString codecOfCharacterSet(const QString &characterSet) {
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
    // The number rule comes last because pages such as 850, 437, 1200 and 65001 have codec names
    // of another shape and must be caught above. A page like "1251" becomes "windows-1251".
    bool number = false;
    const int page = c.toInt(&number);
    if (number)
        return QStringLiteral("windows-%1").arg(page);
    return characterSet.trimmed();
}

namespace {

// One spelling of a column type and the kind it reads as. Several spellings may share a kind, and
// both kindOfType and isKnownType search the table, so a spelling added here is at once accepted
// and read.
struct KindName {
    const char *name;
    ValueKind kind;
};
const KindName kindNames[] = {
    {"Bit", ValueKind::Boolean},       {"Byte", ValueKind::Byte},
    {"Short", ValueKind::Short},       {"Integer", ValueKind::Short},
    {"Long", ValueKind::Long},         {"BigInt", ValueKind::BigInt},
    {"Currency", ValueKind::Currency}, {"Decimal", ValueKind::Decimal},
    {"Single", ValueKind::Single},     {"Double", ValueKind::Double},
    {"Float", ValueKind::Double},      {"DateTime", ValueKind::Date},
    {"Date", ValueKind::Date},         {"Time", ValueKind::Time},
    {"Text", ValueKind::Text},         {"Char", ValueKind::Text},
    {"Memo", ValueKind::Memo},         {"LongChar", ValueKind::Memo},
};

// Serves twice: as the VARCHAR width of a text column that declares none, and as the length beyond
// which a guessed text column becomes a Memo.
constexpr int DefaultTextWidth = 255;

// "Date(dd.mm.yy)": the pattern inside the parentheses; empty for plain dates.
QString datePattern(const QString &type) {
    // For "Date(dd.mm.yy)" the parenthesis is at 4 and the size is 14, so 14 - 4 - 2 = 8
    // characters are taken from position 5: "dd.mm.yy".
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
    // Runs of letters and runs of digits are paired by position alone, and the separators are not
    // compared. With "dd.mm.yy" the order is d, m, y, so "31.12.29" and "31/12/29" both give day
    // 31, month 12 and year 29.
    QStringList order;
    for (auto it = runs.globalMatch(pattern.toLower()); it.hasNext();)
        order << it.next().captured().left(1);
    QList<int> values;
    for (auto it = numbers.globalMatch(field); it.hasNext();)
        values << it.next().captured().toInt();
    // The pattern must have exactly three runs, but the field may hold more numbers than that;
    // those after the third are ignored.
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
    // The number decides, not the count of digits written: 29 becomes 2029, 30 becomes 1930, and
    // 100 or more stays as it is.
    if (year < 100)
        year += year < 30 ? 2000 : 1900;
    // QDate rejects days the calendar lacks, such as 31 February, so a field with day and month
    // swapped fails here when the month exceeds 12.
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    date = vb::fromQDate(d);
    return true;
}

// The counterpart of dateByPattern. Patterns are matched without regard to case, but QDate's
// format letters are not: the month must be a capital M, so "DD.MM.YYYY" passes through
// "dd.mm.yyyy" to "dd.MM.yyyy". With a pattern the time of day is not written.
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

// True for whole numbers within 32 bits. "2147483648" fails here but passes isBigIntText, and that
// difference makes completeColumns choose BigInt over Long.
bool isIntegerText(const QString &field) {
    bool ok = false;
    field.trimmed().toInt(&ok);
    return ok;
}

bool isBigIntText(const QString &field) {
    bool ok = false;
    field.trimmed().toLongLong(&ok);
    return ok;
}

// The significant digits of a plain decimal text.
qsizetype significantDigits(const QString &plain) {
    // Leading zeros do not count but trailing ones do: "0.00120" becomes "000120", three zeros are
    // skipped and 3 digits remain. The loop stops before the last digit, so a zero counts as one
    // digit.
    QString digits = plain;
    digits.remove(u'-').remove(u'.');
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits.at(first) == u'0')
        ++first;
    return digits.size() - first;
}

// A value the column cannot hold, said with the column and the value.
class ValueRefused : public vb::VbError {
public:
    using vb::VbError::VbError;
};

// Throws the refusal as a type of its own, so that fieldOfValue can tell it from a conversion
// error and pass it on without wrapping it again. The value's text serves the message alone and is
// cut to 40 characters.
[[noreturn]] void refuseValue(const vb::Variant &value, const TextColumn &column,
                              const QString &why) {
    QString shown;
    vb::resumeNext([&] { shown = vb::CStr(value); });
    vb::Err().Clear();
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    vb::ErrInfo info;
    info.number = 6;
    // All four texts go into a single arg call, which fills the places in one pass. In chained
    // calls, a "%1" inside a column name or a value would itself be replaced.
    info.description = QStringLiteral("The column %1 (%2) cannot hold the value %3: %4")
                           .arg(column.name, column.type, shown, why);
    throw ValueRefused(info);
}

} // namespace

// Without a declared character set the bytes are tried as UTF-8, and one invalid sequence makes
// the whole text be read as Latin-1, where every byte is a character. A declared set is used as it
// stands, with Latin-1 in its place when the converter does not know the name.
QString decodeText(const QByteArray &bytes, const QString &characterSet) {
    const QString codec = codecOfCharacterSet(characterSet);
    if (codec.isEmpty()) {
        // Stateless makes a sequence cut off at the end of the bytes an error, instead of being
        // held back for a next call that never comes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        // decode converts when its result is assigned to a QString, so the error flag can be asked
        // for only after the line above.
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        // A byte order mark left in the text would become part of the first field, and so of the
        // first column's name when there is a header.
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

// Without a declared set the text goes out as UTF-8, the encoding decodeText tries first. No byte
// order mark is added.
QByteArray encodeText(const QString &text, const QString &characterSet) {
    const QString codec = codecOfCharacterSet(characterSet);
    if (codec.isEmpty())
        return text.toUtf8();
    QStringEncoder encoder(codec.toLatin1().constData());
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

// Values within 32 bits become a plain integer and larger ones a Decimal with the number as its
// mantissa: 2147483647 is an integer, 2147483648 a Decimal. No digit passes through a double.
vb::Variant wholeNumberValue(qint64 v) {
    if (v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())
        return std::int32_t(v);
    vb::Decimal d;
    d.mantissa = v;
    return d;
}

// Changes the layout when the first line holds more tabs than commas; on a tie, or with more
// commas, the format and delimiter stay as they were. It must run before the records are split,
// since splitting uses the delimiter.
void guessFormat(const QString &text, TextLayout &layout) {
    if (layout.formatGiven)
        return;
    // The first line that is not empty decides (a quoted field may hold
    // line breaks, delimiters and quotes).
    qsizetype tabs = 0, commas = 0;
    // A doubled quote inside a quoted field flips the state twice and so leaves it unchanged.
    // "seen" lets blank lines at the top be passed over. In a line such as "a,b", tab, c, tab, d,
    // with the first field quoted, the comma is skipped and two tabs are counted.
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
    RecordSplitter splitter(layout, std::numeric_limits<std::int64_t>::max());
    splitter.feed(text, true, records);
    return records;
}

// Returns false when a value is wider than its fixed-length column, rather than cutting it; the
// line then holds just the fields before it and must not be written. The delimited form always
// succeeds.
bool joinRecord(const QStringList &fields, const TextLayout &layout, QString &line) {
    line.clear();
    if (layout.format == TextLayout::Format::FixedLength) {
        // Fields beyond the declared columns are left out, since they have no width, and with
        // fewer fields than columns the line ends early.
        for (qsizetype i = 0; i < fields.size() && i < qsizetype(layout.columns.size()); ++i) {
            const TextColumn &column = layout.columns[size_t(i)];
            const int width = column.width;
            const QString &f = fields[i];
            if (f.size() > width)
                return false;
            // With a width of 5, "-42" becomes "  -42" under Right, "-0042" under Zeros and "-42
            // " under Left.
            switch (column.alignment) {
            case TextColumn::Alignment::Right:
                line += f.rightJustified(width, u' ');
                break;
            case TextColumn::Alignment::Zeros:
                // Zeros go after the sign; an empty value stays blank.
                if (f.isEmpty())
                    line += QString(width, u' ');
                else if (f.startsWith(u'-'))
                    line += u'-' + f.mid(1).rightJustified(width - 1, u'0');
                else
                    line += f.rightJustified(width, u'0');
                break;
            case TextColumn::Alignment::Left:
                line += f.leftJustified(width, u' ');
                break;
            }
        }
        return true;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += layout.delimiter;
        const QString &f = fields[i];
        // Blanks at either end are quoted too, so that they stay visibly part of the value. The
        // isEmpty test must come before front and back, which need at least one character.
        const bool needsQuotes = f.contains(layout.delimiter) || f.contains(QLatin1Char('"')) ||
                                 f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')) ||
                                 (!f.isEmpty() && (f.front().isSpace() || f.back().isSpace()));
        if (needsQuotes) {
            // Quotes inside are doubled before the outer pair is added; the other way round, the
            // outer pair would be doubled too.
            QString q = f;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            line += f;
        }
    }
    return true;
}

// Reads the name before any parenthesis, so "Decimal(10,2)" is a Decimal. A name that is not in
// the table reads as Text without an error; isKnownType is the test that tells the two apart.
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

// "Decimal(10,2)" gives 10 and 2, and "Decimal(10)" gives 10 and 0. A bare "Decimal" gives
// nothing, as does "Decimal(2,5)", whose scale exceeds its precision.
std::optional<std::pair<int, int>> decimalDigitsOf(const QString &type) {
    static const QRegularExpression digits(
        QStringLiteral("^\\s*decimal\\((\\d{1,3})(?:,(\\d{1,3}))?\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = digits.match(type);
    if (!m.hasMatch())
        return std::nullopt;
    const int precision = m.captured(1).toInt();
    const int scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    if (precision < 1 || precision > 255 || scale > precision)
        return std::nullopt;
    return std::pair{precision, scale};
}

// Stricter than kindOfType: it checks what stands in parentheses as well as the name. "Text(50)"
// is therefore not known, although kindOfType reads it as Text.
bool isKnownType(const QString &type) {
    const QString t = type.trimmed();
    const qsizetype open = t.indexOf(QLatin1Char('('));
    const QString base = open >= 0 ? t.left(open) : t;
    bool known = false;
    for (const KindName &k : kindNames)
        known = known || base.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0;
    if (!known || open < 0)
        return known;
    // A decimal takes its precision and scale.
    if (kindOfType(t) == ValueKind::Decimal)
        return decimalDigitsOf(t).has_value();
    // Only a date takes a pattern, of one run each of d, m and y.
    if (kindOfType(t) != ValueKind::Date || !t.endsWith(QLatin1Char(')')))
        return false;
    // At least one other character must stand between the runs, because dateByPattern pairs them
    // with separate numbers in the field.
    static const QRegularExpression pattern(
        QStringLiteral("^[^dmy()]*(d+|m+|y+)[^dmy()]+(d+|m+|y+)[^dmy()]+(d+|m+|y+)[^dmy()]*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(datePattern(t));
    if (!m.hasMatch())
        return false;
    QString letters;
    for (int i = 1; i <= 3; ++i)
        letters += m.captured(i).at(0).toLower();
    // Sorting makes the order of the runs irrelevant: "yyyy-mm-dd" gives "ymd" and then "dmy". A
    // repeated part shows up, as "dd.dd.yy" gives "ddy" and is refused.
    std::sort(letters.begin(), letters.end());
    return letters == QLatin1String("dmy");
}

// Gives the type name under which the column is declared to the engine. A date's pattern is not
// carried over, since it concerns the text file alone.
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
    case ValueKind::BigInt:
        return QStringLiteral("BIGINT");
    case ValueKind::Currency:
        return QStringLiteral("CURRENCY");
    case ValueKind::Single:
        return QStringLiteral("SINGLE");
    case ValueKind::Double:
        return QStringLiteral("DOUBLE");
    case ValueKind::Decimal: {
        // Kept as the text of its digits (an engine number would round
        // them), compared as the numbers they are.
        const auto digits = decimalDigitsOf(column.type);
        // SQLite takes text affinity from the word TEXT in a declaration, so that word must stay
        // in the name for the digits to be kept as written. Precision and scale are added when the
        // type gives valid ones.
        return digits ? QStringLiteral("DECIMAL TEXT(%1,%2)").arg(digits->first).arg(digits->second)
                      : QStringLiteral("DECIMAL TEXT");
    }
    case ValueKind::Date:
        return QStringLiteral("DATETIME");
    case ValueKind::Time:
        return QStringLiteral("TIME");
    case ValueKind::Memo:
        // Of the engine's text affinity ("MEMO" has none): a memo of
        // digits stays its text, leading zeros and all.
        return QStringLiteral("TEXT");
    case ValueKind::Text:
        break;
    }
    return QStringLiteral("VARCHAR(%1)").arg(column.width > 0 ? column.width : DefaultTextWidth);
}

// Rewrites a number without sign clutter or exponent by moving characters alone, so that digits a
// double would round are kept. Trailing zeros of the fraction stay, a plus sign goes, and text
// that is no number gives nothing.
std::optional<QString> plainDecimalText(const QString &text, const QString &decimalSymbol) {
    QString t = text.trimmed();
    if (!decimalSymbol.isEmpty() && decimalSymbol != QLatin1String("."))
        t.replace(decimalSymbol, QStringLiteral("."));
    // The exponent is held to four digits, which bounds the zeros added below to 9999. As each
    // group of digits may be empty, the test after the match turns away "", "-" and ".".
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return std::nullopt;
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    // An exponent moves the point.
    if (m.capturedLength(4) > 0) {
        int exponent = m.captured(4).toInt();
        // "1.25e4" has the whole part 1 and the fraction 25: both fraction digits move over,
        // giving 125, and the 4 - 2 = 2 places left are filled with zeros, giving 12500.
        if (exponent > 0) {
            const int moved = std::min<int>(exponent, int(fraction.size()));
            whole += fraction.left(moved);
            fraction = fraction.mid(moved);
            whole += QString(exponent - moved, u'0');
        } else if (exponent < 0) {
            // "12.5e-3" moves both whole digits into the fraction, giving 125, and puts 3 - 2 = 1
            // zero before them. The whole part is left empty, becomes "0" further down, and the
            // result is "0.0125".
            const int moved = std::min<int>(-exponent, int(whole.size()));
            fraction = whole.right(moved) + fraction;
            whole.chop(moved);
            fraction = QString(-exponent - moved, u'0') + fraction;
        }
    }
    // Drops leading zeros but keeps the last digit, so "007" becomes "7" and "000" becomes "0". An
    // empty whole part, as in ".5", skips the loop.
    qsizetype lead = 0;
    while (lead < whole.size() - 1 && whole.at(lead) == u'0')
        ++lead;
    whole = whole.mid(lead);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString plain = whole;
    if (!fraction.isEmpty())
        plain += u'.' + fraction;
    // A zero loses its minus sign: "-0.00" becomes "0.00".
    static const QRegularExpression zero(QStringLiteral("^[0.]*$"));
    if (m.captured(1) == QLatin1String("-") && !zero.match(plain).hasMatch())
        plain.prepend(u'-');
    return plain;
}

// Takes the header out of the records and appends a column for each position the layout does not
// describe; declared columns keep their names and types. As the header is removed here, a second
// call on the same records would take a data row for it.
void completeColumns(TextLayout &layout, std::vector<QStringList> &records) {
    QStringList names;
    if (layout.header && !records.empty()) {
        names = records.front();
        records.erase(records.begin());
    }
    qsizetype count = qsizetype(layout.columns.size());
    // A fixed-length layout gets no further columns, since fields can be cut only where widths are
    // declared. In a delimited one, the longest of the header and the scanned records sets the
    // count.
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
        // Names are compared without regard to case. With no declared columns, a header of Id, id
        // and a blank gives Id, F2 and F3.
        c.name = i < names.size() ? names[i].trimmed() : QString();
        if (c.name.isEmpty() || taken.contains(c.name.toLower()))
            c.name = QStringLiteral("F%1").arg(i + 1);
        taken << c.name.toLower();
        // Guess the type from the values: whole numbers, numbers, dates,
        // else text (memo when a value is longer than a text column takes).
        // Only short fields are read as numbers or dates: no number or date
        // is long, and a long field is never parsed.
        bool allInt = true, allBig = true, allNumber = true, allDate = true, any = false,
             longText = false, manyDigits = false;
        // The widest whole part and fraction of the numbers seen.
        qsizetype wholeDigits = 1, fractionDigits = 0;
        const size_t scan = layout.maxScanRows > 0
                                ? std::min(records.size(), size_t(layout.maxScanRows))
                                : records.size();
        for (size_t r = 0; r < scan; ++r) {
            if (i >= records[r].size())
                continue;
            const QString &raw = records[r][i];
            longText = longText || raw.size() > DefaultTextWidth;
            // A field this long still counts as a value, and rules out every type but Text and
            // Memo for the column.
            if (raw.size() > GuessedFieldChars) {
                any = true;
                allInt = allBig = allNumber = allDate = false;
                continue;
            }
            const QString f = raw.trimmed();
            if (f.isEmpty())
                continue;
            any = true;
            allInt = allInt && isIntegerText(f);
            allBig = allBig && isBigIntText(f);
            const bool number = numberOfField(f, layout).has_value();
            allNumber = allNumber && number;
            // The digits are measured only while every value so far is a number, as they matter to
            // no other type. "12345678901234567.5" and "0.25" leave 17 whole and 2 fraction
            // digits, and the 18 significant digits of the first lead to Decimal(19,2).
            if (number && allNumber)
                if (const auto plain = plainDecimalText(f, layout.decimalSymbol)) {
                    manyDigits = manyDigits || significantDigits(*plain) > 15;
                    const QString digits = plain->startsWith(u'-') ? plain->mid(1) : *plain;
                    const qsizetype point = digits.indexOf(u'.');
                    wholeDigits = std::max(wholeDigits, point < 0 ? digits.size() : point);
                    fractionDigits =
                        std::max(fractionDigits, point < 0 ? 0 : digits.size() - point - 1);
                }
            vb::Date d;
            allDate = allDate && sqlite::dateOfIsoText(f, d);
        }
        // The narrowest type comes first, because whole numbers pass the wider tests too: 1 and 2
        // give Long, 3000000000 gives BigInt and 1.5 gives Double. A column with nothing but
        // blanks would pass them all, so it is set to Text beforehand.
        if (!any)
            c.type = QStringLiteral("Text");
        else if (allInt)
            c.type = QStringLiteral("Long");
        else if (allBig)
            c.type = QStringLiteral("BigInt");
        else if (allNumber)
            // A double keeps 15 digits: more are an exact number's, with
            // room for the widest seen.
            c.type = manyDigits ? QStringLiteral("Decimal(%1,%2)")
                                      .arg(std::min<qsizetype>(wholeDigits + fractionDigits, 255))
                                      .arg(fractionDigits)
                                : QStringLiteral("Double");
        else if (allDate)
            c.type = QStringLiteral("DateTime");
        else
            c.type = longText ? QStringLiteral("Memo") : QStringLiteral("Text");
        layout.columns.push_back(c);
    }
}

// Works on the raw lines, where the padding is still present, and needs the column widths. The
// result tells joinRecord how to pad, so that rewritten lines look like the others.
void readAlignments(const QString &text, TextLayout &layout) {
    if (layout.format != TextLayout::Format::FixedLength)
        return;
    // A column counts as right-aligned (or filled with zeros) when the
    // values read show it and none shows otherwise.
    std::vector<int> right(layout.columns.size()), zeros(layout.columns.size()),
        left(layout.columns.size());
    int lines = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // The first 200 lines that are not empty decide; the rest of a large file is not looked
        // at.
        if (++lines > 200)
            break;
        qsizetype at = 0;
        for (size_t c = 0; c < layout.columns.size(); ++c) {
            const int width = layout.columns[c].width;
            const QStringView field = line.mid(at, width);
            at += width;
            const QStringView value = field.trimmed();
            // With a width of 5, "   42" counts as right, "42   " as left and "00042" as zeros,
            // while "12345" and " 42  " count as nothing. A field cut short by the end of its line
            // is no evidence of padding, as its blanks may simply be missing.
            if (value.isEmpty() || field.size() < width || value.size() == width) {
                // A full field shows no alignment, unless its zeros do.
                if (!value.isEmpty() && value.size() > 1 && value.front() == u'0')
                    ++zeros[c];
                continue;
            }
            if (field.front().isSpace() && !field.back().isSpace())
                ++right[c];
            else if (!field.front().isSpace() && field.back().isSpace())
                ++left[c];
        }
    }
    for (size_t c = 0; c < layout.columns.size(); ++c) {
        TextColumn &column = layout.columns[c];
        const ValueKind kind = kindOfType(column.type);
        const bool number = kind == ValueKind::Byte || kind == ValueKind::Short ||
                            kind == ValueKind::Long || kind == ValueKind::BigInt ||
                            kind == ValueKind::Currency || kind == ValueKind::Single ||
                            kind == ValueKind::Double || kind == ValueKind::Decimal;
        // A single left-aligned value is enough to leave the column's alignment as it was.
        if (!number || left[c] > 0)
            continue;
        // Right-aligned values outweigh zeros. Zeros count for whole-number kinds alone, because
        // in a column 4 wide a value like "0.50" starts with a zero without being filled.
        if (right[c] > 0)
            column.alignment = TextColumn::Alignment::Right;
        else if (zeros[c] > 0 && kind != ValueKind::Currency && kind != ValueKind::Single &&
                 kind != ValueKind::Double && kind != ValueKind::Decimal)
            column.alignment = TextColumn::Alignment::Zeros;
    }
}

// Sets datesWithTime, by which fieldOfValue decides whether a day at midnight is written with its
// time. The records should no longer hold the header, which would count as a value here.
void readDateForms(const std::vector<QStringList> &records, TextLayout &layout) {
    for (size_t c = 0; c < layout.columns.size(); ++c) {
        TextColumn &column = layout.columns[c];
        if (kindOfType(column.type) != ValueKind::Date || !datePattern(column.type).isEmpty())
            continue;
        // "Date" is a day unless its values show times; "DateTime" has them.
        column.datesWithTime =
            column.type.trimmed().compare(QLatin1String("Date"), Qt::CaseInsensitive) != 0;
        bool seen = false, withTime = false;
        for (const QStringList &record : records) {
            if (qsizetype(c) >= record.size())
                continue;
            const QString v = record[qsizetype(c)].trimmed();
            if (v.isEmpty() || v.size() > GuessedFieldChars)
                continue;
            seen = true;
            withTime = withTime || v.contains(u':');
        }
        // Values seen override the type's name: a "DateTime" column with days alone is written
        // without times, and one value with a colon is enough for times.
        if (seen)
            column.datesWithTime = withTime;
    }
}

vb::Variant valueOfField(const QString &field, const TextColumn &column, const TextLayout &layout) {
    return valueOfField(field, column, layout, kindOfType(column.type));
}

// The kind is passed in so that a caller with many rows need look it up just once; it must be the
// kind of column.type, from which a date's pattern is still read. A field that does not fit its
// kind gives Null instead of an error.
vb::Variant valueOfField(const QString &field, const TextColumn &column, const TextLayout &layout,
                         ValueKind kind) {
    // Text is returned untrimmed, and an empty field is Null, so an empty string and Null look the
    // same in the file.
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
        // Reading through a double accepts spellings such as "3.0" and "1e2" as 3 and 100, while
        // "3.5" becomes Null. A double holds every 32-bit integer exactly, so nothing is lost.
        const auto v = numberOfField(t, layout);
        if (!v || *v != std::floor(*v))
            return vb::Null;
        const double lo = kind == ValueKind::Byte    ? 0
                          : kind == ValueKind::Short ? -32768
                                                     : double(std::numeric_limits<int>::min());
        const double hi = kind == ValueKind::Byte    ? 255
                          : kind == ValueKind::Short ? 32767
                                                     : double(std::numeric_limits<int>::max());
        // Checked before the cast below, because converting a double outside the integer's range
        // is undefined in C++.
        if (*v < lo || *v > hi)
            return vb::Null;
        return std::int32_t(*v);
    }
    case ValueKind::BigInt: {
        // Read on its digits: a double holds 53 bits of the 64.
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        return ok ? wholeNumberValue(v) : vb::Variant(vb::Null);
    }
    case ValueKind::Decimal: {
        // The digits as they stand: no engine number holds them all.
        const auto plain = plainDecimalText(t, layout.decimalSymbol);
        return plain ? vb::Variant(*plain) : vb::Variant(vb::Null);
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
        // A field that does not fit its pattern is not given up: it goes on to CDate below.
        if (!pattern.isEmpty()) {
            if (dateByPattern(t, pattern, d))
                return d;
        } else {
            // A text no date holds as written (digits beyond milliseconds,
            // a year before 100, a time of a day and more) stays the text.
            if (vb::isEngineTimeText(t))
                return t;
            if (const auto form = sqlite::dateTextFormOf(t); form && form->fractionDigits > 3)
                return t;
            if (sqlite::dateOfIsoText(t, d))
                return d;
        }
        // Other spellings as the run-time reads dates; what does not read
        // as a date is no value, as a number in a text column would be.
        try {
            return vb::CDate(vb::Variant(t));
        } catch (const vb::VbError &) {
            return vb::Null;
        }
    }
    case ValueKind::Time: {
        // A time of day in whole seconds is a time; any other time an
        // engine writes stays its text, as the engines give it.
        static const QRegularExpression shape(
            QStringLiteral("^-?\\d{1,3}:[0-5]\\d:[0-5]\\d(?:\\.\\d{1,9})?$"));
        // Seconds are required here, so "8:30" gives Null. Up to three digits of hours and a minus
        // sign are let through, because a span of time may exceed a day.
        if (!shape.match(t).hasMatch())
            return vb::Null;
        vb::Date d;
        if (!vb::isEngineTimeText(t) && sqlite::dateOfIsoText(t, d))
            return d;
        return t;
    }
    case ValueKind::Text:
    case ValueKind::Memo:
        break;
    }
    return field;
}

// The counterpart of valueOfField: Null and Empty become an empty field, which reads back as Null.
// A value its column cannot hold throws ValueRefused with the column, the value and the reason.
QString fieldOfValue(const vb::Variant &value, const TextColumn &column, const TextLayout &layout) {
    if (value.isNull() || value.isEmpty())
        return {};
    const ValueKind kind = kindOfType(column.type);
    const QString decimal =
        layout.decimalSymbol.isEmpty() ? QStringLiteral(".") : layout.decimalSymbol;
    auto number = [&](double v) {
        if (!std::isfinite(v))
            refuseValue(value, column, QStringLiteral("a text file holds finite numbers only"));
        // The shortest digits that read back as the same double. Large and small numbers come with
        // an exponent, so 1e+21 is formatted again as plain digits.
        QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
        if (t.contains(QLatin1Char('e')))
            t = QString::number(v, 'f', QLocale::FloatingPointShortest);
        return t.replace(QLatin1Char('.'), decimal);
    };
    // A whole number of the kind's range, read on all its digits.
    auto whole = [&](qint64 lo, qint64 hi, const char *range) {
        // Decimals without a scale and strings of digits are read as integers first, because a
        // double would turn 9007199254740993 into 9007199254740992. Everything else, such as the
        // string "3.0", goes through CDbl below.
        std::optional<qint64> v;
        if (value.varType() == vb::vbDecimal) {
            const vb::Decimal d = value.decimal();
            if (d.scale == 0 && d.mantissa >= std::numeric_limits<qint64>::min() &&
                d.mantissa <= std::numeric_limits<qint64>::max())
                v = qint64(d.mantissa);
        } else if (value.isString()) {
            bool ok = false;
            const qint64 n = value.stringRef().trimmed().toLongLong(&ok);
            if (ok)
                v = n;
        }
        if (!v) {
            double d = 0;
            try {
                d = vb::CDbl(value);
            } catch (const vb::VbError &e) {
                refuseValue(value, column, e.description());
            }
            // The limit is 2^63, at which the cast to qint64 below would no longer be defined. The
            // kind's own narrower range is checked afterwards.
            if (d != std::floor(d) || std::fabs(d) >= 9223372036854775808.0)
                refuseValue(
                    value, column,
                    QStringLiteral("it holds whole numbers from %1").arg(QLatin1String(range)));
            v = qint64(d);
        }
        if (*v < lo || *v > hi)
            refuseValue(value, column,
                        QStringLiteral("it holds whole numbers from %1").arg(QLatin1String(range)));
        return QString::number(*v);
    };
    try {
        switch (kind) {
        case ValueKind::Boolean:
            return vb::CBool(value) ? QStringLiteral("True") : QStringLiteral("False");
        case ValueKind::Byte:
            return whole(0, 255, "0 to 255");
        case ValueKind::Short:
            return whole(-32768, 32767, "-32768 to 32767");
        case ValueKind::Long:
            return whole(std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max(), "-2147483648 to 2147483647");
        case ValueKind::BigInt:
            return whole(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                         "-9223372036854775808 to 9223372036854775807");
        case ValueKind::Decimal: {
            QString digits;
            if (value.isString()) {
                const auto plain = plainDecimalText(value.stringRef());
                if (!plain)
                    refuseValue(value, column, QStringLiteral("it is no number"));
                digits = *plain;
            } else if (value.varType() == vb::vbDecimal) {
                digits = *plainDecimalText(value.decimal().toString());
            } else if (value.varType() == vb::vbCurrency) {
                // A Currency is an integer count of ten-thousandths, so a Decimal of scale 4
                // states it exactly: a scaled 12345 is 1.2345.
                digits = *plainDecimalText(vb::Decimal{value.currency().scaled, 4}.toString());
            } else if (value.varType() == vb::vbDouble || value.varType() == vb::vbSingle) {
                // Returns at once because number puts in the decimal symbol itself, while the
                // other branches leave that to the line after them.
                return number(vb::CDbl(value));
            } else {
                digits = *plainDecimalText(vb::CStr(value));
            }
            return digits.replace(QLatin1Char('.'), decimal);
        }
        case ValueKind::Currency:
        case ValueKind::Single:
        case ValueKind::Double:
            if (value.isString()) {
                // A text of digits goes as its digits, when it is a number.
                if (const auto plain = plainDecimalText(value.stringRef()))
                    return QString(*plain).replace(QLatin1Char('.'), decimal);
            }
            return number(vb::CDbl(value));
        case ValueKind::Date: {
            const QString pattern = datePattern(column.type);
            if (value.isString()) {
                const QString t = value.stringRef().trimmed();
                vb::Date d;
                // Kept as written where the text holds more than a date does.
                if (pattern.isEmpty() && (vb::isEngineTimeText(t) || sqlite::dateOfIsoText(t, d)))
                    return t;
                if (!pattern.isEmpty() && vb::isEngineTimeText(t))
                    refuseValue(value, column,
                                QStringLiteral("its pattern holds the day, the month and the year "
                                               "alone"));
            }
            const vb::Date date = vb::CDate(value);
            // For a column written with times, 3 May 2024 at midnight becomes "2024-05-03
            // 00:00:00". Day 0 gets no such ending, as a value without a day of its own stands for
            // a time alone.
            QString text = textOfDate(date, pattern);
            // A day at midnight with its time where the file writes times.
            if (pattern.isEmpty() && column.datesWithTime && std::trunc(date.days) != 0 &&
                !text.contains(u':'))
                text += QStringLiteral(" 00:00:00");
            return text;
        }
        case ValueKind::Time: {
            if (value.isString()) {
                const QString t = value.stringRef().trimmed();
                vb::Date d;
                // A string is kept as written when it is a time by itself. A hyphen would mean a
                // date in front, so such text goes through CDate and the check for a day below.
                if (vb::isEngineTimeText(t) ||
                    (sqlite::dateOfIsoText(t, d) && !t.contains(u'-') && t.contains(u':')))
                    return t;
            }
            const vb::Date date = vb::CDate(value);
            // A day of its own is no time of day: written, it would be lost.
            if (std::trunc(date.days) != 0)
                refuseValue(value, column, QStringLiteral("it holds a time of day alone"));
            // With the date turned off, the form's defaults give hours, minutes and seconds;
            // dateText adds milliseconds when the value has them.
            sqlite::DateTextForm form;
            form.date = false;
            return sqlite::dateText(date, form);
        }
        case ValueKind::Text:
        case ValueKind::Memo:
            break;
        }
        return vb::CStr(value);
    } catch (const ValueRefused &) {
        // ValueRefused is itself a VbError, so this handler must stand before the general one.
        // Otherwise the finished message would be wrapped in a second one as its reason.
        throw;
    } catch (const vb::VbError &e) {
        // An error from CDate, CBool or CDbl names neither column nor value, so it is thrown again
        // as a refusal with its description as the reason.
        refuseValue(value, column, e.description());
    }
}

} // namespace ado::text
