// A record copy into a server that makes it wait: a row another session
// holds (a wait that Stop ends, never a bad record skipped), and a server
// that stops answering (kill -STOP). The copy window keeps answering (its
// thread never stands still for a second), Stop is heard, and the copy
// says what became of its records; the destination's rows are read from a
// connection of the test's own.
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/stallwatch.h"
#include "tests/support/stoppedserver.h"
#include "tests/tessary/shell/recordcopyuser.h"

#include "tessary/model/connection/maketree.h"

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using namespace recordcopytest;
using tablewindowtest::keyOf;
using tablewindowtest::sqliteRows;

// The window's thread may stand still this long at most.
constexpr qint64 ServerStallBound = 1000;

// Does `then` on a thread of its own after `after`, unless told first that
// it is not needed: the test's way out when the program under test hangs
// (a wait that never ends would otherwise hang the test too).
class Rescue {
public:
    Rescue(std::chrono::milliseconds after, std::function<void()> then)
        : m_thread([this, after, then] {
              std::unique_lock lock(m_mutex);
              if (!m_changed.wait_for(lock, after, [this] { return m_done; })) {
                  m_rescued = true;
                  then();
              }
          }) {}
    ~Rescue() {
        dismiss();
        m_thread.join();
    }
    void dismiss() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
    }
    bool rescued() const { return m_rescued.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};

// Into an existing table of a server, whose CHECK refuses one record early
// (the user then chooses to skip all bad records), while another session
// holds a row the copy must insert (its own insert of the same key, not
// committed): the copy waits and says so, counts no bad record for it, and
// once the other session lets go every other record arrives. Stop while it
// waits takes the copy back.
struct HeldRowCase {
    enginetest::Engine engine;
    bool stop;
};

std::string heldRowName(const testing::TestParamInfo<HeldRowCase> &info) {
    return std::string(info.param.engine.name) + (info.param.stop ? "Stopped" : "LetGo");
}

class RecordCopyHeldRow : public testing::TestWithParam<HeldRowCase> {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().engine.environment
                         << " in the environment; run under scripts/servers.sh";
    }
    bool maria() const { return QLatin1String(GetParam().engine.name) == QLatin1String("MariaDB"); }
    enginetest::EngineConnection db{GetParam().engine};
};

