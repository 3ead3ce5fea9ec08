#pragma once

#include "platform/adox/column.h"
#include "platform/adox/ddldialect.h"
#include "platform/adox/key.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace adox {

// Writes the statements of one dialect from the catalog's objects.
class DdlWriter {
public:
    explicit DdlWriter(const DdlDialect &dialect) : m_dialect(dialect) {}
    const DdlDialect &dialect() const { return m_dialect; }

    // A name quoted, the closing quote doubled inside it.
    QString quote(const QString &name) const;
    // A table name with its schema where it has one.
    QString qualified(const QString &schemaName, const QString &name) const;
    // The type of a column: its own spelling where the engine kept one.
    QString columnType(const Column &column) const;
    // The type of an AutoNumber column; asKey: with the primary key it is.
    QString autoIncrementType(const Column &column, bool asKey) const;
    // "name type [NOT NULL] [DEFAULT ...]"; asKey gives the AutoNumber form
    // that carries the primary key.
    QString columnDefinition(const Column &column, bool asKey = false) const;
    // "PRIMARY KEY (a, b)", "UNIQUE (a)" or "FOREIGN KEY (a) REFERENCES t (b) ...".
    QString constraint(const Key &key, const QString &relatedSchema = {}) const;
    // CREATE TABLE with the columns and keys given.
    QString createTable(const QString &qualifiedName, const std::vector<ColumnPtr> &columns,
                        const std::vector<KeyPtr> &keys) const;
    // A default value as SQL: its text as read from the database, or a value
    // written as a literal.
    QString defaultText(const Column &column) const;

    // Fills a template's {parts}; unknown parts stay as they are.
    static QString fill(const char *pattern, const QHash<QString, QString> &parts);

private:
    const DdlDialect &m_dialect;
};

} // namespace adox
