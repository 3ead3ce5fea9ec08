#include "tessary/model/treewindow/renamestatement.h"

#include <QRegularExpression>

namespace tessary {

namespace {

// A rename per provider. In the text, {s} is the schema, {o} the old name
// and {n} the new one; {i:x} writes x as an identifier inside the
// statement's quote character, with that character doubled. When the
// statement passes the names in a literal, apostrophes are doubled after.
struct Rename {
    const char *providerKey;
    const char *statement;
    QChar quote;
    bool literal;
};

constexpr Rename renames[] = {
    {"SQLOLEDB.1", "sp_rename '\"{i:s}\".\"{i:o}\"','{n}'", u'"', true},
    {"OraOLEDB.Oracle.1", "RENAME \"{i:o}\" TO \"{i:n}\"", u'"', false},
    {"~myodbc3.dll", "ALTER TABLE `{i:o}` RENAME TO `{i:n}`", u'`', false},
    {"~libmaodbc.so", "ALTER TABLE `{i:o}` RENAME TO `{i:n}`", u'`', false},
    {"ASAProv.80", "exec sp_rename '{o}','{n}'", u'"', true},
    {"~DBODBC8.DLL", "exec sp_rename '{o}','{n}'", u'"', true},
    {"Sybase.ASEOLEDBProvider.2", "exec sp_rename '{o}','{n}'", u'"', true},
    {"SQLite", "ALTER TABLE \"{i:o}\" RENAME TO \"{i:n}\"", u'"', false},
    {"~psqlodbcw.so", "ALTER TABLE \"{i:s}\".\"{i:o}\" RENAME TO \"{i:n}\"", u'"', false},
    {"~psqlodbca.so", "ALTER TABLE \"{i:s}\".\"{i:o}\" RENAME TO \"{i:n}\"", u'"', false},
};

} // namespace

std::optional<QString> RenameStatement(const QString &providerKey, const QString &schema,
                                       const QString &oldName, const QString &newName) {
    for (const Rename &r : renames) {
        if (providerKey != QLatin1String(r.providerKey))
            continue;
        static const QRegularExpression token(QStringLiteral("\\{(i:)?([son])\\}"));
        const QString text = QString::fromLatin1(r.statement);
        QString out;
        qsizetype at = 0;
        for (auto it = token.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += text.mid(at, m.capturedStart() - at);
            at = m.capturedEnd();
            const QChar which = m.captured(2).front();
            QString value = which == u's' ? schema : which == u'o' ? oldName : newName;
            if (m.capturedLength(1))
                value.replace(r.quote, QString(2, r.quote));
            if (r.literal)
                value.replace(u'\'', QStringLiteral("''"));
            out += value;
        }
        return out + text.mid(at);
    }
    return std::nullopt;
}

} // namespace tessary
