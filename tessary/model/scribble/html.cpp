#include "tessary/model/scribble/html.h"

#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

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

// The character of a tag's name in the text at a place is a name's
// (lower-case ASCII) letter in any case. No character beyond ASCII folds to
// a letter of the table's tag names.
bool nameCharIs(QStringView text, qsizetype at, char16_t lower) {
    return at < text.size() && (text.at(at).unicode() | 0x20) == lower;
}

// The rest of a tag's name from a place: its characters in any case, and no
// other name character after them.
bool nameRestIs(QStringView text, qsizetype at, const char16_t *rest) {
    for (; *rest; ++rest, ++at)
        if (!nameCharIs(text, at, *rest))
            return false;
    return at >= text.size() || !isNameChar(text.at(at));
}

// The code point of a numeric reference; code points that no text may hold
// read as the replacement character, as browsers read them. &#0; is the
// character 0 that the program writes so for a value that holds it.
char32_t codePoint(QStringView digits, bool hex) {
    constexpr char32_t Replacement = QChar::ReplacementCharacter;
    if (digits.isEmpty() || digits.size() > 8)
        return Replacement;
    // Plain digits, as the program writes them, are read here; anything
    // else as Qt reads numbers.
    char32_t code = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (hex && (u | 0x20) >= u'a' && (u | 0x20) <= u'f')
            digit = (u | 0x20) - u'a' + 10;
        if (digit < 0) {
            bool ok = false;
            const qulonglong read = digits.toULongLong(&ok, hex ? 16 : 10);
            code = ok && read <= 0x10FFFF ? char32_t(read) : Replacement;
            break;
        }
        code = code * (hex ? 16 : 10) + char32_t(digit);
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return Replacement;
    return code;
}

// What ends a run of characters that a cell shows as they are.
bool isMarkup(char16_t c) {
    return c <= u' ' ? isSpace(c) : c == u'&' || c == u'<';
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
            // An ordinary blank where a browser keeps it, between two other
            // characters; one that leads, ends or stands beside another
            // blank would be dropped or merged, and is a fixed one.
            out += i > 0 && i + 1 < text.size() && !text.at(i - 1).isSpace() &&
                           !text.at(i + 1).isSpace()
                       ? QStringLiteral(" ")
                       : QStringLiteral("&nbsp;");
        else if (u >= '!' && u <= 'z' && u != '&' && u != '<' && u != '>')
            out += c;
        else
            // Tabs and carriage returns too: as references they come back as
            // they were, where markup would turn them into blanks.
            out += QStringLiteral("&#%1;").arg(u);
    }
    return out;
}

TagMark tableTagAt(QStringView text, qsizetype at) {
    qsizetype name = at + 1;
    const bool end = name < text.size() && text.at(name) == u'/';
    if (end)
        ++name;
    TableTag tag = TableTag::None;
    if (nameCharIs(text, name, u't')) {
        if (nameRestIs(text, name + 1, u"r"))
            tag = TableTag::Tr;
        else if (nameRestIs(text, name + 1, u"d"))
            tag = TableTag::Td;
        else if (nameRestIs(text, name + 1, u"h"))
            tag = TableTag::Th;
        else if (nameRestIs(text, name + 1, u"able"))
            tag = TableTag::Table;
    } else if (nameCharIs(text, name, u'c') && nameRestIs(text, name + 1, u"aption")) {
        tag = TableTag::Caption;
    }
    return {tag, end && tag != TableTag::None};
}

// The named references that markup in the wild carries in table cells.
QChar namedReference(QStringView name) {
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

QString cellText(QStringView html) {
    const qsizetype n = html.size();
    const char16_t *in = html.utf16();
    // Most cells are plain text: nothing to read.
    qsizetype i = 0;
    while (i < n && !isMarkup(in[i]))
        ++i;
    if (i == n)
        return html.toString();
    // What a cell shows is never longer than its markup: a run of blanks
    // shows one at most, a reference or tag fewer characters than its own.
    QVarLengthArray<char16_t, 256> buffer(n + 1);
    char16_t *out = buffer.data();
    std::copy(in, in + i, out);
    qsizetype length = i;
    qsizetype lastGt = -2; // found at the first "<"
    // Runs of white space in markup read as one blank, none at the ends of
    // the cell or of its lines; references and <br> give their characters
    // as they are.
    bool blank = false;
    const auto put = [&](char16_t c) {
        if (blank && length > 0 && out[length - 1] != u'\n')
            out[length++] = u' ';
        blank = false;
        out[length++] = c;
    };
    for (; i < n; ++i) {
        const char16_t c = in[i];
        if (c <= u' ' && isSpace(c)) {
            blank = true;
            continue;
        }
        if (c == u'&') {
            // A reference is a name or number and ";" close by; anything else
            // is a plain "&", as browsers read it.
            qsizetype end = i + 1;
            while (end < n && end - i <= 32 && (isNameChar(in[end]) || in[end] == u'#'))
                ++end;
            if (end >= n || in[end] != u';' || end == i + 1) {
                put(c);
                continue;
            }
            const QStringView name = html.sliced(i + 1, end - i - 1);
            if (name.startsWith(u'#')) {
                const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
                const char32_t code = codePoint(name.sliced(hex ? 2 : 1), hex);
                if (QChar::requiresSurrogates(code)) {
                    put(QChar::highSurrogate(code));
                    put(QChar::lowSurrogate(code));
                } else {
                    put(char16_t(code));
                }
            } else if (const QChar named = namedReference(name); !named.isNull()) {
                put(named.unicode());
            } else {
                // An unknown name keeps its characters.
                for (qsizetype k = i; k <= end; ++k)
                    put(in[k]);
            }
            i = end;
            continue;
        }
        if (c == u'<') {
            // A tag starts with a name, "/" or "!"; "<" before anything else,
            // or with no ">" after it, is a plain character.
            if (lastGt == -2)
                lastGt = html.lastIndexOf(u'>');
            const char16_t next = i + 1 < n ? in[i + 1] : u'\0';
            if (i > lastGt || !(isNameChar(next) || next == u'/' || next == u'!' || next == u'?')) {
                put(c);
                continue;
            }
            const qsizetype gt = html.indexOf(u'>', i + 1);
            qsizetype nameEnd = i + 1;
            while (nameEnd < gt && isNameChar(in[nameEnd]))
                ++nameEnd;
            // <br>, <br/> and <br style=...> all break the line.
            if (nameEnd - i - 1 == 2 && (in[i + 1] | 0x20) == u'b' && (in[i + 2] | 0x20) == u'r') {
                blank = false;
                out[length++] = u'\n';
            }
            i = gt;
            continue;
        }
        // A run of plain characters goes in at once.
        qsizetype end = i + 1;
        while (end < n && !isMarkup(in[end]))
            ++end;
        put(c);
        std::copy(in + i + 1, in + end, out + length);
        length += end - i - 1;
        i = end - 1;
    }
    return QString(reinterpret_cast<const QChar *>(out), length);
}

} // namespace tessary::HTML
