// Engines without a server here: the statements the catalog and the
// connection send are recorded and compared with what each engine expects.
#include "platform/ado/connection.h"
#include "platform/ado/recordingprovider.h"
#include "platform/ado/recordset.h"
#include "platform/adox/catalog.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace ado;
using namespace adox;

namespace {

using V = vb::Variant;
// Fills the positions in a scripted row where the engine would report no value, such as the
// catalog name or the scale of an integer.
const V Null{vb::Null};

// A script that answers the schema rowsets a catalog reads for one table
// "Orders" (Id, Qty) in the given schema.
RecordingScriptPtr ordersScript(const QString &dbms, const QString &schemaName) {
    // The script is shared: the provider answers from it while the test keeps its own pointer, so
    // what was sent can be read back afterwards.
    auto script = std::make_shared<RecordingScript>();
    script->setProperty(QStringLiteral("DBMS Name"), V(dbms));
    // An empty schema name is answered as Null and not as an empty string, so the catalog sees a
    // table without a schema.
    const V schema = schemaName.isEmpty() ? Null : V(schemaName);
    script->answerSchema(
        adSchemaTables,
        ScriptedRows::of(
            {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"},
            {{Null, schema, V(QStringLiteral("Orders")), V(QStringLiteral("TABLE"))}}));
    // The order of these twelve names fixes the order of the values in both rows below; a value
    // added to one place must be added to all three.
    const QStringList columns{"TABLE_CATALOG",     "TABLE_SCHEMA",     "TABLE_NAME",
                              "COLUMN_NAME",       "ORDINAL_POSITION", "COLUMN_FLAGS",
                              "IS_NULLABLE",       "DATA_TYPE",        "CHARACTER_MAXIMUM_LENGTH",
                              "NUMERIC_PRECISION", "NUMERIC_SCALE",    "COLUMN_DEFAULT"};
    // Id refuses Null and Qty allows it, so the case that makes Qty refuse Null has a real change
    // to send.
    script->answerSchema(
        adSchemaColumns,
        ScriptedRows::of(columns,
                         {{Null, schema, V(QStringLiteral("Orders")), V(QStringLiteral("Id")),
                           V(std::int32_t(1)), V(std::int32_t(0x10)), V(false),
                           V(std::int32_t(adInteger)), Null, V(std::int32_t(10)), Null, Null},
                          {Null, schema, V(QStringLiteral("Orders")), V(QStringLiteral("Qty")),
                           V(std::int32_t(2)), V(std::int32_t(0x14)), V(true),
                           V(std::int32_t(adInteger)), Null, V(std::int32_t(10)), Null, Null}}));
    // The one index is neither primary nor unique, so it stands apart from any key and can be
    // dropped by name.
    script->answerSchema(
        adSchemaIndexes,
        ScriptedRows::of({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME",
                          "PRIMARY_KEY", "UNIQUE", "COLUMN_NAME", "ORDINAL_POSITION"},
                         {{Null, schema, V(QStringLiteral("Orders")), V(QStringLiteral("IX_Qty")),
                           V(false), V(false), V(QStringLiteral("Qty")), V(std::int32_t(1))}}));
    // This rowset and the next have column names but no rows: Orders starts without keys, which
    // leaves room for the case that adds PK_Orders.
    script->answerSchema(adSchemaPrimaryKeys,
                         ScriptedRows::of({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME",
                                           "COLUMN_NAME", "PK_NAME"}));
    script->answerSchema(adSchemaForeignKeys,
                         ScriptedRows::of({"PK_TABLE_CATALOG", "PK_TABLE_SCHEMA", "PK_TABLE_NAME",
                                           "PK_COLUMN_NAME", "FK_TABLE_CATALOG", "FK_TABLE_SCHEMA",
                                           "FK_TABLE_NAME", "FK_COLUMN_NAME", "FK_NAME"}));
    return script;
}

// The provider name is used both to register and to open, the dbms text is what the script answers
// for "DBMS Name", and the schema is the prefix expected in the statements.
struct Engine {
    const char *provider;
    const char *dbms;
    const char *schema;
};

// The change runs on the Orders table of a catalog that is already connected; the what text
// appears only in the trace of a failure.
struct DdlCase {
    const char *what;
    std::function<void(Table &)> change;
    // Per engine: SQL Server, Oracle. Each statement, with its bound values
    // after " <- " where it has some.
    QStringList sqlServer, oracle;
};

// Seven changes run against two engines, and each of the fourteen runs gets its own script,
// connection and catalog, so a rename or drop in one case cannot affect the next.
TEST(RecordedDialects, CatalogChangesAreSpelledAsEachEngineExpects) {
    const Engine sqlServer{"SQLOLEDB.1", "Microsoft SQL Server", "dbo"};
    const Engine oracle{"OraOLEDB.Oracle.1", "Oracle", "SCOTT"};
    // The two engines differ in more than quoting. SQL Server renames through a procedure whose
    // names travel as bound values, hence unquoted, while Oracle gets them as quoted identifiers
    // in the text. Oracle's table rename and index drop carry no schema prefix, though its ALTER
    // TABLE and DROP TABLE statements do.
    const DdlCase cases[] = {
        {"rename the table",
         [](Table &t) { t.setName(QStringLiteral("Sales")); },
         {"EXEC sp_rename ?, ? <- dbo.Orders, Sales"},
         {"RENAME \"Orders\" TO \"Sales\""}},
        {"rename a column",
         [](Table &t) {
             // The old name is bound as Orders.Qty, without the dbo prefix that the rename of the
             // table itself has.
             t.Columns()->Item(V(QStringLiteral("Qty")))->setName(QStringLiteral("Amount"));
         },
         {"EXEC sp_rename ?, ?, 'COLUMN' <- Orders.Qty, Amount"},
         {"ALTER TABLE \"SCOTT\".\"Orders\" RENAME COLUMN \"Qty\" TO \"Amount\""}},
        {"add a column",
         [](Table &t) { t.Columns()->Append(V(QStringLiteral("Note")), adVarWChar, 30); },
         {"ALTER TABLE [dbo].[Orders] ADD [Note] nvarchar(30)"},
         {"ALTER TABLE \"SCOTT\".\"Orders\" ADD (\"Note\" NVARCHAR2(30))"}},
        {"refuse Null",
         [](Table &t) {
             // Both engines are expected to get the column's type again together with NOT NULL, so
             // the statement depends on the type read from the scripted rowset.
             t.Columns()
                 ->Item(V(QStringLiteral("Qty")))
                 ->Properties()
                 ->Item(V(QStringLiteral("Nullable")))
                 ->setValue(V(false));
         },
         {"ALTER TABLE [dbo].[Orders] ALTER COLUMN [Qty] int NOT NULL"},
         {"ALTER TABLE \"SCOTT\".\"Orders\" MODIFY (\"Qty\" NUMBER(10) NOT NULL)"}},
        {"drop an index",
         [](Table &t) { t.Indexes()->Delete(V(QStringLiteral("IX_Qty"))); },
         {"DROP INDEX [IX_Qty] ON [dbo].[Orders]"},
         {"DROP INDEX \"IX_Qty\""}},
        {"add a primary key",
         [](Table &t) {
             // Here the key gets its name, kind and single column in one call, and that one call
             // must give one complete ADD CONSTRAINT statement.
             t.Keys()->Append(V(QStringLiteral("PK_Orders")), adKeyPrimary,
                              V(QStringLiteral("Id")));
         },
         {"ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [PK_Orders] PRIMARY KEY ([Id])"},
         {"ALTER TABLE \"SCOTT\".\"Orders\" ADD CONSTRAINT \"PK_Orders\" PRIMARY KEY (\"Id\")"}},
        {"drop the table",
         [](Table &t) { t.ParentCatalog()->Tables()->Delete(V(t.Name())); },
         {"DROP TABLE [dbo].[Orders]"},
         {"DROP TABLE \"SCOTT\".\"Orders\""}},
    };
    // The same flag picks the engine here and the expected list at the end, so the two cannot get
    // out of step.
    for (const bool isSqlServer : {true, false}) {
        const Engine &engine = isSqlServer ? sqlServer : oracle;
        for (const DdlCase &c : cases) {
            SCOPED_TRACE(std::string(engine.provider) + ": " + c.what);
            const RecordingScriptPtr script =
                ordersScript(QLatin1String(engine.dbms), QLatin1String(engine.schema));
            // Registration has to come before Open, which finds the provider by the name in the
            // connection string. Each case registers its own script under that name.
            registerProvider(
                std::make_shared<RecordingProvider>(QLatin1String(engine.provider), script));
            auto connection = std::make_shared<Connection>();
            connection->Open(
                QStringLiteral("Provider=%1;Data Source=far").arg(QLatin1String(engine.provider)));
            CatalogPtr catalog = Catalog::create();
            catalog->setActiveConnection(V(connection));
            TablePtr orders = catalog->Tables()->Item(V(QStringLiteral("Orders")));
            orders->Columns(); // read before the change
            // Connecting and reading the table have recorded calls of their own; dropping them
            // here leaves only what the change causes.
            script->clearCalls();
            c.change(*orders);
            QStringList sent;
            // Only executed statements are compared. Calls of other kinds are passed over, so the
            // catalog may read the schema again during a change without failing the case.
            for (const RecordedCall &call : script->calls) {
                if (call.kind != RecordedCall::Execute)
                    continue;
                QStringList values;
                for (const V &v : call.parameters)
                    values << vb::CStr(v);
                // For example, the text "EXEC sp_rename ?, ?" with the values dbo.Orders and Sales
                // becomes "EXEC sp_rename ?, ? <- dbo.Orders, Sales"; a statement without values
                // stays as it is.
                sent << call.text + (values.isEmpty() ? QString()
                                                      : QStringLiteral(" <- ") +
                                                            values.join(QStringLiteral(", ")));
            }
            // The whole lists are compared, so an extra, missing or reordered statement fails as
            // well as a misspelled one.
            EXPECT_EQ(sent, isSqlServer ? c.sqlServer : c.oracle);
        }
    }
}

TEST(RecordedDialects, ProvidersWithoutCatalogTablesRaise3251AndSendNothing) {
    struct Case {
        const char *provider;
        const char *dbms;
        bool appendsTable;   // else 3251
        bool appendsIndex;   // else 3251
        QString createTable; // what is sent when it does
    };
    // The two abilities are independent: Oracle refuses a new table but takes an index, SQL Server
    // takes both, and ASAProv.80 refuses both.
    const Case cases[] = {
        {"SQLOLEDB.1", "Microsoft SQL Server", true, true,
         "CREATE TABLE [Lines] ([No] int IDENTITY(1,1) PRIMARY KEY, [Text] nvarchar(80))"},
        {"OraOLEDB.Oracle.1", "Oracle", false, true, {}},
        {"ASAProv.80", "", false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider);
        const RecordingScriptPtr script = ordersScript(QLatin1String(c.dbms), {});
        registerProvider(std::make_shared<RecordingProvider>(QLatin1String(c.provider), script));
        auto connection = std::make_shared<Connection>();
        connection->Open(
            QStringLiteral("Provider=%1;Data Source=far").arg(QLatin1String(c.provider)));
        CatalogPtr catalog = Catalog::create();
        catalog->setActiveConnection(V(connection));
        // After this, the sent statements can only come from appending the table, which the check
        // for an empty list relies on.
        script->clearCalls();

        // The table is put together outside the catalog, so its columns can all go into the single
        // CREATE TABLE that the append sends.
        TablePtr lines = Table::create();
        lines->setName(QStringLiteral("Lines"));
        auto number = std::make_shared<Column>();
        number->setName(QStringLiteral("No"));
        number->setType(adInteger);
        // The test adds no key, yet the expected statement has IDENTITY(1,1) PRIMARY KEY: the
        // auto-number column becomes the primary key by itself.
        number->Properties()->Item(V(QStringLiteral("Autoincrement")))->setValue(V(true));
        lines->Columns()->Append(V(number));
        lines->Columns()->Append(V(QStringLiteral("Text")), adVarWChar, 80);
        // Both outcomes are checked against the flag: a return where a refusal was expected fails
        // in the try block, and a refusal where success was expected fails in the handler.
        try {
            catalog->Tables()->Append(V(lines));
            EXPECT_TRUE(c.appendsTable);
            EXPECT_EQ(script->sentSql(), QStringList{c.createTable});
        } catch (const vb::VbError &e) {
            EXPECT_FALSE(c.appendsTable);
            EXPECT_EQ(e.info().number, adErrFeatureNotAvailable);
            // The refusal must come before anything reaches the engine, not as an answer from it.
            EXPECT_TRUE(script->sentSql().isEmpty());
        }
        // The lookup also runs after a refused append, so the refusal must leave the catalog
        // usable.
        TablePtr orders = catalog->Tables()->Item(V(QStringLiteral("Orders")));
        try {
            orders->Indexes()->Append(V(QStringLiteral("IX_Id")), V(QStringLiteral("Id")));
            EXPECT_TRUE(c.appendsIndex);
        } catch (const vb::VbError &e) {
            EXPECT_FALSE(c.appendsIndex);
            EXPECT_EQ(e.info().number, adErrFeatureNotAvailable);
        }
    }
}

} // namespace

// A table window's fetch thread may hold the connection's handle between
// two steps of its batch while a new catalog reads the tables of the same
// connection: the catalog sends nothing to the engine until the handle is
// free, then reads every table.
TEST(RecordedDialects, ACatalogUsesTheConnectionOnlyInsideItsGate) {
    const RecordingScriptPtr script = ordersScript(QStringLiteral("MariaDB"), {});
    // For MariaDB the catalog asks how the server treats the case of table names, so the script
    // needs an answer ready; the last check of this test counts that question.
    script->answer(QStringLiteral("@@lower_case_table_names"),
                   ScriptedRows::of({QStringLiteral("case")}, {{V(std::int32_t(0))}}));
    registerProvider(std::make_shared<RecordingProvider>(QStringLiteral("Gated.Far"), script));
    auto connection = std::make_shared<Connection>();
    connection->Open(QStringLiteral("Provider=Gated.Far;Data Source=far"));
    script->clearCalls();
    ConnectionGate &gate = *connection->gate();

    // Two signals order the threads without sleeping: held says that the gate is taken, and
    // release says that it may be given up.
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&] {
        // The gate is held for as long as this object lives, which is until the lambda returns
        // after the release signal.
        ConnectionGate::Use use(&gate);
        held.set_value();
        released.wait();
    });
    // Without this wait the reader could get to the gate first and never have to wait there.
    held.get_future().wait();

    CatalogPtr catalog = Catalog::create();
    catalog->setActiveConnection(V(connection));
    // The reader writes both strings and this thread looks at them only after the join, so they
    // need no lock.
    QStringList names;
    QString failure;
    std::thread reader([&] {
        // An exception that left the thread function would end the whole process, so the error is
        // kept as text and compared after the join.
        try {
            for (const TablePtr &t : *catalog->Tables())
                names << t->Name();
        } catch (const vb::VbError &e) {
            failure = e.description();
        }
    });
    // The reader reaches the gate and waits there.
    const QDeadlineTimer limit(60000);
    // The limit of 60000 milliseconds turns a catalog that never waits into a failed check instead
    // of a test that hangs.
    while (!gate.callerWaiting() && !limit.hasExpired())
        std::this_thread::yield();
    // This and the next check must not return early: leaving the test with threads still joinable
    // would terminate the program.
    EXPECT_TRUE(gate.callerWaiting()) << "the catalog never waited for the handle";
    // The holder still has the gate here, so any call recorded by now was made without waiting for
    // it.
    EXPECT_TRUE(script->calls.empty()) << script->sentSql().join(u';').toStdString();
    release.set_value();
    holder.join();
    reader.join();
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(names, QStringList{QStringLiteral("Orders")});
    // Reading the tables asks for the server's case rule exactly once.
    EXPECT_EQ(script->sentSql().filter(QStringLiteral("lower_case")).size(), 1);
}
