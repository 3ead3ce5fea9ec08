// Reading the first table of an HTML text in one forward pass over its tags.
//
// An element runs from after the ">" of its start tag up to its end tag, or,
// when the end tag is missing, up to the next start tag of its kind (for
// cells: of either kind), as browsers read markup that leaves them out. A
// start tag with no ">" before that next one makes an empty element. The
// table is the first table element (the whole text when it has none, or an
// empty one); it ends at the end tag that matches its start: a table inside
// it (in a cell, say) is part of that cell's text, and its rows and cells
// are none of the table's. The table's rows are its tr elements; a row's
// cells are its th and td elements. Each "<" of the text is looked at once;
// a row's tags are kept while the row is read, so that its cells are read
// without searching again.
#include "tessary/model/scribble/clipboardtable.h"

#include "tessary/model/scribble/html.h"

#include <algorithm>
#include <vector>

namespace tessary {

namespace {

using HTML::TableTag;

struct Tag {
    qsizetype at = 0; // the "<"
    TableTag tag = TableTag::None;
    bool end = false;
};

bool isStart(const Tag &t, TableTag tag) {
    return t.tag == tag && !t.end;
}

bool isCell(const Tag &t) {
    return !t.end && (t.tag == TableTag::Th || t.tag == TableTag::Td);
}

// The length of "<" and a tag's name: where its attributes begin.
qsizetype openingLength(TableTag tag) {
    switch (tag) {
    case TableTag::Table:
        return 6;
    case TableTag::Caption:
        return 8;
    default:
        return 3;
    }
}

// The first c at or after from in a text; -1 when there is none. The tags of
// a table lie close together: a plain loop finds the next quicker than a
// search made for long texts.
qsizetype findChar(QStringView text, char16_t c, qsizetype from) {
    const char16_t *chars = text.utf16();
    for (qsizetype i = from; i < text.size(); ++i)
        if (chars[i] == c)
            return i;
    return -1;
}

// The table's tags in [from, to) of a text, in order. Where the table
// element is the table, the table end tag that matches no table start tag
// read before ends its text, and the tags of the tables inside it are
// passed over; where the whole text is, table tags are no tags.
class TagWalker {
public:
    TagWalker(QStringView text, qsizetype from, qsizetype to, bool tableEnds)
        : m_text(text.first(to)), m_at(from), m_tableEnds(tableEnds) {}

