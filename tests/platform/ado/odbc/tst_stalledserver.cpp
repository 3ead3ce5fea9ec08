// A database server that stops answering in the middle of a session (its
// processes stopped, as on a hung machine): a statement, its cancel, a save
// and a close never hold the calling thread. A job not ended a moment after
// its cancel is given up with a plain cause, every call on the connection
// fails at once with that cause, its thread is left to end by itself, and
// once the server answers again the connection is made again. Each engine
// has a spare server of its own (scripts/servers.sh), so that the other
// tests keep theirs; the guard continues a stopped server also when a test
// fails.
#include "platform/ado/batchinsert.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "tests/support/errorof.h"
#include "tests/support/incaseoffreeze.h"
#include "tests/support/stallwatch.h"
#include "tests/support/stoppedserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace ado;

namespace {

using V = vb::Variant;

struct StalledSpare {
    const char *name;
    const char *environment; // the ODBC connection string
    const char *server;      // the name servers.sh knows it by
    const char *slowQuery;   // runs for half a minute
};

const StalledSpare stalledSpares[] = {
    {"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare", "SELECT pg_sleep(30), 1"},
    {"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare", "SELECT SLEEP(30), 1"},
};

// The calling thread may stand still this long at most.
constexpr qint64 StallLimit = 1000;
// Given up this long after a cancel that the server does not answer.
constexpr int GiveUpTime = 300;

bool turnUntilOr(const std::function<bool()> &done, int limit = 120000) {
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct JobEnd {
    bool ended = false;
    std::int32_t number = 0;
    QString description;
    void take(const std::exception_ptr &error) {
        ended = true;
        if (!error)
            return;
        try {
            std::rethrow_exception(error);
        } catch (const vb::VbError &e) {
            number = e.number();
            description = e.description();
        }
    }
};

class StalledServer : public testing::TestWithParam<StalledSpare> {
protected:
    void SetUp() override {
        odbc = qEnvironmentVariable(GetParam().environment);
        if (odbc.isEmpty() || qEnvironmentVariableIsEmpty("CORVANE_TEST_SERVERS_DIR"))
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        c = std::make_shared<Connection>();
        c->Open(connectionString());
        c->setGiveUpAfter(GiveUpTime);
        try {
            c->Execute(QStringLiteral("DROP TABLE st_rows"));
        } catch (const vb::VbError &) {
        }
        c->Execute(QStringLiteral("CREATE TABLE st_rows (id INTEGER PRIMARY KEY, name "
                                  "VARCHAR(20))"));
        c->Execute(QStringLiteral("INSERT INTO st_rows VALUES (1, 'one'), (2, 'two')"));
        watcher = std::make_shared<Connection>();
        watcher->Open(connectionString());
    }
    void TearDown() override {
        server.resume();
        // What the test left running ends once the server answers again.
        EXPECT_TRUE(waitForEngineThreads(std::chrono::seconds(120)));
    }
    QString connectionString() const { return QStringLiteral("Provider=MSDASQL;") + odbc; }
    // The server runs a statement of another connection than the watcher's.
    bool serverRunsOne() {
        const bool postgres = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL");
        const QString sql =
            postgres ? QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = "
                                      "'active' AND pid <> pg_backend_pid()")
                     : QStringLiteral("SELECT count(*) FROM information_schema.PROCESSLIST "
                                      "WHERE DB = DATABASE() AND COMMAND <> 'Sleep' AND ID <> "
                                      "CONNECTION_ID()");
        return vb::CLng(watcher->Execute(sql)->Fields()->Item(std::int32_t(0))->Value()) > 0;
    }
    void stopServer() {
        ASSERT_TRUE(server.stop()) << "the processes of " << GetParam().server << " not found";
    }
    // A long statement runs; the server stops (the stall watch starts
    // then); the statement is cancelled and, the server not answering, its
    // job given up a moment later with the plain cause.
    void cancelASlowStatementOnTheStoppedServer(testsupport::StallWatch &stall) {
        JobEnd slow;
        const JobPtr job = c->ExecuteJob(QString::fromLatin1(GetParam().slowQuery), {},
                                         [&](std::exception_ptr e, RecordsetPtr) { slow.take(e); });
        ASSERT_TRUE(turnUntilOr([&] { return serverRunsOne() || slow.ended; }));
        ASSERT_FALSE(slow.ended) << slow.description.toStdString();
        stopServer();
        stall.start();
        EXPECT_TRUE(job->cancel());
        ASSERT_TRUE(turnUntilOr([&] { return slow.ended; }));
        EXPECT_EQ(slow.description, Connection::givenUpText());
    }
    QStringList rowsNow() {
        QStringList all;
        const auto rs =
            watcher->Execute(QStringLiteral("SELECT id, name FROM st_rows ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext())
            all << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()) + QLatin1Char('=') +
                       vb::CStr(rs->Fields()->Item(std::int32_t(1))->Value());
        return all;
    }
    // Every call on the given-up connection fails at once with the cause.
    void expectGivenUp(const RecordsetPtr &rs) {
        EXPECT_TRUE(c->IsLost());
        EXPECT_EQ(c->State(), adStateOpen);
        QString said;
        EXPECT_NE(errorOf([&] { c->Execute(QStringLiteral("SELECT 1")); }, &said), 0);
        EXPECT_EQ(said, Connection::givenUpText());
        ASSERT_GE(c->Errors()->Count(), 1);
        EXPECT_EQ(c->Errors()->Item(0)->Description(), Connection::givenUpText());
        if (rs) {
            EXPECT_NE(errorOf([&] { rs->Requery(); }), 0);
            EXPECT_NE(errorOf([&] { rs->Resync(adAffectCurrent); }), 0);
        }
    }

    QString odbc;
    ConnectionPtr c;
    ConnectionPtr watcher;
    testsupport::StoppedServer server{QLatin1String(GetParam().server)};
};

// A long statement runs; the server stops; Escape: the cancel returns at
// once, the server does not answer it, and a moment later the statement's
// job ends with the plain cause. Meanwhile and afterwards nothing holds the
// thread; the program could end (waitForEngineThreads says what still runs);
// once the server is back the connection is made again and holds its rows.
TEST_P(StalledServer, AStatementAndItsCancelNeverHoldTheThread) {
    testsupport::StallWatch stall;
    cancelASlowStatementOnTheStoppedServer(stall);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(c->runsInBackground());
    expectGivenUp(nullptr);
    // Something is still inside the stopped server: the program would end
    // without waiting for it.
    EXPECT_FALSE(waitForEngineThreads(std::chrono::milliseconds(0)));
    c->Close();
    EXPECT_EQ(c->State(), adStateClosed);
    EXPECT_LT(stall.longest(), StallLimit);
    server.resume();
    EXPECT_TRUE(waitForEngineThreads(std::chrono::seconds(120)));
    c->Open(connectionString());
    EXPECT_EQ(vb::CLng(c->Execute(QStringLiteral("SELECT count(*) FROM st_rows"))
                           ->Fields()
                           ->Item(std::int32_t(0))
                           ->Value()),
              2);
}

// A record typed and saved into the stopped server: the save returns at
// once, Escape gives it up a moment later with the plain cause, the edit
// stays as typed, and Reconnect makes the connection again once the server
// answers. The table then holds its rows as before, or the typed value where
// the server had already taken the statement: nothing else changed.
TEST_P(StalledServer, ASaveIntoAStoppedServerIsGivenUpAndTheEditKept) {
    const RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("SELECT id, name FROM st_rows ORDER BY id")), V(c), adOpenKeyset,
             adLockOptimistic);
    rs->Fields()->Item(V(QStringLiteral("name")))->setValue(V(QStringLiteral("typed")));
    stopServer();
    testsupport::StallWatch stall;
    stall.start();
    JobEnd saved;
    const JobPtr job = rs->UpdateJob([&](std::exception_ptr e) { saved.take(e); });
    ASSERT_TRUE(job);
    // Escape once the statement has reached the server.
    ASSERT_TRUE(turnUntilOr([&] { return server.hasUnreadInput() || saved.ended; }));
    ASSERT_FALSE(saved.ended) << saved.description.toStdString();
    EXPECT_TRUE(job->cancel());
    ASSERT_TRUE(turnUntilOr([&] { return saved.ended; }));
    EXPECT_EQ(saved.description, Connection::givenUpText());
    EXPECT_EQ(rs->EditMode(), adEditInProgress);
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(V(QStringLiteral("name")))->Value()),
              QStringLiteral("typed"));
    vb::resumeNext([&] { rs->CancelUpdate(); });
    expectGivenUp(rs);
    EXPECT_LT(stall.longest(), StallLimit);
    server.resume();
    ASSERT_TRUE(waitForEngineThreads(std::chrono::seconds(120)));
    c->Reconnect();
    EXPECT_FALSE(c->IsLost());
    const QStringList now = rowsNow();
    EXPECT_TRUE(now == (QStringList{"1=one", "2=two"}) || now == (QStringList{"1=typed", "2=two"}))
        << now.join(u' ').toStdString();
    // The recordsets of before are opened again to use the new connection.
    rs->Requery();
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(V(QStringLiteral("id")))->Value()), QStringLiteral("1"));
    rs->Fields()->Item(V(QStringLiteral("name")))->setValue(V(QStringLiteral("again")));
    rs->Update();
    EXPECT_EQ(rowsNow(), (QStringList{"1=again", "2=two"}));
}

