#include "tessary/model/scribble/clipboardtable.h"

#include "tessary/model/scribble/html.h"

#include "platform/ado/fields.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace tessary {

namespace {

// Rich text needs its control characters escaped and every character beyond
// ASCII written as a Unicode control word, so that a pasted table reads back
// as it was copied.
QString rtfText(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\n') {
            out += QStringLiteral("\\line ");
        } else if (u == '\t') {
            out += QStringLiteral("\\tab ");
        } else if (u > 126 || u < 32) {
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        } else {
            out += c;
        }
    }
    return out;
}

// A cell of tab-separated text that holds a tab, a line break or a leading
// quote goes between double quotes, quotes doubled, as spreadsheets write
// it: split at tabs and line feeds alone, such a cell would break its table.
QString textCell(const QString &cell) {
    if (!cell.contains(QLatin1Char('\t')) && !cell.contains(QLatin1Char('\n')) &&
        !cell.contains(QLatin1Char('\r')) && !cell.startsWith(QLatin1Char('"')))
        return cell;
    QString quoted = cell;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

template <class T> QString shortestText(T value) {
    // Named as the grid shows them.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

// A date as ISO text, as its column holds it: a day of a date column, a
// time of a time column, else the day and the time (midnight too, so that a
// date-time column's values read back alike); milliseconds when there are
// any.
QString isoDateText(vb::Date date, ado::DataTypeEnum columnType) {
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // Before the base day the time still counts forward from midnight: the
    // days are made a straight line first.
    const QDateTime at = base.addMSecs(qint64(std::llround(vb::linearDays(date) * 86400000.0)));
    const QString day = at.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = at.time().toString(at.time().msec() ? QStringLiteral("HH:mm:ss.zzz")
                                                             : QStringLiteral("HH:mm:ss"));
    if (columnType == ado::adDBDate && at.time() == QTime(0, 0))
        return day;
    if (columnType == ado::adDBTime && at.date() == base.date())
        return time;
    return day + QLatin1Char(' ') + time;
}

// A value as a text that reads back as the same value whatever the user's
// locale: numbers with the shortest digits that give the same number, dates
// in ISO form, bytes in hex after "0x".
QString valueText(const vb::Variant &value, ado::DataTypeEnum columnType) {
    switch (int(value.varType())) {
    case vb::vbEmpty:
    case vb::vbNull:
        return {};
    case vb::vbSingle:
        return shortestText(float(value.numericValue()));
    case vb::vbDouble:
        return shortestText(value.numericValue());
    case vb::vbCurrency: {
        QString text = vb::Decimal{value.currency().scaled, 4}.toString();
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text;
    }
    case vb::vbDecimal:
        return value.decimal().toString();
    case vb::vbDate:
        return isoDateText(value.date(), columnType);
    case vb::vbArray | vb::vbByte:
        return QStringLiteral("0x") + QString::fromLatin1(value.bytes().toHex().toUpper());
    default:
        return vb::CStr(value);
    }
}

} // namespace

QString letterName(int n) {
    return QString(QChar(ushort('A' + n)));
}

ClipboardTable copyTable(const ado::RecordsetPtr &recordset, const QString &caption, int formats) {
    ClipboardTable out;
    const bool html = formats & ClipboardTable::Html;
    const bool rtf = formats & ClipboardTable::RichText;
    const bool text = formats & ClipboardTable::Text;
    ado::RecordsetPtr rs = recordset->Clone(ado::adLockReadOnly);
    const int count = rs->Fields()->Count();
    if (html)
        out.html = QStringLiteral("<table><caption>") + HTML::strTHtml(caption) +
                   QStringLiteral("</caption><tbody><tr>\n");
    if (rtf) {
        out.richText = QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\par "
                                      "\\f0\\fs20\\trowd \\trgaph30");
        for (int i = 1; i <= count; ++i)
            out.richText += QStringLiteral("\\cellx%1").arg(i * 1000);
    }
    auto addRow = [&](const QStringList &cells, bool header) {
        if (html) {
            if (!header)
                out.html += QStringLiteral("<tr>\n");
            const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
            for (const QString &cell : cells)
                out.html += QLatin1Char('<') + tag + QLatin1Char('>') + HTML::strTHtml(cell) +
                            QStringLiteral("</") + tag + QStringLiteral(">\n");
            out.html += QStringLiteral("</tr>\n");
        }
        if (rtf) {
            out.richText += QStringLiteral("\\intbl ");
            for (const QString &cell : cells)
                out.richText += rtfText(cell) + QStringLiteral("\\cell ");
            out.richText += QStringLiteral("\\row ");
        }
        if (text) {
            QStringList written;
            for (const QString &cell : cells)
                written << textCell(cell);
            out.text += written.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    };
    QStringList names;
    std::vector<ado::DataTypeEnum> types;
    for (int i = 0; i < count; ++i) {
        names << rs->Fields()->Item(i)->Name();
        types.push_back(ado::DataTypeEnum(rs->Fields()->Item(i)->Type()));
    }
    addRow(names, true);
    if (!(rs->BOF() && rs->EOF_())) {
        rs->MoveFirst();
        while (!rs->EOF_()) {
            QStringList cells;
            for (int i = 0; i < count; ++i)
                cells << valueText(rs->Fields()->Item(i)->Value(), types[std::size_t(i)]);
            addRow(cells, false);
            rs->MoveNext();
        }
    }
    if (html)
        out.html += QStringLiteral("</tbody></table>\n");
    if (rtf)
        out.richText += QLatin1Char('}');
    if (text && out.text.endsWith(QLatin1Char('\n')))
        out.text.chop(1);
    return out;
}

std::optional<PastedTable> readTextTable(QString text) {
    if (text.isEmpty())
        return std::nullopt;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    PastedTable result;
    QStringList cells;
    QString cell;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i <= n) {
        // A cell that begins with a quote and has its closing quote before
        // the next tab or line end is a quoted cell; any other quote is text.
        if (i < n && text.at(i) == QLatin1Char('"')) {
            QString quoted;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('"')) {
                        quoted += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                quoted += text.at(j++);
            }
            const bool ends = closed && (j + 1 == n || text.at(j + 1) == QLatin1Char('\t') ||
                                         text.at(j + 1) == QLatin1Char('\n') ||
                                         text.at(j + 1) == QLatin1Char('\r'));
            if (ends) {
                cell = quoted;
                i = j + 1;
                if (i < n && text.at(i) == QLatin1Char('\r'))
                    ++i;
            }
        }
        qsizetype end = i;
        bool carriageReturn = false;
        for (; end < n && text.at(end) != u'\t' && text.at(end) != u'\n'; ++end)
            carriageReturn = carriageReturn || text.at(end) == u'\r';
        QString plain = text.mid(i, end - i);
        if (carriageReturn)
            plain.remove(QLatin1Char('\r'));
        cells << cell + plain;
        cell.clear();
        if (end >= n || text.at(end) == QLatin1Char('\n')) {
            result.rows.push_back(cells);
            cells.clear();
        }
        i = end + 1;
    }
    return result;
}

} // namespace tessary
