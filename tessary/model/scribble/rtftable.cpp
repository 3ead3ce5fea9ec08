// Reading the table of a rich text: the cells of the rows a word processor
// or a spreadsheet writes (\intbl ... \cell ... \row), with the text's
// escapes read and its destinations (fonts, colours, styles, pictures) left
// out.
#include "tessary/model/scribble/clipboardtable.h"

#include <array>
#include <vector>

namespace tessary {

namespace {

// The groups whose text is no part of the document.
bool isSkippedDestination(QByteArrayView word) {
    // Words are compared whole and by case. \fldinst is listed and \fldrslt is not, so a field
    // gives its result to the cell while its instruction is dropped.
    static const char *const names[] = {"fonttbl",
                                        "colortbl",
                                        "stylesheet",
                                        "info",
                                        "pict",
                                        "object",
                                        "header",
                                        "footer",
                                        "headerl",
                                        "headerr",
                                        "footerl",
                                        "footerr",
                                        "fldinst",
                                        "listtable",
                                        "listoverridetable",
                                        "rsidtbl",
                                        "generator",
                                        "themedata",
                                        "colorschememapping",
                                        "datastore",
                                        "latentstyles",
                                        "xmlnstbl",
                                        "pgdsctbl",
                                        "filetbl",
                                        "revtbl",
                                        "bkmkstart",
                                        "bkmkend",
                                        "footnote",
                                        "annotation",
                                        "nonshppict"};
    for (const char *name : names)
        if (word == name)
            return true;
    return false;
}

// Windows-1252, the code page of nearly all rich text, where it differs
// from Latin-1.
QChar codePageChar(uchar byte) {
    // Entry i stands for byte 0x80 + i: byte 0x93 gives index 19, the left double quote U+201C.
    // The five bytes the code page leaves undefined become U+FFFD.
    static constexpr std::array<char16_t, 32> high = {
        u'\u20ac', u'\ufffd', u'\u201a', u'\u0192', u'\u201e', u'\u2026', u'\u2020', u'\u2021',
        u'\u02c6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\ufffd', u'\u017d', u'\ufffd',
        u'\ufffd', u'\u2018', u'\u2019', u'\u201c', u'\u201d', u'\u2022', u'\u2013', u'\u2014',
        u'\u02dc', u'\u2122', u'\u0161', u'\u203a', u'\u0153', u'\ufffd', u'\u017e', u'\u0178'};
    if (byte >= 0x80 && byte < 0xa0)
        return QChar(high[byte - 0x80]);
    return QChar(char16_t(byte));
}

// The words that stand for one character.
QChar symbolOf(QByteArrayView word) {
    static const std::pair<const char *, char16_t> symbols[] = {
        {"line", u'\n'},          {"tab", u'\t'},           {"emdash", u'\u2014'},
        {"endash", u'\u2013'},    {"lquote", u'\u2018'},    {"rquote", u'\u2019'},
        {"ldblquote", u'\u201c'}, {"rdblquote", u'\u201d'}, {"bullet", u'\u2022'}};
    for (const auto &[name, c] : symbols)
        if (word == name)
            return QChar(c);
    // A null character tells word() that the name is no symbol.
    return QChar();
}

// -1 marks a character that is no hex digit, so both digits must be tested before they are
// combined.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Group {
    bool skip = false;
    int unicodeSkip = 1; // \ucN: the characters standing in for each \uN
};

// Reads the bytes in one pass. read() splits them into braces, controls and text,
// controlSymbolOrWord() parses what follows a backslash, and word() acts on it. Text collects in
// m_cell, moves to m_row at \cell and to m_table at \row. The reader holds a view, so the bytes
// must outlive it, and one object serves one read().
class RtfReader {
public:
    explicit RtfReader(QByteArrayView rtf) : m_rtf(rtf) {}

    std::optional<PastedTable> read() {
        if (!m_rtf.startsWith("{\\rtf"))
            return std::nullopt;
        // A base group lies under the text's own, so m_groups.back() is valid from here on.
        m_groups.push_back(Group());
        const qsizetype n = m_rtf.size();
        while (m_at < n) {
            const char c = m_rtf.at(m_at++);
            if (c == '{') {
                // A group starts with its parent's state; a text that never
                // closes its groups is read to its end all the same.
                m_groups.push_back(m_groups.back());
            } else if (c == '}') {
                // A surplus '}' leaves the base group in place; popping it would leave back()
                // without an element.
                if (m_groups.size() > 1)
                    m_groups.pop_back();
            } else if (c == '\\') {
                controlSymbolOrWord();
            } else if (c == '\r' || c == '\n') {
                // Line breaks in the source merely wrap it; a new line in a cell comes from words
                // such as \par or \line.
                continue;
            } else {
                text(codePageChar(uchar(c)));
            }
        }
        // Rows are added at \row, so cells without a closing \row make no table.
        if (m_table.rows.empty())
            return std::nullopt;
        return m_table;
    }

private:
    bool skipping() const { return m_groups.back().skip; }

