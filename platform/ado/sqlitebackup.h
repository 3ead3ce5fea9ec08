#pragma once

#include <QString>

#include <functional>

namespace ado::sqlite {

// Backups of a database file: the file's name with ";" and a running number
// before the dot of its extension (data.sqlite: data;1.sqlite, data;2.sqlite).

// The next backup's path: one more than the highest number among the
// existing backups of the same name, 1 for the first.
QString nextBackupPath(const QString &path);

// Keeps the database file as the backup and compacts it under its own name.
// The compacted copy is written beside the file, and the backup beside its
// own place, each under a name of its own; only then do they take their
// names, each in one step, so that on any failure the database is still
// there, unchanged, under its own name, and a backup being replaced is
// whole; the failure is raised. The backup may lie in any folder; an
// existing file there is replaced only with replaceBackup, and never when
// it is the database itself. No other connection can write meanwhile: a
// file that another connection is writing is refused as in use, and so is a
// file another program holds open (it would be left on the backup). The
// compacted file keeps the database's journal mode and permissions; the
// backup is marked read-only. The files made on the way are pending files
// (sys::PendingFile): what a backup killed on its way left is removed by
// the next one in either folder, and nothing else is.
//
// Before any byte is written, the room is checked: the compacted copy (the
// pages in use) in the database's folder and the old file's bytes in the
// backup's, both on one disk when the folders share it, and each file
// against the largest file the process may write. What does not fit is
// refused as the write would have failed, with nothing made.
//
// progress, when given, is called on the thread that runs the backup, often
// (at least once per megabyte written), with the bytes done and the bytes
// the whole work takes (the compacted copy's and the backup's); it returns
// false to stop. A stopped backup raises adErrOperationCancelled and leaves
// everything as a failed one does, unless the backup was already written:
// then the compacted copy still takes the database's place.
using BackupProgress = std::function<bool(qint64 done, qint64 total)>;
void backupAndCompact(const QString &path, const QString &backupPath, bool replaceBackup = false,
                      const BackupProgress &progress = {});

} // namespace ado::sqlite
