// A connection's jobs on SQLite files: a job returns at once and ends as a
// continuation of the event loop, never before start has returned; a job
// heard cancelled never ends as if it had run, however early or late the
// cancel comes; its failures reach Errors only in the continuation; a
// requery reads the rows the caller goes to next inside its job.
#include "adotestdb.h"
#include "tests/support/errorof.h"
#include "tests/support/eventsrun.h"

#include "platform/ado/connectiongate.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/ado/rowstore.h"
#include "platform/vb/conversions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include <gtest/gtest.h>

using namespace ado;
using namespace adotest;

namespace {

constexpr int SortedRows = 20000;

// Another thread of the connection holds its gate from construction until
// release (or a limit, so that a wait for the engine fails a test rather
// than hanging it).
class GateHolder {
public:
    explicit GateHolder(const ConnectionPtr &c) {
        m_thread = std::thread([this, gate = c->gate()] {
            ConnectionGate::Use use(gate.get());
            std::unique_lock lock(m_mutex);
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_release; });
            m_holding = false;
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_holding; });
    }
    ~GateHolder() { release(); }
    // Whether the gate is still held, then lets it go.
    bool release() {
        bool held = false;
        {
            std::lock_guard lock(m_mutex);
            held = m_holding;
            m_release = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        return held;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_release = false;
    std::thread m_thread;
};

// A file with a table whose sorted keyset the engine takes a few
// milliseconds over.
struct SortedDb {
    QTemporaryDir dir;
    QString path;
    SortedDb() {
        path = dir.filePath(QStringLiteral("sorted.db"));
        exec(path, QStringLiteral("CREATE TABLE s (id INTEGER PRIMARY KEY, label TEXT);"
                                  "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                  "FROM k WHERE i < %1) INSERT INTO s SELECT i, "
                                  "printf('%08d', (i * 7919) % %1) FROM k;")
                       .arg(SortedRows));
    }
};

// A requery of a sorted keyset cancelled from another thread at random
// moments while its job runs (a seeded run of the same moments each time):
// each requery either hears the cancel and ends cancelled with the rows of
// before, or its work had ended before the cancel came and it ends with the
// new rows. None runs to its end after a cancel was heard.
TEST(AdoJobs, ARequeryCancelledAtAnyMomentNeverEndsAsIfItHadRun) {
    SortedDb db;
    const ConnectionPtr c = open(db.path);
    const RecordsetPtr rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT id, label FROM s ORDER BY label"), vb::Variant(c), adOpenKeyset,
             adLockOptimistic, adAsyncFetch);
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> offset(0, 6000); // microseconds
    int heard = 0;
    int tooLate = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const RowStore *before = rs->store();
        bool ended = false;
        std::int32_t number = -1;
        const JobPtr job = rs->RequeryJob(adAsyncFetch | adAsyncExecute, [&](std::exception_ptr e) {
            number = errorOf(e);
            ended = true;
        });
        ASSERT_TRUE(job);
        std::atomic<bool> cancelHeard{false};
        std::thread canceller([&, wait = offset(random)] {
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
            cancelHeard = job->cancel();
        });
        ASSERT_TRUE(testsupport::turnUntil([&] { return ended; }));
        canceller.join();
        if (cancelHeard) {
            ++heard;
            EXPECT_EQ(number, adErrOperationCancelled) << "a heard cancel was lost";
            EXPECT_EQ(rs->store(), before) << "the rows of before went";
        } else {
            ++tooLate;
            EXPECT_EQ(number, 0);
            EXPECT_NE(rs->store(), before);
        }
        EXPECT_EQ(vb::CStr(rs->Fields()->Item(QStringLiteral("label"))->Value()),
                  QStringLiteral("00000000"));
        EXPECT_FALSE(job->cancel()) << "a cancel after the end is heard";
    }
    EXPECT_GT(heard, 0);
    RecordProperty("heard", heard);
    RecordProperty("too late", tooLate);
}

