/*
 * Turns text that arrives in arbitrary pieces into lists of fields, keeping what is unfinished in
 * members between calls. Each call to feed puts a character held back from the last piece in front
 * of the new one, then hands the text to the fixed-length or the delimited reader. Both build the
 * current text in m_field and move m_recordLine only when a line ends a record, so a refusal can
 * name the line where its record began. Pieces must come in file order, and the last call must
 * pass atEnd, since only that closes a final line without a line end.
 */
#include "platform/ado/textrecords.h"

#include <algorithm>

namespace ado::text {

namespace {

// Appends with room to spare: a field read in many pieces is copied a few
// times over, not once for every piece.
void appendGrowing(QString &to, QStringView part) {
    const qsizetype needed = to.size() + part.size();
    if (needed > to.capacity())
        to.reserve(std::max(needed, to.capacity() * 2));
    to += part;
}

} // namespace

// The layout is copied, so its format, delimiter and widths must be settled before the splitter is
// made.
RecordSplitter::RecordSplitter(const TextLayout &layout, std::int64_t maxFieldChars)
    : m_layout(layout), m_maxFieldChars(maxFieldChars) {}

bool RecordSplitter::fieldTooLong() {
    std::int64_t limit = m_maxFieldChars;
    if (m_layout.format == TextLayout::Format::FixedLength) {
        // A line holds its columns' widths; beyond them it holds nothing
        // the table reads, but it is still read whole.
        std::int64_t widths = 0;
        // For fixed length m_field holds a whole line, not one cell, so widths of 10 and 20 allow
        // 30 characters even when maxFieldChars is 25.
        for (const TextColumn &c : m_layout.columns)
            widths += c.width;
        limit = std::max(limit, widths);
    }
    if (m_field.size() <= limit)
        return false;
    m_tooLongLine = m_recordLine;
    return true;
}

bool RecordSplitter::betweenRecords() const {
    if (!m_carry.isEmpty() || !m_field.isEmpty())
        return false;
    // An empty m_field alone proves little for delimited text: it is also empty after "a,", after
    // an opening quote, and after a closed pair of quotes, which only m_lineEmpty tells from an
    // untouched line.
    return m_layout.format == TextLayout::Format::FixedLength ||
           (!m_quoted && m_lineEmpty && m_fields.isEmpty());
}

bool RecordSplitter::feed(QStringView piece, bool atEnd, std::vector<QStringList> &records) {
    // The refusal is final: later pieces are turned away before they can add to m_field.
    if (tooLong())
        return false;
    // A carried character is read again with what follows it.
    QString joined;
    QStringView text = piece;
    if (!m_carry.isEmpty()) {
        joined = m_carry;
        joined += piece;
        m_carry.clear();
        text = joined;
    }
    return m_layout.format == TextLayout::Format::FixedLength ? feedFixed(text, atEnd, records)
                                                              : feedDelimited(text, atEnd, records);
}

bool RecordSplitter::feedFixed(QStringView text, bool atEnd, std::vector<QStringList> &records) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto endLine = [&] {
        // Empty lines give no record but still count as lines. With widths 3 and 4 the line "ab
        // 12" gives "ab" and "12"; a column past the end of a short line comes out empty.
        if (!m_field.isEmpty()) {
            QStringList fields;
            qsizetype at = 0;
            for (const TextColumn &c : m_layout.columns) {
                fields << m_field.mid(at, c.width).trimmed();
                at += c.width;
            }
            records.push_back(fields);
        }
        m_field.clear();
        ++m_line;
        m_recordLine = m_line;
    };
    while (i < n) {
        qsizetype j = i;
        while (j < n && text[j] != u'\r' && text[j] != u'\n')
            ++j;
        appendGrowing(m_field, text.mid(i, j - i));
        if (fieldTooLong())
            return false;
        if (j == n)
            break;
        if (text[j] == u'\r') {
            // With "a\r" and then "\nb", ending the line here would count the "\n" as a second
            // line and put every later line number one too high.
            if (j + 1 == n && !atEnd) {
                m_carry = QStringLiteral("\r");
                return true;
            }
            if (j + 1 < n && text[j + 1] == u'\n')
                ++j;
        }
        endLine();
        i = j + 1;
    }
    if (atEnd && !m_field.isEmpty())
        endLine();
    return true;
}

void RecordSplitter::endRecord(std::vector<QStringList> &records) {
    // A line holding only a delimiter or an empty pair of quotes has cleared m_lineEmpty and so is
    // a record, while a blank line is not.
    if (!m_lineEmpty) {
        m_fields << m_field;
        records.push_back(m_fields);
    }
    m_fields.clear();
    m_field.clear();
    m_lineEmpty = true;
}

bool RecordSplitter::feedDelimited(QStringView text, bool atEnd,
                                   std::vector<QStringList> &records) {
    const QChar delimiter = m_layout.delimiter;
    const qsizetype n = text.size();
    // Breaks inside quotes advance m_line but not m_recordLine; looking for "\n" alone counts
    // "\r\n" once.
    auto countLines = [&](QStringView part) {
        for (const QChar c : part)
            if (c == u'\n')
                ++m_line;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (m_quoted) {
            const qsizetype quote = text.indexOf(u'"', i);
            const qsizetype end = quote < 0 ? n : quote;
            const QStringView part = text.mid(i, end - i);
            countLines(part);
            appendGrowing(m_field, part);
            if (fieldTooLong())
                return false;
            if (quote < 0)
                return true;
            // m_quoted stays set, so the carried quote comes back to this branch together with the
            // character after it.
            if (quote + 1 == n && !atEnd) {
                // A doubled quote or the closing one: the next piece tells.
                m_carry = QStringLiteral("\"");
                return true;
            }
            if (quote + 1 < n && text[quote + 1] == u'"') {
                m_field += u'"';
                i = quote + 2;
            } else {
                // The field goes on until a delimiter or line end, so text after the closing quote
                // is joined to it: "a"b reads as ab.
                m_quoted = false;
                i = quote + 1;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r') {
                if (i + 1 == n && !atEnd) {
                    m_carry = QStringLiteral("\r");
                    return true;
                }
                if (i + 1 < n && text[i + 1] == u'\n')
                    ++i;
            }
            endRecord(records);
            ++m_line;
            m_recordLine = m_line;
            ++i;
            continue;
        }
        m_lineEmpty = false;
        if (c == delimiter) {
            if (fieldTooLong())
                return false;
            m_fields << m_field;
            m_field.clear();
            ++i;
        } else if (c == u'"' && m_field.trimmed().isEmpty()) {
            // Blanks before the opening quote are dropped.
            m_field.clear();
            m_quoted = true;
            ++i;
        } else {
            // A run of plain characters at once.
            qsizetype j = i + 1;
            // Starting past i takes along a quote in the middle of a field, which stands for
            // itself, and keeps the loop moving: ab"c is read as ab, then "c.
            while (j < n) {
                const QChar d = text[j];
                if (d == delimiter || d == u'\r' || d == u'\n' || d == u'"')
                    break;
                ++j;
            }
            appendGrowing(m_field, text.mid(i, j - i));
            if (fieldTooLong())
                return false;
            i = j;
        }
    }
    if (atEnd)
        endRecord(records);
    return true;
}

} // namespace ado::text
