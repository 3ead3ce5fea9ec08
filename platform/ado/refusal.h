#pragma once

#include <QString>
#include <QStringList>

namespace ado {

// What an engine's message says about a change it refused, as far as the
// message itself tells: the kind of rule broken and the table and column it
// names. The engines word these apart (SQLite names "Table.column" or nothing,
// PostgreSQL quotes relation and column, MariaDB backquotes them), so a
// message names here only what it states; anything else stays empty.
struct Refusal {
    enum Kind {
        Other,      // a refusal this reader does not know
        ForeignKey, // a value refers to a row that is not there
        StillUsed,  // a row others refer to was to be deleted or changed
        NotNull,    // a column that needs a value got none
        Unique,     // a value another row has already
        Locked,     // the database is busy with another user's change
    };
    Kind kind = Other;
    QString table;       // the table the message names as refused
    QString column;      // the column it names, the first of several
    QStringList columns; // every column it names, of a key of several
    QString other;       // the referred or referring table of a foreign key
};

// Reads the messages of one failure (the run-time error's and the provider
// errors') for the first that says what was refused.
Refusal readRefusal(const QStringList &messages);

} // namespace ado
