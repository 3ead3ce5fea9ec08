#include "platform/sys/filewriter.h"

#include "platform/sys/pendingfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

std::atomic<std::int64_t> writeFaultBudget{-1};
std::atomic<int> writeFaultError{ENOSPC};
std::atomic<int> stepFaults[4] = {0, 0, 0, 0};

// The error a step fails with under the seam; 0 when it may go on.
int stepFault(FileStep step) {
    return stepFaults[int(step)].load();
}

// The process's umask, read without changing it (umask() would change it
// for every thread while it is read).
mode_t processUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    return 022;
}

// The file a path names, through symbolic links: it is the one written.
QString resolvedTarget(const QString &path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
        // A link to nothing yet: the file is made where it points.
        const QString linked = info.symLinkTarget();
        if (!linked.isEmpty())
            return linked;
    }
    return info.absoluteFilePath();
}

// Syncs a folder's entries to the disk: 0, or the error. A file system that
// cannot sync a folder (EINVAL) has nothing to sync.
int syncFolder(const QString &folder) {
    if (const int fault = stepFault(FileStep::FolderSync))
        return fault;
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        result = errno;
    ::close(fd);
    return result;
}

int syncFile(int fd) {
    if (const int fault = stepFault(FileStep::Sync))
        return fault;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// A new file under the name of an old one. Where the file system can, the
// two exchange names in one step, so that the old file keeps a name (the new
// one's pending name) until the change is safely on the disk, and can take
// its own back. Elsewhere the old file gets a second name first and the new
// one is renamed over it.
class NameSwap {
public:
    NameSwap(QString newAt, QString target)
        : m_newAt(std::move(newAt)), m_target(std::move(target)) {}

    // 0, or the error with nothing changed. Only a file is replaced: an
    // exchange would take a folder's name as well.
    int run() {
        if (const int fault = stepFault(FileStep::Rename))
            return fault;
        const QByteArray from = QFile::encodeName(m_newAt);
        const QByteArray to = QFile::encodeName(m_target);
        struct stat target {};
        if (::lstat(to.constData(), &target) == 0 && !S_ISREG(target.st_mode))
            return S_ISDIR(target.st_mode) ? EISDIR : EINVAL;
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) ==
            0) {
            m_exchanged = true;
            m_oldAt = m_newAt;
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        m_oldKeep = std::make_unique<PendingFile>(QFileInfo(m_target).absolutePath());
        if (::link(to.constData(), QFile::encodeName(m_oldKeep->path()).constData()) == 0)
            m_oldAt = m_oldKeep->path();
        else
            m_oldKeep.reset(); // no second name to be had: no way back either
        if (::rename(from.constData(), to.constData()) != 0) {
            const int error = errno;
            m_oldKeep.reset();
            m_oldAt.clear();
            return error;
        }
        return 0;
    }
    // The old file under its name again, where it still has another; the
    // new one (at its pending name, or nameless) goes with its writer.
    bool undo() {
        if (m_oldAt.isEmpty())
            return false;
        const QByteArray old = QFile::encodeName(m_oldAt);
        const QByteArray to = QFile::encodeName(m_target);
        if (m_exchanged)
            return ::renameat2(AT_FDCWD, old.constData(), AT_FDCWD, to.constData(),
                               RENAME_EXCHANGE) == 0;
        return ::rename(old.constData(), to.constData()) == 0;
    }
    // Where the old file is now (to be removed once the new one is safe).
    QString oldAt() const { return m_oldAt; }

private:
    QString m_newAt;
    QString m_target;
    QString m_oldAt;
    bool m_exchanged = false;
    std::unique_ptr<PendingFile> m_oldKeep;
};

// Copies the bytes of `from` after `done` to the end of `to`; 0 or the
// error.
int copyTail(int from, std::int64_t &done, int to) {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (!writeAllToFile(to, buffer.constData(), n))
            return errno;
        done += n;
    }
}

// Whether some program (this one included) has the file open for writing:
// a read lease is granted only on a file no one has open for writing, and
// is given back at once. nullopt where the system grants no leases on it.
std::optional<bool> openForWriting(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    if (errno == EAGAIN)
        return true;
    return std::nullopt;
}

