#pragma once

#include "platform/ado/odbchandle.h"
#include "platform/ado/openedactions.h"
#include "platform/ado/preparedstatement.h"
#include "platform/ado/provider.h"

#include <optional>

namespace ado::odbc {

struct KeyedSource;
struct TablesQuery;
class OdbcRowset;

// Where the tables rowset comes from: the engine's catalog query where the
// dialect has one that gives the driver's rows, else the driver's SQLTables;
// or forced to either (for comparing them).
enum class TablesSource { Best, CatalogFunction, CatalogQuery };

// A connection to a database through an ODBC driver.
class OdbcSession : public Session, public StatementPreparer, public OpenedActionCounter {
public:
    // Connects with an ODBC connection string ("DSN=...;UID=..." or
    // "Driver={...};..."). prompt is a ConnectPromptEnum value kept as the
    // "Prompt" property; drivers are never asked to show a dialog.
    OdbcSession(const QString &odbcConnectionString, int mode, int prompt);
    ~OdbcSession() override;

    void close() override;
    bool readOnly() const override { return m_readOnly; }
    std::vector<ProviderProperty> properties() const override;
    void setProperty(const QString &name, const vb::Variant &value) override;
    RowsetPtr execute(const CommandRequest &command, std::int64_t &recordsAffected) override;
    RowsetPtr openRowset(const CommandRequest &command) override;
    std::vector<ParameterInfo> describeParameters(const CommandRequest &command) override;
    std::unique_ptr<PreparedStatement> prepareStatement(const QString &sql) override;
    void beginTransaction(int level) override;
    void commitTransaction(int level) override;
    void rollbackTransaction(int level) override;
    bool transactionEnded(const std::vector<ErrorRecord> &failure) const override;
    void leaveEndedTransaction() override;
    bool transactionOpen() override;
    RowsetPtr schema(int schema, const std::vector<vb::Variant> &restrictions) override;
    QString defaultDatabase() const override;
    void setDefaultDatabase(const QString &name) override;
    bool switchesDatabases() const override;
    bool lost() const override { return m_link && m_link->lost; }
    void reconnect() override;
    void beginCancellable() override;
    void endCancellable() override;
    void cancel() override;

    const LinkPtr &link() const { return m_link; }
    // The connection string the driver completed.
    const QString &completedConnectionString() const { return m_completed; }
    // A name of the form schema.table or table, each part quoted.
    QString quoteTableName(const QString &name) const;
    // The tables rowset (adSchemaTables) from the source given. Raises when
    // the catalog query is asked for where it cannot give the driver's rows.
    RowsetPtr tablesRowset(const std::vector<vb::Variant> &restrictions,
                           TablesSource source = TablesSource::Best);
    // The tables rowset's rows of the tables the driver lists for the
    // restrictions, matched exactly, and a list of table types.
    std::vector<Row> tableRows(const vb::Variant &catalog, const vb::Variant &schema,
                               const vb::Variant &name, const QString &types,
                               TablesSource source = TablesSource::Best);

private:
    // A new handle connected as the session was, with the given string.
    SQLHDBC connectHandle(const QString &odbcConnectionString);
    // Raises unless the connection is open and its server still there.
    void alive() const;
    QString info(SQLUSMALLINT type) const;
    SQLUINTEGER infoNumber(SQLUSMALLINT type) const;
    // A command's text as the driver gets it: a table's SELECT, a call, or
    // the text with its named parameters as "?" and their values in order.
    struct Text {
        QString sql;
        int type;
        std::vector<vb::Variant> values;
    };
    Text driverText(const CommandRequest &command, QString *table) const;
    // Lets go what closed rowsets kept on the server.
    void runLeftovers();
    std::unique_ptr<Statement> run(const CommandRequest &command, QString *table);
    // The rows of a query without a key, kept on the server and read by their
    // places (OdbcPlacedRowset); nullptr where the query has a key, the
    // engine cannot keep its rows so, or it runs inside a transaction.
    RowsetPtr openPlaced(const CommandRequest &command);
    // Every result of a text of several statements or a call, kept as
    // OpenedActionCounter's results; the rows of the last, when it has rows.
    RowsetPtr readAllResults(std::unique_ptr<Statement> statement, bool call);
    // The parameters of an SQL text: one per "?" and one per name after a
    // colon, typed where the driver can tell.
    std::vector<ParameterInfo> describeTextParameters(const QString &text);
    std::optional<KeyedSource> keyedSource(const std::vector<ColumnInfo> &columns,
                                           const QString &table);
    void runText(const QString &sql);
    // The rows of a catalog function or query; with a width, each row has
    // that many values, Null past the result's columns.
    std::vector<Row> catalogRows(const std::function<SQLRETURN(SQLHSTMT)> &call,
                                 std::size_t width = 0);
    std::vector<Row> queryRows(const QString &sql, const std::vector<vb::Variant> &parameters = {},
                               std::size_t width = 0);

    // Schema rowsets.
    RowsetPtr schemaCatalogs(const std::vector<vb::Variant> &r);
    RowsetPtr schemaSchemata(const std::vector<vb::Variant> &r);
    RowsetPtr schemaColumns(const std::vector<vb::Variant> &r);
    RowsetPtr schemaIndexes(const std::vector<vb::Variant> &r);
    RowsetPtr schemaProcedures(const std::vector<vb::Variant> &r);
    RowsetPtr schemaViews(const std::vector<vb::Variant> &r);
    RowsetPtr schemaForeignKeys(const std::vector<vb::Variant> &r);
    RowsetPtr schemaPrimaryKeys(const std::vector<vb::Variant> &r);
    RowsetPtr schemaProviderTypes(const std::vector<vb::Variant> &r);
    RowsetPtr schemaLiterals();
    // Sets what a schema rowset's rows need, before one is made.
    void beginSchema();
    // The query that gives the driver's tables rows, or null.
    const TablesQuery *tablesQuery();
    std::vector<Row> tableRowsByQuery(const TablesQuery &query, const char *condition,
                                      const std::vector<vb::Variant> &restrictions);

    LinkPtr m_link;
    QString m_completed;
    // What the session was opened with, to connect again after the server
    // went away; kept in memory only, as it holds the password.
    QString m_connectionString;
    bool m_readOnly = false;
    // For transactionOpen: a text run since the last question may have
    // begun a transaction; the last answer.
    bool m_mayHaveBegun = true;
    bool m_knownOpen = false;
    int m_prompt = 4;
    std::vector<ProviderProperty> m_fixed; // read once after connecting
    // The catalog that rows without one belong to, while a schema rowset is
    // made (drivers differ in whether their catalog rows name it).
    vb::Variant m_rowCatalog;
    vb::Variant catalogOf(const vb::Variant &value) const;
    // Whether the dialect's tables query fits this driver and its settings,
    // once known.
    std::optional<bool> m_tablesQueryFits;
    // The catalog of the tables query's rows and whether they are sorted
    // here, once read.
    vb::Variant m_tablesCatalog;
    bool m_tablesSortedHere = false;
};

} // namespace ado::odbc
