#pragma once

#include <QString>

#include <cstdint>

namespace sys {

// Registry values as the settings store keeps them: one section per root and
// key path ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), under the application
// "Registry". Nothing here reaches a machine-wide registry; an absent value
// reads as absent.
constexpr std::int32_t HKEY_CLASSES_ROOT = std::int32_t(0x80000000u);
constexpr std::int32_t HKEY_CURRENT_USER = std::int32_t(0x80000001u);
constexpr std::int32_t HKEY_LOCAL_MACHINE = std::int32_t(0x80000002u);

QString RegistryApp();
QString RegistrySection(std::int32_t keyRoot, const QString &keyName);
// A string value of a key ("" names the key's own value): true with the
// value when it is there; false with "" when not.
bool GetKeyValue(std::int32_t keyRoot, const QString &keyName, const QString &valueName,
                 QString &value);

// Starts the system information program that the registry names; false
// when none is named or it cannot start. Telling the user is the caller's,
// in the language of its own texts.
bool StartSysInfo();

} // namespace sys
