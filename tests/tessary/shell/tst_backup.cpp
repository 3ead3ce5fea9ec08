// File > Backup/Compact and File > Forward as the user meets them: the
// database file kept as a numbered read-only backup and compacted under its
// own name, a compaction that cannot run leaving the database where and as
// it was, and the hand-over of the database to the desktop's application.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/sys/process.h"
#include "tessary/model/tree/nodetag.h"
#include "tests/support/faultyvfs.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/stallwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using namespace tablewindowtest;

// A database that has lost most of its rows: compacting it shrinks it.
QStringList manyDeletedRows() {
    return {QStringLiteral("CREATE TABLE Filler (Id INTEGER PRIMARY KEY, Text TEXT)"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < 3000) INSERT INTO Filler SELECT i, hex(randomblob(150)) FROM n"),
            QStringLiteral("DELETE FROM Filler WHERE Id > 20")};
}

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Another program's connection to the file, holding a write transaction.
class Writer {
public:
    explicit Writer(const QString &file) {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Writer() { sqlite3_close_v2(m_db); }
    bool run(const char *sql) {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3 *m_db = nullptr;
};

class BackupCompact : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(u.window);
        folder = QFileInfo(u.file).absolutePath();
    }
    // Chooses File > Backup/Compact and lets it run to its end, as the
    // user waits for it: it runs on a thread of its own.
    void chooseBackup() {
        startBackup();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !backupShown(); }, 120000))
            << status().toStdString();
    }
    void startBackup() {
        u.select(u.connection);
        testsupport::chooseMenu(u.window,
                                {QStringLiteral("mnuFile"), QStringLiteral("mnuFBackup")});
        QApplication::processEvents();
    }
    QString status() const { return u.window->StatusBar1()->currentMessage(); }
    // The status line shows a backup on its way.
    bool backupShown() const {
        const QString now = status();
        return now.startsWith(QStringLiteral("Compacting \"")) ||
               now.startsWith(QStringLiteral("Stopping Backup/Compact"));
    }
    QString backupOf(int n) const { return folder + QStringLiteral("/shop;%1.sqlite").arg(n); }
    // The connection still serves the tree: a table opens with its rows.
    void tableStillOpens() {
        tessary::frmTab *w = u.open(u.table(QStringLiteral("Category")));
        ASSERT_TRUE(w);
        EXPECT_EQ(shownBy(w).rows,
                  sqliteRows(u.file, QStringLiteral("SELECT CategoryId, Name FROM Category")));
    }
    // The save dialog of the backup, answered with a file; the name it
    // offered first is kept.
    void saveBackupAs(const QString &file) {
        u.user.answerFile(file, 0, false, [this](const forms::Prompt &prompt) {
            offered << prompt.file.fileName;
            titles << prompt.title;
        });
    }

    MainWindowUser u{manyDeletedRows()};
    QString folder;
    QStringList offered;
    QStringList titles;
};

TEST_F(BackupCompact, KeepsTheOldFileAsAReadOnlyBackupAndCompactsTheDatabase) {
    const QByteArray before = testsupport::checksum(u.file);
    const qint64 sizeBefore = QFileInfo(u.file).size();
    const auto rowsBefore = sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler"));
    testsupport::MessageBoxSeen question, done;
    saveBackupAs(backupOf(1));
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(question))
        .answerMessage(forms::vbOK, [&](const forms::Prompt &prompt) {
            testsupport::readMessageBox(done)(prompt);
            // The box lays itself out for its text when it is shown.
            prompt.dialog->show();
            QApplication::processEvents();
            EXPECT_TRUE(
                prompt.dialog->grab().save(QDir(QStringLiteral(TESSARY_GRAB_FOLDER))
                                               .filePath(QStringLiteral("backup-done.png"))));
        });
    chooseBackup();

    // Asked where, as every save is: the next numbered name is offered.
    EXPECT_EQ(offered, QStringList{backupOf(1)});
    EXPECT_EQ(titles, QStringList{QStringLiteral("Back up \"shop.sqlite\" to")});
    EXPECT_EQ(question.text, QStringLiteral("The database \"%1\" will be backed up to \"%2\" and "
                                            "compacted.")
                                 .arg(u.file, backupOf(1)));
    EXPECT_EQ(question.icon, QMessageBox::Information);
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));
    EXPECT_EQ(done.text, QStringLiteral("The database has been compacted. The old file was backed "
                                        "up to \"%1\" and marked as read-only.")
                             .arg(backupOf(1)));
    EXPECT_EQ(done.icon, QMessageBox::Information);

    EXPECT_EQ(testsupport::checksum(backupOf(1)), before) << "the backup is the old file";
    EXPECT_FALSE(QFileInfo(backupOf(1)).permissions() & QFile::WriteOwner);
    EXPECT_LT(QFileInfo(u.file).size(), sizeBefore / 2);
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler")), rowsBefore);
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              (QStringList{QStringLiteral("shop.sqlite"), QStringLiteral("shop;1.sqlite")}));
    EXPECT_EQ(u.tree->SelectedItem()->Key(), u.connection) << "the tree is as it was";
    tableStillOpens();
    EXPECT_EQ(u.user.remaining(), 0u);
}

