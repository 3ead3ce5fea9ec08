// A record copy into a folder of text files killed (kill -9) at random
// points: a child process of this test runs the copy as the copy window
// writes it (RecordWriter: one transaction, the records in steps, then the
// commit), into an existing CSV file and into a new table made inside the
// transaction, and is killed at a random moment; the folder's files are
// then compared by bytes with the files before the copy and after a whole
// one. Nothing in between may be left: no half line, no uncommitted row,
// no file of a new table without its rows, nothing written beside (only
// the section of a new table may stand without its file, written just
// before it, which lists no table).
#include "tessary/designer/export/recordwriter.h"

#include "platform/ado/connection.h"
#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

const char *const CopyFolderVariable = "ROK_TEXT_COPY_FOLDER";
const char *const CopyNewVariable = "ROK_TEXT_COPY_NEW";
constexpr int CopySteps = 10;
constexpr int RecordsPerStep = 300;

// The child's copy; skipped unless the test below runs it.
TEST(TextFolderCopyChild, CopiesIntoTheFolder) {
    const QString folder = qEnvironmentVariable(CopyFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run as the child of TextFolderKill";
    const bool newTable = qEnvironmentVariable(CopyNewVariable) == QLatin1String("1");
    auto c = std::make_shared<ado::Connection>();
    c->Open(
        QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text").arg(folder));
    tessary::RecordWriter writer(
        c, QString(), newTable ? QStringLiteral("new#csv") : QStringLiteral("people#csv"));
    if (newTable) {
        // As the designer makes the destination: inside the copy's transaction.
        const int level = c->BeginTrans();
        c->Execute(QStringLiteral("CREATE TABLE [new#csv] (Id INTEGER, Name VARCHAR(40))"));
        writer.adopt(level);
    } else {
        ASSERT_TRUE(writer.begin());
    }
    writer.open();
    writer.setTargets({0, 1});
    int id = 1000000;
    for (int step = 0; step < CopySteps; ++step) {
        std::vector<ado::Row> records;
        for (int i = 0; i < RecordsPerStep; ++i, ++id)
            records.push_back({std::int32_t(id), QStringLiteral("Name, \"%1\"").arg(id)});
        std::size_t done = 0;
        writer.add(records, done);
        ASSERT_EQ(done, records.size());
        std::printf("step %d\n", step);
        std::fflush(stdout);
    }
    std::printf("commit\n");
    std::fflush(stdout);
    writer.commit();
    std::printf("done\n");
    std::fflush(stdout);
}

class TextFolderKill : public testing::Test {
protected:
    // The folder as the copy finds it: a file of some thousands of lines,
    // so that writing it anew at the commit takes a moment.
    static void prepare(const QString &folder) {
        QByteArray people = "Id,Name\r\n";
        for (int i = 1; i <= 20000; ++i)
            people += QByteArray::number(i) + ",Person " + QByteArray::number(i) + "\r\n";
        ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/people.csv"), people));
        ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/Schema.ini"),
                                                "[people.csv]\r\nColNameHeader=True\r\n"
                                                "Col1=Id Long\r\nCol2=Name Text Width 40\r\n"));
    }
    // Every file of the folder, hidden ones too, with its bytes.
    static std::map<QString, QByteArray> files(const QString &folder) {
        std::map<QString, QByteArray> all;
        for (const QString &name :
             QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            all[name] = testsupport::fileBytes(folder + u'/' + name);
        return all;
    }
    // Starts the child on the folder.
    static void start(QProcess &child, const QString &folder, bool newTable) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(CopyFolderVariable), folder);
        environment.insert(QLatin1String(CopyNewVariable),
                           newTable ? QStringLiteral("1") : QStringLiteral("0"));
        environment.remove(QStringLiteral("ROK_TEST_EACH"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TextFolderCopyChild.CopiesIntoTheFolder")});
        ASSERT_TRUE(child.waitForStarted(30000));
    }
    // Reads the child's lines until one equals `line`; false when it ended.
    static bool waitForLine(QProcess &child, const QByteArray &line) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            while (child.canReadLine())
                if (child.readLine().trimmed() == line)
                    return true;
            if (child.state() == QProcess::NotRunning)
                return false;
            child.waitForReadyRead(100);
        }
        return false;
    }
};

TEST_F(TextFolderKill, ACopyKilledAtAnyPointLeavesTheFolderBeforeOrAfter) {
    for (const bool newTable : {false, true}) {
        SCOPED_TRACE(newTable ? "into a new table" : "into an existing file");
        // The folder before, and after a whole copy, with the time the
        // commit took.
        QTemporaryDir reference;
        prepare(reference.path());
        const std::map<QString, QByteArray> before = files(reference.path());
        QProcess whole;
        start(whole, reference.path(), newTable);
        ASSERT_TRUE(waitForLine(whole, "commit"));
        QElapsedTimer committing;
        committing.start();
        ASSERT_TRUE(waitForLine(whole, "done"));
        const qint64 commitMicroseconds = std::max<qint64>(committing.nsecsElapsed() / 1000, 200);
        ASSERT_TRUE(whole.waitForFinished(60000));
        ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardOutput().toStdString();
        const std::map<QString, QByteArray> after = files(reference.path());
        ASSERT_NE(before, after);

        int asBefore = 0, asAfter = 0, sectionsAlone = 0;
        for (int run = 0; run < 25; ++run) {
            SCOPED_TRACE(run);
            QTemporaryDir dir;
            prepare(dir.path());
            QProcess child;
            start(child, dir.path(), newTable);
            // A random point: after some of the steps, or inside the commit.
            QRandomGenerator *random = QRandomGenerator::global();
            const int point = random->bounded(CopySteps + 4);
            const QByteArray line =
                point < CopySteps ? "step " + QByteArray::number(point) : QByteArray("commit");
            waitForLine(child, line);
            const qint64 delay = point < CopySteps ? random->bounded(2000)
                                                   : random->bounded(commitMicroseconds * 3 / 2);
            QThread::usleep(std::uint64_t(delay));
            child.kill();
            ASSERT_TRUE(child.waitForFinished(30000));
            // The folder as the program opens it again: what the killed
            // writer left beside a file it was replacing is removed.
            {
                auto again = std::make_shared<ado::Connection>();
                again->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended "
                                           "Properties=Text")
                                .arg(dir.path()));
                again->Close();
            }
            std::map<QString, QByteArray> found = files(dir.path());
            // A new table's section is written just before its file: killed
            // between the two, the folder holds the section of a file that
            // is not there, which describes no table. Its file is what
            // counts.
            if (newTable && !found.count(QStringLiteral("new.csv")) &&
                found[QStringLiteral("Schema.ini")] == after.at(QStringLiteral("Schema.ini"))) {
                found[QStringLiteral("Schema.ini")] = before.at(QStringLiteral("Schema.ini"));
                ++sectionsAlone;
            }
            if (found == before)
                ++asBefore;
            else if (found == after)
                ++asAfter;
            else {
                QStringList names;
                for (const auto &[name, bytes] : found)
                    names << QStringLiteral("%1 (%2 bytes)").arg(name).arg(bytes.size());
                ADD_FAILURE() << "killed at " << line.toStdString() << " + " << delay
                              << " us: the folder is neither as before nor as after: "
                              << names.join(QStringLiteral(", ")).toStdString();
            }
        }
        std::printf("%s: %d as before (%d with the section alone), %d as after\n",
                    newTable ? "new table" : "existing file", asBefore, sectionsAlone, asAfter);
        EXPECT_GT(asBefore, 0);
    }
}

} // namespace