    void text(QChar c) {
        if (skipping())
            return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        m_cell += c;
    }

    void controlSymbolOrWord() {
        const qsizetype n = m_rtf.size();
        if (m_at >= n)
            return;
        const char c = m_rtf.at(m_at);
        // A control symbol is one character with no parameter and no delimiting space, so a space
        // after it is text.
        if (!isLetter(c)) {
            ++m_at;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                text(QChar(char16_t(c)));
                break;
            case '\'':
                // Two hex digits make one byte: \'e9 is 14 * 16 + 9 = 233, an e with an acute
                // accent. Without two digits just the quote is consumed and what follows is read
                // as text.
                if (m_at + 1 < n && hexValue(m_rtf.at(m_at)) >= 0 &&
                    hexValue(m_rtf.at(m_at + 1)) >= 0) {
                    text(codePageChar(
                        uchar(hexValue(m_rtf.at(m_at)) * 16 + hexValue(m_rtf.at(m_at + 1)))));
                    m_at += 2;
                }
                break;
            case '~':
                text(QChar(u'\u00a0'));
                break;
            case '_':
                text(QChar(u'-'));
                break;
            case '*':
                // \* announces a destination that readers may ignore; here the rest of the group
                // is dropped, whatever word follows.
                m_groups.back().skip = true;
                break;
            case '\r':
            case '\n':
                word("par", false, 0);
                break;
            default:
                break;
            }
            return;
        }
        const qsizetype start = m_at;
        while (m_at < n && m_at - start < 32 && isLetter(m_rtf.at(m_at)))
            ++m_at;
        const QByteArrayView name = m_rtf.sliced(start, m_at - start);
        bool hasParameter = false;
        bool negative = false;
        long long parameter = 0;
        if (m_at < n && m_rtf.at(m_at) == '-') {
            negative = true;
            ++m_at;
        }
        // Ten digits at most keep the value below 10,000,000,000, well inside a long long.
        const qsizetype digits = m_at;
        while (m_at < n && m_at - digits < 10 && m_rtf.at(m_at) >= '0' && m_rtf.at(m_at) <= '9')
            parameter = parameter * 10 + (m_rtf.at(m_at++) - '0');
        hasParameter = m_at > digits;
        if (negative)
            parameter = -parameter;
        // One space after a word ends it and is no text; a second space belongs to the cell.
        if (m_at < n && m_rtf.at(m_at) == ' ')
            ++m_at;
        word(name, hasParameter, parameter);
    }

    void word(QByteArrayView name, bool hasParameter, long long parameter) {
        // The mark stays until the group's '}', and groups opened inside inherit it.
        if (isSkippedDestination(name)) {
            m_groups.back().skip = true;
            return;
        }
        if (name == "u" && hasParameter) {
            if (!skipping())
                m_cell += QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter));
            m_pendingSkip = m_groups.back().unicodeSkip;
            return;
        }
        // Any other word ends the characters standing in for a \uN.
        m_pendingSkip = 0;
        if (name == "uc") {
            // Held to 0 to 8, so that a damaged count cannot swallow the text that follows.
            m_groups.back().unicodeSkip = hasParameter ? int(qBound(0LL, parameter, 8LL)) : 1;
        } else if (name == "intbl") {
            // The flag decides what \par does. It is not part of the group state, so a '}' leaves
            // it as it is.
            m_inTable = true;
        } else if (name == "pard") {
            // \pard resets the paragraph, so a paragraph of the table has to repeat \intbl after
            // it.
            m_inTable = false;
        } else if (name == "cell") {
            // An empty cell is added too, which keeps later cells in their columns. For \intbl
            // a\cell b\cell\row the row becomes "a", "b".
            if (!skipping()) {
                m_row << m_cell;
                m_cell.clear();
            }
        } else if (name == "row") {
            if (!skipping()) {
                // A \row with no cells before it adds no empty row. Text after the last \cell is
                // dropped with m_cell.
                if (!m_row.isEmpty())
                    m_table.rows.push_back(m_row);
                m_row.clear();
                m_cell.clear();
            }
        } else if (name == "par" || name == "sect" || name == "page") {
            // A paragraph inside a cell is a line of it; outside the table
            // its text is none of the table's.
            if (m_inTable)
                text(QChar(u'\n'));
            else if (!skipping())
                m_cell.clear();
        } else if (const QChar symbol = symbolOf(name); !symbol.isNull()) {
            text(symbol);
        }
    }

    QByteArrayView m_rtf;
    qsizetype m_at = 0;
    std::vector<Group> m_groups;
    int m_pendingSkip = 0;
    bool m_inTable = false;
    QString m_cell;
    QStringList m_row;
    PastedTable m_table;
};

} // namespace

// The temporary reader and its view last until the end of this statement, while rtf is still
// alive.
std::optional<PastedTable> readRtfTable(const QByteArray &rtf) {
    return RtfReader(rtf).read();
}

} // namespace tessary
