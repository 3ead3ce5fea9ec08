#include "platform/ado/parametermarkers.h"

namespace ado {

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The end of a quoted part opened at `at`: the quote doubled, or after a
// backslash where the engine reads escapes, stays inside.
qsizetype skipQuoted(const QString &sql, qsizetype at, bool escapes) {
    const QChar quote = sql[at];
    for (qsizetype i = at + 1; i < sql.size(); ++i) {
        if (escapes && sql[i] == u'\\') {
            ++i;
            continue;
        }
        if (sql[i] != quote)
            continue;
        if (i + 1 < sql.size() && sql[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return sql.size();
}

// The end of a block comment opened at `at`; nested ones where the engine
// nests them.
qsizetype skipBlockComment(const QString &sql, qsizetype at, bool nested) {
    int depth = 0;
    for (qsizetype i = at; i + 1 < sql.size(); ++i) {
        if (sql[i] == u'/' && sql[i + 1] == u'*' && (nested || depth == 0)) {
            ++depth;
            ++i;
        } else if (sql[i] == u'*' && sql[i + 1] == u'/') {
            if (--depth == 0)
                return i + 2;
            ++i;
        }
    }
    return sql.size();
}

// The end of a $tag$...$tag$ literal opened at `at`, or `at` when no such
// literal opens there ($1 and names holding a dollar).
qsizetype skipDollarQuoted(const QString &sql, qsizetype at) {
    qsizetype tagEnd = at + 1;
    while (tagEnd < sql.size() && (sql[tagEnd].isLetterOrNumber() || sql[tagEnd] == u'_'))
        ++tagEnd;
    if (tagEnd >= sql.size() || sql[tagEnd] != u'$' || (tagEnd > at + 1 && sql[at + 1].isDigit()))
        return at;
    const QString delimiter = sql.mid(at, tagEnd - at + 1);
    const qsizetype end = sql.indexOf(delimiter, tagEnd + 1);
    return end < 0 ? sql.size() : end + delimiter.size();
}

// A colon starts a name where no name, number, cast (::), slice ([a:b]) or
// quoted part ends just before it. Right after another marker it does, as
// it does after the "?" that marker becomes in the positional text.
bool colonStartsName(const QString &sql, qsizetype at, bool afterMarker) {
    if (at + 1 >= sql.size() || !(sql[at + 1].isLetter() || sql[at + 1] == u'_'))
        return false;
    if (at == 0 || afterMarker)
        return true;
    const QChar before = sql[at - 1];
    return !isWordChar(before) && !QStringView(u":[]).'\"`").contains(before);
}

} // namespace

QString sqlCode(const QString &sql, const SqlLexis &lexis) {
    QString code = sql;
    const qsizetype n = sql.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (code[k] != u'\n')
                code[k] = u' ';
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        qsizetype end = i;
        bool keepQuotes = true;
        if (c == u'\'') {
            // E'...' reads backslash escapes where plain literals do not;
            // the E of a parameter's name (:E'...') is no such prefix.
            const bool escapeString = lexis.dollarQuotes && i > 0 &&
                                      (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                      (i < 2 || (!isWordChar(sql[i - 2]) && sql[i - 2] != u':'));
            end = skipQuoted(sql, i, lexis.backslashEscapes || escapeString);
        } else if (c == u'"') {
            end = skipQuoted(sql, i, lexis.backslashEscapes);
        } else if (c == u'`') {
            end = skipQuoted(sql, i, false);
        } else if ((c == u'-' && next == u'-') || (c == u'#' && lexis.hashComments)) {
            const qsizetype lineEnd = sql.indexOf(u'\n', i);
            end = lineEnd < 0 ? n : lineEnd;
            keepQuotes = false;
        } else if (c == u'/' && next == u'*') {
            end = skipBlockComment(sql, i, lexis.dollarQuotes);
            keepQuotes = false;
        } else if (c == u'$' && lexis.dollarQuotes && (i == 0 || !isWordChar(sql[i - 1]))) {
            end = skipDollarQuoted(sql, i);
        }
        if (end == i) {
            ++i;
            continue;
        }
        if (keepQuotes)
            blank(i + 1, end - 1);
        else
            blank(i, end);
        i = end;
    }
    return code;
}

std::vector<ParameterMarker> parameterMarkers(const QString &sql, const SqlLexis &lexis) {
    std::vector<ParameterMarker> markers;
    const QString code = sqlCode(sql, lexis);
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const bool afterMarker = !markers.empty() && markers.back().at + markers.back().length == i;
        if (code[i] == u'?') {
            markers.push_back({i, 1, QString()});
        } else if (code[i] == u':' && colonStartsName(code, i, afterMarker)) {
            // A name takes every character of a word, "$" too, so that no
            // part of it is read as code once the name has become "?".
            qsizetype end = i + 1;
            while (end < n && isWordChar(code[end]))
                ++end;
            markers.push_back({i, end - i, code.mid(i, end - i)});
            i = end - 1;
        }
    }
    return markers;
}

PositionalText positionalParameters(const QString &sql, const SqlLexis &lexis) {
    PositionalText result;
    qsizetype from = 0;
    for (const ParameterMarker &m : parameterMarkers(sql, lexis)) {
        result.text += QStringView(sql).mid(from, m.at - from);
        result.text += u'?';
        from = m.at + m.length;
        std::size_t parameter = result.names.size();
        if (!m.name.isEmpty()) {
            result.hasNames = true;
            for (std::size_t k = 0; k < result.names.size(); ++k)
                if (result.names[k] == m.name)
                    parameter = k;
        }
        if (parameter == result.names.size())
            result.names.push_back(m.name);
        result.valueOf.push_back(parameter);
    }
    result.text += QStringView(sql).mid(from);
    return result;
}

} // namespace ado
