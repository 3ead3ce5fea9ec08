// The rule of a connection while work runs on it in the background, kept by
// the data layer itself on each engine: a Close during a requery cancels it
// and returns at once, and nothing the work used goes from under it; every
// other call from the event loop's thread is refused at once instead of
// waiting; a cancel asked before the work reached the engine is heard; a
// script that the MariaDB driver refuses leaves the connection usable; a
// SQLite lock wait stops when cancelled; a SQLite script is one transaction.
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/errorof.h"

#include "platform/ado/connectiongate.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/vb/err.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace ado;
using namespace enginetest;

namespace {

// How long any step may take on a loaded machine before it counts as hung.
constexpr int BusyWatchdog = 120000;

// Turns the event loop until `done` holds or the watchdog's time is over.
bool turnUntil(const std::function<bool()> &done) {
    const QDeadlineTimer deadline(BusyWatchdog);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class BusyConnection : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        makeTable(QStringLiteral("bt"), QStringLiteral("id INT PRIMARY KEY, name VARCHAR(20)"));
        makeTable(QStringLiteral("ctl"), QStringLiteral("id INT PRIMARY KEY, slow INT"));
        db.execute(QStringLiteral("INSERT INTO bt VALUES (1, 'c'), (2, 'a'), (3, 'b')"));
        db.execute(QStringLiteral("INSERT INTO ctl VALUES (1, 0)"));
        watcher = std::make_shared<Connection>();
        watcher->Open(db.connectionString());
    }
    bool is(const char *name) const { return QLatin1String(engine().name) == QLatin1String(name); }

    // A value that takes minutes to compute unless the statement is stopped.
    QString slowZero() const {
        return QString::fromLatin1(
            PerEngine<const char *>{"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < 4000000000) SELECT count(*) * 0 FROM n)",
                                    "(SELECT 0 FROM pg_sleep(600))", "SLEEP(600)"}
                .of(engine()));
    }
    // The keyed rows of bt sorted by name: quick while ctl.slow is 0, slow
    // once it is 1.
    QString sortedSource() const {
        return QStringLiteral("SELECT id, name FROM bt WHERE id > (SELECT CASE WHEN slow = 1 "
                              "THEN %1 ELSE 0 END FROM ctl) ORDER BY name")
            .arg(slowZero());
    }
    // Opens the sorted source into rs in the background, as a table
    // window's sorted open does.
    void openSorted(const RecordsetPtr &rs) const {
        rs->Open(sortedSource(), vb::Variant(db.connection), adOpenKeyset, adLockOptimistic,
                 adAsyncFetch | adAsyncExecute);
    }
    // The engine runs a statement of ours now (SQLite: the work has run for
    // some turns of the event loop).
    bool engineRuns(int turns) {
        if (is("SQLite"))
            return turns >= 5 && db.connection->runsInBackground();
        return activeStatements(engine(), watcher, db.database()) > 0;
    }
    // Runs `open` while a timer of the event loop calls `meanwhile` with the
    // turns so far until it answers true; a watchdog cancels the work when
    // it takes too long (and the test fails). The error number `open` ended
    // with.
    std::int32_t runWhile(const std::function<void()> &open,
                          const std::function<bool(int)> &meanwhile) {
        QTimer timer;
        timer.setInterval(10);
        int turns = 0;
        bool done = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!done)
                done = meanwhile(++turns);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the work was still running after the watchdog's time";
            db.connection->Cancel();
        });
        timer.start();
        watchdog.start(BusyWatchdog);
        const std::int32_t number = errorOf(open);
        EXPECT_TRUE(done) << "the work ended before the user acted";
        return number;
    }
    QStringList names(const ConnectionPtr &c) {
        QStringList all;
        const RecordsetPtr rs = c->Execute(QStringLiteral("SELECT id, name FROM bt ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext())
            all << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()) + QLatin1Char('=') +
                       vb::CStr(rs->Fields()->Item(std::int32_t(1))->Value());
        return all;
    }
    void expectEngineIdle() {
        EXPECT_TRUE(turnUntil([&] {
            return activeStatements(engine(), watcher, db.database()) == 0;
        })) << "the engine still runs the statement";
    }

    ConnectionPtr watcher;
};

