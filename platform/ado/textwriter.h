#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ado::text {

// Every byte the text-file tables write to their files goes through here,
// so that a file is either changed whole or left as it was, and a failure
// says the system's reason ("No space left on device").
//
// Two ways of changing a file:
// - appendInPlace adds bytes at the end of the file itself; when a write
//   fails, what was written of them is cut off again. Cheap, for one row
//   saved outside a transaction.
// - appendBeside and createFile write the whole new file beside the old
//   one, sync it to the disk and rename it over the old one (through
//   sys::FileWriter): other programs, and a program killed at any moment,
//   find either the old file or the new one. Used where a transaction
//   commits, and for new files.
//
// Each returns an empty text on success, else the reason, with the file as
// it was.
QString appendInPlace(const QString &path, const QByteArray &bytes);
// The file at path becomes what it holds now followed by bytes, written
// beside and renamed over it. Lines another program appends until the
// moment the file is replaced are kept: they are copied too, after bytes
// when they come late.
QString appendBeside(const QString &path, const QByteArray &bytes);
// A new file of these bytes, written beside and renamed to path; refused
// when path exists.
QString createFile(const QString &path, const QByteArray &bytes);

// Removes what a writer killed in the middle of replacing a file left in
// folder: the files its records name (sys::PendingFile). Files of writers
// still running, and files of any other name, are left alone.
void removeLeftovers(const QString &folder);

// The writer's fault seam (sys::failFileWritesAfter): after this many more
// bytes every write fails with the system's error number given (ENOSPC by
// default), as a full disk does part-way through a write. A negative count
// writes on without fault. Tests set it; nothing else does.
void failWritesAfter(std::int64_t bytes, int error = 0);

} // namespace ado::text
