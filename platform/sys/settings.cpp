#include "platform/sys/settings.h"

#include "platform/vb/err.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace sys {

namespace {

QString &folderOverride() {
    static QString folder;
    return folder;
}

// The stored spelling of a name among names, found without regard to case.
QString storedName(const QStringList &names, const QString &name) {
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return name;
}

void requireName(const QString &name) {
    if (name.isEmpty())
        vb::raiseError(5);
}

} // namespace

QString settingsFolder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QByteArray env = qgetenv("CORVANE_SETTINGS_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Corvane");
}

void setSettingsFolder(const QString &folder) {
    folderOverride() = folder;
}

QString settingsFile(const QString &appName) {
    // File names keep the application name as it was first stored.
    const QDir dir(settingsFolder());
    const QStringList existing = dir.entryList({QStringLiteral("*.ini")}, QDir::Files);
    const QString wanted = appName + QStringLiteral(".ini");
    return dir.filePath(storedName(existing, wanted));
}

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue) {
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty())
        return defaultValue;
    QSettings s(settingsFile(appName), QSettings::IniFormat);
    const QString group = storedName(s.childGroups(), section);
    s.beginGroup(group);
    const QString k = storedName(s.childKeys(), key);
    if (!s.contains(k))
        return defaultValue;
    return s.value(k).toString();
}

void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &value) {
    requireName(appName);
    requireName(section);
    requireName(key);
    QDir().mkpath(settingsFolder());
    QSettings s(settingsFile(appName), QSettings::IniFormat);
    s.beginGroup(storedName(s.childGroups(), section));
    s.setValue(storedName(s.childKeys(), key), value);
    s.endGroup();
    s.sync();
    if (s.status() != QSettings::NoError)
        vb::raiseError(75, QStringLiteral("Path/File access error: %1").arg(s.fileName()));
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key) {
    requireName(appName);
    QSettings s(settingsFile(appName), QSettings::IniFormat);
    if (section.isEmpty()) {
        if (s.allKeys().isEmpty())
            vb::raiseError(5);
        s.clear();
    } else {
        const QString group = storedName(s.childGroups(), section);
        if (!s.childGroups().contains(group))
            vb::raiseError(5);
        if (key.isEmpty()) {
            s.remove(group);
        } else {
            s.beginGroup(group);
            const QString k = storedName(s.childKeys(), key);
            if (!s.contains(k))
                vb::raiseError(5);
            s.remove(k);
            s.endGroup();
        }
    }
    s.sync();
}

QList<QPair<QString, QString>> GetAllSettings(const QString &appName, const QString &section) {
    QList<QPair<QString, QString>> result;
    if (appName.isEmpty() || section.isEmpty())
        return result;
    QSettings s(settingsFile(appName), QSettings::IniFormat);
    s.beginGroup(storedName(s.childGroups(), section));
    for (const QString &k : s.childKeys())
        result.append({k, s.value(k).toString()});
    return result;
}

} // namespace sys
