#pragma once

// A small disk of its own for a test: a memory file system of a few pages
// mounted on a temporary folder, which the test fills up to the last byte,
// so that writes fail as they fail on a full disk ("No space left on
// device"), at whatever point the system finds it full. Mounting needs the
// right to (root): without it the disk is not there and the test says why
// it skips.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(int kilobytes) {
        if (!m_mountPoint.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray where = QFile::encodeName(m_mountPoint.path());
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
        if (::mount("corvane-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            m_why = QStringLiteral("a small disk cannot be mounted here (%1); it needs root")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    // Why there is no disk.
    QString why() const { return m_why; }
    QString path() const { return m_mountPoint.path(); }
    QString filePath(const QString &name) const { return m_mountPoint.filePath(name); }

    // Takes every byte left with a file of its own: 0 bytes free after it.
    void fill() {
        const QByteArray name = QFile::encodeName(filePath(QStringLiteral("filler")));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return;
        const QByteArray block(512, 'x');
        for (int size = block.size(); size > 0;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(size));
            if (n < 0 && errno == ENOSPC)
                size /= 2; // the last bytes, down to one
            else if (n < 0 && errno != EINTR)
                break;
        }
        ::close(fd);
    }
    // Takes all but about `bytes` (to the disk's block) with that file.
    void fillLeaving(long long bytes) {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(path()).constData(), &disk) != 0)
            return;
        const long long take = (long long)(disk.f_bavail) * (long long)(disk.f_frsize) - bytes;
        if (take <= 0)
            return;
        QFile filler(filePath(QStringLiteral("filler")));
        if (filler.open(QIODevice::WriteOnly | QIODevice::Append))
            filler.write(QByteArray(qsizetype(take), 'x'));
    }
    // The bytes still free.
    long long freeBytes() const {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(path()).constData(), &disk) != 0)
            return 0;
        return (long long)(disk.f_bavail) * (long long)(disk.f_frsize);
    }
    // Gives the bytes back.
    void empty() { QFile::remove(filePath(QStringLiteral("filler"))); }

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_why;
};

} // namespace testsupport
