#include "tessary/shell/desktopintegration.h"

#include "tessary/shell/filetypes.h"

#include "platform/sys/process.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tessary::DesktopIntegration {

namespace {

constexpr std::int32_t errPathFileAccess = 75;

const QString entryName = QStringLiteral("corvane-tessary.desktop");
const QString quickLaunchName = QStringLiteral("Corvane Tessary.desktop");
const QString packageName = QStringLiteral("corvane-tessary.xml");
const QString connectionMimeType = QStringLiteral("application/x-corvane-connection");
const QString databaseMimeType = QStringLiteral("application/vnd.sqlite3");

// One argument of an Exec line: quoted, with the characters that keep their
// meaning inside quotes escaped, and "%" doubled as field codes start with it.
QString quoteArgument(const QString &argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// A string value of a desktop entry: backslashes and line ends escaped.
QString entryValue(const QString &text) {
    QString value;
    for (const QChar c : text) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QString xmlEscaped(const QString &text) {
    return text.toHtmlEscaped();
}

void writeFile(const QString &path, const QString &contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents.toUtf8())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents.toUtf8()) < 0 || !file.commit())
        vb::raiseError(errPathFileAccess, path + QStringLiteral(": ") + file.errorString());
}

// The desktop's caches are refreshed by its own tools when they exist; a
// desktop without them reads the folders directly.
void refreshCaches() {
    const QString folder = dataFolder();
    const struct {
        const char *tool;
        QString argument;
    } tools[] = {
        {"update-mime-database", folder + QStringLiteral("/mime")},
        {"update-desktop-database", folder + QStringLiteral("/applications")},
    };
    for (const auto &t : tools) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(t.tool));
        if (program.isEmpty() || !QFileInfo(t.argument).isDir())
            continue;
        vb::resumeNext([&] { sys::RunAndWait(program, {t.argument}, {}, 100); });
    }
}

} // namespace

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString desktopEntryPath() {
    return dataFolder() + QStringLiteral("/applications/") + entryName;
}

QString mimePackagePath() {
    return dataFolder() + QStringLiteral("/mime/packages/") + packageName;
}

QString execLine(const QString &programFile, const QStringList &arguments) {
    QStringList parts{quoteArgument(programFile)};
    for (const QString &argument : arguments)
        parts << argument;
    return parts.join(u' ');
}

QString desktopEntry(const QString &programFile) {
    const QString file = QStringLiteral("%f");
    const auto exec = [&](const QStringList &switches) {
        return entryValue(execLine(programFile, switches + QStringList{file}));
    };
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tessary\n"
                          "Comment=View and edit databases\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "Categories=Development;Database;\n"
                          "MimeType=%2;%3;\n"
                          "Actions=TessaryView;TessaryXForward;\n"
                          "\n"
                          "[Desktop Action TessaryView]\n"
                          "Name=Tessary View\n"
                          "Exec=%4\n"
                          "\n"
                          "[Desktop Action TessaryXForward]\n"
                          "Name=Tessary Forward\n"
                          "Exec=%5\n")
        .arg(exec({}), databaseMimeType, connectionMimeType, exec({QStringLiteral("-r")}),
             exec({QStringLiteral("-a")}));
}

QString mimePackage(const CFileTypes &fileTypes) {
    QString globs;
    for (const QString &pattern : fileTypes.openPatterns().split(u';', Qt::SkipEmptyParts))
        globs += QStringLiteral("    <glob pattern=\"%1\"/>\n").arg(xmlEscaped(pattern));
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>SQLite database</comment>\n"
               "%2"
               "  </mime-type>\n"
               "  <mime-type type=\"%3\">\n"
               "    <comment>Connection</comment>\n"
               "    <sub-class-of type=\"text/plain\"/>\n"
               "    <glob pattern=\"*.conn\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(databaseMimeType, globs, connectionMimeType);
}

void install(const QString &programFile, const CFileTypes &fileTypes) {
    writeFile(mimePackagePath(), mimePackage(fileTypes));
    writeFile(desktopEntryPath(), desktopEntry(programFile));
    refreshCaches();
}

QString quickLaunchPath() {
    return dataFolder() + QStringLiteral("/applications/") + quickLaunchName;
}

QString quickLaunchEntry(const QString &programFile) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Corvane Tessary\n"
                          "Comment=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "Categories=Development;Database;\n")
        .arg(entryValue(QStringLiteral(
                 "The Universal Database Editor - Enjoy the magic of connectivity!")),
             entryValue(execLine(programFile, {})));
}

void createQuickLaunch(const QString &programFile) {
    writeFile(quickLaunchPath(), quickLaunchEntry(programFile));
}

void removeQuickLaunch() {
    QFile file(quickLaunchPath());
    if (file.exists() && !file.remove())
        vb::raiseError(errPathFileAccess,
                       file.fileName() + QStringLiteral(": ") + file.errorString());
}

void uninstall() {
    QFile::remove(desktopEntryPath());
    QFile::remove(mimePackagePath());
    refreshCaches();
}

} // namespace tessary::DesktopIntegration
