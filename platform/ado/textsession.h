#pragma once

#include "platform/ado/openedactions.h"
#include "platform/ado/provider.h"
#include "platform/ado/textlayout.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>

struct sqlite3_context;
struct sqlite3_value;

namespace ado {
class ConnectionString;
namespace sqlite {
class SqliteSession;
}
} // namespace ado

namespace ado::text {

// True when a connection's extended properties name the text format ("Text",
// optionally followed by ";" and settings).
bool isTextFormat(const QString &extendedProperties);

// A folder of text files opened as a database: each file (*.txt, *.csv,
// *.tab, *.asc, or any file schema.ini has a section for) is a table, named
// after the file with its last "." written as "#" ("orders.csv" is the table
// orders#csv). The rows are read into an in-memory engine, so that every
// query the file database runs works on them; a file changed on disk, or a
// changed schema.ini, is read again before the next command. Rows can be
// appended (through a recordset or INSERT), and the line goes to the file at
// once; rows in a text file cannot be changed or deleted in place. CREATE
// TABLE makes a new file with its schema.ini section, DROP TABLE removes
// both.
class TextSession : public Session, public OpenedActionCounter {
public:
    static std::unique_ptr<Session> open(const ConnectionString &options, int mode);
    ~TextSession() override;

    void close() override;
    bool readOnly() const override { return m_readOnly; }
    std::vector<ProviderProperty> properties() const override;
    void setProperty(const QString &name, const vb::Variant &value) override;
    RowsetPtr execute(const CommandRequest &command, std::int64_t &recordsAffected) override;
    RowsetPtr openRowset(const CommandRequest &command) override;
    std::int64_t recordsAffectedByLastOpen() const override;
    std::vector<ParameterInfo> describeParameters(const CommandRequest &command) override;
    void beginTransaction(int level) override;
    void commitTransaction(int level) override;
    void rollbackTransaction(int level) override;
    RowsetPtr schema(int schema, const std::vector<vb::Variant> &restrictions) override;

    // The table name of a file name, and back.
    static QString tableOfFile(const QString &fileName);
    static QString fileOfTable(const QString &table);

private:
    struct Table {
        QString fileName; // in the folder
        qint64 size = -1;
        QDateTime modified;
        TextLayout layout;
        QString lineEnd = QStringLiteral("\n");
        QString broken;       // why the file could not be read; empty when loaded
        bool skipped = false; // broken, and not merely empty
    };

    TextSession(QString folder, bool readOnly, QString extendedProperties,
                std::unique_ptr<sqlite::SqliteSession> engine);
    void sync(const QString &commandText);
    void load(Table &table, const QString &name);
    void createTriggers(const QString &name, const Table &table);
    void adoptSchemaChanges();
    // The type of a column of no declared type, by the values the table
    // holds in it; adVariant for text.
    DataTypeEnum typeOfValues(const QString &table, const QString &column) const;
    QStringList engineTables() const;
    QStringList tableFiles() const;
    QString skippedFiles() const;
    void appendRow(sqlite3_context *context, int argc, sqlite3_value **argv);
    static void appendFunction(sqlite3_context *context, int argc, sqlite3_value **argv);

    QString m_folder; // with its trailing separator
    bool m_readOnly;
    QString m_extendedProperties;
    std::unique_ptr<sqlite::SqliteSession> m_engine;
    std::map<QString, Table> m_tables; // by the table name in lower case
    QDateTime m_schemaIniModified;
    bool m_adopting = false;
    // The size of each table's file as each open transaction level began:
    // lines appended since are taken off again when the level rolls back.
    std::map<int, std::map<QString, qint64>> m_sizesAtLevel;
};

} // namespace ado::text
