// Backing a database file up and compacting it under its own name.
#include "platform/ado/adoconstants.h"
#include "platform/ado/sqlitebackup.h"
#include "platform/vb/err.h"

#include "../adotestdb.h"
#include "platform/sys/pendingfile.h"
#include "tests/support/faultyvfs.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/smalldisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace adotest;

namespace {

TEST(Backup, TheNextNumberFollowsTheHighestBackup) {
    struct Case {
        const char *what;
        QString file;
        QStringList existing;
        QString next;
    };
    const Case cases[] = {
        {"the first backup", "data.sqlite", {}, "data;1.sqlite"},
        {"after 1 and 3 comes 4",
         "data.sqlite",
         {"data;1.sqlite", "data;3.sqlite"},
         "data;4.sqlite"},
        {"other files do not count",
         "data.sqlite",
         {"data;9.db", "other;5.sqlite"},
         "data;1.sqlite"},
        {"the last dot takes the number",
         "my.shop.sqlite",
         {"my.shop;2.sqlite"},
         "my.shop;3.sqlite"},
        {"a name without extension", "shop", {"shop;1"}, "shop;2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const QString &name : c.existing) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(ado::sqlite::nextBackupPath(dir.filePath(c.file)), dir.filePath(c.next));
    }
}

TEST(Backup, CompactsUnderItsOwnNameAndKeepsTheOldFileReadOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, filler TEXT);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 2000) INSERT INTO t SELECT i, hex(randomblob(200)) "
                              "FROM n; DELETE FROM t WHERE id > 100;"));
    const QByteArray before = fileHash(path);
    const qint64 sizeBefore = QFileInfo(path).size();
    const QString backup = ado::sqlite::nextBackupPath(path);
    ado::sqlite::backupAndCompact(path, backup);

    EXPECT_EQ(fileHash(backup), before) << "the backup is the old file";
    EXPECT_FALSE(QFileInfo(backup).permissions() & QFile::WriteOwner);
    EXPECT_LT(QFileInfo(path).size(), sizeBefore / 2);
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT count(*) || ',' || sum(id) FROM t")),
              QStringLiteral("100,5050"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no copy is left behind";
}

TEST(Backup, AFileThatCannotBeCompactedStaysWhereItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.sqlite"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QByteArray before = fileHash(path);
    const QString backup = ado::sqlite::nextBackupPath(path);
    try {
        ado::sqlite::backupAndCompact(path, backup);
        FAIL() << "a file that is no database was compacted";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(path)) << e.what();
    }
    EXPECT_EQ(fileHash(path), before);
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A database in write-ahead-log mode whose log still holds rows: both files
// have every row, and the compacted file keeps the mode.
TEST(Backup, ADatabaseWithAWriteAheadLogKeepsItsModeAndItsLoggedRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.sqlite"));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    // The writer stays open, so the log is not folded into the file.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t "
                           "(id INTEGER PRIMARY KEY); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < 500) INSERT INTO t SELECT i FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    const QString backup = ado::sqlite::nextBackupPath(path);
    ado::sqlite::backupAndCompact(path, backup);
    sqlite3_close(writer);

    for (const QString &file : {path, backup}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(scalar(file, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("500"));
    }
    EXPECT_EQ(scalar(path, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

TEST(Backup, TheCompactedFileKeepsTheDatabasesPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.sqlite"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::WriteGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    ado::sqlite::backupAndCompact(path, ado::sqlite::nextBackupPath(path));
    // Owner, group and others: the user bits repeat the owner's for the owner.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, shared & 0x7077);
}

// Another connection in the middle of a write: compacting now would lose
// what it writes, so the file is left as it is.
TEST(Backup, AFileInTheMiddleOfAWriteIsNotTouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("busy.sqlite"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO t VALUES (7);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const QByteArray before = fileHash(path);
    const QString backup = ado::sqlite::nextBackupPath(path);
    try {
        ado::sqlite::backupAndCompact(path, backup);
        ADD_FAILURE() << "a file being written was compacted";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("in use"))) << e.what();
    }
    EXPECT_EQ(fileHash(path), before);
    EXPECT_FALSE(QFileInfo::exists(backup));
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT id FROM t")), QStringLiteral("7"));
}

// A database that has lost most of its rows: the compacted copy is small,
// the backup (the old file's bytes) large.
void makeShrinkable(const QString &path) {
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, filler TEXT);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 4000) INSERT INTO t SELECT i, hex(randomblob(200)) "
                              "FROM n; DELETE FROM t WHERE id > 100;"));
}

