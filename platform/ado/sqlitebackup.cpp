#include "platform/ado/sqlitebackup.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace ado::sqlite {

namespace {

const QString Source = QStringLiteral("SQLite");

// The file name split at the dot of its extension: the last dot of the
// name, or none.
std::pair<QString, QString> splitAtExtension(const QString &path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString folder = info.path() + QLatin1Char('/');
    if (dot <= 0)
        return {folder + name, QString()};
    return {folder + name.left(dot), name.mid(dot)};
}

[[noreturn]] void fail(const QString &message, int code = SQLITE_ERROR) {
    raiseProviderError(hr::E_FAIL, message, Source, code, QStringLiteral("HY000"));
}

// One connection of the engine's own, closed when it goes.
class Database {
public:
    Database(const QString &path, int flags) {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    }
    ~Database() { close(); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void close() {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // The engine's words, and the system's reason where the system failed
    // it ("database or disk is full (No space left on device)").
    QString message() const {
        if (!m_db)
            return QString::fromUtf8(sqlite3_errstr(m_rc));
        QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        if (const int system = sqlite3_system_errno(m_db); system != 0)
            text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(system)));
        return text;
    }
    // Runs one statement to its end (its first text parameter bound); the
    // first column of the last row is kept.
    int run(const char *sql, const QString &parameter = QString()) {
        if (m_rc != SQLITE_OK)
            return m_rc;
        sqlite3_stmt *s = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK && sqlite3_bind_parameter_count(s) > 0) {
            const QByteArray text = QFile::encodeName(parameter);
            sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
                m_last = text ? QString::fromUtf8(text) : QString();
            }
        }
        sqlite3_finalize(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    const QString &last() const { return m_last; }

private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_OK;
    QString m_last;
};

// Holds the database's write lock while it lives, so that no other
// connection writes; a database that another connection is writing, or
// whose write-ahead log other readers keep from being emptied, is refused.
class WriteGuard {
public:
    explicit WriteGuard(const QString &path) : m_db(path, SQLITE_OPEN_READWRITE) {
        int rc = m_db.run("PRAGMA journal_mode");
        m_wal = rc == SQLITE_OK && m_db.last().compare(u"wal", Qt::CaseInsensitive) == 0;
        if (rc == SQLITE_OK && m_wal) {
            // Everything the log holds goes into the file, which is what
            // is moved to the backup.
            rc = m_db.run("PRAGMA wal_checkpoint(TRUNCATE)");
            if (rc == SQLITE_OK && m_db.last() != u"0")
                rc = SQLITE_BUSY;
        }
        if (rc == SQLITE_OK)
            rc = m_db.run("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK && m_wal && QFileInfo(path + QStringLiteral("-wal")).size() > 0)
            rc = SQLITE_BUSY; // written between the checkpoint and the lock
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            fail(QStringLiteral("\"%1\" is in use by another program or connection; it was not "
                                "changed.")
                     .arg(path),
                 rc);
        if (rc != SQLITE_OK)
            fail(QStringLiteral("\"%1\" could not be compacted: %2").arg(path, m_db.message()), rc);
        m_locked = true;
    }
    ~WriteGuard() {
        if (m_locked)
            m_db.run("ROLLBACK");
    }
    bool wal() const { return m_wal; }

private:
    Database m_db;
    bool m_wal = false;
    bool m_locked = false;
};

// The files a backup makes on its way carry names of their own: the
// compacted copy ".compact-XXXXXX.sqlite" (and the journals the engine makes
// beside it) in the database's folder, the old file's bytes ".backup-XXXXXX"
// in the backup's. Whoever makes them holds a shared lock on their folder
// for as long as they may be there. A program killed meanwhile leaves them
// behind, and its lock goes with it: whoever finds no such lock on the
// folder (gets it to itself) knows that the ones there are left over, and
// removes them, before it takes its own shared lock.
class FolderInUse {
public:
    explicit FolderInUse(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0)
            return;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            removeLeftOvers(folder);
        while (::flock(m_fd, LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    ~FolderInUse() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderInUse(const FolderInUse &) = delete;
    FolderInUse &operator=(const FolderInUse &) = delete;

private:
    static void removeLeftOvers(const QString &folder) {
        static const QRegularExpression leftOver(
            QStringLiteral("^(\\.compact-[A-Za-z0-9]{6}\\.sqlite(-journal|-wal|-shm)?|\\.backup-[A-"
                           "Za-z0-9]{6})$"));
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (leftOver.match(name).hasMatch())
                QFile::remove(dir.filePath(name));
    }

    int m_fd = -1;
};

} // namespace

QString nextBackupPath(const QString &path) {
    const auto [stem, extension] = splitAtExtension(path);
    const QFileInfo stemInfo(stem);
    const QString prefix = stemInfo.fileName() + QLatin1Char(';');
    int highest = 0;
    const QStringList names = QDir(stemInfo.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(extension))
            continue;
        // The number is the run of digits after the last semicolon.
        const QString rest = name.mid(name.lastIndexOf(QLatin1Char(';')) + 1);
        qsizetype digits = 0;
        while (digits < rest.size() && rest.at(digits).isDigit())
            ++digits;
        bool ok = false;
        const int n = rest.left(digits).toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return stem + QLatin1Char(';') + QString::number(highest + 1) + extension;
}

void backupAndCompact(const QString &path, const QString &backupPath, bool replaceBackup) {
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("The database \"%1\" does not exist.").arg(path), SQLITE_CANTOPEN);
    if (QFileInfo(backupPath).absoluteFilePath() == QFileInfo(path).absoluteFilePath() ||
        QFileInfo(backupPath).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        fail(QStringLiteral("The backup cannot be written over the database \"%1\" itself.")
                 .arg(path),
             SQLITE_CANTOPEN);
    if (QFileInfo::exists(backupPath) && (!replaceBackup || QFileInfo(backupPath).isDir()))
        fail(QStringLiteral("The backup \"%1\" exists already.").arg(backupPath), SQLITE_CANTOPEN);
    // No one may write while the file is copied and moved: what another
    // connection wrote meanwhile would be in neither file.
    const WriteGuard guard(path);
    const QString folder = QFileInfo(path).absolutePath();
    const QString backupFolder = QFileInfo(backupPath).absolutePath();
    const FolderInUse databaseFolder(folder);
    std::optional<FolderInUse> otherFolder;
    if (QFileInfo(backupFolder).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
        otherFolder.emplace(backupFolder);
    // The compacted copy is made in the database's own folder, so that the
    // final rename never crosses file systems.
    QTemporaryFile copy(QFileInfo(path).absolutePath() + QStringLiteral("/.compact-XXXXXX.sqlite"));
    if (!copy.open())
        fail(QStringLiteral("No compacted copy can be made beside \"%1\": %2")
                 .arg(path, copy.errorString()),
             SQLITE_CANTOPEN);
    copy.close();

    Database source(path, SQLITE_OPEN_READONLY);
    const int rc = source.run("VACUUM INTO ?1", copy.fileName());
    if (rc != SQLITE_OK)
        fail(QStringLiteral("\"%1\" could not be compacted: %2").arg(path, source.message()), rc);
    source.close();
    // The copy is written in the rollback journal's mode; it keeps the
    // database's own.
    if (guard.wal()) {
        Database compacted(copy.fileName(), SQLITE_OPEN_READWRITE);
        const int walRc = compacted.run("PRAGMA journal_mode = WAL");
        if (walRc != SQLITE_OK)
            fail(QStringLiteral("\"%1\" could not be compacted: %2").arg(path, compacted.message()),
                 walRc);
    }
    QFile::setPermissions(copy.fileName(), QFile::permissions(path));

    // The old file's bytes go to the backup's folder first, under a name of
    // their own; only a complete copy takes the backup's name, so that a
    // backup replaced is never lost to a half-written one, and the backup
    // may lie on another file system.
    QTemporaryFile kept(backupFolder + QStringLiteral("/.backup-XXXXXX"));
    QFile database(path);
    const auto notWritten = [&](const QString &why) {
        fail(QStringLiteral("The backup \"%1\" could not be written: %2").arg(backupPath, why),
             SQLITE_CANTOPEN);
    };
    // The system's own reason for a write that failed ("No space left on
    // device"): the bytes go straight to the file, so that the error the
    // system gave is the one told.
    const auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    if (!kept.open())
        notWritten(kept.errorString());
    if (!database.open(QIODevice::ReadOnly))
        notWritten(database.errorString());
    for (;;) {
        const QByteArray block = database.read(1 << 20);
        if (block.isEmpty())
            break;
        for (qsizetype at = 0; at < block.size();) {
            const ssize_t n =
                ::write(kept.handle(), block.constData() + at, std::size_t(block.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = ENOSPC; // a file system that takes nothing more
            if (n <= 0)
                notWritten(systemReason());
            at += n;
        }
    }
    if (database.error() != QFileDevice::NoError)
        notWritten(database.errorString());
    if (::fsync(kept.handle()) != 0)
        notWritten(systemReason());
    kept.close();
    database.close();
    QFile::setPermissions(kept.fileName(),
                          QFile::permissions(path) & ~(QFile::WriteOwner | QFile::WriteUser |
                                                       QFile::WriteGroup | QFile::WriteOther));
    if (std::rename(QFile::encodeName(kept.fileName()).constData(),
                    QFile::encodeName(backupPath).constData()) != 0)
        notWritten(QString::fromLocal8Bit(std::strerror(errno)));
    kept.setAutoRemove(false);

    // The compacted copy takes the database's place in one step: the
    // database is whole under its own name at every moment.
    if (std::rename(QFile::encodeName(copy.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("The compacted copy could not take the place of \"%1\"; the database "
                            "is unchanged and the backup \"%2\" was written.")
                 .arg(path, backupPath),
             SQLITE_CANTOPEN);
    copy.setAutoRemove(false);
}

} // namespace ado::sqlite