    // The next tag; one of no tag at the end of the text (or at the table
    // tag that ends it).
    Tag next() {
        while (m_at < m_text.size()) {
            const qsizetype lt = findChar(m_text, u'<', m_at);
            if (lt < 0)
                break;
            m_at = lt + 1;
            const HTML::TagMark mark = HTML::tableTagAt(m_text, lt);
            if (mark.tag == TableTag::None || (mark.tag == TableTag::Table && !m_tableEnds))
                continue;
            if (mark.tag == TableTag::Table) {
                if (!mark.end) {
                    ++m_inner;
                    continue;
                }
                if (m_inner > 0) {
                    --m_inner;
                    continue;
                }
                m_at = m_text.size();
                return {lt, TableTag::None, false};
            }
            if (m_inner > 0)
                continue; // a tag of a table inside the table
            return {lt, mark.tag, mark.end};
        }
        m_at = m_text.size();
        return {m_text.size(), TableTag::None, false};
    }

private:
    QStringView m_text;
    qsizetype m_at;
    bool m_tableEnds;
    qsizetype m_inner = 0; // the tables inside the table still open
};

// The columns a cell spans: the number of its colspan attribute, 1 without
// one or with one that is no number above 0, and at most 1000, where
// browsers stop too.
int colspanOf(QStringView attributes) {
    constexpr int MaxSpan = 1000;
    // Markup's own blanks and digits, which are ASCII.
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
    };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const QStringView name = u"colspan";
    // The name in any case of its ASCII letters.
    const auto nameAt = [&](qsizetype at) {
        for (qsizetype k = 0; k < name.size(); ++k)
            if ((attributes.at(at + k).unicode() | 0x20) != name.at(k).unicode())
                return false;
        return true;
    };
    for (qsizetype at = 0; at + name.size() <= attributes.size(); ++at) {
        if (!nameAt(at) || (at > 0 && !blank(attributes.at(at - 1))))
            continue; // not the name, or part of another one
        qsizetype i = at + name.size();
        while (i < attributes.size() && blank(attributes.at(i)))
            ++i;
        if (i >= attributes.size() || attributes.at(i) != u'=')
            continue;
        ++i;
        while (i < attributes.size() && blank(attributes.at(i)))
            ++i;
        if (i < attributes.size() && (attributes.at(i) == u'"' || attributes.at(i) == u'\''))
            ++i;
        int span = 0;
        for (; i < attributes.size() && digit(attributes.at(i)) && span <= MaxSpan; ++i)
            span = span * 10 + (attributes.at(i).unicode() - u'0');
        return std::clamp(span, 1, MaxSpan);
    }
    return 1;
}

// The ">" of the start tag at a place, before limit; -1 when there is none.
qsizetype tagClose(QStringView text, const Tag &start, qsizetype limit) {
    return findChar(text.first(limit), u'>', start.at + openingLength(start.tag));
}

// The part of the text the table's rows are read from.
struct TableText {
    qsizetype from = 0;
    qsizetype to = 0;
    bool tableEnds = false; // to is still to be found: where a table tag is
};

// The first table start tag in [from, to) of a text; -1 when there is none.
qsizetype tableStart(QStringView html, qsizetype from, qsizetype to) {
    const QStringView text = html.first(to);
    for (qsizetype lt = text.indexOf(u'<', from); lt >= 0; lt = text.indexOf(u'<', lt + 1)) {
        const HTML::TagMark mark = HTML::tableTagAt(text, lt);
        if (mark.tag == TableTag::Table && !mark.end)
            return lt;
    }
    return -1;
}

TableText tableText(QStringView html) {
    const TableText whole{0, html.size(), false};
    const qsizetype at = tableStart(html, 0, html.size());
    if (at < 0)
        return whole;
    const qsizetype gt = html.indexOf(u'>', at + openingLength(TableTag::Table));
    // Another table's start before the ">", or a table tag right after it,
    // leaves the table empty.
    if (gt < 0 || tableStart(html, at + 1, gt) >= 0 || gt + 1 == html.size() ||
        (html.at(gt + 1) == u'<' && HTML::tableTagAt(html, gt + 1).tag == TableTag::Table))
        return whole;
    return {gt + 1, html.size(), true};
}

// The text of a caption element, read as a cell is; "" without one. The
// caption of a table inside the table is not the table's.
QString captionOf(QStringView html, const TableText &text, qsizetype to) {
    TagWalker walker(html, text.from, to, text.tableEnds);
    Tag caption;
    do
        caption = walker.next();
    while (caption.tag != TableTag::None && !isStart(caption, TableTag::Caption));
    if (caption.tag == TableTag::None)
        return {};
    const qsizetype gt = tagClose(html, caption, to);
    // Up to the first end tag after the ">", or the next caption's start.
    for (Tag t = walker.next();; t = walker.next()) {
        if (t.tag == TableTag::None || isStart(t, TableTag::Caption))
            return gt >= 0 && gt < t.at ? HTML::cellText(html.sliced(gt + 1, t.at - gt - 1))
                                        : QString();
        if (gt >= 0 && t.at > gt && t.tag == TableTag::Caption && t.end)
            return HTML::cellText(html.sliced(gt + 1, t.at - gt - 1));
    }
}

// Reads a row from its start tag up to limit (the next row's start or the
// end of the table) with the tags in between.
void readRow(QStringView html, const Tag &row, qsizetype limit, const std::vector<Tag> &tags,
             PastedTable &table, bool first) {
    QStringList cells;
    if (!table.rows.empty())
        cells.reserve(table.rows.back().size());
    const qsizetype gt = tagClose(html, row, limit);
    if (gt < 0) {
        table.rows.push_back(std::move(cells));
        return;
    }
    std::size_t i = 0;
    while (i < tags.size() && tags[i].at <= gt)
        ++i;
    // The row ends at its first end tag.
    qsizetype end = limit;
    std::size_t last = tags.size();
    for (std::size_t k = i; k < tags.size(); ++k)
        if (tags[k].tag == TableTag::Tr && tags[k].end) {
            end = tags[k].at;
            last = k;
            break;
        }
    while (i < last && !isCell(tags[i]))
        ++i;
    while (i < last) {
        const Tag &cell = tags[i];
        if (first && cell.tag == TableTag::Th)
            table.headerCells = true;
        std::size_t next = i + 1;
        while (next < last && !isCell(tags[next]))
            ++next;
        const qsizetype cellLimit = next < last ? tags[next].at : end;
        const qsizetype cellGt = tagClose(html, cell, cellLimit);
        if (cellGt < 0) {
            cells << QString();
        } else {
            qsizetype cellEnd = cellLimit;
            for (std::size_t k = i + 1; k < next; ++k)
                if (tags[k].end && tags[k].tag == cell.tag && tags[k].at > cellGt) {
                    cellEnd = tags[k].at;
                    break;
                }
            const QString text = HTML::cellText(html.sliced(cellGt + 1, cellEnd - cellGt - 1));
            // A cell that spans columns fills each of them, so that the
            // cells after it stay in their own columns.
            const qsizetype attributesAt = cell.at + openingLength(cell.tag);
            for (int n = colspanOf(html.sliced(attributesAt, cellGt - attributesAt)); n > 0; --n)
                cells << text;
        }
        i = next;
    }
    table.rows.push_back(std::move(cells));
}

} // namespace

std::optional<PastedTable> readHtmlTable(const QString &html) {
    if (html.isEmpty())
        return std::nullopt;
    const TableText text = tableText(html);
    PastedTable result;
    TagWalker walker(html, text.from, text.to, text.tableEnds);
    Tag t = walker.next();
    while (t.tag != TableTag::None && !isStart(t, TableTag::Tr))
        t = walker.next();
    std::vector<Tag> tags;
    while (t.tag != TableTag::None) {
        const Tag row = t;
        tags.clear();
        for (t = walker.next(); t.tag != TableTag::None && !isStart(t, TableTag::Tr);
             t = walker.next())
            if (t.tag != TableTag::Caption)
                tags.push_back(t);
        readRow(html, row, t.at, tags, result, result.rows.empty());
    }
    if (result.rows.empty())
        return std::nullopt;
    // The last tag read is the end of the table.
    result.caption = captionOf(html, text, t.at);
    return result;
}

} // namespace tessary