// The same file open a second time in the tree would be left on the backup
// by the compaction, its edits going there: the compaction is refused and
// the file, its rows and the folder stay as they were.
TEST_F(BackupCompact, AFileOpenTwiceIsNotCompactedUnderTheOtherConnection) {
    u.window->OpenJet(u.file, 1);
    const QStringList branches = testsupport::connectionTexts(u.tree);
    ASSERT_EQ(branches.size(), 2);
    const QByteArray before = testsupport::checksum(u.file);
    const auto rowsBefore = sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler"));
    const QStringList filesBefore = filesIn(folder);
    testsupport::MessageBoxSeen refused;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    chooseBackup();
    EXPECT_EQ(refused.text, QStringLiteral("\"%1\" is open in the tree a second time, as "
                                           "\"%2\". Close that connection before you compact the "
                                           "file.")
                                .arg(u.file, branches.at(1)));
    EXPECT_EQ(refused.icon, QMessageBox::Warning);
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler")), rowsBefore);
    EXPECT_EQ(filesIn(folder), filesBefore);
    tableStillOpens();
    EXPECT_EQ(u.user.remaining(), 0u);
}

TEST_F(BackupCompact, TheNextBackupOfferedFollowsTheHighestNumber) {
    for (int n : {1, 3}) {
        QFile f(backupOf(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    testsupport::MessageBoxSeen done;
    saveBackupAs(backupOf(4));
    u.user.answerMessage(forms::vbOK).answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    chooseBackup();
    EXPECT_EQ(offered, QStringList{backupOf(4)});
    EXPECT_TRUE(done.text.contains(backupOf(4))) << done.text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(backupOf(4)));
}

// The user names the backup: another folder, a name of the user's own; no
// numbered file appears beside the database.
TEST_F(BackupCompact, TheBackupGoesWhereTheUserSaysUnderItsName) {
    const QString elsewhere = u.program.path(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString chosen = elsewhere + QStringLiteral("/shop before compacting.sqlite");
    const QByteArray before = testsupport::checksum(u.file);
    const auto rowsBefore = sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler"));
    saveBackupAs(chosen);
    u.user.answerMessage(forms::vbOK).answerMessage(forms::vbOK);
    chooseBackup();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(testsupport::checksum(chosen), before);
    EXPECT_FALSE(QFileInfo(chosen).permissions() & QFile::WriteOwner);
    EXPECT_EQ(filesIn(elsewhere), QStringList{QStringLiteral("shop before compacting.sqlite")});
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              QStringList{QStringLiteral("shop.sqlite")});
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler")), rowsBefore);
    tableStillOpens();
}

// A backup is never written over a file that an open connection uses: the
// database itself, its journal, another database open in the tree. The
// user is told and asked again; nothing is touched.
TEST_F(BackupCompact, AFileAnOpenConnectionUsesIsRefusedAndAskedAgain) {
    const QString other = u.program.makeDatabase(QStringLiteral("other.sqlite"));
    u.window->OpenJet(other, 0);
    const QByteArray before = testsupport::checksum(u.file);
    const QByteArray otherBefore = testsupport::checksum(other);
    const QStringList targets{u.file, u.file + QStringLiteral("-journal"), other};
    QStringList told;
    for (const QString &target : targets) {
        saveBackupAs(target);
        u.user.answerMessage(forms::vbOK, [&](const forms::Prompt &prompt) {
            told << prompt.text;
            EXPECT_EQ(qobject_cast<QMessageBox *>(prompt.dialog)->icon(), QMessageBox::Warning);
        });
    }
    // Asked again after each refusal, starting from the name refused; then
    // the user gives up.
    u.user.cancel([&](const forms::Prompt &prompt) { offered << prompt.file.fileName; });
    chooseBackup();
    EXPECT_EQ(u.user.remaining(), 0u);
    ASSERT_EQ(told.size(), targets.size());
    for (qsizetype i = 0; i < targets.size(); ++i)
        EXPECT_EQ(told.at(i), QStringLiteral("\"%1\" is in use by an open connection. A backup is "
                                             "never written over it: please choose another file.")
                                  .arg(targets.at(i)));
    EXPECT_EQ(offered, (QStringList{backupOf(1), u.file, targets.at(1), other}));
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(testsupport::checksum(other), otherBefore);
    EXPECT_FALSE(QFileInfo::exists(targets.at(1)));
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral(";")), QStringList());
    EXPECT_EQ(testsupport::connectionTexts(u.tree).size(), 2);
    tableStillOpens();
}

