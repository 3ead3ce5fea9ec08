// Jobs on a connection, on each engine: what the user does runs on a thread
// of its own and ends as a continuation of the event loop, never by a loop
// inside another one. A commit or rollback that a job keeps from the engine
// changes no transaction level; two connections' jobs end each in its own
// time; a save against a row another session holds waits until Cancel stops
// it; moving to rows not read yet while another window's job holds the
// connection is refused at once; an open that waits for a SQLite lock hears
// Escape. Meanwhile the event loop keeps turning.
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/errorof.h"
#include "tests/support/stallwatch.h"

#include "platform/ado/connectiongate.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/property.h"

#include <QDeadlineTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ado;
using namespace enginetest;

namespace {

// How long any step may take on a loaded machine before it counts as hung.
constexpr int JobWatchdog = 120000;
// The window's thread may stand still this long at most (a frame is far
// less; a wait on the engine far more).
constexpr qint64 StallBound = 1000;

// Turns the event loop until `done` holds or the watchdog's time is over.
bool loopUntil(const std::function<bool()> &done) {
    const QDeadlineTimer deadline(JobWatchdog);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// How a job ended, as its continuation saw it.
struct Ending {
    bool ended = false;
    std::int32_t number = 0; // 0: ran to its end
    QString description;
    RecordsetPtr recordset;
    Connection::JobDone done() {
        return [this](std::exception_ptr error) { take(error); };
    }
    Connection::RecordsetDone rows() {
        return [this](std::exception_ptr error, RecordsetPtr rs) {
            recordset = std::move(rs);
            take(error);
        };
    }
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
    bool wait() {
        return loopUntil([this] { return ended; });
    }
};

class Jobs : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        makeTable(QStringLiteral("jt"), QStringLiteral("id INT PRIMARY KEY, name VARCHAR(20)"));
        db.execute(QStringLiteral("INSERT INTO jt VALUES (1, 'c'), (2, 'a'), (3, 'b')"));
        watcher = std::make_shared<Connection>();
        watcher->Open(db.connectionString());
    }
    bool is(const char *name) const { return QLatin1String(engine().name) == QLatin1String(name); }
    // A query that runs for minutes unless it is stopped.
    QString slowQuery() const {
        return QString::fromLatin1(
            PerEngine<const char *>{"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < 4000000000) SELECT count(*) FROM n",
                                    "SELECT pg_sleep(600), 1", "SELECT SLEEP(600), 1"}
                .of(engine()));
    }
    // The engine runs a statement of the connection's now (SQLite: its job
    // has reached the engine and some turns of the event loop went by).
    bool engineRuns(const JobPtr &job) {
        if (is("SQLite")) {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return job->running();
        }
        return activeStatements(engine(), watcher, db.database()) > 0;
    }
    void awaitEngine(const JobPtr &job) {
        ASSERT_TRUE(loopUntil([&] { return engineRuns(job); }))
            << "the job never reached the engine";
    }
    vb::Variant watched(const QString &sql) {
        const RecordsetPtr rs = watcher->Execute(sql);
        return rs->EOF_() ? vb::Variant(vb::Null) : rs->Fields()->Item(std::int32_t(0))->Value();
    }

    ConnectionPtr watcher;
};