TEST_P(RecordCopyHeldRow, TheCopyWaitsForTheRowAndSkipsOnlyTheRefusedRecord) {
    const QString q = maria() ? QStringLiteral("`") : QStringLiteral("\"");
    db.execute(QStringLiteral("CREATE TABLE shelf (%1Id%1 INTEGER PRIMARY KEY CHECK (%1Id%1 <> 7), "
                              "%1Name%1 VARCHAR(40), %1Price%1 DOUBLE PRECISION, %1Stock%1 "
                              "INTEGER, %1Origin%1 VARCHAR(30), %1Note%1 VARCHAR(60))")
                   .arg(q));
    // The program's own connection; on MariaDB a lock is waited for a second
    // at a time, and then said, as the server's own limit would say it.
    auto own = std::make_shared<ado::Connection>();
    own->Open(db.connectionString());
    if (maria())
        own->Execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
    // The other session: its insert of 300 holds that key until it ends.
    auto holder = std::make_shared<ado::Connection>();
    holder->Open(db.connectionString());
    holder->BeginTrans();
    holder->Execute(
        QStringLiteral("INSERT INTO shelf (%1Id%1, %1Name%1) VALUES (300, 'held')").arg(q));
    std::atomic_flag letGo = ATOMIC_FLAG_INIT;
    const auto release = [&] {
        if (!letGo.test_and_set())
            holder->RollbackTrans();
    };
    // A program that hangs on the held row gets it back after a while.
    Rescue rescue(std::chrono::seconds(20), release);

    RecordCopyUser u(teaStatements(450));
    ASSERT_TRUE(u.window);
    tessary::MakeTree(QString(), QString(), QStringLiteral("server"), own);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    const QString tables =
        maria() ? keyOf({QStringLiteral("Z2"), db.database(), QStringLiteral("Tables")})
                : keyOf({QStringLiteral("Z2"), db.database(), QStringLiteral("public"),
                         QStringLiteral("Tables")});
    tessary::gTree()->SelectNode(vb::Variant(tables));
    u.click(keyOf({tables, QStringLiteral("shelf")}));
    ASSERT_EQ(u.boxText("txtTbl"), QStringLiteral("shelf"));
    u.pressButton("optStart");
    u.acceptAndWaitOnACheckRefusal();
    u.chooseErrorAction(QStringLiteral("Skip all bad records"));
    testsupport::StallWatch watch;
    watch.start();
    u.pressButton("optStart");
    // The held row: the copy waits, and says so.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return u.status().startsWith(QStringLiteral("Waiting")); }, 30000))
        << u.status().toStdString();
    QTest::qWait(1500);
    EXPECT_TRUE(u.status().startsWith(QStringLiteral("Waiting"))) << u.status().toStdString();
    EXPECT_EQ(u.copyWindow()->state(), frmExport::Resumed);
    EXPECT_LT(u.progress()->value(), 450);
    u.grab(maria() ? "recordcopy_heldrow_mariadb" : "recordcopy_heldrow_postgres");
    const QString select =
        QStringLiteral("SELECT %1Id%1, %1Name%1 FROM shelf ORDER BY %1Id%1").arg(q);
    if (GetParam().stop) {
        MessageBoxSeen stopped;
        u.user.answerMessage(forms::vbNo, readMessageBox(stopped));
        u.pressButton("optStop");
        watch.stop();
        EXPECT_EQ(stopped.text, QStringLiteral("Export cancelled\n\nDo you want to exit export?"));
        release();
        EXPECT_TRUE(connectionRows(db.connection, select).isEmpty());
    } else {
        release();
        ASSERT_TRUE(u.waitForState(frmExport::Transferred, 60000));
        watch.stop();
        EXPECT_EQ(u.status(), QStringLiteral("1 bad record during export"));
        MessageBoxSeen done;
        u.user.answerMessage(forms::vbNo, readMessageBox(done));
        u.pressButton("optStart");
        EXPECT_EQ(done.text, QStringLiteral("Export completed: 449 records written, 1 skipped.\n\n"
                                            "Do you want to exit export?"));
        const QList<QStringList> copied = connectionRows(db.connection, select);
        const QList<QStringList> expected = sqliteRows(
            u.file, QStringLiteral("SELECT Id, Name FROM Tea WHERE Id <> 7 ORDER BY Id"));
        EXPECT_EQ(copied, expected);
    }
    EXPECT_FALSE(rescue.rescued()) << "the program held the window until the row was let go";
    EXPECT_LT(watch.longest(), ServerStallBound) << "the window's thread stood still";
}

INSTANTIATE_TEST_SUITE_P(Servers, RecordCopyHeldRow,
                         testing::Values(HeldRowCase{enginetest::engines[1], false},
                                         HeldRowCase{enginetest::engines[1], true},
                                         HeldRowCase{enginetest::engines[2], false},
                                         HeldRowCase{enginetest::engines[2], true}),
                         heldRowName);

// A copy into a new table of a server that stops answering while records
// go: Stop is heard at once, the window keeps answering, and once the
// connection is given up the copy says that the server does not answer and
// that nothing was committed. The server continued, nothing of the copy is
// in it, and the connection can be made again.
struct SpareCase {
    const char *name;
    const char *environment; // the ODBC connection string
    const char *server;      // as servers.sh names it
    bool maria;
};

class RecordCopyOnAServer : public testing::TestWithParam<SpareCase> {};

