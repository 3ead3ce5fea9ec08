/*
 * Creates objects by ProgID from shared libraries. CreateObject() looks in the registry file first
 * and then through the search folders; both ways lead to loadServer(), which opens a library once
 * and keeps its class table, and findClass(), which picks the entry. Registration writes that same
 * table to the file.
 */
#include "platform/com/classfactory.h"

#include "platform/sys/settings.h"
#include "platform/vb/err.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

#include <dlfcn.h>

namespace com {

namespace {

QStringList &searchPath() {
    static QStringList folders;
    return folders;
}

bool &searchPathSet() {
    static bool set = false;
    return set;
}

QString programFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object Qt cannot tell the folder, so the link to the running program
    // is read and its last part dropped: /opt/app/bin/tool gives /opt/app/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

// Loaded libraries stay loaded for the life of the process, as in-process
// servers do: objects they made may still be alive.
const ServerInfo *loadServer(const QString &path) {
    static QHash<QString, const ServerInfo *> loaded;
    // The canonical path is the key, so links to one library share an entry. It is empty for a
    // file that does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return nullptr;
    if (auto it = loaded.constFind(canonical); it != loaded.cend())
        return it.value();
    // RTLD_NOW makes missing symbols fail here and not in a later call. RTLD_LOCAL keeps the
    // libraries' symbols apart, as each server exports the same function name.
    void *handle = dlopen(QFile::encodeName(canonical).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto fn = reinterpret_cast<ServerInfoFunction>(dlsym(handle, ServerInfoSymbol));
    if (!fn) {
        dlclose(handle);
        return nullptr;
    }
    const ServerInfo *info = fn();
    loaded.insert(canonical, info);
    return info;
}

const ClassEntry *findClass(const ServerInfo *info, const QString &progId) {
    if (!info)
        return nullptr;
    for (std::size_t i = 0; i < info->classCount; ++i)
        if (progId.compare(QLatin1String(info->classes[i].progId), Qt::CaseInsensitive) == 0)
            return &info->classes[i];
    return nullptr;
}

QSettings registry() {
    return QSettings(classRegistryPath(), QSettings::IniFormat);
}

// Being noreturn, it lets CreateObject() end without a return value.
[[noreturn]] void cannotCreate() {
    vb::raiseError(429);
}

} // namespace

QString classRegistryPath() {
    const QByteArray env = qgetenv("CORVANE_CLASS_REGISTRY");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Corvane/classes.ini");
}

const ServerInfo *serverInfo(const QString &libraryPath) {
    return loadServer(libraryPath);
}

void RegisterServer(const QString &libraryPath) {
    const ServerInfo *info = loadServer(libraryPath);
    if (!info)
        cannotCreate();
    // The full path is stored, so a registration made with a relative path works from any working
    // folder.
    const QString path = QFileInfo(libraryPath).canonicalFilePath();
    QDir().mkpath(QFileInfo(classRegistryPath()).absolutePath());
    sys::changeSettingsFile(classRegistryPath(), [&](QSettings &reg) {
        for (std::size_t i = 0; i < info->classCount; ++i) {
            const ClassEntry &c = info->classes[i];
            reg.beginGroup(QLatin1String(c.progId));
            reg.setValue(QStringLiteral("CLSID"), QLatin1String(c.clsid));
            reg.setValue(QStringLiteral("Path"), path);
            reg.endGroup();
        }
    });
}

void UnregisterServer(const QString &libraryPath) {
    // The library must still load, since its own class table says which groups to remove.
    const ServerInfo *info = loadServer(libraryPath);
    if (!info)
        cannotCreate();
    sys::changeSettingsFile(classRegistryPath(), [&](QSettings &reg) {
        for (std::size_t i = 0; i < info->classCount; ++i)
            reg.remove(QLatin1String(info->classes[i].progId));
    });
}

QString registeredPath(const QString &progId) {
    QSettings reg = registry();
    // The groups are compared one by one because ProgIDs ignore case, whatever the settings file
    // does.
    for (const QString &group : reg.childGroups())
        if (group.compare(progId, Qt::CaseInsensitive) == 0)
            return reg.value(group + QStringLiteral("/Path")).toString();
    return QString();
}

void setServerSearchPath(const QStringList &folders) {
    searchPath() = folders;
    // A flag of its own tells an empty list, which searches no folder, from a path that was not
    // set.
    searchPathSet() = true;
}

QStringList serverSearchPath() {
    return searchPathSet() ? searchPath() : QStringList{programFolder()};
}

ObjectPtr CreateObject(const QString &progId) {
    const QString registered = registeredPath(progId);
    if (!registered.isEmpty()) {
        // A registered library that no longer loads or lacks the class is no error yet; the search
        // below still gets its turn.
        if (const ClassEntry *c = findClass(loadServer(registered), progId))
            return c->create();
    }
    for (const QString &folder : serverSearchPath()) {
        const QDir dir(folder);
        // Sorting by name settles which library wins when several in a folder offer the class.
        // Each candidate is loaded to ask for its classes, and stays loaded if it is a server.
        for (const QFileInfo &file :
             dir.entryInfoList({QStringLiteral("lib*.so")}, QDir::Files, QDir::Name)) {
            if (const ClassEntry *c = findClass(loadServer(file.filePath()), progId))
                return c->create();
        }
    }
    cannotCreate();
}

} // namespace com
