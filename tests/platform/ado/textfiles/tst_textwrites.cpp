// Writes to a folder of text files that fail part-way (a full disk, made by
// the writer's fault seam after a number of bytes), and files another
// program changes meanwhile: each file is either as it was or as its
// committed rows make it, and a failure says the system's reason.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/textwriter.h"
#include "platform/sys/pendingfile.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tests/platform/ado/textfiles/textfolderfixture.h"
#include "tests/support/smalldisk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>

#include <unistd.h>

using namespace ado;

namespace {

class TextWrites : public textfoldertest::TextFolderFixture {
protected:
    void TearDown() override { text::failWritesAfter(-1); }

    // Another program adds bytes at the end of a file.
    void appendByOther(const QString &name, const QByteArray &bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QStringList tables(const ConnectionPtr &c) {
        QStringList names;
        for (RecordsetPtr rs = c->OpenSchema(adSchemaTables); !rs->EOF_(); rs->MoveNext())
            names << vb::CStr(rs->Fields()->Item(QStringLiteral("TABLE_NAME"))->Value());
        names.sort();
        return names;
    }
};

// A row added to each kind of file on a disk that fills up at any byte of
// the write: outside a transaction the line is appended in place and cut
// off again; inside one the commit writes the file beside the old one and
// fails before it takes its name. Either way the file keeps its bytes, the
// reason is the system's, the table shows no row that the file lacks, and
// the same row saved again once there is room is one whole line.
struct FullDiskCase {
    const char *what = "";
    const char *file = "";
    QByteArray before{};
    QByteArray schemaIni{}; // the whole Schema.ini, empty for none
    const char *values = "";
    QByteArray line{};
    bool transaction = false;
};

void PrintTo(const FullDiskCase &c, std::ostream *os) {
    *os << c.what;
}

class FullDisks : public TextWrites, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisks, AFailedWriteLeavesTheFileAsItWasAndSaysWhy) {
    const FullDiskCase &c = GetParam();
    const QString file = QString::fromLatin1(c.file);
    const QString table = writeTable(file, c.before, c.schemaIni);
    const QString select = QStringLiteral("SELECT * FROM [%1]").arg(table);
    const QStringList shown = rows(connect(), select);
    const QString insert =
        QStringLiteral("INSERT INTO [%1] VALUES (%2)").arg(table, QLatin1String(c.values));
    // Bytes of the write: none, one, half the line, all but its last; and
    // for a commit, which copies the old bytes first, half of those too.
    std::vector<qint64> budgets{0, 1, c.line.size() / 2, c.line.size() - 1};
    if (c.transaction)
        budgets.push_back(c.before.size() / 2);
    for (const qint64 budget : budgets) {
        SCOPED_TRACE(budget);
        auto connection = connect();
        text::failWritesAfter(budget);
        const QString why = failureOf([&] {
            if (c.transaction)
                connection->BeginTrans();
            connection->Execute(insert);
            if (c.transaction)
                connection->CommitTrans();
        });
        text::failWritesAfter(-1);
        EXPECT_TRUE(why.contains(QLatin1String("No space left on device"))) << why.toStdString();
        EXPECT_TRUE(why.contains(path(file))) << why.toStdString();
        if (c.transaction) {
            EXPECT_EQ(connection->transactionLevel(), 1) << "the commit failed: still open";
            connection->RollbackTrans();
        }
        EXPECT_EQ(read(file), c.before);
        EXPECT_EQ(rows(connection, select), shown);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                  c.schemaIni.isEmpty() ? 1 : 2)
            << "nothing written beside is left";
    }
    // With room again the same row is saved, one whole line.
    auto connection = connect();
    if (c.transaction)
        connection->BeginTrans();
    connection->Execute(insert);
    if (c.transaction)
        connection->CommitTrans();
    EXPECT_EQ(read(file), c.before + c.line);
    EXPECT_EQ(rows(connect(), select).size(), shown.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    TextWrites, FullDisks,
    ::testing::Values(
        FullDiskCase{.what = "CsvOutsideATransaction",
                     .file = "people.csv",
                     .before = "Id,Name\n1,Ann\n",
                     .values = "232, 'AVeryLongName'",
                     .line = "232,AVeryLongName\n"},
        FullDiskCase{.what = "CsvCommitted",
                     .file = "people.csv",
                     .before = "Id,Name\n1,Ann\n",
                     .values = "232, 'AVeryLongName'",
                     .line = "232,AVeryLongName\n",
                     .transaction = true},
        FullDiskCase{.what = "TabsCommitted",
                     .file = "cities.txt",
                     .before = "City\tPop\r\nZurich\t402762\r\n",
                     .values = "'Bern', 134000",
                     .line = "Bern\t134000\r\n",
                     .transaction = true},
        FullDiskCase{.what = "FixedWidthOutsideATransaction",
                     .file = "stock.dat",
                     .before = "  1Apples    \n",
                     .schemaIni = "[stock.dat]\nFormat=FixedLength\nColNameHeader=False\n"
                                  "Col1=Id Long Width 3\nCol2=Name Text Width 10\n",
                     .values = "2, 'Olives'",
                     .line = "  2Olives    \n"},
        FullDiskCase{.what = "FixedWidthCommitted",
                     .file = "stock.dat",
                     .before = "  1Apples    \n",
                     .schemaIni = "[stock.dat]\nFormat=FixedLength\nColNameHeader=False\n"
                                  "Col1=Id Long Width 3\nCol2=Name Text Width 10\n",
                     .values = "2, 'Olives'",
                     .line = "  2Olives    \n",
                     .transaction = true}),
    [](const auto &info) { return std::string(info.param.what); });

// A new table on a full disk: neither its file nor its section is left,
// outside a transaction and at the commit of one.
TEST_F(TextWrites, ANewTableOnAFullDiskLeavesNoFileAndNoSection) {
    write(QStringLiteral("Schema.ini"), "[other.csv]\nColNameHeader=True\n");
    const QByteArray ini = read(QStringLiteral("Schema.ini"));
    for (const bool transaction : {false, true}) {
        SCOPED_TRACE(transaction);
        auto c = connect();
        text::failWritesAfter(4);
        const QString why = failureOf([&] {
            if (transaction)
                c->BeginTrans();
            c->Execute(QStringLiteral("CREATE TABLE [n#csv] (Id INTEGER, Name VARCHAR(10))"));
            c->Execute(QStringLiteral("INSERT INTO [n#csv] VALUES (1, 'one')"));
            if (transaction)
                c->CommitTrans();
        });
        text::failWritesAfter(-1);
        EXPECT_TRUE(why.contains(QLatin1String("No space left on device"))) << why.toStdString();
        if (transaction)
            c->RollbackTrans();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("n.csv"))));
        EXPECT_EQ(read(QStringLiteral("Schema.ini")), ini);
        EXPECT_TRUE(tables(c).isEmpty());
    }
}

