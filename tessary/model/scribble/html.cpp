#include "tessary/model/scribble/html.h"

namespace tessary::HTML {

namespace {

const QString StartComment = QStringLiteral("<!--StartFragment -->");
const QString EndComment = QStringLiteral("<!--EndFragment -->");

QString digits10(qsizetype n) {
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

// The number after a label: up to ten digits, up to the first other
// character; -1 when the label is missing.
qsizetype numberAfter(const QString &text, const QString &label) {
    const qsizetype at = text.indexOf(label);
    if (at < 0)
        return -1;
    qsizetype n = 0;
    const qsizetype from = at + label.size();
    for (qsizetype i = from; i < text.size() && i < from + 10 && text.at(i).isDigit(); ++i)
        n = n * 10 + text.at(i).digitValue();
    return n;
}

} // namespace

QString BuildCfHtml(const QString &fragment, const QString &prefix, const QString &suffix) {
    // Each header line: its label, ten digits and CR LF.
    const QString labels[] = {QStringLiteral("StartHTML:"), QStringLiteral("EndHTML:"),
                              QStringLiteral("StartFragment:"), QStringLiteral("EndFragment:")};
    qsizetype header = QStringLiteral("Version:1.0\r\n").size();
    for (const QString &label : labels)
        header += label.size() + 10 + 2;
    const qsizetype startFragment = header + prefix.size() + StartComment.size();
    const qsizetype endFragment = startFragment + fragment.size();
    const qsizetype endHtml = endFragment + EndComment.size() + suffix.size();
    return QStringLiteral("Version:1.0\r\n") + labels[0] + digits10(header) +
           QStringLiteral("\r\n") + labels[1] + digits10(endHtml) + QStringLiteral("\r\n") +
           labels[2] + digits10(startFragment) + QStringLiteral("\r\n") + labels[3] +
           digits10(endFragment) + QStringLiteral("\r\n") + prefix + StartComment + fragment +
           EndComment + suffix;
}

QString GetHtmlFragment(const QString &text) {
    const qsizetype start = numberAfter(text, QStringLiteral("StartFragment:"));
    const qsizetype end = numberAfter(text, QStringLiteral("EndFragment:"));
    if (start <= 0 || end <= 0 || end < start || start > text.size())
        return {};
    return text.mid(start, end - start);
}

QString strTHtml(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\r')
            continue;
        if (u == '\n')
            out += QStringLiteral("<BR>");
        else if (u == '\t')
            out += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
        else if (u == ' ')
            out += QStringLiteral("&nbsp;");
        else if (u >= '!' && u <= 'z' && u != '&' && u != '<' && u != '>')
            out += c;
        else
            out += QStringLiteral("&#%1;").arg(u);
    }
    return out;
}

QStringList tagContents(const QString &text, const QString &tag) {
    QStringList result;
    const QString open = QLatin1Char('<') + tag;
    const QString close = QStringLiteral("</") + tag;
    qsizetype at = text.indexOf(open, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        const qsizetype next = text.indexOf(open, at + open.size(), Qt::CaseInsensitive);
        const qsizetype pieceEnd = next < 0 ? text.size() : next;
        const qsizetype gt = text.indexOf(QLatin1Char('>'), at + open.size());
        QString content;
        if (gt >= 0 && gt < pieceEnd) {
            const qsizetype end = text.indexOf(close, gt + 1, Qt::CaseInsensitive);
            // The end tag belongs to this piece: it stands before the next
            // element begins (nested elements of the same tag are not read).
            if (end >= 0 && end <= pieceEnd)
                content = text.mid(gt + 1, end - gt - 1);
        }
        result << content;
        at = next;
    }
    return result;
}

QString cellText(const QString &html) {
    QString out;
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('&')) {
            const qsizetype semi = html.indexOf(QLatin1Char(';'), i + 1);
            // A lone "&" (no ";", or text with blanks before it) is a plain
            // character, as browsers read it.
            if (semi < 0 || semi - i > 12 || html.mid(i + 1, semi - i - 1).contains(u' ')) {
                out += c;
                continue;
            }
            const QString entity = html.mid(i + 1, semi - i - 1);
            i = semi;
            if (entity.compare(QLatin1String("nbsp"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char(' ');
            } else if (entity.startsWith(QLatin1Char('#'))) {
                bool ok = false;
                const bool hex = entity.size() > 1 && (entity.at(1) == QLatin1Char('x') ||
                                                       entity.at(1) == QLatin1Char('X'));
                const uint code = hex ? entity.mid(2).toUInt(&ok, 16) : entity.mid(1).toUInt(&ok);
                if (ok && code > 0 && code <= 0x10FFFF)
                    out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            } else if (entity == QLatin1String("amp")) {
                out += QLatin1Char('&');
            } else if (entity == QLatin1String("lt")) {
                out += QLatin1Char('<');
            } else if (entity == QLatin1String("gt")) {
                out += QLatin1Char('>');
            } else if (entity == QLatin1String("quot")) {
                out += QLatin1Char('"');
            } else if (entity == QLatin1String("apos")) {
                out += QLatin1Char('\'');
            }
            continue;
        }
        if (c == QLatin1Char('<')) {
            const qsizetype gt = html.indexOf(QLatin1Char('>'), i + 1);
            if (gt < 0) {
                out += c;
                continue;
            }
            const QString tag = html.mid(i + 1, gt - i - 1).trimmed();
            i = gt;
            if (tag.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0)
                out += QLatin1Char('\n');
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace tessary::HTML
