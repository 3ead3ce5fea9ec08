// The one writer of whole files: a failure at any of its steps (a write,
// the file's sync, the rename, the folder's sync), by its fault seam and on
// a small disk filled to its last byte, leaves the old file as it was and
// says the system's reason; what a killed writer left is removed by the
// record it made, and nothing else is, whatever its name.
#include "platform/sys/filewriter.h"
#include "platform/sys/pendingfile.h"
#include "platform/sys/profile.h"
#include "platform/vb/err.h"
#include "tests/support/filebytes.h"
#include "tests/support/smalldisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include <sys/stat.h>

namespace {

using testsupport::fileBytes;
using testsupport::writeFileBytes;

const QByteArray SchemaIni = "[orders.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                             "Col1=id Long\r\nCol2=name Text Width 50\r\nCol3=qty Long\r\n"
                             "[items.txt]\r\nColNameHeader=True\r\nFormat=TabDelimited\r\n"
                             "Col1=code Text Width 10\r\nCol2=price Currency\r\n";

// Every file of a folder, hidden ones too, with its bytes; a small disk's
// filler by its size alone.
std::map<QString, QByteArray> folderFiles(const QString &folder) {
    std::map<QString, QByteArray> all;
    for (const QString &name :
         QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        all[name] = name == u"filler" ? QByteArray::number(QFileInfo(folder + u'/' + name).size())
                                      : fileBytes(folder + u'/' + name);
    return all;
}

// The records of pending files that name a file of this folder.
int recordsOf(const QString &folder) {
    const QDir records(sys::PendingFile::recordsFolder());
    const QByteArray where = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
    int n = 0;
    for (const QString &name : records.entryList(QDir::Files | QDir::Hidden))
        n += fileBytes(records.filePath(name)).startsWith(where) ? 1 : 0;
    return n;
}

struct StepFault {
    const char *what = "";
    sys::FileStep step = sys::FileStep::Write;
    std::int64_t afterBytes = 0; // for Write: the bytes that go in first
    int error = 0;
};

void PrintTo(const StepFault &c, std::ostream *os) {
    *os << c.what;
}

class FileWriterFaults : public ::testing::TestWithParam<StepFault> {
protected:
    void TearDown() override { sys::clearFileFaults(); }
    void arm() const {
        const StepFault &c = GetParam();
        if (c.step == sys::FileStep::Write)
            sys::failFileWritesAfter(c.afterBytes, c.error);
        else
            sys::failFileStep(c.step, c.error);
    }
};

// A file replaced, a file made, and a profile file saved: each failure
// leaves the folder as it was, file for file and byte for byte, and says
// the system's words for the error of the step that failed.
TEST_P(FileWriterFaults, AFailedStepLeavesTheOldFileAndSaysWhy) {
    const StepFault &c = GetParam();
    const QString reason = QString::fromLocal8Bit(std::strerror(c.error));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Schema.ini"));
    ASSERT_TRUE(writeFileBytes(ini, SchemaIni));
    const auto before = folderFiles(dir.path());
    QByteArray longer = SchemaIni;
    longer.replace("Width 50", "Width 255");

    arm();
    EXPECT_EQ(sys::writeWholeFile(ini, longer), reason) << "replacing";
    EXPECT_EQ(sys::writeWholeFile(dir.filePath(QStringLiteral("new.ini")), longer), reason)
        << "making";
    sys::ProfileFile profile(ini);
    profile.setValue(QStringLiteral("orders.csv"), QStringLiteral("Col2"),
                     QStringLiteral("name Text Width 255"));
    try {
        profile.save();
        ADD_FAILURE() << "saved";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().contains(reason)) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(ini)) << e.description().toStdString();
    }
    sys::clearFileFaults();
    EXPECT_EQ(folderFiles(dir.path()), before) << "nothing changed, nothing left beside";
    EXPECT_EQ(recordsOf(dir.path()), 0);

    // With the disk well again the same save goes through.
    profile.save();
    EXPECT_EQ(fileBytes(ini), longer);
    EXPECT_EQ(folderFiles(dir.path()).size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FileWriterFaults,
    ::testing::Values(StepFault{"FullAtTheFirstByte", sys::FileStep::Write, 0, ENOSPC},
                      StepFault{"FullHalfWay", sys::FileStep::Write, 100, ENOSPC},
                      StepFault{"FullAtTheLastByte", sys::FileStep::Write, 209, ENOSPC},
                      StepFault{"FileSyncFails", sys::FileStep::Sync, 0, EIO},
                      StepFault{"FileSyncFull", sys::FileStep::Sync, 0, ENOSPC},
                      StepFault{"RenameRefused", sys::FileStep::Rename, 0, EPERM},
                      StepFault{"FolderSyncFails", sys::FileStep::FolderSync, 0, EIO}),
    [](const auto &info) { return std::string(info.param.what); });

// The schema.ini of a text folder on a small disk filled to its last byte:
// its save is refused with the system's reason, and the file keeps both
// its sections; a new file is not made. With room again it is saved.
TEST(FileWriterDisk, AFullDiskRefusesTheSaveAndKeepsTheFile) {
    testsupport::SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QString ini = disk.filePath(QStringLiteral("Schema.ini"));
    ASSERT_TRUE(writeFileBytes(ini, SchemaIni));
    ASSERT_TRUE(writeFileBytes(disk.filePath(QStringLiteral("orders.csv")), "id,name,qty\r\n"));
    disk.fill();
    const auto before = folderFiles(disk.path());

    sys::ProfileFile profile(ini);
    profile.setValue(QStringLiteral("orders.csv"), QStringLiteral("Col2"),
                     QStringLiteral("name Text Width 255"));
    try {
        profile.save();
        ADD_FAILURE() << "saved on a full disk";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("No space left on device")))
            << e.description().toStdString();
    }
    EXPECT_EQ(sys::writeWholeFile(disk.filePath(QStringLiteral("new.ini")), SchemaIni),
              QStringLiteral("No space left on device"));
    EXPECT_EQ(folderFiles(disk.path()), before);
    EXPECT_EQ(fileBytes(ini), SchemaIni);

    disk.empty();
    profile.save();
    EXPECT_TRUE(fileBytes(ini).contains("Col2=name Text Width 255\r\n"));
    EXPECT_TRUE(fileBytes(ini).contains("[items.txt]"));
}