// File > Close of the connection while a table window's sorted Refresh runs
// on it: the requery is cancelled and raises so, the recordset and the
// connection are closed at once for their callers, the rows the work read
// go only once it has ended (no crash), and the connection opens again as
// before.
TEST_P(BusyConnection, CloseDuringARequeryCancelsItAndReturnsAtOnce) {
    const RecordsetPtr rs = Recordset::create();
    openSorted(rs);
    ASSERT_EQ(vb::CStr(rs->Fields()->Item(QStringLiteral("name"))->Value()), QStringLiteral("a"));
    db.execute(QStringLiteral("UPDATE ctl SET slow = 1"));
    bool closedAtOnce = false;
    const std::int32_t number = runWhile([&] { rs->Requery(adAsyncFetch | adAsyncExecute); },
                                         [&](int turns) {
                                             if (!engineRuns(turns))
                                                 return false;
                                             db.connection->Close();
                                             // The work has not ended yet.
                                             closedAtOnce = db.connection->runsInBackground();
                                             EXPECT_EQ(db.connection->State(), adStateClosed);
                                             EXPECT_EQ(rs->State(), adStateClosed);
                                             return true;
                                         });
    EXPECT_EQ(number, adErrOperationCancelled);
    EXPECT_TRUE(closedAtOnce);
    EXPECT_EQ(rs->State(), adStateClosed);
    EXPECT_EQ(db.connection->State(), adStateClosed);
    EXPECT_FALSE(db.connection->runsInBackground());
    EXPECT_EQ(errorOf([&] { rs->MoveFirst(); }), adErrObjectClosed);
    expectEngineIdle();
    db.connection->Open(db.connectionString());
    EXPECT_EQ(names(db.connection), (QStringList{"1=c", "2=a", "3=b"}));
}

// Closing the recordset itself while its requery runs cancels the requery;
// the connection goes on, and the recordset opens again.
TEST_P(BusyConnection, ClosingTheRecordsetDuringItsRequeryCancelsIt) {
    const RecordsetPtr rs = Recordset::create();
    openSorted(rs);
    db.execute(QStringLiteral("UPDATE ctl SET slow = 1"));
    const std::int32_t number = runWhile([&] { rs->Requery(adAsyncFetch | adAsyncExecute); },
                                         [&](int turns) {
                                             if (!engineRuns(turns))
                                                 return false;
                                             rs->Close();
                                             EXPECT_EQ(rs->State(), adStateClosed);
                                             return true;
                                         });
    EXPECT_EQ(number, adErrOperationCancelled);
    EXPECT_EQ(rs->State(), adStateClosed);
    EXPECT_EQ(db.connection->State(), adStateOpen);
    expectEngineIdle();
    db.execute(QStringLiteral("UPDATE ctl SET slow = 0"));
    openSorted(rs);
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(QStringLiteral("name"))->Value()), QStringLiteral("a"));
}

// While a statement runs in the background, every other call on the
// connection from the event loop's thread is refused at once with "still
// executing": a statement, a transaction, reading rows of another
// recordset by key, switching the database, and a second background open
// (no event loop inside another one for the same connection). The work
// goes on meanwhile, and Cancel then stops it.
TEST_P(BusyConnection, OtherCallsAreRefusedAtOnceWhileWorkRuns) {
    // Another recordset of the connection, its rows read by key as the
    // user scrolls.
    const RecordsetPtr other = Recordset::create();
    other->setCacheSize(1);
    other->Open(QStringLiteral("bt"), vb::Variant(db.connection), adOpenKeyset, adLockOptimistic,
                adCmdTable);
    ASSERT_EQ(other->RecordCount(), 3);
    db.execute(QStringLiteral("UPDATE ctl SET slow = 1"));
    std::vector<std::int32_t> refused;
    bool stillRunning = false;
    const RecordsetPtr rs = Recordset::create();
    const std::int32_t number = runWhile(
        [&] { openSorted(rs); },
        [&](int turns) {
            if (!engineRuns(turns))
                return false;
            EXPECT_TRUE(db.connection->refusesCalls());
            refused.push_back(errorOf([&] { db.connection->Execute(QStringLiteral("SELECT 1")); }));
            refused.push_back(errorOf([&] { db.connection->BeginTrans(); }));
            // Saving an edit of another window, and its Refresh.
            refused.push_back(errorOf([&] {
                other->Fields()->Item(std::int32_t(1))->setValue(vb::Variant(QStringLiteral("x")));
                other->Update();
            }));
            vb::resumeNext([&] { other->CancelUpdate(); });
            refused.push_back(errorOf([&] { other->Requery(); }));
            refused.push_back(errorOf([&] { (void)db.connection->DefaultDatabase(); }));
            refused.push_back(errorOf([&] {
                const RecordsetPtr second = Recordset::create();
                second->Open(QStringLiteral("SELECT id FROM bt"), vb::Variant(db.connection),
                             adOpenKeyset, adLockOptimistic, adAsyncFetch | adAsyncExecute);
            }));
            stillRunning = db.connection->runsInBackground();
            db.connection->Cancel();
            return true;
        });
    EXPECT_EQ(number, adErrOperationCancelled);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(refused, std::vector<std::int32_t>(6, adErrStillExecuting));
    EXPECT_EQ(db.connection->transactionLevel(), 0);
    expectEngineIdle();
    // Afterwards every call works as before.
    EXPECT_FALSE(db.connection->refusesCalls());
    EXPECT_EQ(names(db.connection), (QStringList{"1=c", "2=a", "3=b"}));
    other->MoveFirst();
    EXPECT_EQ(vb::CStr(other->Fields()->Item(std::int32_t(1))->Value()), QStringLiteral("c"));
}