// The files a backup makes on its way, as named in the folder.
QStringList onTheWay(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral(".~corvane-*")}, QDir::Files | QDir::Hidden);
}

// A backup that the system refuses to write says the system's reason, and
// the database stays where and as it was, with nothing left beside it.
TEST(Backup, ABackupTheSystemRefusesSaysTheSystemsReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
    makeShrinkable(path);
    const QByteArray before = fileHash(path);
    const QString backup = ado::sqlite::nextBackupPath(path);
    // Room for the compacted copy, not for the old file's bytes.
    ASSERT_GT(QFileInfo(path).size(), 400000);
    try {
        const testsupport::FileSizeLimit limit(200000);
        ado::sqlite::backupAndCompact(path, backup);
        ADD_FAILURE() << "the backup was written";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("The backup \"%1\" could not be written: %2. The database is "
                                 "unchanged.")
                      .arg(backup, QString::fromLocal8Bit(std::strerror(EFBIG))));
    }
    EXPECT_EQ(fileHash(path), before);
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_EQ(onTheWay(dir.path()), QStringList());
}

// Files of the user's that look like what a backup once made on its way
// (".backup-" and six characters, ".compact-" names with their journals) are
// the user's: a backup leaves them alone, beside the database and beside
// the backup, and so it leaves the files of a backup that runs now.
TEST(Backup, TheUsersFilesNamedLikeABackupsOwnStay) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
    makeShrinkable(path);
    const QStringList users{
        QStringLiteral(".backup-202401"),         QStringLiteral(".backup-XyZ789"),
        QStringLiteral(".compact-AbC123.sqlite"), QStringLiteral(".compact-AbC123.sqlite-journal"),
        QStringLiteral(".compact-notes.txt"),     QStringLiteral(".~corvane-abcdefabcdef")};
    for (const QTemporaryDir *folder : {&dir, &elsewhere})
        for (const QString &name : users)
            ASSERT_TRUE(testsupport::writeFileBytes(folder->filePath(name), name.toUtf8()));
    // A backup that runs now, in this program, has a file on its way.
    sys::PendingFile running(dir.path(), QStringLiteral(".sqlite"));
    ASSERT_TRUE(testsupport::writeFileBytes(running.path(), "being written"));

    ado::sqlite::backupAndCompact(path, ado::sqlite::nextBackupPath(path));
    ado::sqlite::backupAndCompact(path, elsewhere.filePath(QStringLiteral("shop;9.sqlite")));
    for (const QTemporaryDir *folder : {&dir, &elsewhere})
        for (const QString &name : users)
            EXPECT_EQ(testsupport::fileBytes(folder->filePath(name)), name.toUtf8())
                << name.toStdString();
    EXPECT_EQ(testsupport::fileBytes(running.path()), QByteArray("being written"));
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("100"));
}

