#pragma once

#include <QString>

#include <cstdint>

class QAction;
class QMdiArea;
class QMenu;
class QWidget;

namespace tessary {

// What the database model needs of the program's main window: its menus,
// whose states follow the tree's selection, its MDI area for the table
// windows, its status line, and opening a file database. The shell's main
// window is the one implementation; the model never includes the shell.
class MainWindowHost {
public:
    virtual ~MainWindowHost();

    // The main window itself: owner of dialogs, visible or not.
    virtual QWidget *widget() = 0;
    virtual QMdiArea *mdiArea() const = 0;

    // A menu item by name ("mnuTOpen"); an element of an item array by its
    // name and index ("mnuChild(0)"). Null when there is none.
    virtual QAction *menuItem(const QString &name) const = 0;
    // A menu or sub-menu by name ("mnuFile", "mnuTable", "mnuChildren").
    virtual QMenu *menu(const QString &name) const = 0;
    // Loads element `index` of an item array whose element 0 exists
    // ("mnuChild", 3): a new item after the array's last one, with the
    // caption of element 0. Gives the element when it is already loaded.
    virtual QAction *loadMenuItem(const QString &arrayName, int index) = 0;

    // Copies the enabled states of the menu items to the toolbar buttons.
    virtual void SetEnableToolbarButtons() = 0;
    // The status line's simple text; an empty text clears it.
    virtual void setStatusText(const QString &text) = 0;

    // Opens a file database (file empty: asks for it; attr 1: read-only;
    // create: makes a new one). Gives what the tree filling reported for the
    // new connection, 0 when none was added.
    virtual std::int32_t OpenJet(const QString &file, std::int32_t attr, bool create,
                                 const QString &fileType = QString()) = 0;
};

// The main window of this run, or null before it loads and after it unloads.
MainWindowHost *gMainWindow();
void setGMainWindow(MainWindowHost *host);

} // namespace tessary
