#include "platform/ado/sqlitebackup.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

namespace ado::sqlite {

namespace {

const QString Source = QStringLiteral("SQLite");

// The file name split at the dot of its extension: the last dot of the
// name, or none.
std::pair<QString, QString> splitAtExtension(const QString &path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString folder = info.path() + QLatin1Char('/');
    if (dot <= 0)
        return {folder + name, QString()};
    return {folder + name.left(dot), name.mid(dot)};
}

[[noreturn]] void fail(const QString &message, int code = SQLITE_ERROR) {
    raiseProviderError(hr::E_FAIL, message, Source, code, QStringLiteral("HY000"));
}

} // namespace

QString nextBackupPath(const QString &path) {
    const auto [stem, extension] = splitAtExtension(path);
    const QFileInfo stemInfo(stem);
    const QString prefix = stemInfo.fileName() + QLatin1Char(';');
    int highest = 0;
    const QStringList names = QDir(stemInfo.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(extension))
            continue;
        // The number is the run of digits after the last semicolon.
        const QString rest = name.mid(name.lastIndexOf(QLatin1Char(';')) + 1);
        qsizetype digits = 0;
        while (digits < rest.size() && rest.at(digits).isDigit())
            ++digits;
        bool ok = false;
        const int n = rest.left(digits).toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return stem + QLatin1Char(';') + QString::number(highest + 1) + extension;
}

void backupAndCompact(const QString &path, const QString &backupPath) {
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("The database \"%1\" does not exist.").arg(path), SQLITE_CANTOPEN);
    if (QFileInfo::exists(backupPath))
        fail(QStringLiteral("The backup \"%1\" exists already.").arg(backupPath), SQLITE_CANTOPEN);
    // The compacted copy is made in the database's own folder, so that the
    // final rename never crosses file systems.
    QTemporaryFile copy(QFileInfo(path).absolutePath() + QStringLiteral("/.compact-XXXXXX.sqlite"));
    if (!copy.open())
        fail(QStringLiteral("No compacted copy can be made beside \"%1\": %2")
                 .arg(path, copy.errorString()),
             SQLITE_CANTOPEN);
    copy.close();

    sqlite3 *db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray target = QFile::encodeName(copy.fileName());
            sqlite3_bind_text(s, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(s);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
    }
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("\"%1\" could not be compacted: %2").arg(path, message), rc);

    if (!QFile::rename(path, backupPath))
        fail(QStringLiteral("\"%1\" could not be renamed to \"%2\".").arg(path, backupPath),
             SQLITE_CANTOPEN);
    if (!QFile::rename(copy.fileName(), path)) {
        // Put the database back under its own name before telling.
        QFile::rename(backupPath, path);
        fail(QStringLiteral("The compacted copy could not take the place of \"%1\".").arg(path),
             SQLITE_CANTOPEN);
    }
    copy.setAutoRemove(false);
    QFile::setPermissions(backupPath, QFile::permissions(backupPath) &
                                          ~(QFile::WriteOwner | QFile::WriteUser |
                                            QFile::WriteGroup | QFile::WriteOther));
}

} // namespace ado::sqlite
