/*
 * Registers the program with a freedesktop.org desktop by building desktop entries and a MIME
 * package as text and writing them below the user's data folder. The file types come from
 * CFileTypes: globsByType groups their patterns by MIME type, and both the main entry and the
 * package are built from that grouping, so the two agree. Command lines pass through two layers of
 * escaping, first for the Exec syntax and then for the entry's string values. install and
 * uninstall touch the files first and refresh the desktop's caches last; the quick-launch entry is
 * written and removed separately.
 */
#include "tessary/shell/desktopintegration.h"

#include "tessary/shell/filetypes.h"

#include "platform/sys/filewriter.h"
#include "platform/sys/process.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace tessary::DesktopIntegration {

namespace {

constexpr std::int32_t errPathFileAccess = 75;

// Installed files are found again only by these names, so a renamed one would leave the file of an
// earlier install behind.
const QString entryName = QStringLiteral("corvane-tessary.desktop");
const QString forwardEntryName = QStringLiteral("corvane-tessary-forward.desktop");
const QString quickLaunchName = QStringLiteral("Corvane Tessary.desktop");
const QString packageName = QStringLiteral("corvane-tessary.xml");
// The main entry claims this type and the MIME package defines it; both must use the same text, or
// the desktop would not connect .conn files with the program.
const QString connectionMimeType = QStringLiteral("application/x-corvane-connection");
const QString databaseMimeType = QStringLiteral("application/vnd.sqlite3");

// The text types of the text-file patterns; a text file is offered under its
// own type, never as a database.
const struct {
    const char *pattern;
    const char *type;
} textTypes[] = {
    {"*.txt", "text/plain"},
    {"*.csv", "text/csv"},
    {"*.tab", "text/tab-separated-values"},
    {"*.asc", "text/plain"},
};

QString textTypeOf(const QString &pattern) {
    for (const auto &t : textTypes)
        if (pattern.compare(QLatin1String(t.pattern), Qt::CaseInsensitive) == 0)
            return QLatin1String(t.type);
    return QStringLiteral("text/plain");
}

// The patterns of each type the program opens, in the order first met: the
// database's under its type, each text file's under its text type.
QList<std::pair<QString, QStringList>> globsByType(const CFileTypes &fileTypes) {
    // The database type is put in before any pattern is seen, so it is present and first even
    // without patterns. desktopEntry relies on that when it inserts at position 1.
    QList<std::pair<QString, QStringList>> globs{{databaseMimeType, {}}};
    for (const FileType &type : fileTypes.types(CFileTypes::OpenList)) {
        for (const QString &pattern : type.Patterns.split(u';', Qt::SkipEmptyParts)) {
            // An empty Isam marks the plain database. For other formats the type is chosen per
            // pattern, so a format with "*.txt;*.csv;*.asc" adds *.txt and *.asc to text/plain and
            // *.csv to text/csv.
            const QString mimeType = type.Isam.isEmpty() ? databaseMimeType : textTypeOf(pattern);
            auto at = std::find_if(globs.begin(), globs.end(),
                                   [&](const auto &g) { return g.first == mimeType; });
            if (at == globs.end())
                at = globs.insert(globs.end(), {mimeType, {}});
            // Several formats may share a pattern; it is listed once per type.
            if (!at->second.contains(pattern))
                at->second << pattern;
        }
    }
    return globs;
}

// One argument of an Exec line: quoted, with the characters that keep their
// meaning inside quotes escaped, and "%" doubled as field codes start with it.
QString quoteArgument(const QString &argument) {
    QString quoted;
    for (const QChar c : argument) {
        // For example, the path /opt/a$b 5% becomes "/opt/a\$b 5%%", with the quotes as part of
        // the result.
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

// The Exec line that opens the file the desktop names with the switches.
QString execOf(const QString &programFile, const QStringList &switches) {
    // The value escaping must come last, because a desktop undoes it first when it reads the
    // entry. The backslash that quoteArgument put before a "$" is therefore doubled here, and one
    // is left when the Exec line itself is parsed.
    return entryValue(execLine(programFile, switches + QStringList{QStringLiteral("%f")}));
}

QString xmlEscaped(const QString &text) {
    // The four characters this replaces (<, >, & and the double quote) become entities that XML
    // predefines too, so the result fits a double-quoted attribute.
    return text.toHtmlEscaped();
}

void writeFile(const QString &path, const QString &contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile existing(path);
    // A file that already holds these exact bytes is left alone, so a repeated install does not
    // touch it. One that is missing or cannot be read goes on to the write.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents.toUtf8())
        return;
    const QString why = sys::writeWholeFile(path, contents.toUtf8());
    // The error text starts with the path, since install writes several files and the reason alone
    // would not tell which one failed.
    if (!why.isEmpty())
        vb::raiseError(errPathFileAccess, path + QStringLiteral(": ") + why);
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
        // Skips a tool that is not installed and a folder that does not exist, such as a mime
        // folder that was never made.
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

// Quotes the program file only; the arguments are joined as given. That keeps the %f from execOf a
// field code, where quoteArgument would turn it into a literal "%%f". Callers must therefore pass
// arguments that are already in Exec form.
QString execLine(const QString &programFile, const QStringList &arguments) {
    QStringList parts{quoteArgument(programFile)};
    for (const QString &argument : arguments)
        parts << argument;
    return parts.join(u' ');
}

QString forwardEntryPath() {
    return dataFolder() + QStringLiteral("/applications/") + forwardEntryName;
}

QString desktopEntry(const QString &programFile, const CFileTypes &fileTypes) {
    QStringList mimeTypes;
    for (const auto &[mimeType, patterns] : globsByType(fileTypes))
        mimeTypes << mimeType;
    // Placed right after the database type, ahead of the text types. The list has at least one
    // element here, because globsByType starts with the database.
    mimeTypes.insert(1, connectionMimeType);
    // The values are filled in by one arg call with several arguments, which replaces the markers
    // in a single pass. With chained calls, a program path containing "%2" could itself be taken
    // for a marker.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tessary\n"
                          "Comment=View and edit databases\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "Categories=Development;Database;\n"
                          "MimeType=%2;\n"
                          "Actions=TessaryView;\n"
                          "\n"
                          "[Desktop Action TessaryView]\n"
                          "Name=Tessary View\n"
                          "Exec=%3\n")
        .arg(execOf(programFile, {}), mimeTypes.join(u';'),
             execOf(programFile, {QStringLiteral("-r")}));
}

// Forwarding hands a database to the desktop's application for it; a
// connection file or a text file can only fail there, so the entry is
// offered for databases alone, and kept out of the application menus.
QString forwardEntry(const QString &programFile) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tessary Forward\n"
                          "Comment=Open the database in its desktop application\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=%2;\n")
        .arg(execOf(programFile, {QStringLiteral("-a")}), databaseMimeType);
}

QString mimePackage(const CFileTypes &fileTypes) {
    QString types;
    for (const auto &[mimeType, patterns] : globsByType(fileTypes)) {
        types += QStringLiteral("  <mime-type type=\"%1\">\n").arg(mimeType);
        // Only the database type gets a description in this loop; for the text types the package
        // just adds patterns.
        if (mimeType == databaseMimeType)
            types += QStringLiteral("    <comment>SQLite database</comment>\n");
        for (const QString &pattern : patterns)
            types += QStringLiteral("    <glob pattern=\"%1\"/>\n").arg(xmlEscaped(pattern));
        types += QStringLiteral("  </mime-type>\n");
    }
    // The connection type is added by hand, as it is not among the types of CFileTypes. Being a
    // subclass of text/plain, it lets text editors be offered for .conn files as well.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "%1"
               "  <mime-type type=\"%2\">\n"
               "    <comment>Connection</comment>\n"
               "    <sub-class-of type=\"text/plain\"/>\n"
               "    <glob pattern=\"*.conn\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(types, connectionMimeType);
}

void install(const QString &programFile, const CFileTypes &fileTypes) {
    // The caches are built from these files, so the refresh has to follow the writes. If a write
    // raises, the later files are not written and the refresh is skipped; running install again
    // completes the set.
    writeFile(mimePackagePath(), mimePackage(fileTypes));
    writeFile(desktopEntryPath(), desktopEntry(programFile, fileTypes));
    writeFile(forwardEntryPath(), forwardEntry(programFile));
    refreshCaches();
}

QString quickLaunchPath() {
    return dataFolder() + QStringLiteral("/applications/") + quickLaunchName;
}

// Uses execLine directly rather than execOf, which would add %f. With neither a file argument nor
// a MimeType line, the entry just starts the program and is not offered for opening files.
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
    // The existence test comes first because remove also reports failure for a missing file, which
    // is no error here.
    if (file.exists() && !file.remove())
        vb::raiseError(errPathFileAccess,
                       file.fileName() + QStringLiteral(": ") + file.errorString());
}

void uninstall() {
    // The results are not examined, so a file that is already gone does not keep the others from
    // being removed or the caches from being refreshed.
    QFile::remove(desktopEntryPath());
    QFile::remove(forwardEntryPath());
    QFile::remove(mimePackagePath());
    refreshCaches();
}

} // namespace tessary::DesktopIntegration