void pause(long microseconds) {
    timespec t{0, microseconds * 1000};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

} // namespace

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAllToFile(int fd, const char *data, std::int64_t size) {
    while (size > 0) {
        std::int64_t chunk = std::min<std::int64_t>(size, 1 << 20);
        bool fault = false;
        std::int64_t budget = writeFaultBudget.load();
        while (budget >= 0) {
            const std::int64_t take = std::min(chunk, budget);
            if (writeFaultBudget.compare_exchange_weak(budget, budget - take)) {
                fault = take < chunk;
                chunk = take;
                break;
            }
        }
        if (chunk > 0) {
            const ssize_t n = ::write(fd, data, size_t(chunk));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (n == 0) {
                errno = ENOSPC; // a file system that takes nothing more
                return false;
            }
            data += n;
            size -= n;
            if (n < chunk)
                continue;
        }
        if (fault) {
            errno = writeFaultError.load();
            return false;
        }
    }
    return true;
}

void failFileWritesAfter(std::int64_t bytes, int error) {
    writeFaultError = error != 0 ? error : ENOSPC;
    writeFaultBudget = bytes;
}

void failFileStep(FileStep step, int error) {
    if (step == FileStep::Write) {
        failFileWritesAfter(0, error);
        return;
    }
    stepFaults[int(step)] = error != 0 ? error : EIO;
}

void clearFileFaults() {
    writeFaultBudget = -1;
    for (auto &fault : stepFaults)
        fault = 0;
}

struct FileWriter::State {
    QString target;
    QString folder;
    Mode mode = Mode::ReplaceOrCreate;
    int fd = -1;
    // The name the file has while it is written, where the system makes no
    // unnamed file; an unnamed one gets one only to be exchanged.
    std::unique_ptr<PendingFile> pending;
    bool existed = false;
    struct stat old {};
    bool permissionsGiven = false;
    mode_t permissions = 0;
    int error = 0;
    bool committed = false;

    bool fail(int e) {
        if (error == 0)
            error = e != 0 ? e : EIO;
        return false;
    }
    ~State() {
        if (fd >= 0)
            ::close(fd);
    }
};

