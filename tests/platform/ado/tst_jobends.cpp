// Jobs that end what the user chose, on SQLite files: a job started to be
// stopped only by its own handle (a commit the user asked for) is left to
// its end by the connection's Cancel (another window's Escape, a connection
// closing after its questions) and stopped by its handle or by Close; and a
// job whose failure made the engine end the transaction sees it ended at
// once, so that its work never goes on outside the transaction.
#include "adotestdb.h"
#include "tests/support/errorof.h"
#include "tests/support/eventsrun.h"
#include "tests/support/faultyvfs.h"

#include "platform/ado/batchinsert.h"
#include "platform/ado/recordset.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace ado;
using namespace adotest;

namespace {

struct LockedFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("locked.db"));
    sqlite3 *other = nullptr;
    LockedFile() {
        exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
        sqlite3_open(path.toUtf8().constData(), &other);
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~LockedFile() {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
};

// A job that writes into a file another connection holds locked, trying
// again until it is stopped.
JobPtr startWaitingWrite(const ConnectionPtr &c, std::atomic<int> &tries,
                         std::optional<std::int32_t> &ended) {
    return c->start(
        [c, &tries] {
            for (;;) {
                ++tries;
                try {
                    c->Execute(QStringLiteral("INSERT INTO t VALUES (NULL)"));
                    return;
                } catch (const vb::VbError &e) {
                    if (e.number() == adErrOperationCancelled)
                        throw;
                }
                c->call([] {}); // not made once the job is stopped
            }
        },
        [&ended](std::exception_ptr error) { ended = errorOf(error); },
        static_cast<const QObject *>(nullptr), JobWrites | JobOwnCancel);
}

TEST(AdoJobEnds, AJobOfItsOwnCancelIsStoppedByItsHandleOrCloseNeverByTheConnectionsCancel) {
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "Close" : "the job's cancel");
        LockedFile file;
        const ConnectionPtr c = open(file.path);
        std::atomic<int> tries{0};
        std::optional<std::int32_t> ended;
        const JobPtr job = startWaitingWrite(c, tries, ended);
        ASSERT_TRUE(testsupport::turnUntil([&] { return tries.load() > 0; }));
        c->Cancel();
        EXPECT_FALSE(job->cancelRequested());
        const int before = tries.load();
        // It goes on trying (the engine waits a while between tries).
        ASSERT_TRUE(testsupport::turnUntil([&] { return tries.load() > before + 1 || ended; }));
        EXPECT_FALSE(ended) << "the connection's Cancel stopped it";
        if (byClose)
            c->Close();
        else
            EXPECT_TRUE(job->cancel());
        ASSERT_TRUE(testsupport::turnUntil([&] { return ended.has_value(); }));
        EXPECT_EQ(*ended, adErrOperationCancelled);
        EXPECT_EQ(scalar(file.path, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
    }
}

// A disk that fills under a job's inserts inside a transaction: the engine
// rolls the transaction back whole. The job's work sees it ended at once
// (the batch insert does not go on row by row outside it), and the
// connection takes the end over with the engine's words as the job ends.
TEST(AdoJobEnds, AJobSeesATransactionTheEngineEndedAsEndedAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.db"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    testsupport::FaultyVfs disk;
    const ConnectionPtr c = open(path);
    c->Execute(QStringLiteral("PRAGMA cache_size = 4"));
    c->BeginTrans();
    const std::uint64_t serial = c->transactionSerial();
    BatchInsert insert(c, QStringLiteral("t"), {QStringLiteral("v")});
    std::vector<Row> rows(200, Row{vb::Variant(QString(400, QLatin1Char('x')))});
    struct Seen {
        std::uint64_t serial = 1;
        int level = 1;
        QString failure;
        int batches = 0;
    };
    auto seen = std::make_shared<Seen>();
    disk.failAfter(0);
    bool ended = false;
    c->start(
        [c, &insert, &rows, seen] {
            while (seen->failure.isEmpty() && seen->batches < 500) {
                std::size_t done = 0;
                try {
                    insert.insert(rows, done);
                    ++seen->batches;
                } catch (const vb::VbError &e) {
                    seen->failure = e.description();
                }
            }
            seen->serial = c->transactionSerial();
            seen->level = c->transactionLevel();
        },
        [&](std::exception_ptr) { ended = true; }, static_cast<const QObject *>(nullptr),
        JobWrites);
    ASSERT_TRUE(testsupport::turnUntil([&] { return ended; }));
    disk.heal();
    ASSERT_FALSE(seen->failure.isEmpty()) << "the disk never failed";
    EXPECT_EQ(seen->failure, QStringLiteral("database or disk is full"));
    EXPECT_EQ(seen->serial, 0u) << "the job went on as if inside the transaction";
    EXPECT_EQ(seen->level, 0);
    EXPECT_EQ(c->transactionLevel(), 0);
    EXPECT_EQ(c->transactionEndCause(serial), seen->failure);
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
}

} // namespace
