#include "platform/ado/sqlitebackup.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/sys/filewriter.h"
#include "platform/sys/pendingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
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
    // The number a pragma without arguments answers; -1 when it fails.
    qint64 number(const char *sql) {
        bool ok = false;
        const qint64 n = run(sql) == SQLITE_OK ? m_last.toLongLong(&ok) : -1;
        return ok ? n : -1;
    }
    sqlite3 *handle() const { return m_db; }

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
    // The bytes of the pages in use: what a compacted copy takes.
    qint64 bytesInUse() {
        const qint64 pageSize = m_db.number("PRAGMA page_size");
        const qint64 pages = m_db.number("PRAGMA page_count");
        const qint64 free = m_db.number("PRAGMA freelist_count");
        return pageSize < 0 || pages < 0 || free < 0 ? 0 : pageSize * (pages - free);
    }

private:
    Database m_db;
    bool m_wal = false;
    bool m_locked = false;
};

// The programs other than this one that hold the file open, as "name
// (process id)": compacting would leave them on the backup, where their next
// write fails. Only processes whose open files the system shows are found.
QStringList otherHolders(const QString &path) {
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return {};
    QStringList holders;
    const QString self = QString::number(::getpid());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || !pid.front().isDigit())
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
            struct stat open {};
            if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &open) != 0 ||
                open.st_dev != file.st_dev || open.st_ino != file.st_ino)
                continue;
            QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
            QString name = comm.open(QIODevice::ReadOnly)
                               ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                               : QString();
            holders << QStringLiteral("%1 (%2)").arg(name.isEmpty() ? QStringLiteral("?") : name,
                                                     pid);
            break;
        }
    }
    return holders;
}

// The free bytes of the disk a folder is on, for this process, and the disk.
struct Room {
    bool known = false;
    qint64 free = 0;
    dev_t disk = 0;
};

Room roomIn(const QString &folder) {
    Room room;
    struct statvfs disk {};
    struct stat place {};
    const QByteArray name = QFile::encodeName(folder);
    if (::statvfs(name.constData(), &disk) != 0 || ::stat(name.constData(), &place) != 0)
        return room;
    room.known = true;
    room.free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    room.disk = place.st_dev;
    return room;
}

// The system's words for a disk with too little room, with the figures.
QString noSpace(qint64 needed, qint64 free) {
    const QLocale c = QLocale::c();
    return QStringLiteral("%1 (%2 needed, %3 free)")
        .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)),
             c.formattedDataSize(needed, 1, QLocale::DataSizeTraditionalFormat),
             c.formattedDataSize(std::max<qint64>(free, 0), 1, QLocale::DataSizeTraditionalFormat));
}

// The engine asks between its steps whether the compaction goes on: the
// copy's size so far is its progress.
struct CompactProgress {
    const BackupProgress *progress = nullptr;
    QByteArray copy;
    qint64 total = 0;
    bool stopped = false;

    static int ask(void *self) {
        auto *p = static_cast<CompactProgress *>(self);
        struct stat made {};
        const qint64 done = ::stat(p->copy.constData(), &made) == 0 ? qint64(made.st_size) : 0;
        if (!(*p->progress)(done, p->total))
            p->stopped = true;
        return p->stopped ? 1 : 0;
    }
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

void backupAndCompact(const QString &path, const QString &backupPath, bool replaceBackup,
                      const BackupProgress &progress) {
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("The database \"%1\" does not exist.").arg(path), SQLITE_CANTOPEN);
    if (QFileInfo(backupPath).absoluteFilePath() == QFileInfo(path).absoluteFilePath() ||
        QFileInfo(backupPath).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        fail(QStringLiteral("The backup cannot be written over the database \"%1\" itself.")
                 .arg(path),
             SQLITE_CANTOPEN);
    if (QFileInfo::exists(backupPath) && (!replaceBackup || QFileInfo(backupPath).isDir()))
        fail(QStringLiteral("The backup \"%1\" exists already.").arg(backupPath), SQLITE_CANTOPEN);
    // Another program holding the file would go on with the old file,
    // which becomes the backup: its next write would fail there.
    if (const QStringList holders = otherHolders(path); !holders.isEmpty())
        fail(QStringLiteral("\"%1\" is open in another program (%2). Compacting it now would "
                            "leave that program on the backup, where it could no longer save; "
                            "close the file there first. Nothing was changed.")
                 .arg(path, holders.join(QStringLiteral(", "))),
             SQLITE_BUSY);
    // No one may write while the file is copied and moved: what another
    // connection wrote meanwhile would be in neither file.
    WriteGuard guard(path);
    const QString folder = QFileInfo(path).absolutePath();
    const QString backupFolder = QFileInfo(backupPath).absolutePath();
    // What a backup killed on its way left in either folder goes first.
    sys::PendingFile::removeLeftovers(folder);
    sys::PendingFile::removeLeftovers(backupFolder);

    const auto notCompacted = [&](const QString &why, int code) {
        fail(QStringLiteral("\"%1\" could not be compacted: %2. The backup was not written; the "
                            "database is unchanged.")
                 .arg(path, why),
             code);
    };
    const auto notWritten = [&](const QString &why) {
        fail(QStringLiteral("The backup \"%1\" could not be written: %2. The database is "
                            "unchanged.")
                 .arg(backupPath, why),
             SQLITE_CANTOPEN);
    };
    const auto stopped = [&] {
        raiseAdoError(adErrOperationCancelled,
                      QStringLiteral("Backup/Compact of \"%1\" was stopped. The backup was not "
                                     "written; the database is unchanged.")
                          .arg(path));
    };

    // Room for both files before any byte is written: a full disk is found
    // now, not after a copy as large as the database.
    const qint64 compactedSize = guard.bytesInUse();
    const qint64 backupSize = QFileInfo(path).size();
    {
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            const auto largest = qint64(limit.rlim_cur);
            if (compactedSize > largest)
                notCompacted(QString::fromLocal8Bit(std::strerror(EFBIG)), SQLITE_FULL);
            if (backupSize > largest)
                notWritten(QString::fromLocal8Bit(std::strerror(EFBIG)));
        }
        const Room here = roomIn(folder);
        const Room there = roomIn(backupFolder);
        if (here.known && here.free < compactedSize)
            notCompacted(noSpace(compactedSize, here.free), SQLITE_FULL);
        if (here.known && there.known && here.disk == there.disk) {
            if (here.free - compactedSize < backupSize)
                notWritten(noSpace(backupSize, here.free - compactedSize));
        } else if (there.known && there.free < backupSize) {
            notWritten(noSpace(backupSize, there.free));
        }
    }
    const qint64 total = compactedSize + backupSize;
    if (progress && !progress(0, total))
        stopped();