// The program of the test below that holds the database open.
TEST(BackupHolderChild, HoldsTheDatabaseOpen) {
    const QString path = qEnvironmentVariable("CORVANE_HELD_DATABASE");
    if (path.isEmpty())
        GTEST_SKIP() << "runs as the child of BackupHeld only";
    sqlite3 *db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM t", nullptr, nullptr, nullptr), SQLITE_OK);
    std::printf("open\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Another program that holds the database open (idle, no transaction) would
// be left on the backup, and its next write would fail there: the compact
// is refused, names the program, and changes nothing. Once it has let the
// file go, the compact goes through.
TEST(BackupHeld, AFileAnotherProgramHoldsOpenIsNotCompacted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
    makeShrinkable(path);
    const QByteArray before = fileHash(path);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_HELD_DATABASE"), path);
    environment.remove(QStringLiteral("ROK_TEST_EACH"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BackupHolderChild.*")});
    ASSERT_TRUE(child.waitForStarted(30000));
    bool open = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!open && child.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline) {
        child.waitForReadyRead(100);
        while (child.canReadLine())
            open = open || child.readLine().trimmed() == "open";
    }
    ASSERT_TRUE(open);
    const QString backup = ado::sqlite::nextBackupPath(path);
    try {
        ado::sqlite::backupAndCompact(path, backup);
        ADD_FAILURE() << "compacted under another program";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("is open in another program")))
            << e.what();
        EXPECT_TRUE(e.description().contains(QStringLiteral("(%1)").arg(child.processId())))
            << e.what();
        EXPECT_TRUE(e.description().contains(QStringLiteral("Nothing was changed"))) << e.what();
    }
    EXPECT_EQ(fileHash(path), before);
    EXPECT_FALSE(QFileInfo::exists(backup));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    ado::sqlite::backupAndCompact(path, backup);
    EXPECT_EQ(fileHash(backup), before);
}

// A compact that fails on a full disk (the engine's writes refused by its
// file-system shim, or a small disk filled to its last byte) says that the
// backup was not written and that the database is unchanged, and leaves
// nothing beside it: no compacted copy, no journal of one.
TEST(Backup, ACompactOnAFullDiskLeavesNothingAndSaysTheBackupWasNotWritten) {
    const auto check = [](const QString &folder, const QString &path,
                          const std::function<void()> &compact) {
        const QByteArray before = fileHash(path);
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        try {
            compact();
            ADD_FAILURE() << "compacted on a full disk";
        } catch (const vb::VbError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("could not be compacted")))
                << e.what();
            EXPECT_TRUE(e.description().contains(
                QStringLiteral("The backup was not written; the database is unchanged.")))
                << e.what();
        }
        EXPECT_EQ(fileHash(path), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
    };
    {
        SCOPED_TRACE("the engine's writes refused");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
        makeShrinkable(path);
        testsupport::FaultyVfs vfs;
        check(dir.path(), path, [&] {
            vfs.failAfter(8192);
            ado::sqlite::backupAndCompact(path, ado::sqlite::nextBackupPath(path));
        });
        vfs.heal();
    }
    testsupport::SmallDisk disk(512);
    if (!disk.mounted()) {
        std::printf("no small disk: %s\n", qPrintable(disk.why()));
        return;
    }
    SCOPED_TRACE("a small disk filled up");
    const QString path = disk.filePath(QStringLiteral("shop.sqlite"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, filler TEXT);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 300) INSERT INTO t SELECT i, hex(randomblob(200)) "
                              "FROM n;"));
    disk.fill();
    check(disk.path(), path,
          [&] { ado::sqlite::backupAndCompact(path, ado::sqlite::nextBackupPath(path)); });
}

// The backup of the test below, in a process of its own.
TEST(BackupKilledChild, BacksUpWhenStartedByTheTest) {
    const QString path = qEnvironmentVariable("CORVANE_KILLED_BACKUP");
    if (path.isEmpty())
        GTEST_SKIP() << "runs as the child of BackupKilled only";
    ado::sqlite::backupAndCompact(path, ado::sqlite::nextBackupPath(path));
}

// A backup killed while it writes its files: the database is whole and as
// it was, and the next backup leaves nothing of the killed one behind.
TEST(BackupKilled, AKilledBackupLeavesTheDatabaseAndTheNextBackupCleansUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
    makeShrinkable(path);
    exec(path, QStringLiteral("CREATE TABLE big (filler BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 3000) INSERT INTO big SELECT randomblob(4000) FROM n"));
    const QByteArray before = fileHash(path);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_KILLED_BACKUP"), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BackupKilledChild.*")});
    ASSERT_TRUE(child.waitForStarted(30000));
    // Killed as soon as its first file is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (onTheWay(dir.path()).isEmpty() && child.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    if (fileHash(path) == before) {
        EXPECT_FALSE(onTheWay(dir.path()).isEmpty()) << "killed before it made anything";
    }
    EXPECT_EQ(scalar(path, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("100"));
    ado::sqlite::backupAndCompact(path, ado::sqlite::nextBackupPath(path));
    EXPECT_EQ(onTheWay(dir.path()), QStringList());
}

