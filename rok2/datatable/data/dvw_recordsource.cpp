// The record source of the data table: the whole SQL text and its parts kept
// in step.

#include "platform/ado/adoconstants.h"
#include "platform/ado/quotedname.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/dvw.h"

#include <algorithm>

namespace CorvaneVm2 {

namespace {

const QString crlf = QStringLiteral("\r\n");
constexpr QChar openPlaceholder(1);
constexpr QChar closePlaceholder(2);

// Finds `word` (blanks included) without regard to case, from `from` on.
qsizetype findKeyword(const QString &text, QLatin1StringView word, qsizetype from) {
    return text.indexOf(word, from, Qt::CaseInsensitive);
}

} // namespace

QString dvw::QuoteIdentifiers(const QString &text) const {
    const vb::Variant open = SchemaValue(ado::adSchemaDBInfoLiterals, QStringLiteral("QUOTE"),
                                         QStringLiteral("LiteralValue"));
    const vb::Variant close =
        SchemaValue(ado::adSchemaDBInfoLiterals, QStringLiteral("QUOTE_SUFFIX"),
                    QStringLiteral("LiteralValue"));
    const QString openQuote = open.isString() ? open.stringRef() : QString();
    const QString closeQuote = close.isString() ? close.stringRef() : QString();
    return ReplaceNamePlaceholders(text, openQuote, closeQuote);
}

QString dvw::ReplaceNamePlaceholders(const QString &text, const QString &openQuote,
                                     const QString &closeQuote) {
    // The stand-ins mark a name only where the text is SQL itself: a name
    // already quoted, a literal or a comment is data and stays as written,
    // whatever characters it holds. A closing quote inside a bracketed name
    // is doubled, so that the name ends where its bracket does.
    const QChar dialectOpen = openQuote.size() == 1 ? openQuote.front() : QChar();
    const QChar dialectClose = closeQuote.size() == 1 ? closeQuote.front() : dialectOpen;
    // MariaDB (quoting with backticks) reads a backslash in a literal as an
    // escape of the next character.
    const bool backslashEscapes = dialectOpen == u'`';
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    bool inName = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inName) {
            if (c == closePlaceholder) {
                result += closeQuote;
                inName = false;
            } else if (closeQuote.size() == 1 && c == closeQuote.front()) {
                result += closeQuote + closeQuote;
            } else {
                result += c;
            }
            continue;
        }
        if (c == openPlaceholder) {
            result += openQuote;
            inName = true;
            continue;
        }
        if (c == closePlaceholder) {
            result += closeQuote;
            continue;
        }
        // The end of a quoted part that starts here, or -1 when none does.
        QChar closing;
        if (c == u'\'' || c == u'"' || c == u'`')
            closing = c;
        else if (!dialectOpen.isNull() && c == dialectOpen)
            closing = dialectClose;
        if (!closing.isNull()) {
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (backslashEscapes && c != u'`' && text[j] == u'\\' && j + 1 < n) {
                    ++j;
                    continue;
                }
                if (text[j] == closing) {
                    if (j + 1 < n && text[j + 1] == closing) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            const qsizetype end = std::min(j, n - 1);
            result += QStringView(text).mid(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            qsizetype end = text.indexOf(u'\n', i);
            if (end < 0)
                end = n - 1;
            result += QStringView(text).mid(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n - 1 : end + 1;
            result += QStringView(text).mid(i, end - i + 1);
            i = end;
            continue;
        }
        result += c;
    }
    return result;
}

QString dvw::QuotedName(const QString &name) const {
    const vb::Variant open = SchemaValue(ado::adSchemaDBInfoLiterals, QStringLiteral("QUOTE"),
                                         QStringLiteral("LiteralValue"));
    const vb::Variant close =
        SchemaValue(ado::adSchemaDBInfoLiterals, QStringLiteral("QUOTE_SUFFIX"),
                    QStringLiteral("LiteralValue"));
    const QString openQuote = open.isString() ? open.stringRef() : QString();
    // Without a connection (or a quote of its provider) the criterion goes
    // to the recordset's filter, which reads a name in brackets.
    if (!mConnection || openQuote.trimmed().isEmpty())
        return basSqlSupport::BracketName(name).stringRef();
    const QString closeQuote =
        close.isString() && !close.stringRef().isEmpty() ? close.stringRef() : openQuote;
    return ado::quotedName(name, openQuote, closeQuote);
}

void dvw::setQuotedPart(QString &member, const QString &value, const char *notice) {
    member = QuoteIdentifiers(value);
    ComposeRecordSource();
    notify(notice);
}

void dvw::setSqlSelect(const QString &strSelect) {
    setQuotedPart(mstrSqlSelect, strSelect, "SqlSelect");
}

void dvw::setSqlFrom(const QString &strFrom) {
    setQuotedPart(mstrSqlFrom, strFrom, "SqlFrom");
}

void dvw::setSqlWhere(const QString &strWhere) {
    setQuotedPart(mstrSqlWhere, strWhere, "SqlWhere");
}

void dvw::setSqlOrderBy(const QString &strOrderBy) {
    setQuotedPart(mstrSqlOrderBy, strOrderBy, "SqlOrderBy");
}

void dvw::setOrderBy(const QString &strOrderBy) {
    setQuotedPart(mstrOrderBy, strOrderBy, "OrderBy");
}

void dvw::setFilter(const QString &strFilter) {
    mstrFilter = QuoteIdentifiers(strFilter);
    SetToolButtonValue(QStringLiteral("Filter"), mstrFilter.isEmpty() ? 0 : 1);
    if (!mConnection) {
        // Without a connection the filter works on the bound recordset at once.
        ApplyRecordsetFilter(mstrFilter);
    } else {
        ComposeRecordSource();
    }
    notify("Filter");
}

QString dvw::WhereClause() const {
    // The filter is written as the recordset's filters are, LIKE with * and
    // ?; the engine reads % and _.
    const QString filter = basSqlSupport::EngineLikePatterns(mstrFilter);
    if (!mstrSqlWhere.isEmpty() && !filter.isEmpty())
        return QStringLiteral("WHERE (") + mstrSqlWhere + QStringLiteral(") AND") + crlf + u'(' +
               filter + u')' + crlf;
    if (!mstrSqlWhere.isEmpty())
        return QStringLiteral("WHERE ") + mstrSqlWhere + crlf;
    if (!filter.isEmpty())
        return QStringLiteral("WHERE ") + filter + crlf;
    return QString();
}

void dvw::ComposeRecordSource() {
    if (mstrSqlSelect.isEmpty())
        setSqlSelect(QStringLiteral("*")); // converts, composes and notifies in turn

    QString text = QStringLiteral("SELECT ") + mstrSqlSelect + crlf;
    text += QStringLiteral("FROM ") + mstrSqlFrom + crlf;
    text += WhereClause();
    if (!mstrOrderBy.isEmpty())
        text += QStringLiteral("ORDER BY ") + mstrOrderBy;
    else if (!mstrSqlOrderBy.isEmpty())
        text += QStringLiteral("ORDER BY ") + mstrSqlOrderBy;
    mstrRecordSource = text;

    if (!UserMode())
        update();
    mstrDataMember.clear();
    SetDataLocked(true);
    notify("RecordSource");
}

void dvw::SplitRecordSource() {
    // One blank for every run of white space and control characters; a
    // semicolon ends the statement. A quoted name or a literal is copied as
    // it stands (its blanks, control characters and semicolons are its own)
    // and hidden from the search for the clauses' keywords.
    QString text, masked;
    text.reserve(mstrRecordSource.size());
    masked.reserve(mstrRecordSource.size());
    bool afterBlank = true;
    const QString &source = mstrRecordSource;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u';')
            break;
        const QChar closing = c == u'['                                ? QChar(u']')
                              : (c == u'\'' || c == u'"' || c == u'`') ? c
                                                                       : QChar();
        if (!closing.isNull()) {
            qsizetype j = i + 1;
            for (; j < source.size(); ++j) {
                if (source[j] != closing)
                    continue;
                if (j + 1 < source.size() && source[j + 1] == closing) {
                    ++j;
                    continue;
                }
                break;
            }
            const qsizetype end = std::min(j, source.size() - 1);
            text += QStringView(source).mid(i, end - i + 1);
            masked += QString(end - i + 1, u'_');
            i = end;
            afterBlank = false;
            continue;
        }
        if (c.unicode() > 32) {
            text += c;
            masked += c;
            afterBlank = false;
        } else if (!afterBlank) {
            text += u' ';
            masked += u' ';
            afterBlank = true;
        }
    }