// An existing file is replaced only when the user says so; No asks again.
TEST_F(BackupCompact, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    const QString old = folder + QStringLiteral("/last week.sqlite");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the backup of last week");
    }
    QFile::setPermissions(old, QFile::ReadOwner); // as a backup is left
    const QByteArray before = testsupport::checksum(u.file);
    QStringList asked;
    const auto replace = [&](int answer) {
        saveBackupAs(old);
        u.user.answerMessage(answer, [&](const forms::Prompt &prompt) { asked << prompt.text; });
    };
    replace(forms::vbNo);
    replace(forms::vbYes);
    u.user.answerMessage(forms::vbOK).answerMessage(forms::vbOK);
    chooseBackup();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(asked, QStringList(2, QStringLiteral("last week.sqlite already exists.\nDo you want "
                                                   "to replace it?")));
    EXPECT_EQ(testsupport::checksum(old), before);
    EXPECT_FALSE(QFileInfo(old).permissions() & QFile::WriteOwner);
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral(";")), QStringList());
    tableStillOpens();
}

// The windows of the database close with its connection: the question
// names them first, and Cancel there, or in the save dialog, leaves
// everything as it was.
TEST_F(BackupCompact, TheQuestionNamesTheWindowsThatCloseAndCancelLeavesAllAlone) {
    const QByteArray before = testsupport::checksum(u.file);
    tessary::frmTab *category = u.open(u.table(QStringLiteral("Category")));
    tessary::frmTab *product = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(category && product);
    testsupport::MessageBoxSeen question;
    u.user.cancel();
    chooseBackup();
    saveBackupAs(backupOf(1));
    u.user.answerMessage(forms::vbCancel, testsupport::readMessageBox(question));
    chooseBackup();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(question.text, QStringLiteral("The database \"%1\" will be backed up to \"%2\" and "
                                            "compacted.\n\nIts open table windows will be "
                                            "closed: Category, Product.")
                                 .arg(u.file, backupOf(1)));
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              QStringList{QStringLiteral("shop.sqlite")});
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("Category")))), category)
        << "the open table stays open";
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("Product")))), product);

    // Told, and confirmed: the windows close, the backup is made.
    saveBackupAs(backupOf(1));
    u.user.answerMessage(forms::vbOK).answerMessage(forms::vbOK);
    chooseBackup();
    EXPECT_FALSE(tessary::FindTabForm(u.node(u.table(QStringLiteral("Category")))));
    EXPECT_FALSE(tessary::FindTabForm(u.node(u.table(QStringLiteral("Product")))));
    EXPECT_EQ(testsupport::checksum(backupOf(1)), before);
}

