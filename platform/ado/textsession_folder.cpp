// The folder and files under a text session: the line end a new line gets,
// whether the folder at the path, and the file of a table, are still the
// ones read, and reading the folder there anew when they are not.
#include "platform/ado/textsession.h"
#include "platform/ado/textsession_p.h"

#include "platform/ado/error.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/textfile.h"
#include "platform/ado/textwriter.h"
#include "platform/vb/err.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace ado::text {

using namespace session;

// The first line feed in the first 64 KB of schema.ini decides, so "[a.csv]\r\n" has it at index 8
// with a carriage return at 7 and gives "\r\n". Without one, a table's file is asked, then "\n" is
// the fallback.
QString TextSession::folderLineEnd() const {
    QFile ini(schemaIniPath(m_folder));
    if (ini.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = ini.read(64 * 1024);
        const qsizetype lf = bytes.indexOf('\n');
        if (lf >= 0)
            return lf > 0 && bytes.at(lf - 1) == '\r' ? QStringLiteral("\r\n")
                                                      : QStringLiteral("\n");
    }
    // lineEndRead keeps out tables whose lineEnd is itself a default, not something found in their
    // file.
    for (const auto &[key, other] : m_tables)
        if (other.lineEndRead)
            return other.lineEnd;
    return QStringLiteral("\n");
}

// The folder is listed as raw bytes, since a name already turned into a QString has lost the bytes
// looked for here.
QStringList TextSession::unnamableFiles() const {
    QStringList why;
    DIR *folder = ::opendir(QFile::encodeName(m_folder).constData());
    if (!folder)
        return why;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        const QByteArray lower = name.toLower();
        // A name can be opened if decoding and encoding it gives the same bytes back. In a UTF-8
        // locale a lone byte E9 decodes to a replacement character, which encodes to other bytes.
        if (!(lower.endsWith(".txt") || lower.endsWith(".csv") || lower.endsWith(".tab") ||
              lower.endsWith(".asc")) ||
            QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        // The name as it stands, its bytes that are no text written out.
        QString shown;
        // Works byte by byte, so E9 shows as \xe9, and a valid UTF-8 letter in the same name is
        // escaped too.
        for (const char byte : name)
            shown += uchar(byte) < 0x80
                         ? QString(QLatin1Char(byte))
                         : QStringLiteral("\\x%1").arg(uchar(byte), 2, 16, QLatin1Char('0'));
        why << QStringLiteral("The file '%1%2' was skipped: its name holds bytes that are no "
                              "UTF-8 text, by which it cannot be opened. Rename it to open it.")
                   .arg(m_folder, shown);
    }
    ::closedir(folder);
    // readdir promises no order; sorting keeps the list the same from call to call.
    why.sort();
    return why;
}

// A failing stat counts as replaced, whatever its cause. With no inode remembered (0), the folder
// merely has to exist.
bool TextSession::folderReplaced() const {
    struct stat folder {};
    if (::stat(QFile::encodeName(m_folder).constData(), &folder) != 0)
        return true;
    // An inode number is unique within one file system, so the device is compared as well.
    return m_folderInode != 0 && (std::uint64_t(folder.st_dev) != m_folderDevice ||
                                  std::uint64_t(folder.st_ino) != m_folderInode);
}

// Zeros mark a file that could not be found; requireUnchanged then skips its identity check.
void TextSession::rememberFile(Table &table, const QString &path) {
    struct stat file {};
    const bool there = ::stat(QFile::encodeName(path).constData(), &file) == 0;
    table.device = there ? std::uint64_t(file.st_dev) : 0;
    table.inode = there ? std::uint64_t(file.st_ino) : 0;
}

// With a null table the folder alone is checked.
void TextSession::requireUnchanged(Table *table) {
    if (folderReplaced()) {
        m_lostFile = m_folder;
    } else if (table && table->inode != 0) {
        const QString path = m_folder + table->fileName;
        struct stat file {};
        if (::stat(QFile::encodeName(path).constData(), &file) != 0 ||
            std::uint64_t(file.st_dev) != table->device ||
            std::uint64_t(file.st_ino) != table->inode)
            m_lostFile = path;
    }
    // Tests the member, not this call's finding: once something is recorded as lost, writes to
    // other tables are refused too, until reconnect clears it.
    if (m_lostFile.isEmpty())
        return;
    const bool gone = !QFileInfo::exists(m_lostFile);
    raiseProviderError(hr::E_FAIL,
                       QStringLiteral("'%1' was %2 since it was read: nothing is written to it.")
                           .arg(m_lostFile, gone ? QStringLiteral("deleted")
                                                 : QStringLiteral("moved or replaced")),
                       errorSource());
}

bool TextSession::lost() const {
    return !m_lostFile.isEmpty() || folderReplaced();
}

QString TextSession::lostFile() const {
    return folderReplaced() ? m_folder : m_lostFile;
}

// The path is checked before any state changes, so a missing folder leaves the session as it was.
void TextSession::reconnect() {
    const QFileInfo info(m_folder);
    if (!info.isDir())
        raiseProviderError(ErrNotValidPath,
                           QStringLiteral("'%1' is not a valid path. Make sure that the path name "
                                          "is spelled correctly and that it names a folder.")
                               .arg(m_folder),
                           errorSource());
    // What waited for a commit goes with the transaction; every table is
    // read again from the folder there now.
    if (m_level > 0) {
        // Level 1 covers whatever nested levels are open, in the queue and in the engine alike.
        forgetQueued(1);
        vb::resumeNext([&] { m_engine->rollbackTransaction(1); });
        vb::Err().Clear();
        m_level = 0;
    }
    // These go before m_tables is cleared: adoptSchemaChanges takes an engine table without an
    // entry for a newly created one. Each drop has its own resumeNext, so one failure does not
    // stop the others.
    for (auto &[key, table] : m_tables)
        if (table.broken.isEmpty() && table.createdAtLevel == 0)
            vb::resumeNext([&] {
                run(*m_engine, QStringLiteral("DROP TABLE IF EXISTS ") +
                                   sqlite::SqliteSession::quote(tableOfFile(table.fileName)));
            });
    vb::Err().Clear();
    m_tables.clear();
    struct stat folder {};
    // The new identity must be stored, or folderReplaced would go on comparing with the old
    // folder.
    if (::stat(QFile::encodeName(m_folder).constData(), &folder) == 0) {
        m_folderDevice = folder.st_dev;
        m_folderInode = folder.st_ino;
    }
    m_lostFile.clear();
    m_schemaIniModified = QDateTime();
    if (!m_readOnly && info.isWritable())
        text::removeLeftovers(info.absoluteFilePath());
    sync({});
}

} // namespace ado::text