    // The compacted copy is made in the database's own folder, so that it
    // takes the database's name in one step; it goes, with what the engine
    // made beside it, unless it took that name.
    sys::PendingFile copy(folder, QStringLiteral(".sqlite"));
    {
        const int made = ::open(QFile::encodeName(copy.path()).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made < 0)
            notCompacted(QString::fromLocal8Bit(std::strerror(errno)), SQLITE_CANTOPEN);
        ::close(made);
    }

    Database source(path, SQLITE_OPEN_READONLY);
    CompactProgress compacting{&progress, QFile::encodeName(copy.path()), total};
    if (progress && source.handle())
        sqlite3_progress_handler(source.handle(), 4096, &CompactProgress::ask, &compacting);
    const int rc = source.run("VACUUM INTO ?1", copy.path());
    if (compacting.stopped)
        stopped();
    if (rc != SQLITE_OK)
        notCompacted(source.message(), rc);
    source.close();
    // The copy is written in the rollback journal's mode; it keeps the
    // database's own.
    if (guard.wal()) {
        Database compacted(copy.path(), SQLITE_OPEN_READWRITE);
        const int walRc = compacted.run("PRAGMA journal_mode = WAL");
        if (walRc != SQLITE_OK)
            notCompacted(compacted.message(), walRc);
    }
    QFile::setPermissions(copy.path(), QFile::permissions(path));

    // The old file's bytes go to the backup through the writer of whole
    // files: only a complete copy, synced, takes the backup's name, so that
    // a backup replaced is never lost to a half-written one, and the backup
    // may lie on another file system.
    const qint64 compacted = QFileInfo(copy.path()).size();
    {
        sys::FileWriter kept(backupPath, replaceBackup ? sys::FileWriter::Mode::Overwrite
                                                       : sys::FileWriter::Mode::Create);
        QFile database(path);
        if (!kept.isOpen())
            notWritten(kept.errorString());
        if (!database.open(QIODevice::ReadOnly))
            notWritten(database.errorString());
        qint64 copied = 0;
        for (;;) {
            const QByteArray block = database.read(1 << 20);
            if (block.isEmpty())
                break;
            if (!kept.write(block))
                notWritten(kept.errorString());
            copied += block.size();
            if (progress && !progress(compacted + copied, std::max(total, compacted + backupSize)))
                stopped();
        }
        if (database.error() != QFileDevice::NoError)
            notWritten(database.errorString());
        // Marked read-only: the database's mode without its write bits.
        struct stat info {};
        if (::fstat(database.handle(), &info) == 0)
            kept.setPermissions(info.st_mode & 07555);
        if (!kept.commit())
            notWritten(kept.errorString());
    }

    // The compacted copy takes the database's place in one step: the
    // database is whole under its own name at every moment.
    if (const QString why = sys::replaceWithFile(copy.path(), path); !why.isEmpty())
        fail(QStringLiteral("The compacted copy could not take the place of \"%1\" (%2); the "
                            "database is unchanged and the backup \"%3\" was written.")
                 .arg(path, why, backupPath),
             SQLITE_CANTOPEN);
    copy.keep();
}

} // namespace ado::sqlite
