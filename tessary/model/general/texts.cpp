/*
 * Examines and cuts SQL text, with a few helpers for patterns and folders; no results are kept
 * between calls. FirstSqlWord, OnlyReadsRows and SqlStatements scan the copy that ado::sqlCode
 * returns, in which comments are blanked, rather than the text itself. StripSqlComments runs a
 * small state machine of its own, and MatchWordsAt compares the raw text, so a comment ahead of
 * the words prevents a match there.
 */
#include "tessary/model/general/texts.h"

#include "platform/ado/parametermarkers.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace tessary::Global {

namespace {

constexpr std::int32_t errRegExpSyntax = 5017;

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

bool ContainsAnyChar(const QString &text, const QString &chars) {
    for (const QChar c : chars) {
        if (text.contains(c))
            return true;
    }
    return false;
}

QString FirstSqlWord(const QString &text) {
    // The engines' own lexer blanks the comments; a line comment ends at a
    // carriage return too, which it reads as a line feed here.
    QString copy = text;
    copy.replace(u'\r', u'\n');
    const QString code = ado::sqlCode(copy, ado::SqlLexis{});
    qsizetype i = 0;
    while (i < code.size() && code.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    while (i < code.size() && isWordChar(code.at(i)))
        ++i;
    return code.mid(start, i - start).toUpper();
}

bool OnlyReadsRows(const QString &sql) {
    static const QSet<QString> reading{QStringLiteral("SELECT"), QStringLiteral("WITH"),
                                       QStringLiteral("VALUES"), QStringLiteral("TABLE"),
                                       QStringLiteral("SHOW"),   QStringLiteral("DESCRIBE"),
                                       QStringLiteral("EXPLAIN")};
    // Looked for anywhere in the statement, because a query can carry a write: "WITH d AS (DELETE
    // ...) SELECT" starts as a query and is refused at DELETE.
    static const QSet<QString> writing{
        QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),   QStringLiteral("UPSERT"),   QStringLiteral("REPLACE"),
        QStringLiteral("INTO"),    QStringLiteral("CREATE"),   QStringLiteral("DROP"),
        QStringLiteral("ALTER"),   QStringLiteral("TRUNCATE"), QStringLiteral("RENAME"),
        QStringLiteral("GRANT"),   QStringLiteral("REVOKE"),   QStringLiteral("CALL"),
        QStringLiteral("EXEC"),    QStringLiteral("EXECUTE"),  QStringLiteral("DO"),
        QStringLiteral("LOCK"),    QStringLiteral("COPY"),     QStringLiteral("ANALYZE"),
        QStringLiteral("VACUUM"),  QStringLiteral("REINDEX"),  QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"),  QStringLiteral("PRAGMA"),   QStringLiteral("NEXTVAL"),
        QStringLiteral("SETVAL"),  QStringLiteral("SET"),      QStringLiteral("LOAD"),
        QStringLiteral("HANDLER"), QStringLiteral("COMMIT"),   QStringLiteral("ROLLBACK")};
    const QString code = ado::sqlCode(sql, ado::SqlLexis{});
    // A second statement after a semicolon is never read as a query.
    const qsizetype semicolon = code.indexOf(u';');
    // A closing semicolon is accepted: nothing is left after the one in "SELECT 1;", while "SELECT
    // 1; DROP TABLE t" is refused here, before its words are looked at.
    if (semicolon >= 0 && !code.mid(semicolon + 1).trimmed().remove(u';').isEmpty())
        return false;
    // Underscores, digits and dollar signs belong to the word, so a column last_update is one word
    // and does not count as UPDATE.
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_$]*"));
    bool first = true;
    for (auto it = word.globalMatch(code); it.hasNext();) {
        const QString w = it.next().captured().toUpper();
        if (first && !reading.contains(w))
            return false;
        first = false;
        if (writing.contains(w))
            return false;
    }
    // first is still set when no word was found, so an empty text is not taken for a query.
    return !first;
}

