#pragma once

#include <QString>

#include <cstddef>
#include <vector>

namespace ado {

// How an engine writes the parts of an SQL text in which a "?" or a colon is
// no parameter: literals, quoted names, comments.
struct SqlLexis {
    bool backslashEscapes = false; // '\'' and "\"" inside literals (MariaDB)
    bool hashComments = false;     // "#" starts a comment to the end of the line (MariaDB)
    bool dollarQuotes = false;     // $tag$...$tag$ literals and E'...' escapes (PostgreSQL)
};

// The SQL text as code: the contents of literals, quoted names and comments
// become blanks, so that words and marks found in it are the engine's own.
// Positions stay; the quote characters of literals and names stay.
QString sqlCode(const QString &sql, const SqlLexis &lexis);

// A parameter written in an SQL text: "?" or a name after a colon.
struct ParameterMarker {
    qsizetype at = 0;
    qsizetype length = 0;
    QString name; // ":name" as written; empty for "?"
};

// The parameters of an SQL text, in the order they stand.
std::vector<ParameterMarker> parameterMarkers(const QString &sql, const SqlLexis &lexis);

// An SQL text with every parameter written as "?", for engines that know no
// names. A name used twice stands for one value, as the parameters of the
// command are: one per "?" and one per name, in the order of first use.
struct PositionalText {
    QString text;
    // The parameters: the name of each ("?" marks get none).
    std::vector<QString> names;
    // For each "?" of the text, the parameter whose value it takes.
    std::vector<std::size_t> valueOf;
    bool hasNames = false;
};
PositionalText positionalParameters(const QString &sql, const SqlLexis &lexis);

} // namespace ado
