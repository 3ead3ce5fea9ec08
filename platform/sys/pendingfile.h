#pragma once

#include <QString>

namespace sys {

// A file that stands only while the program makes another (a new file
// written beside the one it is to replace, a compacted copy, a backup on its
// way): a name of its own in the folder where it is needed (".~corvane-"
// and random letters, with the suffix asked for), recorded in the user's
// state folder ("Corvane/Pending" in $XDG_STATE_HOME, one record a file)
// before the file is made. The record is locked for as long as its maker
// runs, so that a program killed in the middle leaves a record whose lock
// is gone; the next one to open or write in that folder removes what such
// records name (removeLeftovers). A file is removed only because a record
// says this program made it: never because its name looks like one.
class PendingFile {
public:
    // Picks a name in folder that nothing has and records it; isRecorded()
    // is false where no record can be written (the file may then be left
    // behind by a killed program, and is never taken for a leftover).
    explicit PendingFile(const QString &folder, const QString &suffix = {});
    // Removes the file, and what the engine made beside it, unless it was
    // kept; then the record.
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    QString path() const { return m_path; }
    bool isRecorded() const { return m_record >= 0; }
    // The file took a name of its own, or is gone: nothing is removed, and
    // the record goes.
    void keep();

    // Removes from folder the files that records of makers no longer
    // running name, each with the journals an engine made beside it
    // ("-journal", "-wal", "-shm"), and those records.
    static void removeLeftovers(const QString &folder);
    // Where the records are kept.
    static QString recordsFolder();

private:
    void dropRecord();

    QString m_path;
    QString m_recordPath;
    int m_record = -1; // the record, locked while it is open
    bool m_kept = false;
};

} // namespace sys