// Escape pressed before the work's thread reaches the engine (it waits for
// the connection, held by another thread) is not lost: the INSERT never
// runs, and the open says it was cancelled instead of reporting success.
TEST_P(BusyConnection, ACancelBeforeTheWorkStartsIsHeard) {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    // Another user of the connection (as a fetch of a large table's keys
    // is) holds it.
    std::thread holder([&] {
        ConnectionGate::Use use(db.connection->gate().get());
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    const RecordsetPtr rs = Recordset::create();
    const std::int32_t number = runWhile(
        [&] {
            rs->Open(QStringLiteral("INSERT INTO bt (id, name) SELECT id + 10, name FROM bt"),
                     vb::Variant(db.connection), adOpenKeyset, adLockOptimistic,
                     adAsyncFetch | adAsyncExecute);
        },
        [&](int) {
            db.connection->Cancel();
            std::lock_guard lock(mutex);
            release = true;
            changed.notify_all();
            return true;
        });
    holder.join();
    EXPECT_EQ(number, adErrOperationCancelled);
    EXPECT_EQ(rs->State(), adStateClosed);
    EXPECT_EQ(names(watcher), (QStringList{"1=c", "2=a", "3=b"}));
    // The next work runs as usual: the cancel was not left over for it.
    EXPECT_EQ(errorOf([&] {
                  rs->Open(QStringLiteral("SELECT id, name FROM bt"), vb::Variant(db.connection),
                           adOpenKeyset, adLockOptimistic, adAsyncFetch | adAsyncExecute);
              }),
              0);
}

// whenIdle runs at once on an idle connection, and only once the work has
// ended on a busy one.
TEST_P(BusyConnection, WhenIdleWaitsForTheWorkToEnd) {
    int calls = 0;
    db.connection->whenIdle([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    db.execute(QStringLiteral("UPDATE ctl SET slow = 1"));
    const RecordsetPtr rs = Recordset::create();
    bool waited = false;
    runWhile([&] { openSorted(rs); },
             [&](int turns) {
                 if (!engineRuns(turns))
                     return false;
                 db.connection->whenIdle([&] { ++calls; });
                 waited = calls == 1;
                 db.connection->Cancel();
                 return true;
             });
    EXPECT_TRUE(waited);
    EXPECT_TRUE(turnUntil([&] { return calls == 2; }));
}

INSTANTIATE_TEST_SUITE_P(Engines, BusyConnection, testing::ValuesIn(engines), engineName);

// The MariaDB driver, sent a text of two statements that the server
// refuses, used to keep the connection's lock for the thread that sent it:
// the next statement, from any other thread, never returned. The text is
// refused, and the connection goes on.
TEST(BusyConnectionMariaDB, ARefusedScriptLeavesTheConnectionUsable) {
    EngineConnection db(engines[2]);
    if (!db.open())
        GTEST_SKIP() << "no MariaDB server; run under scripts/servers.sh";
    db.execute(QStringLiteral("CREATE TABLE y (v INT PRIMARY KEY)"));
    db.execute(QStringLiteral("INSERT INTO y VALUES (1)"));
    for (const QString &text : {QStringLiteral("INSERT INTO y VALUES (98);\nSELECT * FROM y"),
                                QStringLiteral("CREATE TABLE z (v INT); SELECT 1"),
                                QStringLiteral("SELECT ';' AS a; # x\n SELECT 2")}) {
        const RecordsetPtr rs = Recordset::create();
        std::int32_t number = 0;
        QString said;
        try {
            rs->Open(text, vb::Variant(db.connection), adOpenKeyset, adLockOptimistic,
                     adAsyncFetch | adAsyncExecute);
        } catch (const vb::VbError &e) {
            number = e.number();
            said = e.description();
        }
        EXPECT_EQ(number, hr::DB_E_ERRORSINCOMMAND) << text.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("one statement at a time"))) << said.toStdString();
        // From another thread than the one that ran the refused text.
        const RecordsetPtr next = Recordset::create();
        next->Open(QStringLiteral("SELECT v FROM y"), vb::Variant(db.connection), adOpenKeyset,
                   adLockOptimistic, adAsyncFetch | adAsyncExecute);
        EXPECT_EQ(next->RecordCount(), 1);
        EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM y"))),
                  QStringLiteral("1"));
    }
    // One statement whose body holds semicolons is one statement.
    db.execute(QStringLiteral("CREATE PROCEDURE p1() BEGIN SELECT 1; SELECT 2; END"));
    db.execute(QStringLiteral("BEGIN NOT ATOMIC INSERT INTO y VALUES (2); END"));
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM y; -- done"))),
              QStringLiteral("2"));
}

