/*
 * Turns a connection string into an open session: text-format strings go to the text session, the
 * rest to an SQLite file or a private in-memory database. The open first checks that a file exists
 * and what its permission bits allow, then openHandle opens and tests it and puts the handle into
 * the Database that the session shares. Each handle put there raises the generation, which tells
 * statements compiled on an earlier handle to be prepared again.
 */
#include "platform/ado/sqliteprovider.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/error.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/textsession.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace ado {

namespace {

constexpr int DefaultBusyTimeout = 2000;

// A number is taken as the mode itself; names joined by "|" are combined. Unknown names add
// nothing, so a text of unknown names alone gives 0 and not the fallback, which serves an empty
// text only.
int modeOfText(const QString &text, int fallback) {
    const QString t = text.simplified().toLower();
    if (t.isEmpty())
        return fallback;
    bool ok = false;
    const int number = t.toInt(&ok);
    if (ok)
        return number;
    int mode = 0;
    const auto parts = t.split(QLatin1Char('|'));
    for (QString p : parts) {
        p = p.trimmed();
        if (p == QLatin1String("read"))
            mode |= adModeRead;
        else if (p == QLatin1String("write"))
            mode |= adModeWrite;
        else if (p == QLatin1String("readwrite"))
            mode |= adModeReadWrite;
        else if (p == QLatin1String("share deny none"))
            mode |= adModeShareDenyNone;
        else if (p == QLatin1String("share deny read"))
            mode |= adModeShareDenyRead;
        else if (p == QLatin1String("share deny write"))
            mode |= adModeShareDenyWrite;
        else if (p == QLatin1String("share exclusive"))
            mode |= adModeShareExclusive;
    }
    return mode;
}

// The handle is closed or was never made by the time this is called, so its message comes as text
// and null is passed on in its place.
[[noreturn]] void openFailed(const QString &path, int rc, const QString &message) {
    sqlite::SqliteSession::fail(nullptr, rc, QStringLiteral("%1: %2").arg(message, path));
}

} // namespace

namespace sqlite {

// Returns whether the file ended up read-only, which can be so though writing was asked for. The
// Database is changed only after the new handle has passed its test query, so a failed reopening
// leaves the earlier handle in use.
bool openHandle(Database &database, const QString &path, bool readOnly, int busyTimeout) {
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new database.
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the handle, so two threads must not
    // use it at the same time.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const QByteArray utf8 = path.toUtf8();
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(utf8.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle and has to be copied before the close. The handle is
        // null only when SQLite had no memory for it, and closing null does nothing.
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        openFailed(path, rc, message);
    }
    // From here on result codes carry detail in their upper bits: comparing one with a plain code
    // such as SQLITE_BUSY needs rc & 0xFF.
    sqlite3_extended_result_codes(db, 1);
    // Set before the test query, which may already meet a lock.
    sqlite3_busy_timeout(db, busyTimeout);
    // A file that is no database is refused now rather than at the first query.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        openFailed(path, rc, message);
    }
    // SQLite keeps this setting per connection, so each new handle needs it again.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1)
        readOnly = true;
    // The handle it had goes once its statements are gone: they are
    // prepared again on this one before their next use.
    sqlite3 *previous = database.db;
    // Statements still alive on the old handle fail at once on a lock from now on instead of
    // waiting.
    if (previous)
        sqlite3_busy_handler(previous, nullptr, nullptr);
    database.db = db;
    ++database.generation;
    database.setBusyTimeout(busyTimeout);
    sqlite3_close_v2(previous);
    return readOnly;
}

} // namespace sqlite

std::unique_ptr<Session> SqliteProvider::open(const ConnectionString &options, int mode) {
    const QString path = options.value(QStringLiteral("Data Source"));
    // The connection string's Mode wins over the argument, which is only its fallback.
    mode = modeOfText(options.value(QStringLiteral("Mode")), mode);
    // The file database also reads folders of text files, as its text format.
    if (text::isTextFormat(options.value(QStringLiteral("Extended Properties"))))
        return text::TextSession::open(options, mode);
    if (path.isEmpty())
        raiseProviderError(hr::E_FAIL,
                           QStringLiteral("No data source was given: the connection string "
                                          "needs \"Data Source=<file>\"."),
                           name(), SQLITE_CANTOPEN, QStringLiteral("08001"));
    // Read-only means read without write: with ADO's values, Read|Share Deny None is 1 + 16 = 17,
    // and 17 & 3 is 1. A mode of 0 or ReadWrite (3) opens for writing.
    bool readOnly = (mode & adModeReadWrite) == adModeRead;
    const bool memory = path == QLatin1String(":memory:");
    if (!memory) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::stat(native.constData(), &st) != 0)
            openFailed(path, SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
        if (S_ISDIR(st.st_mode))
            openFailed(path, SQLITE_CANTOPEN,
                       QStringLiteral("unable to open database file (it is a folder)"));
        // The permission bits count even for a user whom the system would
        // let through: a file marked unreadable or read-only is treated so.
        if ((st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0)
            openFailed(path, SQLITE_CANTOPEN,
                       QStringLiteral("unable to open database file (not readable)"));
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            readOnly = true;
    }
    auto database = std::make_shared<sqlite::Database>();
    bool ok = false;
    // A missing or non-numeric key gives the default; "0" is a number and means no waiting.
    int busy = options.value(QStringLiteral("Busy Timeout")).toInt(&ok);
    if (!ok)
        busy = DefaultBusyTimeout;
    readOnly = sqlite::openHandle(*database, path, readOnly, busy);
    // The path is made absolute, so that a later change of the working folder does not alter what
    // it names.
    return std::make_unique<sqlite::SqliteSession>(
        std::move(database), memory ? path : QFileInfo(path).absoluteFilePath(), readOnly, busy,
        options.value(QStringLiteral("Extended Properties")));
}

void SqliteProvider::createDatabase(const QString &path) {
    if (QFileInfo::exists(path))
        raiseProviderError(hr::E_FAIL, QStringLiteral("Database already exists: %1").arg(path),
                           QStringLiteral("SQLite"), SQLITE_CANTOPEN, QStringLiteral("HY000"));
    sqlite3 *db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc =
        sqlite3_open_v2(utf8.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString message;
    if (rc == SQLITE_OK) {
        // Writing the schema header makes the file a database on disk.
        if (sqlite3_exec(db, "PRAGMA user_version = 0; VACUUM", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            message = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    }
    sqlite3_close_v2(db);
    // The open may have succeeded and the first write failed; rc is then still SQLITE_OK, so the
    // general error code stands in for it.
    if (!message.isEmpty())
        openFailed(path, rc == SQLITE_OK ? SQLITE_ERROR : rc, message);
}

} // namespace ado
