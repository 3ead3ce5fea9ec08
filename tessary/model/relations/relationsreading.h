#pragma once

#include "platform/ado/connection.h"
#include "tessary/model/relations/relationentry.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary::Relations {

// A table as the engine's catalog names it.
struct TableNames {
    QString catalog;
    QString schema;
    QString name;
};

// What a table window's relations are read from, taken on the window's
// thread (from the tree, the data table and the connection file), so that
// reading them needs none of these and may run on a job's thread.
struct ReadingPlan {
    // The data table's connection, whose foreign keys are read; null: none.
    ado::ConnectionPtr keys;
    // The connection the foreign tables' columns and records are read
    // through; null: a lookup shows its key.
    ado::ConnectionPtr lookups;
    TableNames table;
    // The connection file and the table's section in it.
    QString file;
    QString section;
    // The relation entries of the connection file, in their order, up to
    // the first illegal one.
    struct Entry {
        QString value; // as written
        RelationEntry relation;
        // A lookup's foreign table where the tree shows it.
        std::optional<TableNames> foreign;
    };
    std::vector<Entry> entries;
    // Writes a name into SQL as the connection does, on any thread.
    std::function<QString(const QString &)> decorate;
    // The dialect's statement that reads the first records of a table's
    // columns; empty when it has none.
    QString sampleTerm;
};

// What the reading found: the columns a lookup shows, the foreign keys of
// the table and the keys of other tables that refer to it.
struct ReadRelations {
    // The column each entry's lookup shows (the key when nothing tells the
    // records apart), by the entry's place; empty for other entries.
    std::vector<QString> entryDisplays;
    // One row of a foreign key of the table: a first column looks up the
    // referenced table, a later one is no lookup.
    struct KeyColumn {
        QString column;
        bool first = false;
        QString table;   // the referenced table's name
        QString field;   // its column
        QString display; // the column its lookup shows
    };
    std::vector<KeyColumn> keys;
    // A key of another table that refers to this one, as (this table's
    // column, the child table, its column) and how many columns it has.
    struct ChildKey {
        QString column;
        QString child;
        QString childColumn;
        int columns = 0;
    };
    std::vector<ChildKey> children;
};

// One reading of a table window's relations from the engine. read runs on
// any thread (a refresh's job, or the window's thread where nothing waits);
// the window's thread takes the result once complete says it is whole: a
// reading stopped by a cancel or a connection given up is not, and the
// window keeps what it showed.
class RelationsReading {
public:
    explicit RelationsReading(ReadingPlan plan);

    // Reads; a cancel, or the connection given up, ends it (raised again,
    // so that the job ends with it); other failures leave that part out.
    void read();
    bool complete() const { return m_complete.load(std::memory_order_acquire); }

    const ReadingPlan &plan() const { return m_plan; }
    // Only once complete.
    const ReadRelations &result() const { return m_result; }

private:
    QString displayColumnOf(const TableNames &foreign, const QString &key);
    void readForeignKeys();
    void readReferencingTables();

    ReadingPlan m_plan;
    ReadRelations m_result;
    // The columns read for each foreign table and key, as several lookups
    // may show the same table.
    std::vector<std::pair<QStringList, QString>> m_displays;
    std::atomic<bool> m_complete{false};
};

} // namespace tessary::Relations
