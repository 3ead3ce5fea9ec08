#include "platform/ado/refusal.h"

#include <QRegularExpression>

namespace ado {

namespace {

// One way an engine words a refusal: the pattern, whose named groups
// "table", "column" and "other" hold what the message names.
struct Wording {
    Refusal::Kind kind;
    const char *pattern;
    bool keyList = false; // the column group lists the columns of a key
};

// Names stand as each engine quotes them: "name" with quotes doubled inside,
// `name`, 'name', or database-qualified `db`.`name`, whose last part counts.
const Wording wordings[] = {
    // SQLite.
    {Refusal::NotNull,
     R"re(NOT NULL constraint failed: (?:"?(?<table>[^".]+)"?\.)?"?(?<column>[^",]+))re"},
    {Refusal::Unique,
     R"re(UNIQUE constraint failed: (?:"?(?<table>[^".]+)"?\.)?"?(?<column>[^",]+))re"},
    {Refusal::Unique, R"re(PRIMARY KEY must be unique)re"},
    {Refusal::ForeignKey, R"re(FOREIGN KEY constraint failed)re"},
    {Refusal::Locked, R"re(database (?:table )?is locked)re"},
    // PostgreSQL.
    {Refusal::NotNull,
     R"re(null value in column "(?<column>(?:[^"]|"")+)"(?: of relation "(?<table>(?:[^"]|"")+)")? violates not-null)re"},
    {Refusal::StillUsed,
     R"re(update or delete on table "(?<table>(?:[^"]|"")+)" violates foreign key constraint "(?:[^"]|"")+" on table "(?<other>(?:[^"]|"")+)")re"},
    {Refusal::ForeignKey,
     R"re(insert or update on table "(?<table>(?:[^"]|"")+)" violates foreign key constraint(?:.|\n)*?Key \((?<column>[^)=]+)\)=\((?:.|\n)*?\) is not present in table "(?<other>(?:[^"]|"")+)")re",
     true},
    {Refusal::ForeignKey,
     R"re(insert or update on table "(?<table>(?:[^"]|"")+)" violates foreign key constraint)re"},
    {Refusal::Unique,
     R"re(duplicate key value violates unique constraint(?:.|\n)*?Key \((?<column>[^)=]+)\)=)re",
     true},
    {Refusal::Unique, R"re(duplicate key value violates unique constraint)re"},
    {Refusal::Locked, R"re(could not obtain lock|lock timeout|deadlock detected)re"},
    // MariaDB and MySQL.
    {Refusal::ForeignKey,
     R"re(Cannot add or update a child row: a foreign key constraint fails \((?:`[^`]*`\.)?`(?<table>[^`]+)`, CONSTRAINT `[^`]*` FOREIGN KEY \((?<column>`[^)]+)\) REFERENCES `(?<other>[^`]+)`)re",
     true},
    {Refusal::StillUsed,
     R"re(Cannot delete or update a parent row: a foreign key constraint fails \((?:`[^`]*`\.)?`(?<other>[^`]+)`)re"},
    {Refusal::NotNull, R"re(Column '(?<column>[^']+)' cannot be null)re"},
    {Refusal::NotNull, R"re(Field '(?<column>[^']+)' doesn't have a default value)re"},
    {Refusal::Unique,
     R"re(Duplicate entry '(?:[^']|'')*' for key '(?:[^'.]*\.)?(?<column>[^']+)')re"},
    {Refusal::Locked, R"re(Lock wait timeout exceeded|Deadlock found)re"},
    // A value its column's type cannot hold: no rule of the table broken,
    // but the message names the column.
    {Refusal::Other, R"re(Out of range value for column '(?<column>[^']+)')re"},
    {Refusal::Other, R"re(Data too long for column '(?<column>[^']+)')re"},
    {Refusal::Other,
     R"re(Incorrect [\w ]+ value: '(?:[^']|'')*' for column (?:`[^`]*`\.)*`(?<column>[^`]+)`)re"},
    {Refusal::Other, R"re(Incorrect [\w ]+ value: '(?:[^']|'')*' for column '(?<column>[^']+)')re"},
    // A value refused before it reached the engine (a record copy's, a text
    // file's): the column, then its type in parentheses.
    {Refusal::Other,
     R"re(^The column (?<column>.+?)(?: \((?:[^()]|\([^()]*\))*\))? cannot hold the value )re"},
};

QString unquoted(const QString &name) {
    QString text = name.trimmed();
    text.replace(QLatin1String("\"\""), QLatin1String("\""));
    return text;
}

// The columns of a key as a message lists them: a, "b c" or `a`, `b c`;
// a name in quotes is read to its closing quote.
QStringList columnList(const QString &list) {
    static const QRegularExpression name(
        QStringLiteral(R"re(`((?:[^`]|``)*)`|"((?:[^"]|"")*)"|([^,\s][^,]*))re"));
    QStringList columns;
    for (auto it = name.globalMatch(list); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.hasCaptured(1))
            columns << m.captured(1).replace(QLatin1String("``"), QLatin1String("`"));
        else if (m.hasCaptured(2))
            columns << m.captured(2).replace(QLatin1String("\"\""), QLatin1String("\""));
        else
            columns << m.captured(3).trimmed();
    }
    return columns;
}

} // namespace

Refusal readRefusal(const QStringList &messages) {
    static const auto patterns = [] {
        std::vector<QRegularExpression> list;
        for (const Wording &w : wordings)
            list.emplace_back(QString::fromUtf8(w.pattern),
                              QRegularExpression::CaseInsensitiveOption);
        return list;
    }();
    for (const QString &message : messages) {
        for (std::size_t i = 0; i < std::size(wordings); ++i) {
            const QRegularExpressionMatch m = patterns[i].match(message);
            if (!m.hasMatch())
                continue;
            Refusal refusal;
            refusal.kind = wordings[i].kind;
            refusal.table = unquoted(m.captured(QStringLiteral("table")));
            const QString column = m.captured(QStringLiteral("column"));
            refusal.columns =
                wordings[i].keyList ? columnList(column) : QStringList{unquoted(column)};
            refusal.columns.removeAll(QString());
            refusal.column = refusal.columns.value(0);
            refusal.other = unquoted(m.captured(QStringLiteral("other")));
            return refusal;
        }
    }
    return {};
}

} // namespace ado