// BeginTrans, INSERT, then RollbackTrans while a job of another window runs
// on the connection: refused at once, and the connection stays inside the
// transaction as the engine does; once the job has ended the rollback
// works, and another connection never sees the row.
TEST_P(Jobs, ARollbackKeptFromTheEngineChangesNothing) {
    db.connection->BeginTrans();
    const std::uint64_t serial = db.connection->transactionSerial();
    db.execute(QStringLiteral("INSERT INTO jt VALUES (10, 'new')"));
    Ending slow;
    const JobPtr job = db.connection->ExecuteJob(slowQuery(), {}, slow.rows());
    awaitEngine(job);
    testsupport::StallWatch stall;
    stall.start();
    EXPECT_EQ(errorOf([&] { db.connection->RollbackTrans(); }), adErrStillExecuting);
    EXPECT_EQ(errorOf([&] { db.connection->CommitTrans(); }), adErrStillExecuting);
    EXPECT_EQ(db.connection->transactionLevel(), 1);
    EXPECT_EQ(db.connection->transactionSerial(), serial);
    EXPECT_TRUE(job->running()) << "the refusals waited for the job";
    EXPECT_TRUE(job->cancel());
    ASSERT_TRUE(slow.wait());
    EXPECT_LT(stall.longest(), StallBound);
    EXPECT_EQ(slow.number, adErrOperationCancelled);
    EXPECT_EQ(db.connection->transactionLevel(), 1);
    db.connection->RollbackTrans();
    EXPECT_EQ(db.connection->transactionLevel(), 0);
    EXPECT_EQ(vb::CLng(watched(QStringLiteral("SELECT count(*) FROM jt WHERE id = 10"))), 0);
    EXPECT_EQ(vb::CLng(db.scalar(QStringLiteral("SELECT count(*) FROM jt WHERE id = 10"))), 0);
    // The engine is out of the transaction: a new one begins.
    EXPECT_EQ(db.connection->BeginTrans(), 1);
    db.connection->RollbackTrans();
}

// The transaction's own jobs: begun, written in, committed or rolled back
// with the window's thread free meanwhile; the levels follow the engine.
TEST_P(Jobs, TransactionsAsJobsFollowTheEngine) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        Ending begun;
        int level = 0;
        db.connection->BeginTransJob([&](std::exception_ptr e, int l) {
            level = l;
            begun.take(e);
        });
        ASSERT_TRUE(begun.wait());
        ASSERT_EQ(begun.number, 0) << begun.description.toStdString();
        EXPECT_EQ(level, 1);
        EXPECT_EQ(db.connection->transactionLevel(), 1);
        Ending inserted;
        db.connection->ExecuteJob(QStringLiteral("INSERT INTO jt VALUES (?, 'job')"),
                                  {vb::Variant(std::int32_t(commit ? 21 : 20))}, inserted.rows());
        ASSERT_TRUE(inserted.wait());
        ASSERT_EQ(inserted.number, 0) << inserted.description.toStdString();
        Ending ended;
        if (commit)
            db.connection->CommitTransJob(ended.done());
        else
            db.connection->RollbackTransJob(ended.done());
        ASSERT_TRUE(ended.wait());
        EXPECT_EQ(ended.number, 0) << ended.description.toStdString();
        EXPECT_EQ(db.connection->transactionLevel(), 0);
        EXPECT_EQ(vb::CLng(watched(QStringLiteral("SELECT count(*) FROM jt WHERE name = 'job'"))),
                  commit ? 1 : 0);
    }
}

// After a write job the server is asked whether the user's SQL left a
// transaction open only when that can be: a transaction was open, or the
// text named a beginning. Counted by the server (MariaDB counts each
// session's SELECTs; the question is one).
TEST_P(Jobs, AWriteJobAsksTheServerAboutItsTransactionOnlyWhenOneMayBeOpen) {
    if (!is("MariaDB"))
        GTEST_SKIP() << "the count of a session's statements is MariaDB's";
    const auto selects = [&] {
        const RecordsetPtr rs =
            db.connection->Execute(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_select'"));
        return vb::CLng(rs->Fields()->Item(std::int32_t(1))->Value());
    };
    int next = 100;
    const auto job = [&](const QString &sql) {
        Ending ended;
        db.connection->ExecuteJob(sql.arg(next++), {}, ended.rows());
        EXPECT_TRUE(ended.wait());
        EXPECT_EQ(ended.number, 0) << ended.description.toStdString();
    };
    const QString insert = QStringLiteral("INSERT INTO jt VALUES (%1, 'x')");
    struct Step {
        const char *what;
        QString sql;
        int asked;      // questions the server met
        bool stillOpen; // the user's transaction after it
    } steps[] = {
        {"plain writes", insert, 0, false},
        {"a beginning", QStringLiteral("START TRANSACTION /* %1 */"), 1, true},
        {"writes inside it", insert, 1, true},
        {"its end", QStringLiteral("COMMIT /* %1 */"), 1, false},
        {"plain writes again", insert, 0, false},
    };
    job(insert); // the first job of a connection asks
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const std::int32_t before = selects();
        for (int i = 0; i < 3 && (i == 0 || step.sql == insert); ++i)
            job(step.sql);
        const int times = step.sql == insert ? 3 : 1;
        EXPECT_EQ(selects() - before, step.asked * times);
        EXPECT_EQ(db.connection->userTransactionOpen(), step.stillOpen);
    }
}

