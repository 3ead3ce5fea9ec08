#pragma once

#include <QString>

#include <optional>

namespace sys {

// An application of the desktop, as its desktop entry names it.
struct DesktopApplication {
    QString id;   // the entry's file name ("org.example.Viewer.desktop")
    QString name; // its "Name"
};

// The kind of a file as the desktop's MIME database names it
// ("SQLite3 database"), from its contents and name.
QString FileKindName(const QString &file);

// The desktop's default application for a file: the first installed entry
// that the users' and the system's mimeapps.list files name as default for
// the file's MIME type (or one of its parents), else one that says it
// handles that type. Nothing when none does.
std::optional<DesktopApplication> DefaultApplicationFor(const QString &file);

} // namespace sys
