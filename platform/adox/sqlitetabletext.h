#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace adox {

// The statement a SQLite table was made with, as the engine keeps it, taken
// apart into what a rebuild writes again: each column's definition (its
// name, its declared type and its constraints, each as written) and each
// constraint of the table. Put together again unchanged it gives the very
// same text, comments and blanks included.
class SqliteTableText {
public:
    // What a constraint is about, where a key of the table is.
    enum class Kind { Other, PrimaryKey, Unique, ForeignKey, NotNull, Null, Default };
    struct Constraint {
        QString text; // as written, with the blanks before it
        Kind kind = Kind::Other;
        QStringList columns;  // a key's columns (a column's own: none)
        QString relatedTable; // a foreign key's table
    };
    struct ColumnDefinition {
        QString lead; // the blanks before the name
        QString name; // as written (quoted where it was)
        QString type; // as written, with the blanks before it; empty for none
        std::vector<Constraint> constraints;
        QString trail; // blanks and comments before the comma that ends it
        // The name without its quotes.
        QString plainName() const;
    };

    // Nothing where the text is no CREATE TABLE with a list of columns.
    static std::optional<SqliteTableText> parse(const QString &sql);
    QString text() const;

    QString head; // "CREATE TABLE name(" up to and with the parenthesis
    std::vector<ColumnDefinition> columns;
    std::vector<Constraint> tableConstraints; // each with the blanks before it
    QString tail;                             // ")" and what follows it
    // The table keeps no row id (WITHOUT ROWID).
    bool withoutRowid = false;

    // A name as SQLite reads it: without its quotes, doubled quotes single.
    static QString unquote(const QString &name);
};

} // namespace adox