// start returns at once; the continuation comes from the event loop after
// it, on the starting thread, once the work has ended; a job of the same
// connection meanwhile is refused; a cancel before the work's thread has
// reached the engine keeps the work from running at all.
TEST(AdoJobs, AJobEndsAsAContinuationOfTheEventLoop) {
    SortedDb db;
    const ConnectionPtr c = open(db.path);
    bool ended = false;
    bool ran = false;
    std::thread::id endedOn;
    std::thread::id ranOn;
    const JobPtr job = c->start(
        [&] {
            ranOn = std::this_thread::get_id();
            c->call([&] { c->Execute(QStringLiteral("UPDATE s SET label = label WHERE id = 1")); });
            ran = true;
        },
        [&](std::exception_ptr e) {
            EXPECT_EQ(errorOf(e), 0);
            endedOn = std::this_thread::get_id();
            ended = true;
        });
    EXPECT_FALSE(ended) << "the continuation came before start returned";
    EXPECT_TRUE(c->runsInBackground());
    EXPECT_EQ(errorOf([&] { c->start([] {}, [](std::exception_ptr) {}); }), adErrStillExecuting);
    ASSERT_TRUE(testsupport::turnUntil([&] { return ended; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(endedOn, std::this_thread::get_id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(c->runsInBackground());
    EXPECT_FALSE(job->running());

    // Cancelled while its thread waits for the connection (another thread
    // of the connection holds it): never runs.
    GateHolder holder(c);
    std::atomic<bool> ranEarly{false};
    ended = false;
    std::int32_t number = 0;
    const JobPtr early = c->start([&] { ranEarly = true; },
                                  [&](std::exception_ptr e) {
                                      number = errorOf(e);
                                      ended = true;
                                  });
    EXPECT_TRUE(early->cancel());
    holder.release();
    ASSERT_TRUE(testsupport::turnUntil([&] { return ended; }));
    EXPECT_FALSE(ranEarly);
    EXPECT_EQ(number, adErrOperationCancelled);
}

// A caller's context gone before the job ends: its continuation is dropped,
// the connection's part of the ending is done all the same.
TEST(AdoJobs, AContinuationWhoseContextIsGoneIsDropped) {
    SortedDb db;
    const ConnectionPtr c = open(db.path);
    auto context = std::make_shared<int>(0);
    bool called = false;
    c->start([&] { c->call([&] { c->Execute(QStringLiteral("SELECT no_such_column FROM s")); }); },
             [&](std::exception_ptr) { called = true; }, std::weak_ptr<const void>(context));
    context.reset();
    ASSERT_TRUE(testsupport::turnUntil([&] { return !c->runsInBackground(); }));
    EXPECT_FALSE(called);
    ASSERT_GE(c->Errors()->Count(), 1);
    EXPECT_TRUE(c->Errors()->Item(0)->Description().contains(QStringLiteral("no_such_column")));
}

// A failing job's errors are the connection's only once the job has ended,
// on the thread that reads them: meanwhile Errors holds what it held, and
// clearing it there never meets the job's thread writing it.
TEST(AdoJobs, AFailingJobsErrorsArriveWithItsEnd) {
    SortedDb db;
    const ConnectionPtr c = open(db.path);
    EXPECT_NE(errorOf([&] { c->Execute(QStringLiteral("SELECT nothing_here")); }), 0);
    ASSERT_EQ(c->Errors()->Count(), 1);
    const QString earlier = c->Errors()->Item(0)->Description();
    for (int round = 0; round < 50; ++round) {
        c->Errors()->Clear();
        bool ended = false;
        c->start([&] { c->call([&] { c->Execute(QStringLiteral("SELECT missing_col FROM s")); }); },
                 [&](std::exception_ptr e) {
                     EXPECT_NE(errorOf(e), 0);
                     ended = true;
                 });
        // The window's thread reads and clears Errors while the job fails.
        while (!ended) {
            if (c->Errors()->Count() > 0) {
                EXPECT_FALSE(c->Errors()->Item(0)->Description().contains(u"missing_col"));
            }
            c->Errors()->Clear();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        ASSERT_EQ(c->Errors()->Count(), 1);
        EXPECT_TRUE(c->Errors()->Item(0)->Description().contains(u"missing_col"));
    }
    EXPECT_FALSE(earlier.isEmpty());
}

// A requery asked for the rows of the place it shows again reads their keys
// and their values inside its job, and the values of the first rows too:
// afterwards the place is reached and its records read without the engine,
// also while another job holds the connection.
TEST(AdoJobs, ARequeryReadsThePlaceItShowsAgainInsideItsJob) {
    SortedDb db;
    const ConnectionPtr c = open(db.path);
    const RecordsetPtr rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT id, label FROM s ORDER BY label"), vb::Variant(c), adOpenKeyset,
             adLockOptimistic, adAsyncFetch);
    bool ended = false;
    rs->RequeryJob(
        adAsyncFetch | adAsyncExecute,
        [&](std::exception_ptr e) {
            EXPECT_EQ(errorOf(e), 0);
            // Before any fetch thread could read a key.
            EXPECT_GE(rs->store()->size(), std::size_t(12000));
            ended = true;
        },
        nullptr, Reach{12000, 11989, 12});
    ASSERT_TRUE(testsupport::turnUntil([&] { return ended; }));
    // Another job holds the connection until told: the place needs no
    // engine.
    bool other = false;
    std::atomic<bool> release{false};
    const JobPtr job = c->start(
        [&] {
            const QDeadlineTimer limit(120000);
            while (!release && !limit.hasExpired())
                std::this_thread::yield();
        },
        [&](std::exception_ptr) { other = true; });
    EXPECT_TRUE(c->refusesCalls());
    // The labels sorted are the numbers from 0 on: the record at position p
    // holds p - 1.
    const auto labelAt = [&](std::int32_t position) {
        QString label;
        EXPECT_EQ(errorOf([&] {
                      rs->setAbsolutePosition(position);
                      label = vb::CStr(rs->Fields()->Item(std::int32_t(1))->Value());
                  }),
                  0)
            << "position " << position;
        return label;
    };
    EXPECT_EQ(labelAt(1), QStringLiteral("00000000"));
    EXPECT_EQ(labelAt(40), QStringLiteral("00000039"));
    EXPECT_EQ(labelAt(11990), QStringLiteral("00011989"));
    EXPECT_EQ(labelAt(12000), QStringLiteral("00011999"));
    EXPECT_EQ(rs->AbsolutePosition(), 12000);
    release = true;
    ASSERT_TRUE(testsupport::turnUntil([&] { return other; }));
}

} // namespace

// The provider's literals (its quote characters) are read once for a
// session and kept: asked again while another thread holds the engine,
// they come at once; a session opened anew reads them again.
TEST(AdoJobs, TheProvidersLiteralsNeverWaitForTheEngineOnceRead) {
    SortedDb db;
    const ConnectionPtr c = open(db.path);
    const auto quote = [&] {
        const RecordsetPtr rs = c->OpenSchema(adSchemaDBInfoLiterals);
        for (; !rs->EOF_(); rs->MoveNext())
            if (vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()) == u"QUOTE")
                return vb::CStr(rs->Fields()->Item(QStringLiteral("LiteralValue"))->Value());
        return QString();
    };
    ASSERT_EQ(quote(), QStringLiteral("\""));
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        GateHolder holder(c);
        EXPECT_EQ(quote(), QStringLiteral("\""));
        EXPECT_TRUE(holder.release()) << "the literals waited for the engine";
        c->Close();
        c->Open(connectionString(db.path));
        ASSERT_EQ(quote(), QStringLiteral("\""));
    }
}
