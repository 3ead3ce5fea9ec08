/*
 * Names a file's kind and finds the application that opens it, reading the desktop's own text
 * files anew on each call and keeping nothing between calls. DefaultApplicationFor turns the file
 * into a list of MIME types, the closest first. For each type, firstInstalled looks the type up as
 * a key in the association files and takes the first id that still has a desktop entry.
 */
#include "platform/sys/desktopapps.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace sys {

namespace {

// The folders of desktop entries, the user's first.
QStringList applicationFolders() {
    QStringList folders;
    for (const QString &data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/applications");
    return folders;
}

// The association files in the order the desktop reads them: the user's
// configuration, the system's, then those beside the desktop entries.
QStringList associationFiles() {
    QStringList files;
    for (const QString &config :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << config + QStringLiteral("/mimeapps.list");
    for (const QString &folder : applicationFolders())
        files << folder + QStringLiteral("/mimeapps.list")
              << folder + QStringLiteral("/defaults.list");
    return files;
}

// The values of one key in one group of a desktop-style file, split at ";".
QStringList listIn(const QString &file, const QString &group, const QString &key) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    const QString header = u'[' + group + u']';
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == header;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The key must match whole, so a translated "Name[de]" is not taken for "Name". The first
        // match ends the search, and "a.desktop;b.desktop;" gives two values, the empty last one
        // being dropped.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed().split(u';', Qt::SkipEmptyParts);
    }
    return {};
}

QString entryPath(const QString &id) {
    for (const QString &folder : applicationFolders()) {
        const QString path = folder + u'/' + id;
        // The folders come user's first, so a user's entry hides a system one with the same id.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

std::optional<DesktopApplication> installed(const QString &id) {
    const QString path = entryPath(id);
    if (path.isEmpty())
        return std::nullopt;
    const QStringList name = listIn(path, QStringLiteral("Desktop Entry"), QStringLiteral("Name"));
    // listIn has split the name at its semicolons, so the parts are joined again. Without a name
    // the id serves, less its last suffix: "org.example.Viewer" for "org.example.Viewer.desktop".
    return DesktopApplication{id,
                              name.isEmpty() ? QFileInfo(id).completeBaseName() : name.join(u';')};
}

std::optional<DesktopApplication> firstInstalled(const QStringList &files, const QString &group,
                                                 const QString &mimeType) {
    // An association can outlive its application: an id without an entry is passed over for the
    // next id, then the next file.
    for (const QString &file : files)
        for (const QString &id : listIn(file, group, mimeType))
            if (auto app = installed(id))
                return app;
    return std::nullopt;
}

} // namespace

QString FileKindName(const QString &file) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

std::optional<DesktopApplication> DefaultApplicationFor(const QString &file) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    QStringList types{type.name()};
    // The order decides the answer, since the loop below returns at the first hit: the type
    // itself, its other names, then its parents.
    types << type.aliases() << type.allAncestors();
    // Every file is a byte stream: what opens any file is no answer.
    types.removeAll(QStringLiteral("application/octet-stream"));
    QStringList caches;
    for (const QString &folder : applicationFolders())
        caches << folder + QStringLiteral("/mimeinfo.cache");
    // All three sources are tried for one type before the next type, so an application that merely
    // lists the exact type wins over the default of a parent type.
    for (const QString &mimeType : types) {
        if (auto app = firstInstalled(associationFiles(), QStringLiteral("Default Applications"),
                                      mimeType))
            return app;
        if (auto app =
                firstInstalled(associationFiles(), QStringLiteral("Added Associations"), mimeType))
            return app;
        if (auto app = firstInstalled(caches, QStringLiteral("MIME Cache"), mimeType))
            return app;
    }
    return std::nullopt;
}

} // namespace sys
