#pragma once

#include <QString>
#include <QStringView>

namespace tessary::HTML {

// The clipboard's "HTML Format" text around a fragment: the header with the
// zero-based byte offsets (in UTF-8) of the HTML and of the fragment, the
// prefix, the start comment, the fragment, the end comment and the suffix.
QString BuildCfHtml(const QString &fragment, const QString &prefix, const QString &suffix);
// The fragment of an "HTML Format" text by its StartFragment and EndFragment
// byte offsets; "" when either is missing, not above 0 or past the end.
QString GetHtmlFragment(const QString &text);

// A name or value as HTML text made of printable ASCII alone: line feeds as
// <BR>, a blank between two other characters as it is, other blanks as
// non-breaking spaces (which read back as blanks), and every other character outside
// "!".."z", and "&", "<", ">", as a numeric character reference (tabs and
// carriage returns included, so that they read back as they were).
QString strTHtml(const QString &text);

// The tags a table is read by.
enum class TableTag : unsigned char { None, Table, Caption, Tr, Th, Td };

// What the "<" at a place in a text starts: a start tag ("<" and the name)
// or an end tag ("</" and the name) of one of the table's tags, named in any
// case and with nothing of a longer name after it ("<th" is no "<thead").
struct TagMark {
    TableTag tag = TableTag::None;
    bool end = false;
};
TagMark tableTagAt(QStringView text, qsizetype at);

// The character of a named reference that cells carry ("nbsp", "amp", "lt",
// "euro", ...); a null character for any other name.
QChar namedReference(QStringView name);

// The text of a cell's HTML as a browser shows it: references (&nbsp;, &#n;,
// &#xh; and the common names) read, <br> tags as line feeds, other tags
// dropped, runs of white space as one blank. An "&" that starts no
// reference, or a "<" that starts no tag, stands for itself.
QString cellText(QStringView html);

} // namespace tessary::HTML