// Two connections' jobs at once: the short one ends while the long one
// still runs, each in its own time, and the event loop turns throughout.
TEST_P(Jobs, TwoConnectionsJobsEndEachInItsOwnTime) {
    const auto other = std::make_shared<Connection>();
    other->Open(db.connectionString());
    testsupport::StallWatch stall;
    stall.start();
    Ending slow;
    Ending quick;
    const JobPtr long_ = db.connection->ExecuteJob(slowQuery(), {}, slow.rows());
    awaitEngine(long_);
    other->ExecuteJob(QStringLiteral("SELECT count(*) FROM jt"), {}, quick.rows());
    ASSERT_TRUE(quick.wait());
    EXPECT_EQ(quick.number, 0) << quick.description.toStdString();
    ASSERT_TRUE(quick.recordset);
    EXPECT_EQ(vb::CLng(quick.recordset->Fields()->Item(std::int32_t(0))->Value()), 3);
    EXPECT_FALSE(slow.ended) << "the long job ended before the short one";
    EXPECT_TRUE(long_->running());
    EXPECT_TRUE(db.connection->runsInBackground());
    EXPECT_FALSE(other->runsInBackground());
    long_->cancel();
    ASSERT_TRUE(slow.wait());
    EXPECT_EQ(slow.number, adErrOperationCancelled);
    EXPECT_LT(stall.longest(), StallBound);
}

// A record saved while another session holds its row waits for the lock
// (SQLite: for the file another connection writes), the window's thread
// free meanwhile; Cancel ends the wait, the edit stays pending, and once the
// other session lets go the same save goes through.
TEST_P(Jobs, CancelStopsASaveWaitingForAHeldRow) {
    // The server answers the cancel: on a machine loaded by other suites
    // that may take longer than the program's few seconds before it gives
    // a server up, which is not what this test is about.
    db.connection->setGiveUpAfter(60000);
    if (is("SQLite"))
        db.connection->Properties()
            ->Item(QStringLiteral("Busy Timeout"))
            ->setValue(std::int32_t(600000));
    const RecordsetPtr rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT id, name FROM jt ORDER BY id"), vb::Variant(db.connection),
             adOpenKeyset, adLockOptimistic);
    const auto holder = std::make_shared<Connection>();
    holder->Open(db.connectionString());
    holder->BeginTrans();
    holder->Execute(QStringLiteral("UPDATE jt SET name = 'held' WHERE id = 1"));
    rs->Fields()->Item(QStringLiteral("name"))->setValue(vb::Variant(QStringLiteral("mine")));
    testsupport::StallWatch stall;
    stall.start();
    Ending saved;
    const JobPtr job = rs->UpdateJob(saved.done());
    ASSERT_TRUE(job);
    awaitEngine(job);
    // Until the engine answers, the edit is the save's.
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), adErrStillExecuting);
    EXPECT_EQ(
        errorOf([&] {
            rs->Fields()->Item(QStringLiteral("name"))->setValue(vb::Variant(QStringLiteral("x")));
        }),
        adErrStillExecuting);
    EXPECT_FALSE(saved.ended) << "the save did not wait for the held row";
    EXPECT_TRUE(job->cancel());
    ASSERT_TRUE(saved.wait());
    EXPECT_LT(stall.longest(), StallBound);
    EXPECT_EQ(saved.number, adErrOperationCancelled) << saved.description.toStdString();
    EXPECT_EQ(rs->EditMode(), adEditInProgress);
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(QStringLiteral("name"))->Value()),
              QStringLiteral("mine"));
    holder->RollbackTrans();
    EXPECT_EQ(vb::CStr(watched(QStringLiteral("SELECT name FROM jt WHERE id = 1"))),
              QStringLiteral("c"));
    Ending again;
    rs->UpdateJob(again.done());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.number, 0) << again.description.toStdString();
    EXPECT_EQ(rs->EditMode(), adEditNone);
    EXPECT_EQ(vb::CStr(watched(QStringLiteral("SELECT name FROM jt WHERE id = 1"))),
              QStringLiteral("mine"));
    EXPECT_EQ(vb::CStr(watched(QStringLiteral("SELECT name FROM jt WHERE id = 2"))),
              QStringLiteral("a"));
}