// A database with every page in use: its compacted copy is about as large
// as the file.
void makeFull(const QString &path, int rows) {
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, filler TEXT);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %1) INSERT INTO t SELECT i, hex(randomblob(40)) FROM n")
                   .arg(rows));
}

// A disk without room for what a backup writes is found before any byte is
// written: the compacted copy in the database's folder, the old file's
// bytes in the backup's (after the copy when both share a disk), each file
// against the largest file the process may write. The message says what
// the write would have failed with, the database and both folders are as
// they were.
TEST(BackupRoom, TooLittleRoomIsFoundBeforeAnyByteIsWritten) {
    enum Where { DatabaseOnSmallDisk, BackupOnSmallDisk, FileSizeLimit };
    struct Case {
        const char *what;
        Where where;
        // The bytes left free on the small disk, or the file-size limit,
        // from the compacted copy's and the backup's sizes.
        std::function<qint64(qint64 compacted, qint64 backup)> room;
        bool compactRefused; // else the backup is
        QString reason;
    };
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC)) + QStringLiteral(" (");
    const Case cases[] = {
        {"no room for the compacted copy", DatabaseOnSmallDisk,
         [](qint64 compacted, qint64) { return compacted / 2; }, true, noSpace},
        {"room for the copy, not for the backup beside it", DatabaseOnSmallDisk,
         [](qint64 compacted, qint64 backup) { return compacted + backup / 2; }, false, noSpace},
        {"the backup's own disk too small", BackupOnSmallDisk,
         [](qint64, qint64 backup) { return backup / 2; }, false, noSpace},
        {"the copy larger than a file may grow", FileSizeLimit,
         [](qint64 compacted, qint64) { return compacted / 2; }, true,
         QString::fromLocal8Bit(std::strerror(EFBIG)) + QStringLiteral(".")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmallDisk disk(4096);
        if (c.where != FileSizeLimit && !disk.mounted()) {
            std::printf("no small disk: %s\n", qPrintable(disk.why()));
            continue;
        }
        QTemporaryDir dir;
        const QString folder = c.where == DatabaseOnSmallDisk ? disk.path() : dir.path();
        const QString path = folder + QStringLiteral("/shop.sqlite");
        makeFull(path, 12000);
        const qint64 backupSize = QFileInfo(path).size();
        const qint64 compacted = scalar(path, QStringLiteral("SELECT page_size * (page_count - "
                                                             "freelist_count) FROM "
                                                             "pragma_page_size, pragma_page_count, "
                                                             "pragma_freelist_count"))
                                     .toLongLong();
        ASSERT_GT(compacted, 500000);
        const QString backup = c.where == BackupOnSmallDisk
                                   ? disk.filePath(QStringLiteral("shop;1.sqlite"))
                                   : ado::sqlite::nextBackupPath(path);
        const QString backupFolder = QFileInfo(backup).absolutePath();
        if (c.where != FileSizeLimit)
            disk.fillLeaving(c.room(compacted, backupSize));
        const QByteArray before = fileHash(path);
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        const QStringList backupFiles = QDir(backupFolder).entryList(QDir::Files | QDir::Hidden);
        testsupport::FaultyVfs vfs; // counts what the engine writes
        const std::int64_t written = testsupport::FaultyVfs::written();
        try {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.where == FileSizeLimit)
                limit.emplace(rlim_t(c.room(compacted, backupSize)));
            ado::sqlite::backupAndCompact(path, backup);
            ADD_FAILURE() << "backed up without room";
        } catch (const vb::VbError &e) {
            const QString expected =
                c.compactRefused
                    ? QStringLiteral("\"%1\" could not be compacted: %2").arg(path, c.reason)
                    : QStringLiteral("The backup \"%1\" could not be written: %2")
                          .arg(backup, c.reason);
            EXPECT_TRUE(e.description().startsWith(expected)) << e.what();
            EXPECT_TRUE(e.description().endsWith(
                c.compactRefused
                    ? QStringLiteral("The backup was not written; the database is unchanged.")
                    : QStringLiteral("The database is unchanged.")))
                << e.what();
        }
        EXPECT_EQ(testsupport::FaultyVfs::written(), written) << "the engine wrote on its way";
        EXPECT_EQ(fileHash(path), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
        EXPECT_EQ(QDir(backupFolder).entryList(QDir::Files | QDir::Hidden), backupFiles);
        // Once there is room, the backup is made.
        disk.empty();
        if (c.where == FileSizeLimit || disk.freeBytes() > compacted + backupSize) {
            ado::sqlite::backupAndCompact(path, backup);
            EXPECT_EQ(fileHash(backup), before);
        }
    }
}