FileWriter::FileWriter(const QString &path, Mode mode) : d(std::make_unique<State>()) {
    d->target = resolvedTarget(path);
    d->folder = QFileInfo(d->target).absolutePath();
    d->mode = mode;
    const QByteArray target = QFile::encodeName(d->target);
    d->existed = ::stat(target.constData(), &d->old) == 0;
    if (d->existed && S_ISDIR(d->old.st_mode)) {
        d->fail(EISDIR);
        return;
    }
    if (d->existed && mode == Mode::Create) {
        d->fail(EEXIST);
        return;
    }
    if (!d->existed && mode == Mode::Replace) {
        d->fail(ENOENT);
        return;
    }
    if (d->existed && mode != Mode::Overwrite) {
        // A file its owner made read-only stays as it is, though its folder
        // would let a new one take its name, and the permission bits count
        // even for a user whom the system would let through.
        if (::access(target.constData(), W_OK) != 0) {
            d->fail(errno);
            return;
        }
        if ((d->old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            d->fail(EACCES);
            return;
        }
    }
    const QByteArray folder = QFile::encodeName(d->folder);
#ifdef O_TMPFILE
    d->fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
    if (d->fd < 0) {
        // A file system without unnamed files: a recorded name of its own.
        d->pending = std::make_unique<PendingFile>(d->folder);
        if (d->pending->path().isEmpty()) {
            d->fail(EEXIST);
            return;
        }
        d->fd = ::open(QFile::encodeName(d->pending->path()).constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (d->fd < 0)
        d->fail(errno);
}

FileWriter::~FileWriter() = default;

bool FileWriter::isOpen() const {
    return d->fd >= 0 && d->error == 0 && !d->committed;
}

bool FileWriter::write(const char *data, std::int64_t size) {
    if (!isOpen())
        return false;
    if (!writeAllToFile(d->fd, data, size))
        return d->fail(errno);
    return true;
}

void FileWriter::setPermissions(mode_t mode) {
    d->permissionsGiven = true;
    d->permissions = mode;
}

int FileWriter::error() const {
    return d->error;
}

QString FileWriter::errorString() const {
    return d->error ? systemErrorText(d->error) : QString();
}

QString FileWriter::target() const {
    return d->target;
}

bool FileWriter::commit() {
    return commitKeepingAppends(-1, 0);
}

bool FileWriter::commitKeepingAppends(int oldFile, std::int64_t copied) {
    if (!isOpen())
        return false;
    const QByteArray target = QFile::encodeName(d->target);
    struct stat now {};
    const bool exists = ::stat(target.constData(), &now) == 0;
    if (d->permissionsGiven)
        (void)::fchmod(d->fd, d->permissions);
    else if (exists) {
        (void)::fchmod(d->fd, now.st_mode & 07777);
        (void)::fchown(d->fd, now.st_uid, now.st_gid);
    } else {
        (void)::fchmod(d->fd, 0666 & ~processUmask());
    }
    if (const int e = syncFile(d->fd))
        return d->fail(e);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(d->fd);
    if (!exists) {
        if (d->mode == Mode::Replace)
            return d->fail(ENOENT);
        // A new file: linked to its name, which no other file may hold.
        if (const int fault = stepFault(FileStep::Rename))
            return d->fail(fault);
        const int linked = d->pending ? ::link(QFile::encodeName(d->pending->path()).constData(),
                                               target.constData())
                                      : ::linkat(AT_FDCWD, self.constData(), AT_FDCWD,
                                                 target.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0)
            return d->fail(errno);
        if (const int e = syncFolder(d->folder)) {
            (void)::unlink(target.constData());
            return d->fail(e);
        }
        d->committed = true;
        return true;
    }
    if (d->mode == Mode::Create)
        return d->fail(EEXIST);
    if (!d->pending) {
        d->pending = std::make_unique<PendingFile>(d->folder);
        if (d->pending->path().isEmpty())
            return d->fail(EEXIST);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD,
                     QFile::encodeName(d->pending->path()).constData(), AT_SYMLINK_FOLLOW) != 0)
            return d->fail(errno);
    }
    NameSwap swap(d->pending->path(), d->target);
    if (const int e = swap.run())
        return d->fail(e);
    if (const int e = syncFolder(d->folder)) {
        swap.undo();
        return d->fail(e);
    }
    if (oldFile >= 0) {
        // What other programs appended to the old file up to the moment it
        // lost its name goes after what the new one holds; one that still
        // holds the old file open may be in the middle of a line, which is
        // waited for a moment.
        int e = ::fcntl(d->fd, F_SETFL, O_APPEND) == 0 ? 0 : errno;
        const std::int64_t before = copied;
        QElapsedTimer waited;
        waited.start();
        for (int round = 0; e == 0; ++round) {
            e = copyTail(oldFile, copied, d->fd);
            if (e != 0)
                break;
            const std::optional<bool> writing = openForWriting(oldFile);
            if ((writing && !*writing) || (!writing && round >= 2) || waited.elapsed() > 250) {
                e = copyTail(oldFile, copied, d->fd);
                break;
            }
            pause(writing ? 200 : 1000);
        }
        if (e == 0 && copied != before)
            e = syncFile(d->fd);
        if (e != 0) {
            // The old file takes its name back; lines appended to the new
            // one meanwhile go with it.
            swap.undo();
            (void)syncFolder(d->folder);
            return d->fail(e);
        }
    }
    // The old file, under a pending name now, goes with its writer.
    d->committed = true;
    return true;
}

QString writeWholeFile(const QString &path, const QByteArray &bytes, FileWriter::Mode mode) {
    FileWriter writer(path, mode);
    writer.write(bytes);
    writer.commit();
    return writer.errorString();
}

QString replaceWithFile(const QString &madePath, const QString &target) {
    const int fd = ::open(QFile::encodeName(madePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemErrorText(errno);
    const int synced = syncFile(fd);
    ::close(fd);
    if (synced != 0)
        return systemErrorText(synced);
    const QString resolved = resolvedTarget(target);
    NameSwap swap(madePath, resolved);
    if (const int e = swap.run())
        return systemErrorText(e);
    if (const int e = syncFolder(QFileInfo(resolved).absolutePath())) {
        swap.undo();
        return systemErrorText(e);
    }
    if (!swap.oldAt().isEmpty())
        (void)::unlink(QFile::encodeName(swap.oldAt()).constData());
    return {};
}

} // namespace sys
