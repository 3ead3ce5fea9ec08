// The first reader of clipboard HTML tables, kept as the measure of the
// program's own: simple searches, one per tag and element, that the quicker
// reader must match cell for cell on any input.
#include "tests/fuzz/htmlreference.h"

#include "tessary/model/scribble/html.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace fuzz {

namespace {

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

QList<QStringView> tagViews(QStringView all, const QStringList &tags, QStringList *found = nullptr,
                            QList<int> *spans = nullptr) {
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
        if (spans) {
            // The colspan attribute, as a browser reads it.
            static const QRegularExpression colspan(QStringLiteral(
                "(?:^|[ \\t\\n\\f\\r])colspan[ \\t\\n\\f\\r]*=[ \\t\\n\\f\\r]*[\"']?([0-9]*)"));
            const qsizetype from = at + 1 + tags[tag].size();
            // Attribute names in any case of their ASCII letters.
            QString attributes = piece.sliced(from, (gt >= 0 ? gt : from) - from).toString();
            for (QChar &c : attributes)
                if (c >= u'A' && c <= u'Z')
                    c = QChar(c.unicode() | 0x20);
            const QRegularExpressionMatch m = colspan.match(attributes);
            QString digits = m.captured(1);
            while (digits.startsWith(u'0'))
                digits.remove(0, 1);
            digits.truncate(5);
            *spans << (m.hasMatch() ? std::clamp(digits.isEmpty() ? 0 : digits.toInt(), 1, 1000)
                                    : 1);
        }
        if (found)
            *found << tags[tag];
        at = following;
        tag = nextTag;
    }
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
            } else if (const QChar named = tessary::HTML::namedReference(name); !named.isNull()) {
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

} // namespace

QString referenceCellText(QStringView html) {
    return cellText(html);
}

namespace {

// The text of the table element that starts at from (after its start tag's
// ">"): up to the end tag that matches its start, each table start tag
// opening a table inside it that the next end tag closes. Where the table
// never ends, the rest of the text. The tags of the tables inside it are
// made plain characters in a copy of the text, so that searches for rows and
// cells in the copy find the table's own alone.
struct OwnTable {
    QString text;       // the copy
    qsizetype from = 0; // where the table's text starts, in both texts
    qsizetype to = 0;
    // The part of the text at a view into the copy.
    QStringView original(QStringView view, const QString &html) const {
        if (view.isNull())
            return view;
        return QStringView(html).sliced(view.data() - text.constData(), view.size());
    }
};

OwnTable ownTable(const QString &html, qsizetype from) {
    OwnTable own{html, from, html.size()};
    int depth = 0;
    qsizetype innerStart = 0;
    const auto defuse = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            if (own.text[i] == u'<')
                own.text[i] = QChar(0xFFFF);
    };
    for (qsizetype at = from;;) {
        const qsizetype start = findTag(html, u"<table", at);
        const qsizetype end = findTag(html, u"</table", at);
        if (start < 0 && end < 0)
            break;
        if (start >= 0 && (end < 0 || start < end)) {
            if (depth++ == 0)
                innerStart = start;
            at = start + 1;
            continue;
        }
        if (depth == 0) {
            own.to = end;
            break;
        }
        if (--depth == 0)
            defuse(innerStart, end + 1);
        at = end + 1;
    }
    if (depth > 0)
        defuse(innerStart, html.size());
    return own;
}

} // namespace

std::optional<tessary::PastedTable> referenceHtmlTable(const QString &html) {
    if (html.isEmpty())
        return std::nullopt;
    // Views into the text: a large table is read without copies of its rows.
    const QList<QStringView> tables = tagViews(html, {QStringLiteral("table")});
    const bool whole = tables.isEmpty() || tables.first().isEmpty();
    const OwnTable own = whole ? OwnTable{html, 0, html.size()}
                               : ownTable(html, tables.first().data() - html.data());
    const QStringView table = QStringView(own.text).sliced(own.from, own.to - own.from);
    tessary::PastedTable result;
    // The caption reads as the cells do, so that a copied caption comes back
    // as it was written.
    const QList<QStringView> captions = tagViews(table, {QStringLiteral("caption")});
    if (!captions.isEmpty())
        result.caption = cellText(own.original(captions.first(), html));
    const QList<QStringView> rows = tagViews(table, {QStringLiteral("tr")});
    if (rows.isEmpty())
        return std::nullopt;
    result.rows.reserve(std::size_t(rows.size()));
    const QStringList cellTags{QStringLiteral("th"), QStringLiteral("td")};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Header cells count as cells in every row: a row may start with one.
        QStringList tags;
        QList<int> spans;
        const QList<QStringView> contents =
            tagViews(rows[r], cellTags, r == 0 ? &tags : nullptr, &spans);
        if (r == 0)
            result.headerCells = tags.contains(QStringLiteral("th"));
        QStringList cells;
        cells.reserve(contents.size());
        for (qsizetype c = 0; c < contents.size(); ++c)
            for (int n = 0; n < spans[c]; ++n)
                cells << cellText(own.original(contents[c], html));
        result.rows.push_back(std::move(cells));
    }
    return result;
}

} // namespace fuzz