// The same on a small disk filled to its last byte, where one can be made:
// CREATE TABLE and a row added to a file each fail with the system's
// reason; schema.ini keeps both its sections and every file its bytes.
TEST(TextWritesOnASmallDisk, AFullDiskLeavesSchemaIniAndTheFilesAsTheyWere) {
    testsupport::SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QByteArray ini = "[orders.csv]\r\nColNameHeader=True\r\nCol1=id Long\r\n"
                           "Col2=name Text Width 50\r\n[items.txt]\r\nColNameHeader=True\r\n";
    const QString folder = disk.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/Schema.ini"), ini));
    ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/orders.csv"),
                                            "id,name\r\n1,Tea\r\n"));
    auto c = std::make_shared<Connection>();
    c->Open(
        QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text").arg(folder));
    disk.fill();
    // A row appended in place may fit in the room the file's last block
    // has left: the commit writes the whole file anew, which needs more.
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"a new table",
         [&] {
             c->Execute(QStringLiteral("CREATE TABLE [n#csv] (Id INTEGER, Name VARCHAR(10))"));
         }},
        {"a committed row",
         [&] {
             c->BeginTrans();
             c->Execute(QStringLiteral("INSERT INTO [orders#csv] VALUES (2, 'Coffee')"));
             c->CommitTrans();
         }},
    };
    for (const auto &[what, step] : steps) {
        SCOPED_TRACE(what);
        QString why;
        try {
            step();
        } catch (const vb::VbError &e) {
            why = e.description();
        }
        if (c->transactionLevel() > 0)
            c->RollbackTrans();
        EXPECT_TRUE(why.contains(QLatin1String("No space left on device"))) << why.toStdString();
        EXPECT_EQ(testsupport::fileBytes(folder + QStringLiteral("/Schema.ini")), ini);
        EXPECT_EQ(testsupport::fileBytes(folder + QStringLiteral("/orders.csv")),
                  QByteArray("id,name\r\n1,Tea\r\n"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{QStringLiteral("Schema.ini"), QStringLiteral("orders.csv")}));
    }
    disk.empty();
    c->Execute(QStringLiteral("CREATE TABLE [n#csv] (Id INTEGER, Name VARCHAR(10))"));
    EXPECT_TRUE(testsupport::fileBytes(folder + QStringLiteral("/Schema.ini")).contains("[n.csv]"));
    EXPECT_TRUE(testsupport::fileBytes(folder + QStringLiteral("/Schema.ini")).startsWith(ini));
}

