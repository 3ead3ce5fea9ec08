#include "tessary/model/scribble/html.h"

#include <QStringView>

#include <cstring>
#include <vector>

namespace tessary::HTML {

namespace {

const QString StartComment = QStringLiteral("<!--StartFragment -->");
const QString EndComment = QStringLiteral("<!--EndFragment -->");

QString digits10(qsizetype n) {
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

// The number after a label: up to ten digits, up to the first other
// character; -1 when the label is missing.
qsizetype numberAfter(QByteArrayView text, QByteArrayView label) {
    const qsizetype at = text.indexOf(label);
    if (at < 0)
        return -1;
    qsizetype n = 0;
    const qsizetype from = at + label.size();
    for (qsizetype i = from;
         i < text.size() && i < from + 10 && text.at(i) >= '0' && text.at(i) <= '9'; ++i)
        n = n * 10 + (text.at(i) - '0');
    return n;
}

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNameChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Where a tag that starts at "<" + name ends its name: the tag is that one
// only when its name is not the start of a longer one ("<th" is not "<thead").
bool tagNameEnds(QStringView text, qsizetype at) {
    return at >= text.size() || !isNameChar(text.at(at));
}

// The first "<tag" (any case) at or after from whose name ends there.
// The markup before the name ("<" or "</") is found as it stands and the
// name then compared in any case: far quicker than a search in any case.
qsizetype findTag(QStringView text, QStringView open, qsizetype from) {
    const qsizetype markup = open.startsWith(u"</") ? 2 : 1;
    const QStringView lead = open.first(markup);
    const QStringView name = open.sliced(markup);
    for (qsizetype at = text.indexOf(lead, from); at >= 0; at = text.indexOf(lead, at + 1)) {
        const qsizetype nameAt = at + markup;
        if (text.size() - nameAt >= name.size() &&
            text.sliced(nameAt, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            tagNameEnds(text, nameAt + name.size()))
            return at;
    }
    return -1;
}

// The named references that markup in the wild carries in table cells.
QChar namedEntity(QStringView name) {
    static const std::pair<const char *, char16_t> names[] = {
        {"nbsp", u' '},        {"amp", u'&'},        {"lt", u'<'},         {"gt", u'>'},
        {"quot", u'"'},        {"apos", u'\''},      {"copy", u'\u00a9'},  {"reg", u'\u00ae'},
        {"deg", u'\u00b0'},    {"euro", u'\u20ac'},  {"ndash", u'\u2013'}, {"mdash", u'\u2014'},
        {"hellip", u'\u2026'}, {"laquo", u'\u00ab'}, {"raquo", u'\u00bb'}, {"times", u'\u00d7'},
        {"shy", u'\u00ad'},    {"para", u'\u00b6'},  {"sect", u'\u00a7'},  {"middot", u'\u00b7'},
    };
    for (const auto &[n, c] : names)
        if (name == QLatin1String(n))
            return QChar(c);
    return QChar();
}

// The characters of a numeric reference; code points that no text may hold
// read as the replacement character, as browsers read them. &#0; is the
// character 0 that the program writes so for a value that holds it.
QString codePoint(QStringView digits, bool hex) {
    bool ok = false;
    const qulonglong code = digits.size() > 8 ? 0 : digits.toULongLong(&ok, hex ? 16 : 10);
    if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString(QChar(QChar::ReplacementCharacter));
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
}

} // namespace

QString BuildCfHtml(const QString &fragment, const QString &prefix, const QString &suffix) {
    // The offsets count the bytes of the text as the clipboard carries it;
    // each header line is its label, ten digits and CR LF.
    const char *labels[] = {"StartHTML:", "EndHTML:", "StartFragment:", "EndFragment:"};
    qsizetype header = qsizetype(std::strlen("Version:1.0\r\n"));
    for (const char *label : labels)
        header += qsizetype(std::strlen(label)) + 10 + 2;
    const auto bytes = [](const QString &s) { return s.toUtf8().size(); };
    const qsizetype startFragment = header + bytes(prefix) + StartComment.size();
    const qsizetype endFragment = startFragment + bytes(fragment);
    const qsizetype endHtml = endFragment + EndComment.size() + bytes(suffix);
    return QStringLiteral("Version:1.0\r\n") + QLatin1String(labels[0]) + digits10(header) +
           QStringLiteral("\r\n") + QLatin1String(labels[1]) + digits10(endHtml) +
           QStringLiteral("\r\n") + QLatin1String(labels[2]) + digits10(startFragment) +
           QStringLiteral("\r\n") + QLatin1String(labels[3]) + digits10(endFragment) +
           QStringLiteral("\r\n") + prefix + StartComment + fragment + EndComment + suffix;
}

QString GetHtmlFragment(const QString &text) {
    // The offsets count bytes: on a text with characters beyond ASCII they
    // are no character positions.
    const QByteArray bytes = text.toUtf8();
    const qsizetype start = numberAfter(bytes, "StartFragment:");
    const qsizetype end = numberAfter(bytes, "EndFragment:");
    if (start <= 0 || end <= 0 || end < start || end > bytes.size())
        return {};
    return QString::fromUtf8(bytes.mid(start, end - start));
}

QString strTHtml(const QString &text) {
    QString out;
    out.reserve(text.size() + text.size() / 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // A character beyond the first plane is one reference to its code
        // point: a reference to each half of its pair would read as two
        // replacement characters.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
            continue;
        }
        if (u == '\n')
            out += QStringLiteral("<BR>");
        else if (u == ' ')
            out += QStringLiteral("&nbsp;");
        else if (u >= '!' && u <= 'z' && u != '&' && u != '<' && u != '>')
            out += c;
        else
            // Tabs and carriage returns too: as references they come back as
            // they were, where markup would turn them into blanks.
            out += QStringLiteral("&#%1;").arg(u);
    }
    return out;
}

QList<QStringView> tagViews(QStringView all, const QStringList &tags, QStringList *found) {
    QList<QStringView> result;
    // The next start tag of any of the names: its place and which name. The
    // places found are kept, so that the text is searched once per name.
    std::vector<qsizetype> places(std::size_t(tags.size()), -2);
    QStringList opens, closes;
    for (const QString &tag : tags) {
        opens << QLatin1Char('<') + tag;
        closes << QStringLiteral("</") + tag;
    }
    const auto next = [&](qsizetype from, qsizetype *which) {
        qsizetype best = -1;
        for (qsizetype t = 0; t < tags.size(); ++t) {
            qsizetype &at = places[std::size_t(t)];
            if (at == -1)
                continue; // none left
            if (at < from)
                at = findTag(all, opens[t], from);
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                *which = t;
            }
        }
        return best;
    };
    qsizetype tag = 0;
    qsizetype at = next(0, &tag);
    while (at >= 0) {
        const QString &close = closes[tag];
        qsizetype nextTag = 0;
        const qsizetype following = next(at + 1 + tags[tag].size(), &nextTag);
        const qsizetype pieceEnd = following < 0 ? all.size() : following;
        // Searches stay inside the piece, so that a text of many open tags
        // without end tags is read in one pass.
        const QStringView piece = all.first(pieceEnd);
        const qsizetype gt = piece.indexOf(u'>', at + 1 + tags[tag].size());
        // An element whose end tag is missing ends where the next begins,
        // as browsers read it: its text is kept.
        QStringView content;
        if (gt >= 0) {
            const qsizetype end = findTag(piece, close, gt + 1);
            content = piece.sliced(gt + 1, (end >= 0 ? end : piece.size()) - gt - 1);
        }
        result << content;
        if (found)
            *found << tags[tag];
        at = following;
        tag = nextTag;
    }
    return result;
}

QStringList tagContents(const QString &text, const QStringList &tags, QStringList *found) {
    QStringList result;
    for (const QStringView content : tagViews(text, tags, found))
        result << content.toString();
    return result;
}

QString cellText(QStringView html) {
    // Most cells are plain text: nothing to read.
    bool plain = true;
    for (const QChar c : html)
        plain = plain && c != u'&' && c != u'<' && !isSpace(c);
    if (plain)
        return html.toString();
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    const qsizetype lastGt = html.lastIndexOf(u'>');
    // Runs of white space in markup read as one blank, none at the ends of
    // the cell or of its lines; references and <br> give their characters
    // as they are.
    bool blank = false;
    const auto put = [&](QChar c) {
        if (blank && !out.isEmpty() && !out.endsWith(u'\n'))
            out += u' ';
        blank = false;
        out += c;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = html.at(i);
        if (isSpace(c)) {
            blank = true;
            continue;
        }
        if (c == u'&') {
            // A reference is a name or number and ";" close by; anything else
            // is a plain "&", as browsers read it.
            qsizetype end = i + 1;
            while (end < n && end - i <= 32 && (isNameChar(html.at(end)) || html.at(end) == u'#'))
                ++end;
            if (end >= n || html.at(end) != u';' || end == i + 1) {
                put(c);
                continue;
            }
            const QStringView name = html.sliced(i + 1, end - i - 1);
            if (name.startsWith(u'#')) {
                const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
                const QString chars = codePoint(name.sliced(hex ? 2 : 1), hex);
                for (const QChar ch : chars)
                    put(ch);
            } else if (const QChar named = namedEntity(name); !named.isNull()) {
                put(named);
            } else {
                // An unknown name keeps its characters.
                for (qsizetype k = i; k <= end; ++k)
                    put(html.at(k));
            }
            i = end;
            continue;
        }
        if (c == u'<') {
            // A tag starts with a name, "/" or "!"; "<" before anything else,
            // or with no ">" after it, is a plain character.
            const QChar next = i + 1 < n ? html.at(i + 1) : QChar();
            if (i > lastGt || !(isNameChar(next) || next == u'/' || next == u'!' || next == u'?')) {
                put(c);
                continue;
            }
            const qsizetype gt = html.indexOf(u'>', i + 1);
            qsizetype nameEnd = i + 1;
            while (nameEnd < gt && isNameChar(html.at(nameEnd)))
                ++nameEnd;
            // <br>, <br/> and <br style=...> all break the line.
            if (html.sliced(i + 1, nameEnd - i - 1).compare(u"br", Qt::CaseInsensitive) == 0) {
                blank = false;
                out += u'\n';
            }
            i = gt;
            continue;
        }
        // A run of plain characters goes in at once.
        qsizetype end = i + 1;
        while (end < n && html.at(end) != u'&' && html.at(end) != u'<' && !isSpace(html.at(end)))
            ++end;
        put(c);
        out += html.sliced(i + 1, end - i - 1);
        i = end - 1;
    }
    return out;
}

} // namespace tessary::HTML
