#include "platform/ado/textwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado::text {

namespace {

std::atomic<std::int64_t> faultBudget{-1};
std::atomic<int> faultError{ENOSPC};

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The process's umask, read without changing it (umask() would change it
// for every thread while it is read).
mode_t currentUmask() {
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

// Writes all bytes or fails with errno set; the seam's budget counts every
// byte, and a write past it stops where the budget ends.
bool writeAll(int fd, const char *data, std::int64_t size) {
    while (size > 0) {
        std::int64_t chunk = std::min<std::int64_t>(size, 1 << 20);
        bool fault = false;
        std::int64_t budget = faultBudget.load();
        while (budget >= 0) {
            const std::int64_t take = std::min(chunk, budget);
            if (faultBudget.compare_exchange_weak(budget, budget - take)) {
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
            data += n;
            size -= n;
            if (n < chunk)
                continue;
        }
        if (fault) {
            errno = faultError.load();
            return false;
        }
    }
    return true;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A file marked read-only for everyone is left alone, also by a user whom
// the system would let write it.
bool writableBits(const struct stat &info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The file a path names, through symbolic links: it is the one changed.
QString targetOf(const QString &path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return info.absoluteFilePath();
}

// A file being written beside `target`, given its name only once it is
// whole: a program killed while it writes leaves nothing behind.
class BesideFile {
public:
    explicit BesideFile(const QString &target) : m_target(target) {
        const QFileInfo info(target);
        m_folder = info.absolutePath();
        const QByteArray folder = QFile::encodeName(m_folder);
#ifdef O_TMPFILE
        m_file.fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
        if (m_file.fd < 0) {
            // A file system without unnamed files: a hidden name of its own.
            QByteArray name = QFile::encodeName(m_folder + QStringLiteral("/.") + info.fileName() +
                                                QStringLiteral(".new-%1-XXXXXX").arg(::getpid()));
            m_file.fd = ::mkstemp(name.data());
            if (m_file.fd >= 0)
                m_named = name;
        }
        if (m_file.fd < 0)
            m_error = errno;
    }
    ~BesideFile() {
        if (!m_named.isEmpty())
            ::unlink(m_named.constData());
    }
    int fd() const {
        return m_file.fd;
    }
    int error() const {
        return m_error;
    }
    bool write(const char *data, std::int64_t size) {
        if (writeAll(m_file.fd, data, size))
            return true;
        m_error = errno;
        return false;
    }
    // Takes the mode and, where the system lets it, the owner of the file
    // it replaces.
    void takeModeOf(const struct stat &old) {
        (void)::fchmod(m_file.fd, old.st_mode & 07777);
        (void)::fchown(m_file.fd, old.st_uid, old.st_gid);
    }
    // Synced to the disk, then given the target's name: over the old file
    // (replace), or only where none is (a new file).
    bool finish(bool replace) {
        if (::fsync(m_file.fd) != 0) {
            m_error = errno;
            return false;
        }
        const QByteArray target = QFile::encodeName(m_target);
        if (m_named.isEmpty()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_file.fd);
            if (!replace) {
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(),
                             AT_SYMLINK_FOLLOW) != 0) {
                    m_error = errno;
                    return false;
                }
                syncFolder();
                return true;
            }
            m_named =
                QFile::encodeName(m_folder + QStringLiteral("/.") + QFileInfo(m_target).fileName() +
                                  QStringLiteral(".new-%1").arg(::getpid()));
            ::unlink(m_named.constData());
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_named.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                m_error = errno;
                m_named.clear();
                return false;
            }
        } else if (!replace) {
            // No name may be taken over: a link fails where one exists.
            if (::link(m_named.constData(), target.constData()) != 0) {
                m_error = errno;
                return false;
            }
            syncFolder();
            return true;
        }
        if (::rename(m_named.constData(), target.constData()) != 0) {
            m_error = errno;
            return false;
        }
        m_named.clear();
        syncFolder();
        return true;
    }

private:
    void syncFolder() {
        Fd folder;
        folder.fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY);
        if (folder.fd >= 0)
            (void)::fsync(folder.fd);
    }

    QString m_target;
    QString m_folder;
    Fd m_file;
    QByteArray m_named; // the hidden name it has while written, when it has one
    int m_error = 0;
};

// Copies the bytes of `from` after `done` into the file beside; false with
// errno set on a failed read or write.
bool copyFrom(int from, std::int64_t &done, BesideFile &beside) {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!beside.write(buffer.constData(), n))
            return false;
        done += n;
    }
}

} // namespace

void failWritesAfter(std::int64_t bytes, int error) {
    faultError = error != 0 ? error : ENOSPC;
    faultBudget = bytes;
}

QString appendInPlace(const QString &path, const QByteArray &bytes) {
    Fd file;
    file.fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file.fd < 0)
        return systemReason(errno);
    struct stat before {};
    if (::fstat(file.fd, &before) != 0)
        return systemReason(errno);
    if (!writableBits(before))
        return systemReason(EACCES);
    if (writeAll(file.fd, bytes.constData(), bytes.size()) && ::fdatasync(file.fd) == 0)
        return {};
    const int error = errno;
    // What went in of the bytes comes out again: the file ends where it did.
    while (::ftruncate(file.fd, before.st_size) != 0 && errno == EINTR) {
    }
    return systemReason(error);
}

QString appendBeside(const QString &path, const QByteArray &bytes) {
    const QString target = targetOf(path);
    Fd old;
    old.fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
    if (old.fd < 0)
        return systemReason(errno);
    struct stat info {};
    if (::fstat(old.fd, &info) != 0)
        return systemReason(errno);
    // A file its owner made read-only stays as it is, though its folder
    // would let a new one take its name, and the permission bits count
    // even for a user whom the system would let through.
    if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
        return systemReason(errno);
    if (!writableBits(info))
        return systemReason(EACCES);
    BesideFile beside(target);
    if (beside.fd() < 0)
        return systemReason(beside.error());
    beside.takeModeOf(info);
    std::int64_t copied = 0;
    if (!copyFrom(old.fd, copied, beside))
        return systemReason(beside.error() ? beside.error() : errno);
    if (!beside.write(bytes.constData(), bytes.size()))
        return systemReason(beside.error());
    // What another program appended while the copy was made comes after:
    // nothing of theirs is lost, though their lines may follow these.
    if (!copyFrom(old.fd, copied, beside))
        return systemReason(beside.error() ? beside.error() : errno);
    if (!beside.finish(true))
        return systemReason(beside.error());
    return {};
}

QString createFile(const QString &path, const QByteArray &bytes) {
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return systemReason(EEXIST);
    BesideFile beside(QFileInfo(path).absoluteFilePath());
    if (beside.fd() < 0)
        return systemReason(beside.error());
    // A new file takes the mode the user's umask gives any new file.
    (void)::fchmod(beside.fd(), 0666 & ~currentUmask());
    if (!beside.write(bytes.constData(), bytes.size()) || !beside.finish(false))
        return systemReason(beside.error());
    return {};
}

void removeLeftovers(const QString &folder) {
    // ".<file>.new-<pid>" or ".<file>.new-<pid>-<random>": written beside a
    // file by a program that was killed before it could rename or remove it.
    static const QRegularExpression leftover(QStringLiteral("^\\..+\\.new-(\\d+)(-.+)?$"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = leftover.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        // Only a writer that is gone: one still running may rename it yet.
        if (!ok || pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        (void)::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
}

} // namespace ado::text