// A save started while another thread uses the connection's handle (a
// fetch thread's long read of keys) returns at once: the window's thread
// never waits for that read, and the save runs once the read lets go.
TEST_P(Jobs, ASaveStartsWithoutWaitingForAReadThatHoldsTheConnection) {
    const RecordsetPtr rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT id, name FROM jt ORDER BY id"), vb::Variant(db.connection),
             adOpenKeyset, adLockOptimistic);
    rs->Fields()->Item(QStringLiteral("name"))->setValue(vb::Variant(QStringLiteral("mine")));
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    std::thread reader([&, gate = db.connection->gate()] {
        ConnectionGate::Use use(gate.get());
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        holding = false;
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    Ending saved;
    const JobPtr job = rs->UpdateJob(saved.done());
    bool heldWhenStarted = false;
    {
        std::lock_guard lock(mutex);
        heldWhenStarted = holding;
        release = true;
        changed.notify_all();
    }
    reader.join();
    EXPECT_TRUE(heldWhenStarted) << "the save waited for the read to let go";
    ASSERT_TRUE(job);
    ASSERT_TRUE(saved.wait());
    EXPECT_EQ(saved.number, 0) << saved.description.toStdString();
    EXPECT_EQ(vb::CStr(watched(QStringLiteral("SELECT name FROM jt WHERE id = 1"))),
              QStringLiteral("mine"));
}

// A delete and a new record as jobs: the recordset follows once the engine
// has answered, and the table holds what the user did.
TEST_P(Jobs, DeletesAndNewRecordsAsJobs) {
    const RecordsetPtr rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT id, name FROM jt ORDER BY id"), vb::Variant(db.connection),
             adOpenKeyset, adLockOptimistic);
    Ending deleted;
    ASSERT_TRUE(rs->DeleteJob(deleted.done()));
    ASSERT_TRUE(deleted.wait());
    EXPECT_EQ(deleted.number, 0) << deleted.description.toStdString();
    EXPECT_EQ(rs->Status(), adRecDeleted);
    rs->AddNew();
    rs->Fields()->Item(QStringLiteral("id"))->setValue(vb::Variant(std::int32_t(7)));
    rs->Fields()->Item(QStringLiteral("name"))->setValue(vb::Variant(QStringLiteral("seven")));
    Ending added;
    ASSERT_TRUE(rs->UpdateJob(added.done()));
    ASSERT_TRUE(added.wait());
    EXPECT_EQ(added.number, 0) << added.description.toStdString();
    EXPECT_EQ(rs->EditMode(), adEditNone);
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(QStringLiteral("id"))->Value()), 7);
    QStringList all;
    for (const RecordsetPtr t = watcher->Execute(QStringLiteral("SELECT id FROM jt ORDER BY id"));
         !t->EOF_(); t->MoveNext())
        all << vb::CStr(t->Fields()->Item(std::int32_t(0))->Value());
    EXPECT_EQ(all, (QStringList{"2", "3", "7"}));
}

