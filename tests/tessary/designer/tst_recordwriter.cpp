// The record copy's writer and its transaction: what another user of the
// destination's connection may do while the copy holds it, a transaction
// that goes without the copy's commit (the connection made again, a disk
// that fails), and a copy killed at any point of its run, which leaves the
// destination as it was before or as it is after, never in between.
#include "tessary/designer/export/recordwriter.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "tests/support/faultyvfs.h"
#include "tests/support/sqliterows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>

namespace {

const QString teaColumnList = QStringLiteral("Id, Name, Price, Stock, Origin, Note");

void runSql(const QString &file, const QString &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// The source: Tea with `rows` records; the destination: shelf with three
// records of its own.
void makeFiles(const QString &source, const QString &destination, int rows) {
    runSql(source,
           QStringLiteral("CREATE TABLE Tea (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Price "
                          "DOUBLE, Stock INTEGER, Origin VARCHAR(30), Note VARCHAR(60));"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < %1) INSERT INTO Tea SELECT i, 'Tea ' || i, i * 0.25, i % 50, "
                          "'Jökulsárlón', CASE WHEN i % 5 = 0 THEN 'line one' || char(10) || "
                          "'line two' END FROM n")
               .arg(rows));
    runSql(destination,
           QStringLiteral("CREATE TABLE shelf (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Price "
                          "DOUBLE, Stock INTEGER, Origin VARCHAR(30), Note VARCHAR(60));"
                          "INSERT INTO shelf VALUES (9001, 'kept one', 1.5, 3, 'here', NULL), "
                          "(9002, 'kept two', 2.5, 4, 'there', 'a note')"));
}

QList<QStringList> rowsOf(const QString &file, const QString &table) {
    return testsupport::sqliteDump(
        file, QStringLiteral("SELECT %1 FROM %2 ORDER BY Id").arg(teaColumnList, table));
}

ado::ConnectionPtr connect(const QString &file) {
    auto c = std::make_shared<ado::Connection>();
    c->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
    return c;
}

// The source's records, read in steps of the copy's size.
class SourceSteps {
public:
    explicit SourceSteps(const ado::ConnectionPtr &source)
        : m_rs(source->Execute(
              QStringLiteral("SELECT %1 FROM Tea ORDER BY Id").arg(teaColumnList))) {}
    bool next(std::vector<ado::Row> &rows) {
        rows.clear();
        for (; !m_rs->EOF_() && rows.size() < 201; m_rs->MoveNext()) {
            ado::Row row;
            for (const ado::FieldPtr &f : *m_rs->Fields())
                row.push_back(f->Value());
            rows.push_back(std::move(row));
        }
        return !rows.empty();
    }

private:
    ado::RecordsetPtr m_rs;
};

// The writer into shelf, every column taking the source's column of its place.
std::shared_ptr<tessary::RecordWriter> shelfWriter(const ado::ConnectionPtr &destination) {
    auto writer =
        std::make_shared<tessary::RecordWriter>(destination, QString(), QStringLiteral("shelf"));
    writer->open();
    writer->setTargets({0, 1, 2, 3, 4, 5});
    return writer;
}

class RecordWriterFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        source = folder.filePath(QStringLiteral("tea.sqlite"));
        shelf = folder.filePath(QStringLiteral("shelf.sqlite"));
        makeFiles(source, shelf, 450);
        before = rowsOf(shelf, QStringLiteral("shelf"));
    }
    // The copy into shelf begun, and a step of records added to it (all of
    // them with whole).
    void beginCopy(bool whole) {
        if (!destination)
            destination = connect(shelf);
        writer = shelfWriter(destination);
        ASSERT_TRUE(writer->begin());
        steps.emplace(connect(source));
        ASSERT_TRUE(steps->next(rows));
        writer->add(rows, done);
        EXPECT_EQ(done, rows.size());
        while (whole && steps->next(rows))
            writer->add(rows, done);
    }

    QTemporaryDir folder;
    QString source, shelf;
    QList<QStringList> before;
    ado::ConnectionPtr destination;
    std::shared_ptr<tessary::RecordWriter> writer;
    std::optional<SourceSteps> steps;
    std::vector<ado::Row> rows;
    std::size_t done = 0;
};

