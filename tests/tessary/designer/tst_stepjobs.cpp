// The record copy's step jobs on SQLite files: a step's parts run as jobs
// of their connections, both at once and off the caller's thread; the
// step's end comes from the event loop once both have ended, with what
// each threw; a busy connection refuses the step whole; a cancel reaches a
// part that waits for a file another connection holds locked; an owner
// that goes takes the end with it.
#include "tessary/designer/export/stepjobs.h"

#include "platform/ado/recordset.h"
#include "platform/vb/err.h"

#include "tests/support/errorof.h"
#include "tests/support/eventsrun.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

ado::ConnectionPtr openFile(const QString &path) {
    auto c = std::make_shared<ado::Connection>();
    c->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    return c;
}

struct Files {
    QTemporaryDir dir;
    QString a = dir.filePath(QStringLiteral("a.db"));
    QString b = dir.filePath(QStringLiteral("b.db"));
    ado::ConnectionPtr ca;
    ado::ConnectionPtr cb;
    Files() {
        for (const QString &path : {a, b}) {
            sqlite3 *db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        ca = openFile(a);
        cb = openFile(b);
    }
};

// Both parts at once, each on its own thread, the caller's thread turning
// its event loop meanwhile; the end comes after start returned, once.
TEST(StepJobs, BothPartsRunAtOnceOffTheCallersThreadAndEndTogether) {
    Files f;
    tessary::StepJobs jobs;
    std::atomic<int> inside{0};
    std::atomic<int> together{0};
    std::thread::id threads[2];
    const auto part = [&](int i) {
        return [&, i] {
            threads[i] = std::this_thread::get_id();
            ++inside;
            // Each waits for the other: only parts that run at once end.
            const QDeadlineTimer deadline(30000);
            while (inside.load() < 2 && !deadline.hasExpired())
                std::this_thread::yield();
            if (inside.load() == 2)
                ++together;
            if (i == 1)
                throw std::runtime_error("refused");
        };
    };
    int ends = 0;
    std::exception_ptr errors[2];
    bool returned = false;
    jobs.start({f.ca, part(0)}, {f.cb, part(1)}, [&](std::exception_ptr a, std::exception_ptr b) {
        EXPECT_TRUE(returned) << "ended inside start";
        ++ends;
        errors[0] = a;
        errors[1] = b;
    });
    returned = true;
    EXPECT_TRUE(jobs.running());
    ASSERT_TRUE(testsupport::turnUntil([&] { return ends > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(jobs.running());
    EXPECT_EQ(together.load(), 2);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_NE(threads[1], std::this_thread::get_id());
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_FALSE(errors[0]);
    ASSERT_TRUE(errors[1]);
    EXPECT_FALSE(f.ca->runsInBackground());
    EXPECT_FALSE(f.cb->runsInBackground());

    // A part without a connection needs no engine: it runs where the step
    // starts, and the end still comes from the event loop.
    bool ranHere = false;
    ends = 0;
    returned = false;
    jobs.start(
        {nullptr, [&] { ranHere = std::this_thread::get_id() == threads[0] ? false : true; }}, {},
        [&](std::exception_ptr, std::exception_ptr) {
            EXPECT_TRUE(returned);
            ++ends;
        });
    returned = true;
    EXPECT_TRUE(ranHere);
    ASSERT_TRUE(testsupport::turnUntil([&] { return ends > 0; }));
}

// A connection busy with another job refuses the step whole: nothing of
// the other part runs, and no end comes.
TEST(StepJobs, ABusyConnectionRefusesTheWholeStep) {
    Files f;
    std::atomic<bool> release{false};
    bool otherEnded = false;
    f.cb->start(
        [&] {
            while (!release.load())
                std::this_thread::yield();
        },
        [&](std::exception_ptr) { otherEnded = true; });
    tessary::StepJobs jobs;
    std::atomic<bool> firstRan{false};
    bool ended = false;
    try {
        jobs.start({f.ca, [&] { firstRan = true; }}, {f.cb, [] {}},
                   [&](std::exception_ptr, std::exception_ptr) { ended = true; });
        ADD_FAILURE() << "a busy connection took the step";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), ado::adErrStillExecuting);
    }
    release = true;
    ASSERT_TRUE(testsupport::turnUntil([&] { return otherEnded && !f.ca->runsInBackground(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(firstRan.load()) << "the part started first went on";
    EXPECT_FALSE(ended);
    EXPECT_FALSE(jobs.running());
}

// A part waiting for a file another connection holds is stopped by the
// step's cancel, never by the connection's Cancel (another window's
// Escape): it is the copy's own.
TEST(StepJobs, ACancelReachesAPartWaitingForALockedFileButTheConnectionsCancelDoesNot) {
    Files f;
    sqlite3 *other = nullptr;
    sqlite3_open(f.b.toUtf8().constData(), &other);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<int> tries{0};
    std::atomic<bool> stop{false};
    tessary::StepJobs jobs;
    std::optional<std::int32_t> ended;
    // Tries the locked file again and again, as a step that waits does.
    jobs.start({f.cb,
                [&] {
                    while (!stop.load()) {
                        ++tries;
                        f.cb->Execute(QStringLiteral("INSERT INTO t VALUES (NULL)"));
                    }
                },
                ado::JobWrites | ado::JobOwnCancel},
               {}, [&](std::exception_ptr error, std::exception_ptr) { ended = errorOf(error); });
    ASSERT_TRUE(testsupport::turnUntil([&] { return tries.load() > 0; }));
    f.cb->Cancel();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_FALSE(ended) << "the connection's Cancel stopped the copy's own part";
    EXPECT_TRUE(jobs.running());
    jobs.cancel();
    ASSERT_TRUE(testsupport::turnUntil([&] { return ended.has_value(); }, 30000));
    EXPECT_NE(*ended, 0);
    stop = true;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(f.cb->runsInBackground());
}

// The owner going cancels what runs; its end is dropped.
TEST(StepJobs, AnOwnerThatGoesCancelsAndDropsTheEnd) {
    Files f;
    std::atomic<bool> started{false};
    bool ended = false;
    {
        tessary::StepJobs jobs;
        jobs.start({f.ca,
                    [&] {
                        started = true;
                        // A statement that runs until it is stopped.
                        f.ca->Execute(QStringLiteral(
                            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k) "
                            "SELECT count(*) FROM k"));
                    },
                    ado::JobReads | ado::JobOwnCancel},
                   {}, [&](std::exception_ptr, std::exception_ptr) { ended = true; });
        ASSERT_TRUE(testsupport::turnUntil([&] { return started.load(); }));
    }
    ASSERT_TRUE(testsupport::turnUntil([&] { return !f.ca->runsInBackground(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
}

} // namespace