QStringList SqlStatements(const QString &text) {
    // The engines' own lexer: literals, quoted names and comments (dollar
    // quotes of bodies too) hold no end of a statement.
    ado::SqlLexis lexis;
    lexis.dollarQuotes = true;
    QString copy = text;
    // Replaces one character by one: offsets found in the lexed copy cut the original text below,
    // so the lengths must agree.
    copy.replace(u'\r', u'\n');
    const QString code = ado::sqlCode(copy, lexis);
    QStringList statements;
    qsizetype from = 0;
    // Runs one step past the last character, so that the end of the text closes the last statement
    // as a semicolon would. For "a; ;b" the cuts fall at 1, 3 and 5, and the blank piece between
    // is dropped.
    for (qsizetype i = 0; i <= code.size(); ++i) {
        if (i < code.size() && code.at(i) != u';')
            continue;
        // Tested on the lexed copy but taken from the original: a piece that is only a comment is
        // dropped, while a comment beside code stays in its statement.
        if (!code.mid(from, i - from).trimmed().isEmpty())
            statements << text.mid(from, i - from).trimmed();
        from = i + 1;
    }
    return statements;
}

QString StripSqlComments(const QString &text) {
    enum class State { Text, Line, Block } state = State::Text;
    QString result = text;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Null past the end, so a "-" or "/" in last place opens nothing, and i + 1 is in range
        // wherever a pair has matched.
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        switch (state) {
        case State::Text:
            if (c == u'-' && next == u'-')
                state = State::Line;
            else if (c == u'/' && next == u'*')
                state = State::Block;
            else
                continue;
            result[i] = u' ';
            result[i + 1] = u' ';
            ++i;
            break;
        case State::Line:
            // The carriage return itself is kept; a line feed is blanked with the rest of the
            // comment.
            if (c == u'\r') {
                state = State::Text;
                continue;
            }
            result[i] = u' ';
            break;
        case State::Block:
            result[i] = u' ';
            if (c == u'*' && next == u'/') {
                result[i + 1] = u' ';
                ++i;
                state = State::Text;
            }
            break;
        }
    }
    return result;
}

// Walks both texts together, i in text and w in words. "CREATE  VIEW v" against "CREATE VIEW"
// matches its last letter at index 11 and gives 13, the 1-based position of the blank that
// follows. words must have single blanks between its own words, since a run in text yields just
// one.
std::int32_t MatchWordsAt(const QString &text, const QString &words) {
    if (words.isEmpty())
        return 0;
    qsizetype w = 0;
    bool lastCounted = false; // the character before counted as itself
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c.unicode() <= 32) {
            // Skips blanks at the start of text and those after the first of a run.
            if (!lastCounted)
                continue;
            c = u' ';
            lastCounted = false;
        } else {
            lastCounted = true;
        }
        if (c.toCaseFolded() != words.at(w).toCaseFolded())
            return 0;
        if (++w == words.size()) {
            const qsizetype after = i + 1;
            // The boundary matters only when words ends in a word character; after something like
            // "(" any character may follow.
            if (isWordChar(words.back()) && after < text.size() && isWordChar(text.at(after)))
                return 0;
            return std::int32_t(after + 1);
        }
    }
    // The text ended inside the words: only blanks left over still match,
    // as the end of the text also ends the last word.
    for (; w < words.size(); ++w) {
        // For words "BEGIN " and text "BEGIN" only the blank is left over, so the result is 6,
        // just past the end.
        if (words.at(w).unicode() > 32)
            return 0;
    }
    return std::int32_t(text.size() + 1);
}

QString FirstRegExpMatch(const QString &text, const QString &pattern) {
    const QRegularExpression expression(pattern);
    // Checked first because QRegularExpression would otherwise report a bad pattern simply as no
    // match.
    if (!expression.isValid())
        vb::raiseError(errRegExpSyntax, QStringLiteral("Syntax error in regular expression"));
    const QRegularExpressionMatch match = expression.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

void CreateFolderPath(const QString &path) {
    const QString parent = QFileInfo(path).path();
    // QFileInfo gives "." for a bare file name, which has no folder to create.
    if (parent.isEmpty() || parent == QStringLiteral("."))
        return;
    QDir().mkpath(parent);
}

} // namespace tessary::Global
