#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tessary::HTML {

// The clipboard's "HTML Format" text around a fragment: the header with the
// zero-based byte offsets (in UTF-8) of the HTML and of the fragment, the
// prefix, the start comment, the fragment, the end comment and the suffix.
QString BuildCfHtml(const QString &fragment, const QString &prefix, const QString &suffix);
// The fragment of an "HTML Format" text by its StartFragment and EndFragment
// byte offsets; "" when either is missing, not above 0 or past the end.
QString GetHtmlFragment(const QString &text);

// A name or value as HTML text made of printable ASCII alone: line feeds as
// <BR>, blanks as non-breaking spaces, and every other character outside
// "!".."z", and "&", "<", ">", as a numeric character reference (tabs and
// carriage returns included, so that they read back as they were).
QString strTHtml(const QString &text);

// The contents of every element of the tags in a text, in order: one per
// start tag ("<" and one of the names, any case, the tag's whole name), from
// after its ">" up to the next "</name" before the next start tag, or up to
// that start tag when the end tag is missing; an element without ">" is
// empty. found, when given, gets each element's tag name.
QStringList tagContents(const QString &text, const QStringList &tags, QStringList *found = nullptr);
// The same as views into the text, which must outlive them.
QList<QStringView> tagViews(QStringView text, const QStringList &tags,
                            QStringList *found = nullptr);
// The text of a cell's HTML as a browser shows it: references (&nbsp;, &#n;,
// &#xh; and the common names) read, <br> tags as line feeds, other tags
// dropped, runs of white space as one blank. An "&" that starts no
// reference, or a "<" that starts no tag, stands for itself.
QString cellText(QStringView html);

} // namespace tessary::HTML