// While the copy holds its transaction, the connection's other users still
// read, but a write of theirs is refused with the copy's reason, so that it
// does not go with the copy's rollback; once the copy ends, they write.
TEST_F(RecordWriterFiles, OtherUsersOfTheConnectionReadButDoNotWriteWhileTheCopyHoldsIt) {
    ASSERT_NO_FATAL_FAILURE(beginCopy(false));

    struct Write {
        const char *what;
        std::function<void()> run;
    } writes[] = {
        {"a statement that changes rows",
         [&] { destination->Execute(QStringLiteral("UPDATE shelf SET Stock = 0")); }},
        {"a table made",
         [&] { destination->Execute(QStringLiteral("CREATE TABLE other (x INTEGER)")); }},
        {"a transaction of their own", [&] { destination->BeginTrans(); }},
        {"a record saved through a recordset",
         [&] {
             auto rs = ado::Recordset::create();
             rs->Open(vb::Variant(QStringLiteral("shelf")), vb::Variant(destination),
                      ado::adOpenKeyset, ado::adLockOptimistic, ado::adCmdTable);
             rs->Fields()
                 ->Item(vb::Variant(QStringLiteral("Name")))
                 ->setValue(QStringLiteral("theirs"));
             rs->Update();
         }},
    };
    for (const Write &w : writes) {
        SCOPED_TRACE(w.what);
        try {
            w.run();
            ADD_FAILURE() << "the write went through";
        } catch (const vb::VbError &e) {
            EXPECT_TRUE(e.description().startsWith(
                QStringLiteral("The record copy into shelf holds this connection's transaction")))
                << e.description().toStdString();
        }
    }
    // Reading goes on, and sees the copy's records so far.
    EXPECT_EQ(vb::CLng(destination->Execute(QStringLiteral("SELECT count(*) FROM shelf"))
                           ->Fields()
                           ->Item(vb::Variant(0))
                           ->Value()),
              2 + 201);
    writer->rollback();
    destination->Execute(QStringLiteral("UPDATE shelf SET Stock = 7 WHERE Id = 9001"));
    QList<QStringList> expected = before;
    expected[0][3] = QStringLiteral("7");
    EXPECT_EQ(rowsOf(shelf, QStringLiteral("shelf")), expected);
}

