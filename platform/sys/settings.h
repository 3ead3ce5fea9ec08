#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QSettings;

namespace sys {

// The per-user settings store of the run time: one INI file per application
// name in the settings folder, sections and keys found without regard to
// case. The folder is "Corvane" in the user's configuration folder, or the
// one set below (tests use a folder of their own), or CORVANE_SETTINGS_DIR.
QString settingsFolder();
void setSettingsFolder(const QString &folder); // "" returns to the default
QString settingsFile(const QString &appName);

// The value of a key, or defaultValue when it is not stored.
QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue = {});
// Stores a value; an empty application, section or key name raises 5.
void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &value);
// Stores several keys of one section with one write of the file, in order
// (a later value of the same key wins); names as SaveSetting.
void SaveSettings(const QString &appName, const QString &section,
                  const QList<QPair<QString, QString>> &values);
// Deletes a key, or a whole section when key is empty, or every section of
// the application when section is empty too. Deleting what is not stored
// raises 5.
void DeleteSetting(const QString &appName, const QString &section = {}, const QString &key = {});
// The keys of a section with their values, sorted by key (empty when none).
QList<QPair<QString, QString>> GetAllSettings(const QString &appName, const QString &section);

// Changes a file in the INI format of QSettings (settings, the class
// registry): change gets the file's settings, and the file is written whole
// or not at all through FileWriter; a failure raises 75 with the system's
// reason and leaves the file as it was. What change raises leaves it too.
void changeSettingsFile(const QString &path, const std::function<void(QSettings &)> &change);

} // namespace sys
