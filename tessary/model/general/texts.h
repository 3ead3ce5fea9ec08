#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Small routines on texts, SQL comments, regular expressions and folders.
namespace tessary::Global {

// True when any single character of chars occurs in text; false for empty chars.
bool ContainsAnyChar(const QString &text, const QString &chars);

// The text with every SQL comment ("--" up to the next carriage return,
// "/*" through "*/") replaced by blanks, so that positions in both agree.
// Quotes are not recognised.
QString StripSqlComments(const QString &text);

// The first word of an SQL text in capitals, blanks and comments before it
// skipped (a line comment ends at a carriage return or a line feed); empty
// when the text starts with no word.
QString FirstSqlWord(const QString &text);

// Whether a command only reads rows: one statement that starts as a query
// and names nothing that writes. Anything else counts as an action, which
// runs again only when the user says so; a word taken for an action by
// mistake costs a question, never a change.
bool OnlyReadsRows(const QString &sql);

// The statements of a script, each without its semicolon and the blanks
// around it, in their order; literals, quoted names, comments and
// dollar-quoted bodies end none.
QStringList SqlStatements(const QString &text);

// Whether text begins with words, any run of white space counting as one
// blank and letters compared without regard to case. Gives the 1-based
// position after the match, or 0. The words must stand whole in the text:
// a text that ends inside them, or a word that runs on in the text
// ("CREATE VIEWS" for "CREATE VIEW"), gives 0.
std::int32_t MatchWordsAt(const QString &text, const QString &words);

// The first match of a case-sensitive pattern in text, or "". A bad pattern
// raises 5017.
QString FirstRegExpMatch(const QString &text, const QString &pattern);

// Creates every missing folder above the last component of path (the last
// component is a file to be written and is not created). Errors are ignored.
void CreateFolderPath(const QString &path);

} // namespace tessary::Global
