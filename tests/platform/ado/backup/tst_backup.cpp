// Backing a database file up and compacting it under its own name.
#include "platform/ado/sqlitebackup.h"
#include "platform/vb/err.h"

#include "../adotestdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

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

} // namespace
