// The record source of the data table: the whole SQL text and its parts kept
// in step.

#include "platform/vb/err.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/dvw.h"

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
    const vb::Variant open =
        SchemaValue(31, QStringLiteral("QUOTE"), QStringLiteral("LiteralValue"));
    const vb::Variant close =
        SchemaValue(31, QStringLiteral("QUOTE_SUFFIX"), QStringLiteral("LiteralValue"));
    const QString openQuote = open.isString() ? open.stringRef() : QString();
    const QString closeQuote = close.isString() ? close.stringRef() : QString();
    // A closing quote inside a bracketed name is doubled, so that the name
    // ends where its bracket does and never earlier.
    QString result;
    result.reserve(text.size());
    bool inName = false;
    for (const QChar c : text) {
        if (c == openPlaceholder) {
            result += openQuote;
            inName = true;
        } else if (c == closePlaceholder) {
            result += closeQuote;
            inName = false;
        } else if (inName && closeQuote.size() == 1 && c == closeQuote.front()) {
            result += closeQuote + closeQuote;
        } else {
            result += c;
        }
    }
    return result;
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
    // semicolon ends the statement.
    QString text;
    text.reserve(mstrRecordSource.size());
    bool afterBlank = true;
    for (const QChar c : mstrRecordSource) {
        if (c == u';')
            break;
        if (c.unicode() > 32) {
            text += c;
            afterBlank = false;
        } else if (!afterBlank) {
            text += u' ';
            afterBlank = true;
        }
    }

    // Trailing white space is no part of the last clause: composing the parts
    // again must give back the same text.
    if (text.endsWith(u' '))
        text.chop(1);

    QString select, from, where, orderBy;
    if (!text.isEmpty()) {
        if (!text.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive))
            vb::raiseError(5);
        const qsizetype fromAt = findKeyword(text, QLatin1String(" FROM "), 7);
        if (fromAt < 0)
            vb::raiseError(5);
        select = text.mid(7, fromAt - 7);
        const qsizetype fromStart = fromAt + 6;
        const qsizetype whereAt = findKeyword(text, QLatin1String(" WHERE "), fromStart);
        qsizetype fromEnd = text.size();
        qsizetype orderAt = -1;
        if (whereAt >= 0) {
            fromEnd = whereAt;
            const qsizetype whereStart = whereAt + 7;
            orderAt = findKeyword(text, QLatin1String(" ORDER BY "), whereStart);
            where = text.mid(whereStart, (orderAt >= 0 ? orderAt : text.size()) - whereStart);
        } else {
            orderAt = findKeyword(text, QLatin1String(" ORDER BY "), fromStart);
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
