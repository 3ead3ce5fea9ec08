#pragma once

#include <QString>
#include <QStringList>

namespace tessary {

class CFileTypes;

// The program's place on the desktop: a desktop entry "Tessary" with the
// action "Tessary View" (read-only) for databases, connection files and text
// files, a hidden entry "Tessary Forward" for databases alone, and a
// shared-mime-info package for the files it opens, each under its own type,
// written into the user's data folder (XDG_DATA_HOME). Only the "-install"
// and "-uninstall" runs call this; writing again what is there changes
// nothing.
namespace DesktopIntegration {

// The data folder the files go to.
QString dataFolder();
QString desktopEntryPath();
QString mimePackagePath();
QString forwardEntryPath();

// The file contents for a program file.
QString desktopEntry(const QString &programFile, const CFileTypes &fileTypes);
QString forwardEntry(const QString &programFile);
QString mimePackage(const CFileTypes &fileTypes);

// Writes the three files and refreshes the desktop's caches when their tools
// are installed. Raises 75 when a file cannot be written.
void install(const QString &programFile, const CFileTypes &fileTypes);
// Removes the three files (missing ones are no error) and refreshes the
// caches.
void uninstall();

// The launcher entry of View > Quick Launch, in the user's applications
// folder: the program without arguments.
QString quickLaunchPath();
QString quickLaunchEntry(const QString &programFile);
// Raise 75 when the entry cannot be written or removed; removing a missing
// entry is no error.
void createQuickLaunch(const QString &programFile);
void removeQuickLaunch();

// A program file and its arguments as an Exec line: each quoted as the
// desktop entry format asks, so that no character of a path changes the
// command.
QString execLine(const QString &programFile, const QStringList &arguments);

} // namespace DesktopIntegration

} // namespace tessary
