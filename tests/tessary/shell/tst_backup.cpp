// File > Backup/Compact and File > Forward as the user meets them: the
// database file kept as a numbered read-only backup and compacted under its
// own name, a compaction that cannot run leaving the database where and as
// it was, and the hand-over of the database to the desktop's application.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/sys/process.h"
#include "tessary/model/tree/nodetag.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <unistd.h>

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
    void chooseBackup() {
        u.select(u.connection);
        testsupport::chooseMenu(u.window,
                                {QStringLiteral("mnuFile"), QStringLiteral("mnuFBackup")});
        QApplication::processEvents();
    }
    QString backupOf(int n) const { return folder + QStringLiteral("/shop;%1.sqlite").arg(n); }
    // The connection still serves the tree: a table opens with its rows.
    void tableStillOpens() {
        tessary::frmTab *w = u.open(u.table(QStringLiteral("Category")));
        ASSERT_TRUE(w);
        EXPECT_EQ(shownBy(w).rows,
                  sqliteRows(u.file, QStringLiteral("SELECT CategoryId, Name FROM Category")));
    }

    MainWindowUser u{manyDeletedRows()};
    QString folder;
};

TEST_F(BackupCompact, KeepsTheOldFileAsAReadOnlyBackupAndCompactsTheDatabase) {
    const QByteArray before = testsupport::checksum(u.file);
    const qint64 sizeBefore = QFileInfo(u.file).size();
    const auto rowsBefore = sqliteRows(u.file, QStringLiteral("SELECT * FROM Filler"));
    testsupport::MessageBoxSeen question, done;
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

    EXPECT_EQ(question.text,
              QStringLiteral("The database \"%1\" will be backed up and compacted.").arg(u.file));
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

TEST_F(BackupCompact, TheNextBackupFollowsTheHighestNumber) {
    for (int n : {1, 3}) {
        QFile f(backupOf(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    testsupport::MessageBoxSeen done;
    u.user.answerMessage(forms::vbOK).answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    chooseBackup();
    EXPECT_TRUE(done.text.contains(backupOf(4))) << done.text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(backupOf(4)));
}

TEST_F(BackupCompact, CancelLeavesTheFileAlone) {
    const QByteArray before = testsupport::checksum(u.file);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(w);
    u.user.answerMessage(forms::vbCancel);
    chooseBackup();
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(filesIn(folder).filter(QStringLiteral("shop")),
              QStringList{QStringLiteral("shop.sqlite")});
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("Category")))), w)
        << "the open table stays open";
}

// Another connection in the middle of writing: what it writes would be lost
// to the compacted file, so nothing is done and the user is told.
TEST_F(BackupCompact, AFileBeingWrittenStaysInPlaceAndIntact) {
    Writer other(u.file);
    ASSERT_TRUE(other.run("BEGIN IMMEDIATE; INSERT INTO Category (Name) VALUES ('Mate')"));
    const QByteArray before = testsupport::checksum(u.file);
    testsupport::MessageBoxSeen failure;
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
    u.user.answerMessage(forms::vbOK)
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

// An open table window with an edit not yet saved: the user is asked about
// it before the connection closes, and keeping it stops the backup.
TEST_F(BackupCompact, AnEditKeptOpenStopsTheBackup) {
    const QByteArray before = testsupport::checksum(u.file);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(w);
    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Green"));
    QApplication::processEvents();
    u.user.answerMessage(forms::vbOK).answerMessage(forms::vbCancel);
    chooseBackup();
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_FALSE(QFileInfo::exists(backupOf(1)));
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("Category")))), w);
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