    // Trailing white space is no part of the last clause: composing the parts
    // again must give back the same text.
    if (text.endsWith(u' ') && masked.endsWith(u' ')) {
        text.chop(1);
        masked.chop(1);
    }

    QString select, from, where, orderBy;
    if (!text.isEmpty()) {
        if (!masked.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive))
            vb::raiseError(5);
        const qsizetype fromAt = findKeyword(masked, QLatin1String(" FROM "), 7);
        if (fromAt < 0)
            vb::raiseError(5);
        select = text.mid(7, fromAt - 7);
        const qsizetype fromStart = fromAt + 6;
        const qsizetype whereAt = findKeyword(masked, QLatin1String(" WHERE "), fromStart);
        qsizetype fromEnd = text.size();
        qsizetype orderAt = -1;
        if (whereAt >= 0) {
            fromEnd = whereAt;
            const qsizetype whereStart = whereAt + 7;
            orderAt = findKeyword(masked, QLatin1String(" ORDER BY "), whereStart);
            where = text.mid(whereStart, (orderAt >= 0 ? orderAt : text.size()) - whereStart);
        } else {
            orderAt = findKeyword(masked, QLatin1String(" ORDER BY "), fromStart);
            if (orderAt >= 0)
                fromEnd = orderAt;
        }
        from = text.mid(fromStart, fromEnd - fromStart);
        if (orderAt >= 0)
            orderBy = text.mid(orderAt + 10);
    }

    mstrSqlSelect = select;
    mstrSqlFrom = from;
    mstrSqlWhere = where;
    mstrSqlOrderBy = orderBy;
    mstrFilter.clear();
    mstrOrderBy.clear();
    ClearFindCriterion();
    SetDataLocked(true);
}

void dvw::setRecordSource(const QString &strRecordSource) {
    mstrRecordSource = strRecordSource;
    SplitRecordSource(); // an error ends the let here, parts unchanged
    if (!UserMode())
        update();
    if (!mstrRecordSource.isEmpty())
        mstrDataMember.clear();
    for (const char *name :
         {"RecordSource", "Filter", "OrderBy", "SqlSelect", "SqlFrom", "SqlWhere", "SqlOrderBy"})
        notify(name);
}

} // namespace CorvaneVm2