// With nothing to work on (the root, the scribbling block), Backup/Compact
// and Forward are greyed in the File menu; a database file selected enables
// them.
TEST_F(BackupCompact, BackupAndForwardNeedADatabaseFileSelected) {
    struct Case {
        const char *what;
        QString key;
        bool enabled;
    };
    const Case cases[] = {
        {"the root", tessary::RootKey, false},
        {"the database", u.connection, true},
        {"a table of it", u.table(QStringLiteral("Category")), true},
        {"the root again", tessary::RootKey, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        u.select(c.key);
        QMenu *menu = testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile")}, true);
        ASSERT_TRUE(menu);
        for (const char *name : {"mnuFBackup", "mnuFForward"}) {
            QAction *item = u.window->menuItem(QLatin1String(name));
            EXPECT_EQ(item->isEnabled(), c.enabled) << name;
            EXPECT_TRUE(item->isVisible()) << name;
        }
        if (!c.enabled) {
            // A click on the greyed item asks nothing and does nothing.
            QTest::mouseClick(
                menu, Qt::LeftButton, {},
                menu->actionGeometry(u.window->menuItem(QStringLiteral("mnuFBackup"))).center());
            QApplication::processEvents();
            EXPECT_TRUE(u.user.asked().empty());
        }
        if (&c == &cases[0]) {
            EXPECT_TRUE(testsupport::pictureWithMenus(u.window).save(
                QStringLiteral(TESSARY_GRAB_FOLDER "/backup-greyed.png")));
        }
        testsupport::closeMenus(u.window);
    }
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              QStringList{QStringLiteral("shop.sqlite")});
}

// Another connection in the middle of writing: what it writes would be lost
// to the compacted file, so nothing is done and the user is told.
TEST_F(BackupCompact, AFileBeingWrittenStaysInPlaceAndIntact) {
    Writer other(u.file);
    ASSERT_TRUE(other.run("BEGIN IMMEDIATE; INSERT INTO Category (Name) VALUES ('Mate')"));
    const QByteArray before = testsupport::checksum(u.file);
    testsupport::MessageBoxSeen failure;
    saveBackupAs(backupOf(1));
    u.user.answerMessage(forms::vbOK)
        .answerMessage(forms::vbOK, testsupport::readMessageBox(failure));
    chooseBackup();
    EXPECT_EQ(failure.icon, QMessageBox::Critical);
    EXPECT_TRUE(failure.text.contains(u.file) && failure.text.contains(QStringLiteral("in use")))
        << failure.text.toStdString();
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              (QStringList{QStringLiteral("shop.sqlite"), QStringLiteral("shop.sqlite-journal")}));
    EXPECT_TRUE(filesIn(folder).filter(QStringLiteral("compact")).isEmpty());
    // The other program's work goes on in the same file.
    ASSERT_TRUE(other.run("COMMIT"));
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT Name FROM Category WHERE Name = 'Mate'")),
              QList<QStringList>{{QStringLiteral("Mate")}});
    tableStillOpens();
}

// A folder that takes no new file, for as long as it lives: read-only for an
// ordinary user; immutable for the superuser, whom permissions do not stop.
class ClosedFolder {
public:
    explicit ClosedFolder(const QString &folder) : m_folder(folder) {
        if (geteuid() == 0)
            m_closed =
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
        else
            m_closed = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ClosedFolder() { open(); }
    bool closed() const { return m_closed; }
    void open() {
        if (!m_closed)
            return;
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        else
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_closed = false;
    }

private:
    QString m_folder;
    bool m_closed = false;
};

TEST_F(BackupCompact, AFolderThatTakesNoNewFileLeavesTheDatabaseInPlace) {
    const QByteArray before = testsupport::checksum(u.file);
    ClosedFolder closed(folder);
    if (!closed.closed())
        GTEST_SKIP() << "the folder cannot be closed to new files here";
    testsupport::MessageBoxSeen failure;
    u.user.answerFile(backupOf(1))
        .answerMessage(forms::vbOK)
        .answerMessage(forms::vbOK, testsupport::readMessageBox(failure));
    chooseBackup();
    closed.open();
    EXPECT_EQ(failure.icon, QMessageBox::Critical);
    EXPECT_TRUE(failure.text.contains(u.file)) << failure.text.toStdString();
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              QStringList{QStringLiteral("shop.sqlite")});
    tableStillOpens();
}

