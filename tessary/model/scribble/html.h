#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessary::HTML {

// The clipboard's "HTML Format" text around a fragment: the header with the
// zero-based offsets of the HTML and of the fragment, the prefix, the start
// comment, the fragment, the end comment and the suffix.
QString BuildCfHtml(const QString &fragment, const QString &prefix, const QString &suffix);
// The fragment of an "HTML Format" text by its StartFragment and EndFragment
// offsets; "" when either is missing or not above 0.
QString GetHtmlFragment(const QString &text);

// A name or value as HTML text made of printable ASCII alone: line feeds as
// <BR>, tabs and blanks as non-breaking spaces, carriage returns dropped and
// every other character outside "!".."z", and "&", "<", ">", as a numeric
// character reference.
QString strTHtml(const QString &text);

// The contents of every element of a tag in a text: one element per "<tag"
// (any case) after the first piece, from after its ">" up to the next
// "</tag"; an element without ">" or end tag is empty.
QStringList tagContents(const QString &text, const QString &tag);
// The text of a cell's HTML: entities (&nbsp;, &#n;, &#xh; and the named
// ones of markup) read, <br> tags as line feeds, other tags dropped. An "&"
// without ";" or a "<" without ">" stands for itself.
QString cellText(const QString &html);

} // namespace tessary::HTML
