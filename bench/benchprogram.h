#pragma once

// What the benchmarks of the program share: a run of the program that keeps
// its settings, data and class registry in a folder of its own (child
// processes inherit it), and the process's memory figures.

#include "platform/sys/settings.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace bench {

inline void useOwnFolders(const QTemporaryDir &dir) {
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("CORVANE_CLASS_REGISTRY", dir.filePath(QStringLiteral("classes.ini")).toUtf8());
    qputenv("CORVANE_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toUtf8());
    sys::setSettingsFolder(dir.filePath(QStringLiteral("settings")));
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long statusKb(const char *name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace bench
