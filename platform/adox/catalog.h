#pragma once

#include "platform/ado/connection.h"
#include "platform/adox/ddldialect.h"
#include "platform/adox/procedures.h"
#include "platform/adox/tables.h"
#include "platform/adox/views.h"

#include <optional>

namespace adox {

class DdlWriter;

// The tables, views and procedures of a data source, read through the schema
// rowsets of its connection and changed with the statements of its engine.
// Every failure of the engine reaches the connection's Errors; a change the
// engine cannot make raises 3251.
class Catalog : public com::Object {
public:
    static std::shared_ptr<Catalog> create();
    ~Catalog() override;

    ado::ConnectionPtr ActiveConnection() const { return m_connection; }
    // A Connection, or a connection string to open one with.
    void setActiveConnection(const vb::Variant &connection);
    // Makes a new database and connects to it (file databases only).
    ado::ConnectionPtr Create(const QString &connectionString);
    TablesPtr Tables();
    ViewsPtr Views();
    ProceduresPtr Procedures();
    QString typeName() const override { return QStringLiteral("Catalog"); }

    // For the collections: reading.
    void loadTables(adox::Tables &tables);
    void loadTable(Table &table);
    void loadViews(adox::Views &views);
    void loadProcedures(adox::Procedures &procedures);
    // The schema new tables go to ("" where the engine has none or it is implied).
    QString defaultSchema() const { return {}; }
    // Each column of a table, in order, with the type it was declared with
    // as the engine writes it ("numeric" of no precision, "int(10)
    // unsigned", "" for a SQLite column of no type), read from the engine's
    // own catalog without loading the table; empty where the engine's
    // catalog does not say.
    std::vector<std::pair<QString, QString>> declaredTypes(const QString &catalogName,
                                                           const QString &schemaName,
                                                           const QString &table) const;

    // For the collections: changing.
    void createTable(Table &table);
    void dropTable(Table &table);
    void renameTable(Table &table, const QString &name);
    void addColumn(Table &table, Column &column);
    void dropColumn(Table &table, Column &column);
    void renameColumn(Table &table, Column &column, const QString &name);
    void alterColumn(Table &table, const Column &current, const Column &changed);
    void createIndex(Table &table, Index &index);
    void dropIndex(Table &table, Index &index);
    void addKey(Table &table, Key &key);
    void dropKey(Table &table, Key &key);
    void createView(const QString &name, const QString &commandText);
    void dropView(const QString &name);

    // Several changes of tables as one. Where the engine takes them in a
    // transaction (SQLite, PostgreSQL) they run in one and a refusal rolls
    // every one back: beginChanges returns true. Elsewhere each change holds
    // at once and it returns false. On SQLite the foreign keys are left
    // unenforced while the changes run (a rebuild needs that, and the engine
    // allows it only outside a transaction) and the rows of the changed
    // table are checked against them before the commit.
    bool beginChanges();
    void commitChanges(const Table &table);
    void rollbackChanges();

    const DdlDialect &dialect() const;

    // How the engine compares names of each kind: PostgreSQL keeps "Val"
    // and "val" apart, SQLite folds case, MariaDB folds the case of columns
    // and indexes and of tables only as its settings say.
    enum class NameKind { Table, Column, Index };
    Qt::CaseSensitivity nameCase(NameKind kind) const;

protected:
    Catalog() = default;

private:
    ado::ConnectionPtr connection() const;
    DdlWriter writer() const;
    std::vector<ado::Row> schemaRows(int schema, const std::vector<vb::Variant> &restrictions,
                                     std::vector<ado::ColumnInfo> *columns = nullptr);
    void run(const QString &sql, const std::vector<vb::Variant> &parameters = {});
    // The rows of a statement, read inside the connection's gate.
    std::vector<ado::Row> query(const QString &sql,
                                const std::vector<vb::Variant> &parameters = {}) const;
    void enforceForeignKeysAgain();
    QString qualified(const Table &table) const;
    bool isSqlite() const;
    [[noreturn]] void notSupported(const QString &what) const;

    ado::ConnectionPtr m_connection;
    TablesPtr m_tables;
    ViewsPtr m_views;
    ProceduresPtr m_procedures;
    const DdlDialect *m_dialect = nullptr;
    mutable std::optional<Qt::CaseSensitivity> m_tableCase;
    bool m_foreignKeysHeld = false; // SQLite's, turned off by beginChanges
};
using CatalogPtr = std::shared_ptr<Catalog>;

} // namespace adox
