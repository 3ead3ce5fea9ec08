#include "platform/sys/pendingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sys {

namespace {

const QLatin1String PendingPrefix(".~corvane-");
const QLatin1String RecordSuffix(".pending");
// What an engine makes beside a database file while it writes one.
const QLatin1String EngineJournals[] = {QLatin1String("-journal"), QLatin1String("-wal"),
                                        QLatin1String("-shm")};

QString randomLetters(int count) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < count; ++i)
        out += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return out;
}

// The folder as the records name it: absolute, through symbolic links.
QString canonicalFolder(const QString &folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
}

void removeWithJournals(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    (void)::unlink(name.constData());
    for (const QLatin1String journal : EngineJournals)
        (void)::unlink((name + QByteArray(journal.data(), journal.size())).constData());
}

} // namespace

QString PendingFile::recordsFolder() {
    // The user's state folder: what a program keeps between its runs that
    // is neither data nor settings.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Corvane/Pending");
}

PendingFile::PendingFile(const QString &folder, const QString &suffix) {
    const QString where = canonicalFolder(folder);
    for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
        const QString candidate = where + u'/' + PendingPrefix + randomLetters(12) + suffix;
        if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
            m_path = candidate;
    }
    if (m_path.isEmpty())
        return;
    // The record is written and locked under a name of its own first:
    // those who look for leftovers read only whole records whose lock they
    // can take, and a record takes its name already locked.
    const QString records = recordsFolder();
    if (!QDir().mkpath(records))
        return;
    const QString base = records + u'/' + randomLetters(16);
    const QByteArray making = QFile::encodeName(base + QStringLiteral(".new"));
    const int fd = ::open(making.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray text = QFile::encodeName(m_path) + '\n';
    const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::write(fd, text.constData(), size_t(text.size())) == text.size();
    m_recordPath = base + RecordSuffix;
    if (!written ||
        ::rename(making.constData(), QFile::encodeName(m_recordPath).constData()) != 0) {
        ::close(fd);
        (void)::unlink(making.constData());
        m_recordPath.clear();
        return;
    }
    m_record = fd;
}

PendingFile::~PendingFile() {
    if (!m_kept && !m_path.isEmpty())
        removeWithJournals(m_path);
    dropRecord();
}

void PendingFile::keep() {
    m_kept = true;
    dropRecord();
}

void PendingFile::dropRecord() {
    if (m_record < 0)
        return;
    (void)::unlink(QFile::encodeName(m_recordPath).constData());
    ::close(m_record);
    m_record = -1;
}

void PendingFile::removeLeftovers(const QString &folder) {
    const QString where = canonicalFolder(folder) + u'/';
    const QDir records(recordsFolder());
    if (!records.exists())
        return;
    for (const QString &name :
         records.entryList({QStringLiteral("*") + RecordSuffix}, QDir::Files | QDir::Hidden)) {
        const QByteArray recordPath = QFile::encodeName(records.filePath(name));
        const int fd = ::open(recordPath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A lock that can be taken is one whose maker is gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            QByteArray text(4096, '\0');
            const ssize_t n = ::read(fd, text.data(), size_t(text.size()));
            text.truncate(n > 0 ? n : 0);
            const QString path = QFile::decodeName(text.left(text.indexOf('\n')));
            const QString fileName = QFileInfo(path).fileName();
            if (text.endsWith('\n') && path.startsWith(where) &&
                !path.mid(where.size()).contains(u'/') && fileName.startsWith(PendingPrefix)) {
                removeWithJournals(path);
                (void)::unlink(recordPath.constData());
            } else if (!text.endsWith('\n')) {
                (void)::unlink(recordPath.constData()); // never whole: it names nothing
            }
        }
        ::close(fd);
    }
    // A record whose maker was killed before it took its name names nothing.
    for (const QString &name :
         records.entryList({QStringLiteral("*.new")}, QDir::Files | QDir::Hidden)) {
        const QByteArray recordPath = QFile::encodeName(records.filePath(name));
        const int fd = ::open(recordPath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)::unlink(recordPath.constData());
        ::close(fd);
    }
}

} // namespace sys