// A backup onto a disk that takes no more: the box says the system's own
// reason, and the database is where and as it was, with nothing beside it.
TEST_F(BackupCompact, ABackupTheDiskRefusesSaysTheSystemsReason) {
    const QByteArray before = testsupport::checksum(u.file);
    ASSERT_GT(QFileInfo(u.file).size(), 400000);
    testsupport::MessageBoxSeen failure;
    u.user.answerFile(backupOf(1))
        .answerMessage(forms::vbOK)
        .answerMessage(forms::vbOK, testsupport::readMessageBox(failure));
    {
        // Room for the compacted copy, not for the old file's bytes.
        const testsupport::FileSizeLimit disk(200000);
        chooseBackup();
    }
    EXPECT_EQ(failure.icon, QMessageBox::Critical);
    EXPECT_EQ(failure.text,
              QStringLiteral("The backup \"%1\" could not be written: %2. The database is "
                             "unchanged.")
                  .arg(backupOf(1), QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              QStringList{QStringLiteral("shop.sqlite")});
    EXPECT_EQ(filesIn(folder).filter(QRegularExpression(QStringLiteral("^\\.~corvane-"))),
              QStringList());
    tableStillOpens();
}

// Backup/Compact runs off the window's thread: while the compacted copy is
// being written (its writes held by the engine's file shim, so that it
// lasts as long as the test needs), the window answers, the status bar
// shows the progress, a second Backup/Compact of the file is refused, and
// Escape in the tree stops it. The database is byte for byte as it was,
// nothing is left beside it, no backup was written, and the branch serves
// the tree again.
TEST_F(BackupCompact, RunsOffTheWindowsThreadAndEscapeStopsIt) {
    const QByteArray before = testsupport::checksum(u.file);
    const auto rowsBefore = sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler"));
    const QStringList filesBefore = filesIn(folder);
    testsupport::FaultyVfs vfs;
    vfs.holdWrites(".~corvane-");
    // Only a safety net for a program that waits on its own thread (the
    // test would hang there): it lets the writes go after a long time.
    std::atomic<bool> reached{false};
    std::thread safety([&] {
        for (int i = 0; i < 1200 && !reached; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!reached)
            vfs.release();
    });
    testsupport::MessageBoxSeen refused, stopped;
    saveBackupAs(backupOf(1));
    u.user.answerMessage(forms::vbOK)
        .answerMessage(forms::vbOK, testsupport::readMessageBox(refused))
        .answerMessage(forms::vbOK, testsupport::readMessageBox(stopped));
    testsupport::StallWatch watch;
    watch.start();
    startBackup();
    const bool held =
        QTest::qWaitFor([&] { return vfs.waitUntilHeld(std::chrono::milliseconds(0)); }, 60000);
    reached = true;
    EXPECT_TRUE(held) << "the compacted copy was never written";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Compacting \"shop\\.sqlite\"\\.\\.\\. "
                                                  "\\d+% \\(Esc stops\\)$"))
                    .match(status())
                    .hasMatch())
        << status().toStdString();
    EXPECT_TRUE(u.window->grab().save(
        QDir(QStringLiteral(TESSARY_GRAB_FOLDER)).filePath(QStringLiteral("backup-running.png"))));
    // The file is not touched twice.
    startBackup();
    EXPECT_EQ(refused.text, QStringLiteral("\"%1\" is being backed up and compacted. Wait until "
                                           "it has ended, or press Esc to stop it.")
                                .arg(u.file));
    // Escape in the tree.
    u.tree->setFocus();
    QTest::keyClick(u.tree, Qt::Key_Escape);
    EXPECT_EQ(status(), QStringLiteral("Stopping Backup/Compact of \"shop.sqlite\"..."));
    vfs.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backupShown(); }, 120000)) << status().toStdString();
    watch.stop();
    safety.join();
    EXPECT_LT(watch.longest(), 1000) << "the window's thread stood still";
    EXPECT_EQ(stopped.text, QStringLiteral("Backup/Compact of \"%1\" was stopped. The backup was "
                                           "not written; the database is unchanged.")
                                .arg(u.file));
    EXPECT_EQ(stopped.icon, QMessageBox::Information);
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler")), rowsBefore);
    EXPECT_EQ(filesIn(folder), filesBefore);
    EXPECT_FALSE(QFileInfo::exists(backupOf(1)));
    tableStillOpens();
}

