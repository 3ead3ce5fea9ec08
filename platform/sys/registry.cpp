/*
 * Answers registry lookups from the settings store and uses them to start a system information
 * program. GetKeyValue turns root and key path into a section name with RegistrySection and
 * searches that section under the one application name RegistryApp gives. StartSysInfo asks it for
 * up to two values and passes what it finds to Shell.
 */
#include "platform/sys/registry.h"

#include "platform/sys/process.h"
#include "platform/sys/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace sys {

QString RegistryApp() {
    return QStringLiteral("Registry");
}

QString RegistrySection(std::int32_t keyRoot, const QString &keyName) {
    QString root;
    switch (keyRoot) {
    case HKEY_CLASSES_ROOT:
        root = QStringLiteral("HKEY_CLASSES_ROOT");
        break;
    case HKEY_CURRENT_USER:
        root = QStringLiteral("HKEY_CURRENT_USER");
        break;
    case HKEY_LOCAL_MACHINE:
        root = QStringLiteral("HKEY_LOCAL_MACHINE");
        break;
    default:
        // Other roots are named by their unsigned hexadecimal number: 0x80000003 gives "80000003".
        root = QString::number(quint32(keyRoot), 16);
        break;
    }
    return root + QLatin1Char('\\') + keyName;
}

bool GetKeyValue(std::int32_t keyRoot, const QString &keyName, const QString &valueName,
                 QString &value) {
    // The key's own value is stored under the name "@".
    const QString name = valueName.isEmpty() ? QStringLiteral("@") : valueName;
    // Going through the section's entries tells an empty value, which gives true, from a missing
    // one. A missing section gives an empty list and so false.
    const auto values = GetAllSettings(RegistryApp(), RegistrySection(keyRoot, keyName));
    for (const auto &[key, text] : values) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            value = text;
            return true;
        }
    }
    value.clear();
    return false;
}

bool StartSysInfo() {
    QString path;
    try {
        // The second place is tried only when this value is absent; one that is present but holds
        // no words ends in false.
        if (GetKeyValue(HKEY_LOCAL_MACHINE,
                        QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                        QStringLiteral("PATH"), path)) {
            // The value is a command line; its words become the program and
            // its arguments, never a line for a shell.
            QStringList words = QProcess::splitCommand(path);
            // Quoted words stay together: "/opt/info tool" -v, with those quotes, gives the
            // program /opt/info tool and the argument -v. takeFirst needs a list that is not
            // empty.
            if (!words.isEmpty()) {
                const QString program = words.takeFirst();
                Shell(program, words, vbNormalFocus);
                return true;
            }
        } else if (GetKeyValue(HKEY_LOCAL_MACHINE,
                               QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                               QStringLiteral("MSINFO"), path)) {
            // This value names a folder, not a command line, so the program's file name is added
            // to it.
            const QString program = QDir(path).filePath(QStringLiteral("MSINFO32.EXE"));
            if (QFileInfo::exists(program)) {
                Shell(program, {}, vbNormalFocus);
                return true;
            }
        }
    } catch (...) {
        // A program that cannot start counts as none.
    }
    return false;
}

} // namespace sys