TEST_P(RecordCopyOnAServer, StopIsHeardWhenTheServerStopsAnsweringAndNothingIsCommitted) {
    const SpareCase &spare = GetParam();
    const QString dsn = qEnvironmentVariable(spare.environment);
    if (dsn.isEmpty() || qEnvironmentVariableIsEmpty("CORVANE_TEST_SERVERS_DIR"))
        GTEST_SKIP() << "no " << spare.environment << " in the environment; run under "
                     << "scripts/servers.sh";
    const QString table = QStringLiteral("copy_stalled_%1").arg(QCoreApplication::applicationPid());
    const auto drop = [&](const ado::ConnectionPtr &c) {
        vb::resumeNext([&] { c->Execute(QStringLiteral("DROP TABLE ") + table); });
        vb::Err().Clear();
    };
    auto admin = std::make_shared<ado::Connection>();
    admin->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
    drop(admin);
    const QString database =
        connectionRows(admin, spare.maria ? QStringLiteral("SELECT DATABASE()")
                                          : QStringLiteral("SELECT current_database()"))
            .value(0)
            .value(0);
    auto own = std::make_shared<ado::Connection>();
    own->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
    own->setGiveUpAfter(1000);

    RecordCopyUser u(teaStatements(100000));
    ASSERT_TRUE(u.window);
    tessary::MakeTree(QString(), QString(), QStringLiteral("spare"), own);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    const QString database_ = keyOf({QStringLiteral("Z2"), database});
    if (spare.maria) {
        u.click(database_);
    } else {
        u.expand(database_);
        u.click(keyOf({database_, QStringLiteral("public")}));
    }
    u.typeTableName(table);
    u.pressButton("optStart");
    u.acceptDesigner();
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.progress()->value() > 0; }, 60000));
    ASSERT_EQ(u.copyWindow()->state(), frmExport::Running);

    testsupport::StoppedServer server(QLatin1String(spare.server));
    ASSERT_TRUE(server.stop());
    const QList<pid_t> stopped = server.processes();
    // A program that hangs on the stopped server gets it back after a while.
    Rescue rescue(std::chrono::seconds(25), [stopped] {
        for (pid_t pid : stopped)
            ::kill(pid, SIGCONT);
    });
    testsupport::StallWatch watch;
    watch.start();
    // The copy's records stand still; the window says what it waits for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return u.status().startsWith(QStringLiteral("Waiting for the connection")); }, 20000))
        << u.status().toStdString();
    MessageBoxSeen lost;
    u.user.answerMessage(forms::vbOK, readMessageBox(lost));
    ASSERT_TRUE(copysteps::click(u.copyWindow(), "optStop"));
    EXPECT_TRUE(u.copyWindow()->ending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.user.remaining() == 0; }, 20000))
        << "the copy never said what became of it";
    watch.stop();
    EXPECT_LT(watch.longest(), ServerStallBound) << "the window's thread stood still";
    EXPECT_FALSE(rescue.rescued()) << "the program hung until the server was continued";
    EXPECT_TRUE(lost.text.contains(ado::Connection::givenUpText())) << lost.text.toStdString();
    EXPECT_TRUE(lost.text.contains(QStringLiteral("copied are kept")) ||
                lost.text.contains(QStringLiteral("copied is kept")))
        << lost.text.toStdString();
    EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);
    u.grab(spare.maria ? "recordcopy_stopped_mariadb" : "recordcopy_stopped_postgres");

    server.resume();
    rescue.dismiss();
    // Nothing of the copy was committed: no table (PostgreSQL made it inside
    // the transaction), or the table without records (MariaDB made it at once).
    auto after = std::make_shared<ado::Connection>();
    after->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
    QList<QStringList> count;
    vb::resumeNext(
        [&] { count = connectionRows(after, QStringLiteral("SELECT count(*) FROM ") + table); });
    vb::Err().Clear();
    EXPECT_TRUE(count.isEmpty() || count == QList<QStringList>{{QStringLiteral("0")}})
        << count.value(0).value(0).toStdString();
    // The program's connection is made again.
    EXPECT_TRUE(own->IsLost());
    own->Reconnect();
    EXPECT_EQ(connectionRows(own, QStringLiteral("SELECT 1")), (QList<QStringList>{{"1"}}));
    drop(after);
}

INSTANTIATE_TEST_SUITE_P(
    Spares, RecordCopyOnAServer,
    testing::Values(SpareCase{"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare", false},
                    SpareCase{"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