// A keyset opened as a job, as a table window opens its table: once the
// open has ended, the rows a window shows first are there without asking
// the server, also when it stopped answering just then. Should they be
// asked for all the same, the server answers again a while later, so that
// the test fails on its stall watch instead of hanging.
TEST_P(StalledServer, TheFirstRowsOfAnOpenAreShownWithoutTheServer) {
    const RecordsetPtr rs = Recordset::create();
    JobEnd opened;
    const JobPtr job = rs->OpenJob(V(QStringLiteral("SELECT id, name FROM st_rows ORDER BY id")),
                                   V(c), adOpenKeyset, adLockOptimistic, adAsyncFetch,
                                   [&](std::exception_ptr e) { opened.take(e); });
    ASSERT_TRUE(job);
    ASSERT_TRUE(turnUntilOr([&] { return opened.ended; }));
    ASSERT_EQ(opened.number, 0) << opened.description.toStdString();
    ASSERT_EQ(rs->CursorType(), adOpenKeyset);
    stopServer();
    testsupport::StallWatch stall;
    stall.start();
    QStringList shown;
    {
        testsupport::InCaseOfFreeze freeze(std::chrono::seconds(10), [&] { server.resume(); });
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            shown << vb::CStr(rs->Fields()->Item(V(QStringLiteral("id")))->Value()) +
                         QLatin1Char('=') +
                         vb::CStr(rs->Fields()->Item(V(QStringLiteral("name")))->Value());
    }
    stall.stop();
    EXPECT_LT(stall.longest(), StallLimit);
    EXPECT_EQ(shown, (QStringList{"1=one", "2=two"}));
    EXPECT_FALSE(c->IsLost());
}