// The copy's rollback asked while another user's work holds the
// connection (another window's statement): nothing reaches the engine, so
// nothing changes, neither the transaction nor the copy's hold on it. The
// end as a job waits for the connection and says so; stopping the wait
// changes nothing; asked again, it is made once the work has ended, and
// what is saved afterwards is in the file for every program.
TEST_F(RecordWriterFiles, ARollbackWhileAnotherUsersWorkRunsChangesNothingUntilItIsMade) {
    ASSERT_NO_FATAL_FAILURE(beginCopy(false));
    std::atomic<bool> release{false};
    bool otherEnded = false;
    destination->start(
        [&] {
            while (!release.load())
                std::this_thread::yield();
        },
        [&](std::exception_ptr) { otherEnded = true; });
    EXPECT_FALSE(writer->rollback()) << "a rollback that could not reach the engine";
    EXPECT_EQ(destination->transactionLevel(), 1);
    EXPECT_TRUE(writer->inTransaction());
    EXPECT_TRUE(destination->transactionHeld());

    std::vector<tessary::RecordWriter::Wait> waits;
    std::optional<std::int32_t> ended;
    const auto end = [&] {
        ended.reset();
        writer->end(
            tessary::RecordWriter::End::Rollback,
            [&](std::exception_ptr error) {
                ended = 0;
                try {
                    if (error)
                        std::rethrow_exception(error);
                } catch (const vb::VbError &e) {
                    ended = e.number();
                }
            },
            [&](tessary::RecordWriter::Wait why) { waits.push_back(why); });
    };
    const auto turnUntil = [](const std::function<bool()> &done) {
        const QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    end();
    ASSERT_TRUE(turnUntil([&] { return !waits.empty(); }));
    EXPECT_EQ(waits.front(), tessary::RecordWriter::Wait::OtherWork);
    EXPECT_TRUE(writer->ending());
    writer->stopEnding();
    ASSERT_TRUE(turnUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(*ended, ado::adErrOperationCancelled);
    EXPECT_EQ(destination->transactionLevel(), 1);
    EXPECT_TRUE(writer->inTransaction());
    EXPECT_TRUE(destination->transactionHeld());

    end();
    release = true;
    ASSERT_TRUE(turnUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(*ended, 0);
    EXPECT_TRUE(otherEnded);
    EXPECT_EQ(destination->transactionLevel(), 0);
    EXPECT_FALSE(destination->transactionHeld());
    EXPECT_EQ(rowsOf(shelf, QStringLiteral("shelf")), before);
    destination->Execute(QStringLiteral("UPDATE shelf SET Stock = 7 WHERE Id = 9001"));
    QList<QStringList> expected = before;
    expected[0][3] = QStringLiteral("7");
    EXPECT_EQ(rowsOf(shelf, QStringLiteral("shelf")), expected);
}

// Another program reads the destination file in a transaction of its own
// when the copy commits: the commit needs the file to itself, which the
// engine does not get; the commit waits, says so, and is made once the
// other program's read has ended.
TEST_F(RecordWriterFiles, ACommitWaitsForAnotherProgramsReadAndIsMadeOnceItEnds) {
    ASSERT_NO_FATAL_FAILURE(beginCopy(true));
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(shelf.toUtf8().constData(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM shelf;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::vector<tessary::RecordWriter::Wait> waits;
    std::optional<bool> ended;
    writer->end(
        tessary::RecordWriter::End::Commit, [&](std::exception_ptr error) { ended = !error; },
        [&](tessary::RecordWriter::Wait why) { waits.push_back(why); });
    const QDeadlineTimer deadline(60000);
    while (waits.empty() && !ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(waits.empty()) << "the commit did not wait";
    EXPECT_EQ(waits.front(), tessary::RecordWriter::Wait::Lock);
    EXPECT_FALSE(ended);
    // The waiting commit keeps new readers out; the reader inside its
    // transaction still sees the file as before the copy.
    int seen = -1;
    sqlite3_exec(
        reader, "SELECT count(*) FROM shelf",
        [](void *out, int, char **values, char **) {
            *static_cast<int *>(out) = std::atoi(values[0]);
            return 0;
        },
        &seen, nullptr);
    EXPECT_EQ(seen, before.size());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(*ended);
    EXPECT_EQ(destination->transactionLevel(), 0);
    EXPECT_EQ(rowsOf(shelf, QStringLiteral("shelf")).size(), before.size() + 450);
}

// The connection made again while the copy waits for its commit: the
// transaction went with the old one, and the commit says so instead of
// committing nothing and counting the records as written.
TEST_F(RecordWriterFiles, ACommitAfterTheConnectionWasMadeAgainSaysTheTransactionIsLost) {
    ASSERT_NO_FATAL_FAILURE(beginCopy(true));
    // The file is replaced by a copy of itself, as another program may: the
    // connection is lost, and made again on the file now there.
    ASSERT_TRUE(QFile::copy(shelf, shelf + QStringLiteral(".new")));
    ASSERT_EQ(::rename(QFile::encodeName(shelf + QStringLiteral(".new")).constData(),
                       QFile::encodeName(shelf).constData()),
              0);
    ASSERT_TRUE(destination->IsLost());
    EXPECT_EQ(destination->LostFile(), QFileInfo(shelf).absoluteFilePath());
    destination->Reconnect();
    EXPECT_FALSE(destination->IsLost());
    EXPECT_TRUE(writer->lost());
    EXPECT_TRUE(writer->lostCause().contains(QStringLiteral("made again")))
        << writer->lostCause().toStdString();
    try {
        writer->commit();
        ADD_FAILURE() << "the commit of a lost transaction went through";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.description(), writer->lostCause());
    }
    // Nothing is added outside the transaction either.
    EXPECT_THROW(writer->add(rows, done), vb::VbError);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(rowsOf(shelf, QStringLiteral("shelf")), before);
    // The connection works on the file now there.
    destination->Execute(QStringLiteral("DELETE FROM shelf WHERE Id = 9002"));
    EXPECT_EQ(rowsOf(shelf, QStringLiteral("shelf")), before.mid(0, 1));
}

// A disk that fails under the copy: the engine rolls the transaction back
// whole; the failure comes with the engine's own words (not a savepoint
// that is gone), the writer knows its transaction is lost, the connection
// is out of any transaction, and nothing more is written.
TEST_F(RecordWriterFiles, ADiskThatFailsEndsTheTransactionWithTheEnginesCause) {
    testsupport::FaultyVfs disk;
    // A small page cache: the engine writes to the file while records go.
    destination = connect(shelf);
    destination->Execute(QStringLiteral("PRAGMA cache_size = 4"));
    ASSERT_NO_FATAL_FAILURE(beginCopy(false));
    disk.failAfter(0);
    QString failure;
    while (failure.isEmpty() && steps->next(rows)) {
        try {
            writer->add(rows, done);
        } catch (const vb::VbError &e) {
            failure = e.description();
        }
    }
    ASSERT_FALSE(failure.isEmpty()) << "the disk never failed";
    EXPECT_EQ(failure, QStringLiteral("database or disk is full"));
    EXPECT_TRUE(writer->lost());
    EXPECT_EQ(writer->lostCause(), failure);
    EXPECT_EQ(destination->transactionLevel(), 0);
    disk.heal();
    EXPECT_THROW(writer->add(rows, done), vb::VbError);
    EXPECT_TRUE(writer->rollback()) << "the engine took the records back";
    EXPECT_EQ(rowsOf(shelf, QStringLiteral("shelf")), before);
    EXPECT_EQ(testsupport::sqliteIntegrity(shelf), QStringLiteral("ok"));
}

// The copy of the test below, in a process of its own: the records of
// CORVANE_KILLED_COPY_SOURCE's Tea into CORVANE_KILLED_COPY_DESTINATION's
// shelf in steps of the copy, one transaction, saying where it is on its
// standard output.
TEST(RecordCopyKilledChild, CopiesWhenStartedByTheTest) {
    const QString source = qEnvironmentVariable("CORVANE_KILLED_COPY_SOURCE");
    const QString destination = qEnvironmentVariable("CORVANE_KILLED_COPY_DESTINATION");
    if (source.isEmpty() || destination.isEmpty())
        GTEST_SKIP() << "runs as the child of RecordCopyKilled only";
    const ado::ConnectionPtr to = connect(destination);
    auto writer = shelfWriter(to);
    ASSERT_TRUE(writer->begin());
    SourceSteps steps(connect(source));
    std::vector<ado::Row> rows;
    std::size_t done = 0;
    for (int step = 1; steps.next(rows); ++step) {
        writer->add(rows, done);
        std::printf("copy: step %d\n", step);
        std::fflush(stdout);
    }
    std::printf("copy: commit\n");
    std::fflush(stdout);
    writer->commit();
    std::printf("copy: done\n");
    std::fflush(stdout);
}

// Killed at 50 points spread over the whole copy (each step, the commit and
// after it), each moved by a random fraction of a step: the destination is
// whole every time, and holds either what it held before or that and every
// record copied.
TEST(RecordCopyKilled, AKillAtAnyPointLeavesTheDestinationAsBeforeOrAsAfter) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("tea.sqlite"));
    const QString original = folder.filePath(QStringLiteral("shelf-original.sqlite"));
    const QString shelf = folder.filePath(QStringLiteral("shelf.sqlite"));
    constexpr int Records = 3000;
    makeFiles(source, original, Records);
    const QList<QStringList> before = rowsOf(original, QStringLiteral("shelf"));
    const QList<QStringList> after = rowsOf(source, QStringLiteral("Tea")) + before;
    constexpr int Steps = (Records + 200) / 201;
    // The markers the child prints: each step, the commit, the end.
    constexpr int Points = Steps + 2;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    int asBefore = 0, asAfter = 0;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        for (const QString &name : QDir(folder.path()).entryList({QStringLiteral("shelf.*")}))
            QFile::remove(folder.filePath(name));
        ASSERT_TRUE(QFile::copy(original, shelf));
        QFile::setPermissions(shelf, QFile::ReadOwner | QFile::WriteOwner);
        const int point = run % (Points + 1); // 0: before the first step ends
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CORVANE_KILLED_COPY_SOURCE"), source);
        environment.insert(QStringLiteral("CORVANE_KILLED_COPY_DESTINATION"), shelf);
        environment.remove(QStringLiteral("GTEST_OUTPUT"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=RecordCopyKilledChild.*")});
        ASSERT_TRUE(child.waitForStarted(30000));
        int seen = 0;
        QByteArray pending;
        while (seen < point && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(30000))
                break;
            while (child.canReadLine())
                if (child.readLine().startsWith("copy: "))
                    ++seen;
        }
        // A random moment within the next step: not a wait for anything,
        // the place of the kill.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(testsupport::sqliteIntegrity(shelf), QStringLiteral("ok"));
        const QList<QStringList> rows = rowsOf(shelf, QStringLiteral("shelf"));
        if (rows == before)
            ++asBefore;
        else if (rows == after)
            ++asAfter;
        else
            ADD_FAILURE() << "the destination holds " << rows.size() << " records";
    }
    std::printf("killed copies: %d left the destination as before, %d as after\n", asBefore,
                asAfter);
    EXPECT_GT(asBefore, 0);
    EXPECT_GT(asAfter, 0);
}

} // namespace
