// The recording provider plays engines that cannot run here: it answers
// from a script and keeps every call it was sent.
#include "platform/ado/batchinsert.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordingprovider.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

using V = vb::Variant;

// The script is a list of patterns with their answers: a statement that matches one gets the rows
// or the error filed under it. The test keeps its own pointer to the script the provider holds, so
// it can read the calls afterwards.
TEST(RecordingProvider, ConnectionsRecordStatementsAndAnswerFromTheScript) {
    auto script = std::make_shared<RecordingScript>();
    script->defaultDatabase = QStringLiteral("master");
    script->databases = {"master", "shop"};
    script->answer(
        QStringLiteral("^SELECT name FROM sys\\.databases"),
        ScriptedRows::of({"name"}, {{V(QStringLiteral("master"))}, {V(QStringLiteral("shop"))}}));
    // The native number 229 and the state 42000 are looked up again in Errors below, after the
    // DELETE has thrown.
    script->fail(QStringLiteral("^DELETE"), ErrorRecord{hr::DB_E_ERRORSINCOMMAND,
                                                        QStringLiteral("Permission denied."),
                                                        QStringLiteral("Recording"),
                                                        229,
                                                        QStringLiteral("42000"),
                                                        {},
                                                        0});
    // Comes before Open, which finds the provider by the same name in the Provider part of its
    // connection string.
    registerProvider(std::make_shared<RecordingProvider>(QStringLiteral("SQLOLEDB.1"), script));

    auto connection = std::make_shared<Connection>();
    connection->Open(QStringLiteral("Provider=SQLOLEDB.1;Data Source=far;Initial Catalog=master"));
    ASSERT_EQ(connection->State(), adStateOpen);
    RecordsetPtr rs = connection->Execute(
        QStringLiteral("SELECT name FROM sys.databases WHERE state = ?"), {V(std::int32_t(0))});
    ASSERT_EQ(rs->State(), adStateOpen);
    QStringList names;
    for (; !rs->EOF_(); rs->MoveNext())
        names << vb::CStr(rs->Fields()->Item(V(std::int32_t(0)))->Value());
    EXPECT_EQ(names, QStringList({"master", "shop"}));

    EXPECT_THROW(connection->Execute(QStringLiteral("DELETE FROM Orders")), vb::VbError);
    ASSERT_EQ(connection->Errors()->Count(), 1);
    EXPECT_EQ(connection->Errors()->Item(0)->NativeError(), 229);
    EXPECT_EQ(connection->Errors()->Item(0)->SQLState(), QStringLiteral("42000"));

    connection->setDefaultDatabase(QStringLiteral("shop"));
    EXPECT_EQ(connection->DefaultDatabase(), QStringLiteral("shop"));
    // The script lists only master and shop, so a switch to any other name is refused.
    EXPECT_THROW(connection->setDefaultDatabase(QStringLiteral("nowhere")), vb::VbError);

    const QStringList expected{"SELECT name FROM sys.databases WHERE state = ?",
                               "DELETE FROM Orders"};
    EXPECT_EQ(script->sentSql(), expected);
    // sentSql gave two statements but calls holds five entries, so calls also counts steps that
    // send no SQL. The Connect stands at index 0, which puts the SELECT with its bound 0 at index
    // 1.
    ASSERT_EQ(script->calls.size(), 5u);
    EXPECT_EQ(script->calls[0].kind, RecordedCall::Connect);
    EXPECT_EQ(script->calls[1].parameters, std::vector<V>{V(std::int32_t(0))});
}

} // namespace

namespace {

// An engine that prepares nothing gets one INSERT a row with the row's
// values bound, as it always did.
TEST(RecordingProvider, BatchInsertsSendOneRowAStatementWhereNothingIsPrepared) {
    auto script = std::make_shared<RecordingScript>();
    registerProvider(
        std::make_shared<RecordingProvider>(QStringLiteral("Recorder.Batches"), script));
    auto connection = std::make_shared<Connection>();
    connection->Open(QStringLiteral("Provider=Recorder.Batches;Data Source=far"));
    // The table and column names are passed already quoted and appear unchanged in the expected
    // SQL.
    BatchInsert insert(connection, QStringLiteral("\"SHELF\""),
                       {QStringLiteral("\"ID\""), QStringLiteral("\"NAME\"")});
    EXPECT_EQ(insert.rowsPerStatement(), 1u);
    const std::vector<Row> rows{{V(std::int32_t(1)), V(QStringLiteral("O'Hara"))},
                                {V(std::int32_t(2)), V(vb::Null)}};
    // Drops the Connect and whatever else was recorded so far, so that calls[0] and calls[1]
    // belong to rows[0] and rows[1].
    script->clearCalls();
    std::size_t done = 0;
    insert.insert(rows, done);
    EXPECT_EQ(done, 2u);
    const QString sql = QStringLiteral("INSERT INTO \"SHELF\" (\"ID\", \"NAME\") VALUES (?, ?)");
    // Two rows give the same text twice. The apostrophe in O'Hara and the Null of the second row
    // travel as parameters and never show in the SQL.
    EXPECT_EQ(script->sentSql(), QStringList({sql, sql}));
    ASSERT_EQ(script->calls.size(), 2u);
    EXPECT_EQ(script->calls[0].parameters, rows[0]);
    EXPECT_EQ(script->calls[1].parameters, rows[1]);
}

} // namespace
