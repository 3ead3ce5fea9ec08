#include "platform/ado/textwriter.h"

#include "platform/sys/filewriter.h"
#include "platform/sys/pendingfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado::text {

namespace {

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies the bytes of `from` after `done` into the writer; false with errno
// set on a failed read, or the writer's failure.
bool copyInto(int from, std::int64_t &done, sys::FileWriter &writer) {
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
        if (!writer.write(buffer.constData(), n))
            return false;
        done += n;
    }
}

} // namespace

void failWritesAfter(std::int64_t bytes, int error) {
    sys::failFileWritesAfter(bytes, error);
}

QString appendInPlace(const QString &path, const QByteArray &bytes) {
    OpenFile file;
    file.fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file.fd < 0)
        return sys::systemErrorText(errno);
    struct stat before {};
    if (::fstat(file.fd, &before) != 0)
        return sys::systemErrorText(errno);
    // A file marked read-only for everyone is left alone, also by a user
    // whom the system would let write it.
    if ((before.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return sys::systemErrorText(EACCES);
    if (sys::writeAllToFile(file.fd, bytes.constData(), bytes.size()) && ::fdatasync(file.fd) == 0)
        return {};
    const int error = errno;
    // What went in of the bytes comes out again: the file ends where it did.
    while (::ftruncate(file.fd, before.st_size) != 0 && errno == EINTR) {
    }
    return sys::systemErrorText(error);
}

QString appendBeside(const QString &path, const QByteArray &bytes) {
    sys::FileWriter writer(path, sys::FileWriter::Mode::Replace);
    if (!writer.isOpen())
        return writer.errorString();
    OpenFile old;
    old.fd = ::open(QFile::encodeName(writer.target()).constData(), O_RDONLY | O_CLOEXEC);
    if (old.fd < 0)
        return sys::systemErrorText(errno);
    std::int64_t copied = 0;
    const auto failure = [&] {
        return writer.error() ? writer.errorString() : sys::systemErrorText(errno);
    };
    if (!copyInto(old.fd, copied, writer) || !writer.write(bytes))
        return failure();
    // What another program appended while the copy was made comes after:
    // nothing of theirs is lost, though their lines may follow these; what
    // they add while the file takes its new name is carried over.
    if (!copyInto(old.fd, copied, writer))
        return failure();
    writer.commitKeepingAppends(old.fd, copied);
    return writer.errorString();
}

QString createFile(const QString &path, const QByteArray &bytes) {
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return sys::systemErrorText(EEXIST);
    return sys::writeWholeFile(QFileInfo(path).absoluteFilePath(), bytes,
                               sys::FileWriter::Mode::Create);
}

void removeLeftovers(const QString &folder) {
    sys::PendingFile::removeLeftovers(folder);
}

} // namespace ado::text
