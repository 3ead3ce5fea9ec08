#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

#include <sys/types.h>

namespace sys {

// Every file the program writes whole goes through here (profile files such
// as schema.ini and connection files, text-file tables at a commit, backups,
// settings, scripts, stored forms), so that a file is either the old one or
// the new one, whole, at every moment, also for a program killed on its way
// and for a disk that fills up:
// - the new bytes go to a file beside the old one, unnamed while it is
//   written where the file system allows it, else under a recorded pending
//   name (PendingFile);
// - that file is synced to the disk, then takes the old one's name in one
//   step (exchanged with it, where the file system can), and the folder is
//   synced;
// - a failure at any of these steps (a write, the file's sync, the rename,
//   the folder's sync) leaves the old file under its name as it was, and
//   errorString() gives the system's reason ("No space left on device").
// A path that is a symbolic link has the file it names replaced. A file
// replaced keeps its mode and, where the system lets it, its owner; a new
// file gets the mode the user's umask gives. A file whose permission bits
// let no one write it is refused (EACCES), also for a user whom the system
// would let through.
class FileWriter {
public:
    enum class Mode {
        ReplaceOrCreate, // the file at the path, whether there is one or not
        Replace,         // only a file that exists (ENOENT otherwise)
        Create,          // only where there is none (EEXIST otherwise)
        // As ReplaceOrCreate, also over a file marked read-only: for a file
        // the user has said to replace (a backup, which is kept read-only).
        Overwrite,
    };
    explicit FileWriter(const QString &path, Mode mode = Mode::ReplaceOrCreate);
    // A file not committed goes with its writer.
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // False after a failure: what follows does nothing.
    bool isOpen() const;
    bool write(const char *data, std::int64_t size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // The mode the file gets (instead of the old file's, or the umask's).
    void setPermissions(mode_t mode);
    // Syncs the new file, gives it the path's name and syncs the folder.
    bool commit();
    // As commit, for a file that other programs append lines to: the new
    // file holds the old one's first `copied` bytes (read through oldFile,
    // which stays open), and whatever they appended to the old file until
    // it lost its name is carried over to the end of the new one, once no
    // program holds the old file open for writing any more (waited for a
    // moment at most).
    bool commitKeepingAppends(int oldFile, std::int64_t copied);

    // The first failure's error number (errno), 0 while none.
    int error() const;
    // The system's words for it ("No space left on device"); empty while
    // none.
    QString errorString() const;
    // The file that is written: the path, through symbolic links.
    QString target() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// Writes bytes as the whole file at path, replacing it or making it: empty
// on success, else the system's reason, with the file as it was.
QString writeWholeFile(const QString &path, const QByteArray &bytes,
                       FileWriter::Mode mode = FileWriter::Mode::ReplaceOrCreate);

// Gives a file that was made whole under a pending name in the folder of
// target (a compacted database) the target's name: synced, exchanged with
// the file there and the folder synced, as FileWriter::commit does, and
// with the same failures. The pending file keeps its mode.
QString replaceWithFile(const QString &madePath, const QString &target);

// Writes all bytes to an open file, or fails with errno set; the fault seam
// below counts them as the writer's own.
bool writeAllToFile(int fd, const char *data, std::int64_t size);

// The system's words for an error number.
QString systemErrorText(int error);

// The writer's fault seam, for tests: the steps of a write that can fail as
// a full or failing disk makes them fail. Nothing but tests sets it.
enum class FileStep { Write, Sync, Rename, FolderSync };
// After this many more bytes every write fails with the error (ENOSPC by
// default), as a full disk does part-way through a write; negative writes
// on without fault.
void failFileWritesAfter(std::int64_t bytes, int error = 0);
// Every time the step is reached from now on it fails with the error (EIO
// by default); Write fails at its first byte.
void failFileStep(FileStep step, int error = 0);
// Every step succeeds again.
void clearFileFaults();

} // namespace sys