// Rows added with prepared statements, then a statement that the stopped
// server never answers, given up: letting go of the prepared statements
// (the copy that made them goes) waits for the old handle's thread, never
// here, though the connection has a gate of its own by then.
TEST_P(StalledServer, LettingGoOfPreparedInsertsAfterAGiveUpNeverHoldsTheThread) {
    auto insert = std::make_unique<BatchInsert>(
        c, QStringLiteral("st_rows"), QStringList{QStringLiteral("id"), QStringLiteral("name")});
    const std::vector<Row> rows{{V(3), V(QStringLiteral("three"))},
                                {V(4), V(QStringLiteral("four"))}};
    std::size_t done = 0;
    insert->insert(rows, done);
    ASSERT_EQ(done, 2u);
    testsupport::StallWatch stall;
    cancelASlowStatementOnTheStoppedServer(stall);
    ASSERT_FALSE(HasFatalFailure());
    insert.reset();
    EXPECT_LT(stall.longest(), StallLimit);
    server.resume();
    EXPECT_TRUE(waitForEngineThreads(std::chrono::seconds(120)));
    EXPECT_EQ(rowsNow(), (QStringList{"1=one", "2=two", "3=three", "4=four"}));
}

// A database of the stopped server chosen (a node of it used in the tree)
// returns at once, and DefaultDatabase answers it. The switch is the next
// job's, on its thread: given up there with the server, the connection made
// again once the server answers still works in the database chosen.
// PostgreSQL reaches one database a connection: its own is chosen at once,
// another refused at once.
TEST_P(StalledServer, ChoosingADatabaseNeverWaitsForTheServer) {
    const bool switches = QLatin1String(GetParam().name) == QLatin1String("MariaDB");
    const QString home = c->DefaultDatabase();
    const QString far = QStringLiteral("st_far_db");
    if (switches) {
        watcher->Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + far);
        watcher->Execute(QStringLiteral("DROP TABLE IF EXISTS %1.st_far").arg(far));
        watcher->Execute(
            QStringLiteral("CREATE TABLE %1.st_far (id INTEGER PRIMARY KEY)").arg(far));
        watcher->Execute(QStringLiteral("INSERT INTO %1.st_far VALUES (7)").arg(far));
    }
    stopServer();
    testsupport::StallWatch stall;
    stall.start();
    c->useDatabase(home);
    if (!switches) {
        QString description;
        EXPECT_NE(errorOf([&] { c->useDatabase(far); }, &description), 0);
        EXPECT_TRUE(description.contains(QStringLiteral("Cannot switch to Database")));
        EXPECT_EQ(c->DefaultDatabase(), home);
        EXPECT_LT(stall.longest(), StallLimit);
        return;
    }
    c->useDatabase(far);
    EXPECT_EQ(c->DefaultDatabase(), far);
    EXPECT_LT(stall.longest(), StallLimit) << "the choice waited for the server";
    JobEnd read;
    const JobPtr job = c->ExecuteJob(QStringLiteral("SELECT id FROM st_far"), {},
                                     [&](std::exception_ptr e, RecordsetPtr) { read.take(e); });
    EXPECT_FALSE(turnUntilOr([&] { return read.ended; }, 300)) << read.description.toStdString();
    EXPECT_TRUE(job->cancel());
    ASSERT_TRUE(turnUntilOr([&] { return read.ended; }));
    EXPECT_EQ(read.description, Connection::givenUpText());
    EXPECT_LT(stall.longest(), StallLimit);
    server.resume();
    ASSERT_TRUE(waitForEngineThreads(std::chrono::seconds(120)));
    JobEnd again;
    c->ReconnectJob([&](std::exception_ptr e) { again.take(e); });
    ASSERT_TRUE(turnUntilOr([&] { return again.ended; }));
    ASSERT_EQ(again.number, 0) << again.description.toStdString();
    EXPECT_EQ(c->DefaultDatabase(), far);
    EXPECT_EQ(vb::CLng(c->Execute(QStringLiteral("SELECT id FROM st_far"))
                           ->Fields()
                           ->Item(std::int32_t(0))
                           ->Value()),
              7);
    c->useDatabase(home);
    EXPECT_EQ(rowsNow(), (QStringList{"1=one", "2=two"}));
    EXPECT_EQ(vb::CLng(c->Execute(QStringLiteral("SELECT count(*) FROM st_rows"))
                           ->Fields()
                           ->Item(std::int32_t(0))
                           ->Value()),
              2);
    watcher->Execute(QStringLiteral("DROP DATABASE ") + far);
}