// While a job of another window holds the connection, moving to records
// not read yet (the last, a position, a few further, a search) is refused at
// once instead of waiting for the job; the recordset stays where it was and
// reads on once the job has ended.
TEST_P(Jobs, MovingToRowsNotReadIsRefusedWhileAJobRuns) {
    makeTable(QStringLiteral("many"), QStringLiteral("id INT PRIMARY KEY, name VARCHAR(20)"));
    db.execute(QString::fromLatin1(PerEngine<const char *>{
        "INSERT INTO many WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
        "WHERE i < 3000) SELECT i, 'r' || i FROM k",
        "INSERT INTO many SELECT g, 'r' || g FROM generate_series(1, 3000) g",
        "INSERT INTO many SELECT seq, CONCAT('r', seq) FROM seq_1_to_3000"}
                                       .of(engine())));
    const RecordsetPtr rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT id, name FROM many ORDER BY id"), vb::Variant(db.connection),
             adOpenKeyset, adLockOptimistic, adAsyncFetch);
    ASSERT_TRUE(rs->State() & adStateFetching) << "every key was read at once";
    const std::int32_t read = rs->RecordCount();
    Ending slow;
    const JobPtr job = db.connection->ExecuteJob(slowQuery(), {}, slow.rows());
    testsupport::StallWatch stall;
    stall.start();
    EXPECT_EQ(errorOf([&] { rs->MoveLast(); }), adErrStillExecuting);
    EXPECT_EQ(errorOf([&] { rs->setAbsolutePosition(2900); }), adErrStillExecuting);
    EXPECT_EQ(errorOf([&] { rs->Move(2800); }), adErrStillExecuting);
    EXPECT_EQ(errorOf([&] { rs->Find(QStringLiteral("id = 2999")); }), adErrStillExecuting);
    EXPECT_LT(stall.longest(), StallBound);
    EXPECT_TRUE(job->running()) << "a move waited for the job";
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_TRUE(rs->State() & adStateFetching);
    job->cancel();
    ASSERT_TRUE(slow.wait());
    EXPECT_EQ(slow.number, adErrOperationCancelled);
    ASSERT_TRUE(loopUntil([&] { return !(rs->State() & adStateFetching); }));
    EXPECT_GE(rs->RecordCount(), read);
    EXPECT_EQ(rs->RecordCount(), 3000);
    rs->MoveLast();
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(QStringLiteral("id"))->Value()), 3000);
}

INSTANTIATE_TEST_SUITE_P(Engines, Jobs, testing::ValuesIn(engines), engineName);

// SQLite: an open that waits for a file another connection holds locked
// stops at once when cancelled, long before its busy timeout.
TEST(JobsSQLite, AnOpenWaitingForALockHearsCancel) {
    EngineConnection db(engines[0]);
    ASSERT_TRUE(db.open());
    db.execute(QStringLiteral("CREATE TABLE y (v INT PRIMARY KEY)"));
    db.execute(QStringLiteral("INSERT INTO y VALUES (1)"));
    db.connection->Properties()
        ->Item(QStringLiteral("Busy Timeout"))
        ->setValue(std::int32_t(600000));
    const auto other = std::make_shared<Connection>();
    other->Open(db.connectionString());
    other->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    testsupport::StallWatch stall;
    stall.start();
    Ending opened;
    const RecordsetPtr rs = Recordset::create();
    const JobPtr job =
        rs->OpenJob(vb::Variant(QStringLiteral("y")), vb::Variant(db.connection), adOpenKeyset,
                    adLockOptimistic, adCmdTable | adAsyncFetch, opened.done());
    ASSERT_TRUE(job);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(opened.ended) << "the open did not wait for the lock";
    EXPECT_TRUE(job->cancel());
    ASSERT_TRUE(opened.wait());
    EXPECT_LT(stall.longest(), StallBound);
    EXPECT_EQ(opened.number, adErrOperationCancelled) << opened.description.toStdString();
    EXPECT_EQ(rs->State(), adStateClosed);
    other->Execute(QStringLiteral("ROLLBACK"));
    Ending again;
    rs->OpenJob(vb::Variant(QStringLiteral("y")), vb::Variant(db.connection), adOpenKeyset,
                adLockOptimistic, adCmdTable | adAsyncFetch, again.done());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.number, 0) << again.description.toStdString();
    EXPECT_EQ(rs->RecordCount(), 1);
}

} // namespace