// Quit while a backup runs stops it: the program closes, and the database
// is as it was with nothing beside it.
TEST_F(BackupCompact, QuitStopsABackupOnItsWay) {
    const QByteArray before = testsupport::checksum(u.file);
    const QStringList filesBefore = filesIn(folder);
    testsupport::FaultyVfs vfs;
    vfs.holdWrites(".~corvane-");
    std::atomic<bool> reached{false};
    std::thread safety([&] {
        for (int i = 0; i < 1200 && !reached; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!reached)
            vfs.release();
    });
    saveBackupAs(backupOf(1));
    u.user.answerMessage(forms::vbOK);
    startBackup();
    const bool held =
        QTest::qWaitFor([&] { return vfs.waitUntilHeld(std::chrono::milliseconds(0)); }, 60000);
    reached = true;
    EXPECT_TRUE(held);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    QApplication::processEvents();
    EXPECT_TRUE(u.window->isVisible()) << "closed before the backup stopped";
    vfs.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 120000));
    safety.join();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(filesIn(folder), filesBefore);
}

// The program of the test below that holds the database open.
TEST(BackupHolder, HoldsTheDatabaseOpen) {
    const QString path = qEnvironmentVariable("CORVANE_HELD_SHOP");
    if (path.isEmpty())
        GTEST_SKIP() << "runs as the child of BackupCompact only";
    Writer holder(path);
    ASSERT_TRUE(holder.run("SELECT count(*) FROM Category"));
    std::printf("open\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// Another program holds the database open, idle: compacting would leave it
// on the backup, where its next save fails. The box says so and names the
// program; the database, the folder and the tree stay as they were.
TEST_F(BackupCompact, AFileAnotherProgramHoldsOpenIsNotCompacted) {
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_HELD_SHOP"), u.file);
    environment.remove(QStringLiteral("ROK_TEST_EACH"));
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=BackupHolder.*")});
    ASSERT_TRUE(holder.waitForStarted(30000));
    QElapsedTimer clock;
    clock.start();
    bool open = false;
    while (!open && holder.state() == QProcess::Running && clock.elapsed() < 60000) {
        holder.waitForReadyRead(100);
        while (holder.canReadLine())
            open = open || holder.readLine().trimmed() == "open";
    }
    ASSERT_TRUE(open);
    const QByteArray before = testsupport::checksum(u.file);
    testsupport::MessageBoxSeen failure;
    u.user.answerFile(backupOf(1))
        .answerMessage(forms::vbOK)
        .answerMessage(forms::vbOK, testsupport::readMessageBox(failure));
    chooseBackup();
    const qint64 pid = holder.processId();
    holder.kill();
    holder.waitForFinished(30000);
    EXPECT_EQ(failure.icon, QMessageBox::Critical);
    EXPECT_TRUE(
        failure.text.contains(QStringLiteral("\"%1\" is open in another program").arg(u.file)))
        << failure.text.toStdString();
    EXPECT_TRUE(failure.text.contains(QStringLiteral("(%1)").arg(pid)))
        << failure.text.toStdString();
    EXPECT_TRUE(failure.text.contains(QStringLiteral("Nothing was changed.")))
        << failure.text.toStdString();
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              QStringList{QStringLiteral("shop.sqlite")});
    tableStillOpens();
    EXPECT_EQ(u.user.remaining(), 0u);
}

// An open table window with an edit not yet saved: the user is asked about
// it before the connection closes, and keeping it stops the backup.
TEST_F(BackupCompact, AnEditKeptOpenStopsTheBackup) {
    const QByteArray before = testsupport::checksum(u.file);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(w);
    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Green"));
    QApplication::processEvents();
    u.user.answerFile(backupOf(1)).answerMessage(forms::vbOK).answerMessage(forms::vbCancel);
    chooseBackup();
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_FALSE(QFileInfo::exists(backupOf(1)));
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("Category")))), w);
}

// An open table window with an edit not yet saved, which the user saves:
// the backup follows once the record is saved, and both the backup and the
// compacted file hold the saved record.
TEST_F(BackupCompact, AnEditSavedFirstIsInTheCompactedFile) {
    const QByteArray before = testsupport::checksum(u.file);
    const QString category = QStringLiteral("SELECT CategoryId, Name FROM Category ORDER BY 1");
    QList<QStringList> expected = sqliteRows(u.file, category);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(w);
    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Green"));
    QApplication::processEvents();
    saveBackupAs(backupOf(1));
    testsupport::MessageBoxSeen done;
    u.user.answerMessage(forms::vbOK)
        .answerMessage(forms::vbYes)
        .answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    startBackup();
    EXPECT_TRUE(QTest::qWaitFor([&] { return u.user.remaining() == 0 && !backupShown(); }, 120000))
        << status().toStdString();
    EXPECT_TRUE(done.text.startsWith(QStringLiteral("The database has been compacted.")))
        << done.text.toStdString();
    EXPECT_NE(testsupport::checksum(u.file), before);
    expected[0][1] = QStringLiteral("Green");
    EXPECT_EQ(sqliteRows(backupOf(1), category), expected) << "backed up before the save";
    EXPECT_EQ(sqliteRows(u.file, category), expected);
    EXPECT_FALSE(tessary::FindTabForm(u.node(u.table(QStringLiteral("Category")))));
}

