#pragma once

#include "tessary/model/general/mainwindowhost.h"
#include "tessary/shell/commandline.h"

#include "platform/ado/connection.h"
#include "platform/forms/node.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QToolBar;

namespace forms {
class TreeView;
}

namespace tessary {

class ClosingPlan;

struct MDIForm1Private;
class TipPanel;
struct MDIForm1FilesPrivate;
class frmConnProps;

// The program's main window: the table windows in its MDI area, the tree
// window docked on the left, a status bar. Loading it checks that the
// control library is there, restores the layout of the last run and opens
// the files named on the command line; closing it closes every connection
// and stores the layout.
class MDIForm1 : public QMainWindow, public MainWindowHost {
public:
    // The modes of the tree window: hidden; docked on the left; fenced, a
    // child window among the table windows; free, a floating tool window;
    // and Temp, a docked host that the user is dragging away.
    enum TreeMode : int { TreeOff = 0, TreeDocked = 1, TreeFenced = 2, TreeFree = 3, TreeTemp = 4 };

    // The command line's text, and the files it names, each whole: the text
    // cannot carry every name.
    MDIForm1(const QString &commandLine, const QList<Global::CommandLineFile> &files,
             QWidget *parent = nullptr);
    ~MDIForm1() override;

    // Runs the loading steps. False when the control library could not be
    // loaded: the user has been told and the window is unloaded.
    // The files named on the command line are still to open: they open once
    // the window shows.
    bool startFilesPending() const;
    bool Load();

    QWidget *widget() override { return this; }
    QMdiArea *mdiArea() const override;
    QStatusBar *StatusBar1() const;
    QToolBar *ToolBar1() const;
    TipPanel *picTip() const;
    QDockWidget *frmFree() const;       // the tree window's host, docked or free
    QMdiSubWindow *frmMdiChild() const; // its host in the Fenced mode
    QWidget *frmTree() const;
    forms::TreeView *treeView() const;

    int treeMode() const;
    // Moves the tree window to the host of a mode and checks the mode's
    // item in View > Connections; the tree keeps its nodes, expanded
    // branches and selection. A request while a switch is under way is
    // dropped.
    void setTreeMode(int mode);
    // The last mode other than Off, the one "&Off" clicked again returns to.
    int lastTreeMode() const;

    // The menus, by name (see MainWindowHost).
    QAction *menuItem(const QString &name) const override;
    QMenu *menu(const QString &name) const override;
    QAction *loadMenuItem(const QString &arrayName, int index) override;
    // What choosing an item does: for a plain item the handler of its name
    // gets -1; for an element of an item array the handler of the array's
    // name ("mnuChild") gets the element's index.
    void setMenuHandler(const QString &name, std::function<void(int)> handler);

    void SetEnableToolbarButtons() override;
    void setStatusText(const QString &text) override;

    // Opens a database file, or the folder of a text file, as a branch of
    // the tree (attr 1: read-only); an empty file asks for it, create makes
    // a new database. Returns what the filling of the new branch reports, 0
    // when no branch was added (cancel, error, a reused folder connection).
    std::int32_t OpenJet(const QString &file, std::int32_t attr, bool create = false,
                         const QString &fileType = QString()) override;
    // Closes the connection of a connection node and removes the node;
    // done(false) when the user kept it (or a save it asked for failed or
    // was stopped). A record the engine writes first ends later: done then
    // follows from the event loop.
    void CloseConNode(const forms::NodePtr &nodCon, std::function<void(bool)> done = {});

    // File > Quit: closes the window, which the user may refuse.
    void mnuFQuit_Click();
    // View > Connections: index 0 toggles between Off and the last mode.
    void mnuVCMode_Click(int index);
    void mnuVProfessional_Click();
    // Help > Next Tip: the next tip in the tips panel, which is shown.
    void mnuHTipOfTheDay_Click();
    // The desktop shortcut of View > Quick Launch exists: the item is checked.
    void UpdateQuickLaunchMenu();

    // ---- Connection files, recent files and external tools ----
    // Opens a connection from a connection file, from the default
    // properties as a template for a new one, or from the bare arguments,
    // and shows it in the tree. Returns the tree filling's result.
    std::int32_t OpenConnection(const QString &strProvider, std::int32_t cursorLocation,
                                const QString &strConnFile, bool fFromTemplate);
    // The connection-properties dialog, loaded on first use and kept.
    frmConnProps *connPropsDialog();
    // The recent files at the end of the File menu and the external tools
    // of the Table menu.
    void BuildRecentFilesMenu();
    // Puts a file on top of the recent list (attr 1: read-only).
    void AddRecentFile(const QString &strFile, std::int32_t attr, const QString &fileType);
    void SaveRecentMenu();
    // Runs the tool an item of the tools menus names on the selected object.
    void RunExternalTool(QAction *item);

