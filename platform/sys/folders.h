#pragma once

#include <QString>

namespace sys {

enum class SpecialFolder {
    AppData,      // the user's application data (configuration) folder
    LocalAppData, // the user's data folder
    Desktop,
    Documents,
    Home,
    Temp,
    Program, // the program's own folder
};

// The path of a special folder (created when it is the user's configuration
// or data folder and is missing), without a trailing separator.
QString specialFolder(SpecialFolder folder);

// The temporary folder, with a trailing separator as callers join names to it.
QString TempPath();
// Creates a new empty file with a unique name in folder (the temporary folder
// when empty), named prefix + random part + ".tmp", and returns its path.
// Raises 75 when it cannot be created.
QString TempFileName(const QString &prefix = QStringLiteral("cor"), const QString &folder = {});
// A unique file name such as "rad1A2B3.tmp", without creating anything.
QString GetTempName();

} // namespace sys