// Close of a connection whose statement waits on the stopped server:
// closed at once for its callers, its job ending by itself.
TEST_P(StalledServer, CloseOfABusyConnectionReturnsAtOnce) {
    JobEnd slow;
    c->ExecuteJob(QString::fromLatin1(GetParam().slowQuery), {},
                  [&](std::exception_ptr e, RecordsetPtr) { slow.take(e); });
    ASSERT_TRUE(turnUntilOr([&] { return serverRunsOne() || slow.ended; }));
    ASSERT_FALSE(slow.ended) << slow.description.toStdString();
    stopServer();
    testsupport::StallWatch stall;
    stall.start();
    c->Close();
    EXPECT_EQ(c->State(), adStateClosed);
    ASSERT_TRUE(turnUntilOr([&] { return slow.ended; }));
    EXPECT_NE(slow.number, 0);
    EXPECT_FALSE(c->runsInBackground());
    EXPECT_LT(stall.longest(), StallLimit);
    server.resume();
    EXPECT_TRUE(waitForEngineThreads(std::chrono::seconds(120)));
    EXPECT_EQ(rowsNow(), (QStringList{"1=one", "2=two"}));
}

INSTANTIATE_TEST_SUITE_P(Spares, StalledServer, testing::ValuesIn(stalledSpares),
                         [](const testing::TestParamInfo<StalledSpare> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