    // File > Backup/Compact: the selected connection's database file kept
    // as a numbered read-only backup and compacted under its own name.
    void mnuFBackup_Click();
    // File > Forward: the database handed to the desktop's application for
    // its kind of file, once its connection is closed.
    void mnuFForward_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void setTableHandlers();
    void setScriptHandlers();
    void setTableCommandHandlers();
    void setBackupHandlers();
    std::optional<QString> askBackupPath(const QString &database);
    // Once the windows of the connection have settled their records: they
    // close, the connection closes, and the backup starts.
    void startBackup(const forms::NodePtr &node, const ado::ConnectionPtr &connection,
                     const QString &path, const QString &backupPath);
    // ---- A backup running on a thread of its own ----
    bool backupRuns() const;
    // Asks the running backup to stop; never waits.
    void stopBackup();
    // The status line while it runs; its end once it has ended.
    void backupLook();
    // What would touch the file being compacted is refused meanwhile (the
    // user told): a command on its connection's branch, the file opened
    // again. True when refused.
    bool refusedWhileBackup(const QString &command);
    bool refusedWhileBackupOfFile(const QString &file);
    void setRecordCopyHandlers();
    void setClipboardHandlers();
    void buildToolbar();
    void toolbarButtonClicked(const QString &key);
    void setSchemaIniHandlers();
    void setViewHandlers();
    void setFileHandlers();
    void setWindowsAndHelpHandlers();
    // ---- The tree window's hosts ----
    void setDockingHandlers();
    QRect treeHostRect() const;
    void dockTreeHost(const QRect &place);
    void fenceTreeHost(const QRect &place);
    void floatTreeHost(const QRect &place, bool free);
    void parkMdiChild();
    QRect fencedRect(const QRect &place);
    void keepFreeHostOnScreen();
    void treeHostDragEnded();
    void restoreTreeHost();
    void saveTreeHost();
    void updateWindowList();
    void tileWindows(Qt::Orientation orientation);
    void arrangeIcons();
    void resolveHelpFile();
    // The next tip in the tips panel; false (and the user told) when the
    // help's tip page cannot be read.
    bool ShowTipWindow();
    void toggleTips();
    void toggleQuickLaunch();
    void openFile(bool create);
    void closeSelectedConnection();
    void refreshSelectedConnection();
    // File > Refresh's reading of the selected node, then its open folders
    // opened again (expandAgain, from `from` on) and the selection kept.
    void refreshSelectedNode(const ado::ConnectionPtr &connection, const QString &title,
                             bool mayConnectAgain);
    void expandAgain(const QStringList &keys, int from, const QString &selectedKey);
    void menuItemClicked(const QString &name);
    bool startupCheck();
    void restoreLayout();
    void applyTipsSetting();
    // A statement waiting for a database file another program holds locked:
    // the wait pointer and a line in the status bar until control returns.
    void showLockWait(int waitedMilliseconds);
    void endLockWait();
    void openCommandLineFiles();
    // ---- Closing: every question first, then the closing ----
    // Asks everything Quit would lose and carries the answers out;
    // done(false) when the user keeps the program (nothing has been closed
    // then). done follows from the event loop when an answer waits (a
    // record the engine writes).
    void queryUnload(std::function<void(bool)> done);
    // The command windows and designers of a connection (or all of them):
    // asked about what closing them would lose; closed as answered.
    bool askToCloseWindows(const ado::Connection *of, bool all);
    void closeWindowsAnswered(const ado::Connection *of, bool all);
    bool askAboutConnectionParameters(const forms::NodePtr &node, ClosingPlan &plan);
    // Everything File > Close of the connection would lose, asked.
    bool askToCloseConnection(const forms::NodePtr &node, ClosingPlan &plan);
    void closeConnectionAnswered(const forms::NodePtr &nodCon);
    void closeEverythingAnswered();
    // A statement runs on a connection of the program (or of one closing).
    bool workRuns() const;
    // Closes the connection now, or once the statement it runs has stopped
    // (asked to stop here), or has had its time to.
    void closeWhenIdle(const ado::ConnectionPtr &connection);
    void watchClosing();
    void closingLook();
    void watchSessionEnd();
    void saveLayout();
    void unloadForms();
    void releaseModel();

    std::unique_ptr<MDIForm1Private> d;

    // ---- Connection files, recent files and external tools ----
    void registerFileHandlers();
    void mnuFNOleDbConnection_Click();
    void mnuFSave_Click();
    bool saveConnection(const forms::NodePtr &node);
    void mnuFSaveAs_Click();
    void mnuFProperties_Click();
    void mnuFRecent_Click(int index);
    void buildToolsMenu();
    std::shared_ptr<MDIForm1FilesPrivate> df;
};

} // namespace tessary
