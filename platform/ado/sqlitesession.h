#pragma once

#include "platform/ado/openedactions.h"
#include "platform/ado/preparedstatement.h"
#include "platform/ado/provider.h"
#include "platform/ado/sqlitestatement.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

namespace ado::sqlite {

// What the engine tells of one table or view.
struct TableInfo {
    struct Column {
        QString name;
        QString declaredType;
        bool notNull = false;
        int primaryKeyIndex = 0; // 1-based position in the primary key, 0 when none
        vb::Variant defaultValue;
    };
    QString name; // as stored
    bool isView = false;
    bool withoutRowid = false;
    std::vector<Column> columns;
    int rowidAlias = -1;             // the INTEGER PRIMARY KEY column, when there is one
    std::vector<QString> primaryKey; // in key order
    bool hasAutoincrement = false;
    int columnIndex(const QString &name) const; // -1 when absent
};

// Opens the file for the database (a new handle in place of the one it
// had, which goes once its statements are finalized): extended result
// codes, foreign keys enforced, the busy timeout set. Raises the engine's
// error when the file cannot be opened or is no database; returns whether
// it is open for reading only.
bool openHandle(Database &database, const QString &path, bool readOnly, int busyTimeout);

class SqliteSession : public Session, public StatementPreparer, public OpenedActionCounter {
public:
    SqliteSession(DatabasePtr database, QString path, bool readOnly, int busyTimeout,
                  QString extendedProperties);
    ~SqliteSession() override;

    sqlite3 *handle() const { return m_database->db; }
    const QString &path() const { return m_path; }

    void close() override;
    bool readOnly() const override { return m_readOnly; }
    std::vector<ProviderProperty> properties() const override;
    void setProperty(const QString &name, const vb::Variant &value) override;
    RowsetPtr execute(const CommandRequest &command, std::int64_t &recordsAffected) override;
    RowsetPtr openRowset(const CommandRequest &command) override;
    std::vector<ParameterInfo> describeParameters(const CommandRequest &command) override;
    std::unique_ptr<PreparedStatement> prepareStatement(const QString &sql) override;
    bool bindsStoredValues() const override { return true; }
    void beginTransaction(int level) override;
    void commitTransaction(int level) override;
    void rollbackTransaction(int level) override;
    bool transactionEnded(const std::vector<ErrorRecord> &failure) const override;
    bool transactionOpen() override;
    // The file at the session's path is no longer the one it opened (moved,
    // replaced or deleted meanwhile): it is lost as a server is, and made
    // again by opening the file now at the path.
    bool lost() const override;
    QString lostFile() const override;
    void reconnect() override;
    RowsetPtr schema(int schema, const std::vector<vb::Variant> &restrictions) override;
    void beginCancellable() override;
    void endCancellable() override;
    void cancel() override;

    // Helpers shared with the rowsets.
    static QString quote(const QString &name);
    Statement prepare(const QString &sql) const;
    [[noreturn]] static void fail(sqlite3 *db, int rc, const QString &context = {});
    std::optional<TableInfo> tableInfo(const QString &name) const;
    // The stored name of a table or view named without regard to case, with
    // enclosing brackets or quotes removed ("" when none).
    QString resolveTable(const QString &name, bool *isView = nullptr) const;
    // The table or view of exactly that name (in any letter case), as the
    // engine holds its name; empty when there is none.
    QString storedTable(const QString &name, bool *isView = nullptr) const;

private:
    void run(const QString &sql) const;
    // Takes back what a script run as one transaction did so far.
    void undoScript();
    RowsetPtr rowsetOfStatement(Statement statement, const QString &fastKeysTable);
    RowsetPtr schemaColumns(const std::vector<vb::Variant> &r);
    RowsetPtr schemaTables(const std::vector<vb::Variant> &r);
    RowsetPtr schemaViews(const std::vector<vb::Variant> &r);
    RowsetPtr schemaPrimaryKeys(const std::vector<vb::Variant> &r);
    RowsetPtr schemaForeignKeys(const std::vector<vb::Variant> &r);
    RowsetPtr schemaIndexes(const std::vector<vb::Variant> &r);
    RowsetPtr schemaProcedures(const std::vector<vb::Variant> &r);
    RowsetPtr schemaProviderTypes(const std::vector<vb::Variant> &r);
    RowsetPtr schemaLiterals();
    RowsetPtr schemaKeywords();
    RowsetPtr schemaCatalogs();
    RowsetPtr schemaSchemata();
    std::vector<QString> objectNames(const QString &type) const;

    DatabasePtr m_database;
    QString m_path;
    bool m_readOnly;
    int m_busyTimeout;
    QString m_extendedProperties;
    int m_engineType = 5;
    // A cancellable call runs (see Session::cancel); the engine's progress
    // callback stops its statement once cancel was asked for. Only that
    // statement: an interrupt of the whole connection would also fail the
    // statements that other users left open until the last of them ends.
    static int progress(void *session);
    std::mutex m_cancelMutex;
    bool m_cancellable = false;
    std::atomic<bool> m_cancelled{false};
    // A script is being undone: that goes on also once cancelled.
    bool m_undoing = false;
    // A text of several statements opened as a recordset's source: what each
    // gave is kept (OpenedActionCounter::takeResultsOfLastOpen).
    bool m_keepResults = false;
};

} // namespace ado::sqlite
