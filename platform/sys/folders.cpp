/*
 * Resolves special folders to paths through Qt and makes temporary file names, either with the
 * file created at once or as a bare name.
 */
#include "platform/sys/folders.h"

#include "platform/vb/err.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace sys {

QString specialFolder(SpecialFolder folder) {
    QString path;
    switch (folder) {
    case SpecialFolder::AppData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(path);
        break;
    case SpecialFolder::LocalAppData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(path);
        break;
    case SpecialFolder::Desktop:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case SpecialFolder::Documents:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case SpecialFolder::Home:
        path = QDir::homePath();
        break;
    case SpecialFolder::Temp:
        path = QDir::tempPath();
        break;
    case SpecialFolder::Program:
        path = QCoreApplication::applicationDirPath();
        break;
    }
    // A lone "/" is kept, since cutting it would leave an empty path; "/tmp//" becomes "/tmp".
    // TempPath adds its own separator to the result.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString TempPath() {
    return specialFolder(SpecialFolder::Temp) + u'/';
}

QString TempFileName(const QString &prefix, const QString &folder) {
    const QString dir = folder.isEmpty() ? specialFolder(SpecialFolder::Temp) : folder;
    QTemporaryFile file(QDir(dir).filePath(prefix + QStringLiteral("XXXXXX.tmp")));
    // Without this the file would be deleted when the local object is destroyed at return, and the
    // caller would hold a path to nothing.
    file.setAutoRemove(false);
    if (!file.open())
        vb::raiseError(
            75, QStringLiteral("Path/File access error: %1: %2").arg(dir, file.errorString()));
    return file.fileName();
}

QString GetTempName() {
    // The bound keeps the number at or below 0xFFFFF, so five hex digits always hold it; smaller
    // ones are padded, and 0x2B gives "rad0002B.tmp".
    const quint32 n = QRandomGenerator::global()->bounded(0x100000u);
    return QStringLiteral("rad%1.tmp")
        .arg(QString::number(n, 16).toUpper().rightJustified(5, u'0'));
}

} // namespace sys