// A rollback leaves the file as it is now: the lines another program
// added while the transaction was open stay, though every command re-read
// the file meanwhile; the rows rolled back never reached it.
TEST_F(TextWrites, ARollbackNeverRemovesLinesAnotherProgramWrote) {
    write(QStringLiteral("people.csv"), "Id,Name\n1,Ann\n");
    auto c = connect();
    c->BeginTrans();
    c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (2, 'Bob')"));
    appendByOther(QStringLiteral("people.csv"), "9,Zed\n");
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM [people#csv]")), QStringList{"2"});
    c->RollbackTrans();
    EXPECT_EQ(read(QStringLiteral("people.csv")), QByteArray("Id,Name\n1,Ann\n9,Zed\n"));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT * FROM [people#csv] ORDER BY Id")),
              (QStringList{"1|Ann", "9|Zed"}));
}

const char *const LeftoverFolderVariable = "CORVANE_TEXT_LEFTOVER_FOLDER";

// The child of the test below: a writer that has made the new file of
// people.csv under its pending name, as a commit does just before the
// rename, and is killed there.
TEST(TextWriterChild, StopsBeforeTheRename) {
    const QString folder = qEnvironmentVariable(LeftoverFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run as the child of TextWrites";
    sys::PendingFile pending(folder);
    ASSERT_TRUE(pending.isRecorded());
    ASSERT_TRUE(testsupport::writeFileBytes(pending.path(), "Id,Name\n1,Ann\n2,Bob\n"));
    std::printf("made %s\n", qPrintable(QFileInfo(pending.path()).fileName()));
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// A program killed between writing a file beside the one it replaces and
// renaming it leaves the file it recorded: the folder opened again removes
// it. Files of the user's own stay, whatever their names, also those that
// look like what the program once left.
TEST_F(TextWrites, WhatAKilledWriterLeftBesideAFileIsRemovedWhenTheFolderOpens) {
    write(QStringLiteral("people.csv"), "Id,Name\n1,Ann\n");
    const QStringList users{QStringLiteral(".budget.xlsx.new-2024"),
                            QStringLiteral(".notes.new-12"), QStringLiteral(".people.csv.new-1"),
                            QStringLiteral(".people.csv.new-1-Ab12Cd")};
    for (const QString &name : users)
        write(name, name.toUtf8());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(LeftoverFolderVariable), dir.path());
    environment.remove(QStringLiteral("ROK_TEST_EACH"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TextWriterChild.StopsBeforeTheRename")});
    ASSERT_TRUE(child.waitForStarted(30000));
    QString left;
    QElapsedTimer clock;
    clock.start();
    while (left.isEmpty() && child.state() == QProcess::Running && clock.elapsed() < 60000) {
        child.waitForReadyRead(100);
        while (child.canReadLine())
            if (const QByteArray line = child.readLine().trimmed(); line.startsWith("made "))
                left = QString::fromUtf8(line.mid(5));
    }
    ASSERT_FALSE(left.isEmpty());
    connect()->Close();
    EXPECT_TRUE(QFile::exists(path(left))) << "its writer still runs";
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));

    auto c = connect();
    EXPECT_FALSE(QFile::exists(path(left)));
    for (const QString &name : users)
        EXPECT_EQ(read(name), name.toUtf8()) << name.toStdString();
    EXPECT_EQ(read(QStringLiteral("people.csv")), QByteArray("Id,Name\n1,Ann\n"));
    EXPECT_EQ(tables(c), QStringList{QStringLiteral("people#csv")});
}

// A commit adds its lines after what the file holds by then: the lines
// another program added meanwhile are kept, and the table shows both.
TEST_F(TextWrites, ACommitKeepsLinesAnotherProgramWrote) {
    write(QStringLiteral("people.csv"), "Id,Name\n1,Ann\n");
    auto c = connect();
    c->BeginTrans();
    c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (2, 'Bob')"));
    appendByOther(QStringLiteral("people.csv"), "9,Zed");
    c->CommitTrans();
    EXPECT_EQ(read(QStringLiteral("people.csv")), QByteArray("Id,Name\n1,Ann\n9,Zed\n2,Bob\n"));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT * FROM [people#csv] ORDER BY Id")),
              (QStringList{"1|Ann", "2|Bob", "9|Zed"}));
}

// Another program appends a line at a time (opening the file for each, as
// a logger or `>>` does, a line every 0.2 ms) while commit after commit
// replaces the file: every line of theirs is in the file once, and so is
// every row committed, whenever the other program wrote. It writes while
// a commit runs, so that its lines meet every step of the commit however
// fast the machine is, and the file stays of a size each command reads.
TEST_F(TextWrites, ACommitKeepsEveryLineAnotherProgramAppendsMeanwhile) {
    QByteArray start = "Id,Who\n";
    for (int i = 1; i <= 5000; ++i)
        start += QByteArray::number(i) + ",before\n";
    write(QStringLiteral("log.csv"), start);
    auto c = connect();
    std::atomic<bool> stop{false};
    std::atomic<bool> committing{false};
    std::atomic<int> written{0};
    std::thread logger([&] {
        const QByteArray name = QFile::encodeName(path(QStringLiteral("log.csv")));
        for (int i = 0; !stop;) {
            if (!committing) {
                std::this_thread::yield();
                continue;
            }
            const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd < 0)
                continue;
            const QByteArray line = QByteArray::number(1000000 + i) + ",logger\n";
            if (::write(fd, line.constData(), size_t(line.size())) == line.size()) {
                ++written;
                ++i;
            }
            ::close(fd);
            // The logger's own pace, not a wait for anything.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    constexpr int Commits = 40;
    for (int n = 1; n <= Commits; ++n) {
        c->BeginTrans();
        c->Execute(QStringLiteral("INSERT INTO [log#csv] VALUES (%1, 'ours')").arg(-n));
        committing = true;
        c->CommitTrans();
        committing = false;
    }
    stop = true;
    logger.join();
    ASSERT_GT(written.load(), 0);

    const QList<QByteArray> lines = read(QStringLiteral("log.csv")).split('\n');
    ASSERT_EQ(lines.front(), QByteArray("Id,Who"));
    std::map<QByteArray, int> seen;
    for (const QByteArray &line : lines.mid(1))
        if (!line.isEmpty())
            ++seen[line];
    for (int i = 1; i <= 5000; ++i)
        EXPECT_EQ(seen[QByteArray::number(i) + ",before"], 1) << i;
    for (int n = 1; n <= Commits; ++n)
        EXPECT_EQ(seen[QByteArray::number(-n) + ",ours"], 1) << -n;
    int missing = 0, twice = 0;
    for (int i = 0; i < written; ++i) {
        const int times = seen[QByteArray::number(1000000 + i) + ",logger"];
        missing += times == 0 ? 1 : 0;
        twice += times > 1 ? 1 : 0;
    }
    EXPECT_EQ(missing, 0) << "of " << written << " lines another program appended";
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(seen.size(), std::size_t(5000 + Commits + written));
    EXPECT_EQ(rows(connect(), QStringLiteral("SELECT count(*) FROM [log#csv]")),
              QStringList{QString::number(5000 + Commits + written)});
}

// A table made or dropped inside a transaction changes the folder at the
// commit; a rollback leaves it as it was.
TEST_F(TextWrites, ANewOrDroppedTableChangesTheFolderAtItsCommit) {
    write(QStringLiteral("old.csv"), "Id\n1\n");
    auto c = connect();
    c->BeginTrans();
    c->Execute(QStringLiteral("CREATE TABLE [new#csv] (Id INTEGER, Name VARCHAR(10))"));
    c->Execute(QStringLiteral("INSERT INTO [new#csv] VALUES (1, 'one')"));
    c->Execute(QStringLiteral("DROP TABLE [old#csv]"));
    EXPECT_EQ(tables(c), (QStringList{"new#csv"}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("new.csv"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Schema.ini"))));
    EXPECT_EQ(read(QStringLiteral("old.csv")), QByteArray("Id\n1\n"));
    c->RollbackTrans();
    EXPECT_EQ(tables(c), (QStringList{"old#csv"}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("new.csv"))));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT * FROM [old#csv]")), QStringList{"1"});

    c->BeginTrans();
    c->Execute(QStringLiteral("CREATE TABLE [new#csv] (Id INTEGER, Name VARCHAR(10))"));
    c->Execute(QStringLiteral("INSERT INTO [new#csv] VALUES (1, 'one')"));
    c->Execute(QStringLiteral("DROP TABLE [old#csv]"));
    c->CommitTrans();
    EXPECT_EQ(read(QStringLiteral("new.csv")), QByteArray("Id,Name\n1,one\n"));
    EXPECT_TRUE(read(QStringLiteral("Schema.ini")).contains("[new.csv]"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("old.csv"))));
    EXPECT_EQ(tables(connect()), (QStringList{"new#csv"}));
}

// A commit writes the file anew: it keeps the file's permissions, and a
// file marked read-only is refused with the reason and left alone.
TEST_F(TextWrites, ACommitKeepsTheFilesModeAndLeavesAReadOnlyFileAlone) {
    write(QStringLiteral("people.csv"), "Id,Name\n1,Ann\n");
    const QFileDevice::Permissions mode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("people.csv")), mode));
    auto c = connect();
    c->BeginTrans();
    c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (2, 'Bob')"));
    c->CommitTrans();
    // The owner's, the group's and the others' bits.
    constexpr int bits = 0x7077;
    EXPECT_EQ(QFile::permissions(path(QStringLiteral("people.csv"))) & bits, mode & bits);

    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("people.csv")), readOnly));
    const QByteArray before = read(QStringLiteral("people.csv"));
    c->BeginTrans();
    c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (3, 'Cyd')"));
    const QString why = failureOf([&] { c->CommitTrans(); });
    c->RollbackTrans();
    EXPECT_TRUE(why.contains(QLatin1String("Permission denied"))) << why.toStdString();
    EXPECT_EQ(read(QStringLiteral("people.csv")), before);
    EXPECT_EQ(QFile::permissions(path(QStringLiteral("people.csv"))) & bits, readOnly & bits);
    const QString outside = failureOf(
        [&] { c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (3, 'Cyd')")); });
    EXPECT_TRUE(outside.contains(QLatin1String("Permission denied"))) << outside.toStdString();
    EXPECT_EQ(read(QStringLiteral("people.csv")), before);
}

// A statement of several rows outside a transaction writes all its lines
// or none: a row the file cannot hold undoes the rows before it.
TEST_F(TextWrites, AStatementWritesAllItsLinesOrNone) {
    write(QStringLiteral("stock.dat"), "  1Apples    \n");
    write(QStringLiteral("Schema.ini"), "[stock.dat]\nFormat=FixedLength\nColNameHeader=False\n"
                                        "Col1=Id Long Width 3\nCol2=Name Text Width 10\n");
    auto c = connect();
    const QString why = failureOf([&] {
        c->Execute(QStringLiteral("INSERT INTO [stock#dat] VALUES (2, 'Olives'), (3, 'Figs'), "
                                  "(4, 'Much too long')"));
    });
    EXPECT_TRUE(why.contains(QLatin1String("Name is wider than its 10 characters")))
        << why.toStdString();
    EXPECT_EQ(read(QStringLiteral("stock.dat")), QByteArray("  1Apples    \n"));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM [stock#dat]")), QStringList{"1"});
}

} // namespace
