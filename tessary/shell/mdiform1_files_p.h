#pragma once

#include "tessary/shell/frmconnprops.h"
#include "tessary/shell/recentfiles.h"

#include <QList>
#include <QPointer>

#include <memory>

class QAction;

namespace tessary {

// The main window's state for connection files, recent files and tools.
struct MDIForm1FilesPrivate {
    std::unique_ptr<frmConnProps> connProps;
    RecentFiles recent;
    // The items of the tools menus and of their sub-menus, as built at start.
    QList<QPointer<QAction>> toolItems;
};

// The folder "Menu" beside the program, whose files are the external tools;
// tests point it elsewhere before the main window is made.
QString toolsFolder();
void setToolsFolder(const QString &folder); // "" returns to the program's
// The user's own tools: the folder "Menu" in the program's folder of the
// user's data ($XDG_DATA_HOME/Corvane/Tessary/Menu).
QString userToolsFolder();

} // namespace tessary
