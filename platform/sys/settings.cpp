#include "platform/sys/settings.h"

#include "platform/sys/filewriter.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>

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

[[noreturn]] void cannotWrite(const QString &path, const QString &why) {
    vb::raiseError(75, QStringLiteral("Path/File access error: %1: %2").arg(path, why));
}

// Every key of a settings file with its value, read afresh from the file.
std::map<QString, QVariant> settingsOf(const QString &path) {
    std::map<QString, QVariant> all;
    QSettings s(path, QSettings::IniFormat);
    for (const QString &key : s.allKeys())
        all[key] = s.value(key);
    return all;
}

} // namespace

void changeSettingsFile(const QString &path, const std::function<void(QSettings &)> &change) {
    // The settings' own format is written by QSettings, into a copy in a
    // scratch folder: its file is read back there, and only a whole one
    // goes to the path, through the writer of whole files. (QSettings would
    // write the path itself, and a disk that fills up as it writes can
    // leave it empty without a word.)
    QTemporaryDir scratch;
    if (!scratch.isValid())
        cannotWrite(path, scratch.errorString());
    const QString work = scratch.filePath(QStringLiteral("settings.ini"));
    QByteArray before;
    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    if (existed) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            cannotWrite(path, file.errorString());
        before = file.readAll();
        if (const QString why = writeWholeFile(work, before); !why.isEmpty())
            cannotWrite(path, why);
    }
    std::map<QString, QVariant> expected;
    {
        QSettings s(work, QSettings::IniFormat);
        change(s);
        s.sync();
        if (s.status() != QSettings::NoError)
            cannotWrite(path, QStringLiteral("the settings could not be written"));
        for (const QString &key : s.allKeys())
            expected[key] = s.value(key);
    }
    QFile written(work);
    if (!written.exists())
        return; // nothing stored, nothing changed
    if (!written.open(QIODevice::ReadOnly))
        cannotWrite(path, written.errorString());
    const QByteArray after = written.readAll();
    if (existed && after == before)
        return;
    // Read back under a name of its own, past what QSettings keeps of the
    // file it wrote.
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    if (const QString why = writeWholeFile(check, after); !why.isEmpty())
        cannotWrite(path, why);
    if (settingsOf(check) != expected)
        cannotWrite(path, QStringLiteral("the settings could not be written whole"));
    if (const QString why = writeWholeFile(path, after); !why.isEmpty())
        cannotWrite(path, why);
    // QSettings reads a file again only when its size or its time (in
    // milliseconds) changed: a file of the same size written within the
    // same millisecond gets a time of its own.
    struct stat now {};
    if (existed && ::stat(QFile::encodeName(path).constData(), &now) == 0 &&
        now.st_size == old.st_size &&
        now.st_mtim.tv_sec * 1000 + now.st_mtim.tv_nsec / 1000000 ==
            old.st_mtim.tv_sec * 1000 + old.st_mtim.tv_nsec / 1000000) {
        timespec times[2] = {{0, UTIME_OMIT}, now.st_mtim};
        times[1].tv_nsec = (times[1].tv_nsec / 1000000 + 1) * 1000000;
        if (times[1].tv_nsec >= 1000000000) {
            times[1].tv_sec += 1;
            times[1].tv_nsec -= 1000000000;
        }
        (void)::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
}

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
    SaveSettings(appName, section, {{key, value}});
}

void SaveSettings(const QString &appName, const QString &section,
                  const QList<QPair<QString, QString>> &values) {
    requireName(appName);
    requireName(section);
    for (const auto &[key, value] : values)
        requireName(key);
    if (values.isEmpty())
        return;
    QDir().mkpath(settingsFolder());
    changeSettingsFile(settingsFile(appName), [&](QSettings &s) {
        s.beginGroup(storedName(s.childGroups(), section));
        for (const auto &[key, value] : values)
            s.setValue(storedName(s.childKeys(), key), value);
        s.endGroup();
    });
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key) {
    requireName(appName);
    changeSettingsFile(settingsFile(appName), [&](QSettings &s) {
        if (section.isEmpty()) {
            if (s.allKeys().isEmpty())
                vb::raiseError(5);
            s.clear();
            return;
        }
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
    });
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