// SQLite: a statement waiting for a file another connection holds locked
// stops waiting when cancelled, long before its busy timeout.
TEST(BusyConnectionSQLite, ALockWaitStopsWhenCancelled) {
    EngineConnection db(engines[0]);
    ASSERT_TRUE(db.open());
    db.execute(QStringLiteral("CREATE TABLE y (v INT)"));
    db.connection->Properties()
        ->Item(QStringLiteral("Busy Timeout"))
        ->setValue(std::int32_t(600000));
    auto other = std::make_shared<Connection>();
    other->Open(db.connectionString());
    other->BeginTrans();
    other->Execute(QStringLiteral("INSERT INTO y VALUES (1)"));
    bool released = false;
    QTimer timer;
    timer.setInterval(10);
    int turns = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++turns == 20)
            db.connection->Cancel();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        released = true;
        other->RollbackTrans();
    });
    timer.start();
    watchdog.start(BusyWatchdog);
    const RecordsetPtr rs = Recordset::create();
    const std::int32_t number = errorOf([&] {
        rs->Open(QStringLiteral("INSERT INTO y VALUES (2)"), vb::Variant(db.connection),
                 adOpenForwardOnly, adLockReadOnly, adAsyncExecute);
    });
    EXPECT_FALSE(released) << "the wait went on until the other connection let go";
    EXPECT_EQ(number, adErrOperationCancelled);
    if (!released)
        other->RollbackTrans();
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM y"))), QStringLiteral("0"));
}

// SQLite runs a script of several statements as one transaction, as the
// server engines do: cancelled in its second statement, or refused there,
// the first one is undone too. A script that handles its own transactions
// runs as written, and its failure names the statements that stayed done.
TEST(BusyConnectionSQLite, AScriptIsUndoneWhole) {
    EngineConnection db(engines[0]);
    ASSERT_TRUE(db.open());
    db.execute(QStringLiteral("CREATE TABLE y (v INT PRIMARY KEY)"));
    const QString slow = QStringLiteral("UPDATE y SET v = v + (WITH RECURSIVE n(i) AS (SELECT 1 "
                                        "UNION ALL SELECT i + 1 FROM n WHERE i < 4000000000) "
                                        "SELECT count(*) * 0 FROM n)");
    QTimer timer;
    timer.setInterval(10);
    int turns = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++turns == 20)
            db.connection->Cancel();
    });
    timer.start();
    const RecordsetPtr rs = Recordset::create();
    EXPECT_EQ(errorOf([&] {
                  rs->Open(QStringLiteral("INSERT INTO y VALUES (99);\n") + slow,
                           vb::Variant(db.connection), adOpenKeyset, adLockOptimistic,
                           adAsyncFetch | adAsyncExecute);
              }),
              adErrOperationCancelled);
    timer.stop();
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM y"))), QStringLiteral("0"));
    // Refused in its second statement.
    EXPECT_NE(errorOf([&] {
                  db.execute(QStringLiteral("INSERT INTO y VALUES (1); INSERT INTO y VALUES (1)"));
              }),
              0);
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM y"))), QStringLiteral("0"));
    // Run whole, every statement stays, and the connection is in no
    // transaction afterwards.
    db.execute(QStringLiteral("INSERT INTO y VALUES (1); INSERT INTO y VALUES (2)"));
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM y"))), QStringLiteral("2"));
    db.connection->BeginTrans();
    db.connection->RollbackTrans();
    // Its own transactions: what ran before the refusal is named.
    QString said;
    try {
        db.execute(QStringLiteral("BEGIN; INSERT INTO y VALUES (3); COMMIT;\nINSERT INTO y "
                                  "VALUES (3)"));
    } catch (const vb::VbError &) {
        for (const ErrorPtr &e : *db.connection->Errors())
            said += e->Description() + QLatin1Char('\n');
    }
    EXPECT_TRUE(said.contains(QStringLiteral("stay done"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("INSERT INTO y VALUES (3)"))) << said.toStdString();
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM y"))), QStringLiteral("3"));
}

} // namespace