// The desktop of the test: its own data and configuration folders, with a
// viewer set up for SQLite files when asked.
class Desktop {
public:
    explicit Desktop(testsupport::TessaryFixture &program, bool withViewer) {
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            m_saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("etc")).toUtf8());
        // The system's folders stay for the MIME database, which names the
        // kinds of files; they hold no application for databases here.
        qputenv("XDG_DATA_DIRS",
                (m_dir.filePath(QStringLiteral("share")) + QStringLiteral(":/usr/share")).toUtf8());
        const QString applications = program.dataHome() + QStringLiteral("/applications");
        QDir().mkpath(applications);
        QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
        if (withViewer) {
            write(applications + QStringLiteral("/org.example.Viewer.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Table Viewer\nExec=viewer %f\n"
                  "MimeType=application/vnd.sqlite3;\n");
            write(m_dir.filePath(QStringLiteral("config/mimeapps.list")),
                  "[Default Applications]\napplication/vnd.sqlite3=org.example.Viewer.desktop;\n");
        }
        sys::setShellOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    ~Desktop() {
        sys::setShellOpener({});
        for (const auto &[name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QList<QUrl> opened;

private:
    static void write(const QString &path, const char *text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

class ForwardFromTheMenu : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(u.window); }
    void chooseForward() {
        u.select(u.connection);
        testsupport::chooseMenu(u.window,
                                {QStringLiteral("mnuFile"), QStringLiteral("mnuFForward")});
        QApplication::processEvents();
    }
    MainWindowUser u;
};

TEST_F(ForwardFromTheMenu, HandsTheClosedDatabaseToTheDesktopsApplication) {
    Desktop desktop(u.program, true);
    testsupport::MessageBoxSeen question;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(question));
    chooseForward();
    EXPECT_EQ(question.text, QStringLiteral("Forward SQLite3 database file\r\nto Table Viewer"));
    EXPECT_EQ(question.icon, QMessageBox::Information);
    EXPECT_TRUE(testsupport::connectionTexts(u.tree).isEmpty()) << "the connection is closed";
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(u.file)});
}

TEST_F(ForwardFromTheMenu, KeepingTheConnectionOpenHandsNothingOver) {
    Desktop desktop(u.program, true);
    tessary::Global::SetNodeTag(u.node(u.connection), tessary::tsChanged, true);
    testsupport::MessageBoxSeen keep;
    u.user.answerMessage(forms::vbOK)
        .answerMessage(forms::vbCancel, testsupport::readMessageBox(keep));
    chooseForward();
    EXPECT_EQ(keep.text,
              QStringLiteral("Do you want to save the changes of the connection parameters?"));
    EXPECT_EQ(testsupport::connectionTexts(u.tree).size(), 1);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(ForwardFromTheMenu, AnEditKeptOpenHandsNothingOver) {
    Desktop desktop(u.program, true);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(w);
    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Green"));
    QApplication::processEvents();
    testsupport::MessageBoxSeen keep;
    u.user.answerMessage(forms::vbOK)
        .answerMessage(forms::vbCancel, testsupport::readMessageBox(keep));
    chooseForward();
    EXPECT_EQ(keep.text, QStringLiteral("Save the changes of the current record?"));
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("Category")))), w);
    EXPECT_EQ(testsupport::connectionTexts(u.tree).size(), 1);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(ForwardFromTheMenu, WithoutAnApplicationNothingIsClosed) {
    Desktop desktop(u.program, false);
    testsupport::MessageBoxSeen none;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(none));
    chooseForward();
    EXPECT_EQ(none.text,
              QStringLiteral("No application installed to handle this SQLite3 database file"));
    EXPECT_EQ(none.icon, QMessageBox::Warning);
    EXPECT_EQ(testsupport::connectionTexts(u.tree).size(), 1);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

} // namespace
