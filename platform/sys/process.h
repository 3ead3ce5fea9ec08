#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace sys {

enum VbAppWinStyle : int {
    vbHide = 0,
    vbNormalFocus = 1,
    vbMinimizedFocus = 2,
    vbMaximizedFocus = 3,
    vbNormalNoFocus = 4,
    vbMinimizedNoFocus = 6,
};

// Starts a program with its arguments, never through a shell, and returns
// its process id. A program that cannot be started raises 53 (file not
// found). The window style is a wish the desktop may ignore.
qint64 Shell(const QString &program, const QStringList &arguments = {},
             int windowStyle = vbMinimizedFocus, const QString &workingFolder = {});

// Runs a program and waits for it, calling onWait every pollMilliseconds
// while it runs (the caller processes events there); onWait returning false
// stops waiting and leaves the program running. Returns the exit code, or -1
// when the wait was stopped or the program crashed; raises 53 when it
// cannot be started.
int RunAndWait(const QString &program, const QStringList &arguments,
               const std::function<bool()> &onWait = {}, int pollMilliseconds = 1000,
               const QString &workingFolder = {});

// Opens a file or address with the desktop's default application. Only the
// verb "open" (or an empty verb) is known; others give false. False when the
// desktop could not open it.
bool ShellExecute(const QString &fileOrUrl, const QString &verb = QStringLiteral("open"));

// Tests replace the desktop's opener to see what would be opened; an empty
// function restores the desktop's.
void setShellOpener(std::function<bool(const QUrl &)> opener);

} // namespace sys