// The file a symbolic link names is replaced (the link stays a link), with
// its mode; a file whose bits let no one write is refused and kept.
TEST(FileWriterFiles, ALinkIsFollowedTheModeKeptAndAReadOnlyFileRefused) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(writeFileBytes(real, "[a]\nk=1\n"));
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(sys::writeWholeFile(link, "[a]\nk=2\n"), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(real), QByteArray("[a]\nk=2\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::ReadGroup));
    EXPECT_EQ(sys::writeWholeFile(real, "[a]\nk=3\n"), QStringLiteral("Permission denied"));
    EXPECT_EQ(fileBytes(real), QByteArray("[a]\nk=2\n"));
    EXPECT_EQ(sys::writeWholeFile(real, "x", sys::FileWriter::Mode::Create),
              QStringLiteral("File exists"));
    EXPECT_EQ(sys::writeWholeFile(dir.filePath(QStringLiteral("none")), "x",
                                  sys::FileWriter::Mode::Replace),
              QStringLiteral("No such file or directory"));
}

// A folder is never replaced by a file: written over, or given a made
// file's name, it stays with what it holds.
TEST(FileWriterFiles, AFolderIsNeverReplaced) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("keep.sqlite"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    EXPECT_EQ(sys::writeWholeFile(folder, "x"), QStringLiteral("Is a directory"));
    const QString made = dir.filePath(QStringLiteral("made"));
    ASSERT_TRUE(writeFileBytes(made, "new database"));
    EXPECT_EQ(sys::replaceWithFile(made, folder), QStringLiteral("Is a directory"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(fileBytes(made), QByteArray("new database"));
}

const char *const PendingFolderVariable = "CORVANE_PENDING_CHILD_FOLDER";

// The child of the test below: makes a pending file, says so, and waits to
// be killed.
TEST(PendingFileChild, MakesAPendingFileAndWaits) {
    const QString folder = qEnvironmentVariable(PendingFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run as the child of PendingFiles";
    sys::PendingFile pending(folder, QStringLiteral(".sqlite"));
    ASSERT_TRUE(pending.isRecorded());
    ASSERT_TRUE(writeFileBytes(pending.path(), "half a file"));
    ASSERT_TRUE(writeFileBytes(pending.path() + QStringLiteral("-journal"), "its journal"));
    std::printf("made %s\n", qPrintable(QFileInfo(pending.path()).fileName()));
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// What a killed maker left is removed with its engine's journal; a pending
// file whose maker runs stays, and so does every file of the user's, also
// ones named as the program's own once were or as its pending files are.
TEST(PendingFiles, OnlyWhatAKilledMakerRecordedIsRemoved) {
    QTemporaryDir dir;
    const QStringList users{
        QStringLiteral(".budget.xlsx.new-2024"),
        QStringLiteral(".notes.new-12"),
        QStringLiteral(".orders.csv.new-1-Ab12Cd"),
        QStringLiteral(".backup-202401"),
        QStringLiteral(".compact-abc123.sqlite"),
        QStringLiteral(".compact-abc123.sqlite-journal"),
        QStringLiteral(".~corvane-0123456789ab"),
        QStringLiteral("data.sqlite"),
    };
    for (const QString &name : users)
        ASSERT_TRUE(writeFileBytes(dir.filePath(name), name.toUtf8()));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(PendingFolderVariable), dir.path());
    environment.remove(QStringLiteral("ROK_TEST_EACH"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PendingFileChild.MakesAPendingFileAndWaits")});
    ASSERT_TRUE(child.waitForStarted(30000));
    QString made;
    QElapsedTimer clock;
    clock.start();
    while (made.isEmpty() && child.state() == QProcess::Running && clock.elapsed() < 60000) {
        child.waitForReadyRead(100);
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("made "))
                made = QString::fromUtf8(line.mid(5));
        }
    }
    ASSERT_FALSE(made.isEmpty()) << child.readAllStandardOutput().toStdString();
    sys::PendingFile running(dir.path());
    ASSERT_TRUE(writeFileBytes(running.path(), "being written"));

    sys::PendingFile::removeLeftovers(dir.path());
    EXPECT_TRUE(QFile::exists(dir.filePath(made))) << "its maker still runs";
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    sys::PendingFile::removeLeftovers(dir.path());

    EXPECT_FALSE(QFile::exists(dir.filePath(made)));
    EXPECT_FALSE(QFile::exists(dir.filePath(made + QStringLiteral("-journal"))));
    EXPECT_TRUE(QFile::exists(running.path()));
    for (const QString &name : users)
        EXPECT_EQ(fileBytes(dir.filePath(name)), name.toUtf8()) << name.toStdString();
    EXPECT_EQ(recordsOf(dir.path()), 1) << "the running one's";
}

} // namespace