// The progress of a backup that runs to its end: from nothing to the whole,
// never back, the whole about the compacted copy and the old file.
TEST(BackupProgress, GoesFromNothingToTheWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
    makeFull(path, 40000);
    const qint64 size = QFileInfo(path).size();
    std::vector<std::pair<qint64, qint64>> calls;
    ado::sqlite::backupAndCompact(path, ado::sqlite::nextBackupPath(path), false,
                                  [&](qint64 done, qint64 total) {
                                      calls.emplace_back(done, total);
                                      return true;
                                  });
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().first, 0);
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GE(calls[i].first, calls[i - 1].first) << i;
        EXPECT_LE(calls[i].first, calls[i].second) << i;
    }
    EXPECT_EQ(calls.back().first, calls.back().second);
    EXPECT_GE(calls.back().second, size + size / 2);
    EXPECT_LE(calls.back().second, 2 * size);
}

// A backup stopped on its way (before it starts, while the engine compacts,
// while the old file is copied) raises the layer's "cancelled", and leaves
// the database byte for byte as it was, no backup and nothing beside either.
TEST(BackupProgress, AStoppedBackupLeavesTheDatabaseAndNothingElse) {
    struct Case {
        const char *what;
        // Stop at this call (1 the first), given the call's figures.
        std::function<bool(int call, qint64 done, qint64 total, qint64 backupSize)> stopHere;
    };
    const Case cases[] = {
        {"before it starts", [](int call, qint64, qint64, qint64) { return call == 1; }},
        {"while the engine compacts",
         [](int call, qint64 done, qint64 total, qint64 backupSize) {
             EXPECT_TRUE(call != 2 || done < total - backupSize) << "not compacting any more";
             return call == 2;
         }},
        {"while the old file is copied",
         [](int, qint64 done, qint64 total, qint64 backupSize) {
             return done > total - backupSize;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
        makeFull(path, 40000);
        const qint64 size = QFileInfo(path).size();
        ASSERT_GT(size, 2 << 20) << "copied in more than one block";
        const QByteArray before = fileHash(path);
        const QString backup = elsewhere.filePath(QStringLiteral("shop;1.sqlite"));
        int calls = 0;
        bool stopped = false;
        try {
            ado::sqlite::backupAndCompact(path, backup, false, [&](qint64 done, qint64 total) {
                stopped = c.stopHere(++calls, done, total, size);
                return !stopped;
            });
            ADD_FAILURE() << "not stopped";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), ado::adErrOperationCancelled) << e.what();
            EXPECT_EQ(e.description(),
                      QStringLiteral("Backup/Compact of \"%1\" was stopped. The backup was not "
                                     "written; the database is unchanged.")
                          .arg(path));
        }
        EXPECT_TRUE(stopped);
        EXPECT_EQ(fileHash(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("shop.sqlite")});
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(scalar(path, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("40000"));
    }
}

} // namespace
