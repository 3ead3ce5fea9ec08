#pragma once

#include "tessary/shell/mdiform1.h"

#include "tessary/shell/commandline.h"
#include "tessary/shell/frmfree.h"
#include "tessary/shell/frmmdichild.h"
#include "tessary/shell/tippanel.h"

#include "platform/forms/form.h"

#include "platform/ado/connection.h"

#include <QElapsedTimer>
#include <QHash>

#include <functional>

namespace tessary {

// A connection closed while a statement still ran on it: closed once the
// statement has stopped.
struct ClosingConnection {
    ado::ConnectionPtr connection;
    QElapsedTimer since;
};

struct BackupRun;

struct MDIForm1Private {
    QString commandLine;
    QList<Global::CommandLineFile> commandLineFiles; // opened at start
    // Set while those files open: only then may a connection file set the
    // professional mode it asks for at start.
    bool openingStartFiles = false;
    // The files of the command line are still to be opened.
    bool startFilesPending = false;
    QMdiArea *mdiArea = nullptr;
    QStatusBar *statusBar = nullptr;
    QToolBar *toolBar = nullptr;     // ToolBar1
    TipPanel *tipPanel = nullptr;    // picTip
    frmFree *treeHost = nullptr;     // docked, free or temp
    frmMdiChild *mdiChild = nullptr; // fenced
    QWidget *treeWindow = nullptr;   // frmTree
    forms::TreeView *treeView = nullptr;
    // The connection-properties dialog, loaded by the start-up check.
    std::shared_ptr<forms::Form> connPropsForm;
    int treeMode = MDIForm1::TreeOff;
    int lastTreeMode = MDIForm1::TreeDocked;
    // Set while setTreeMode moves the hosts: the moves and re-parenting it
    // causes must not count as the user's.
    bool switchingTreeMode = false;
    // Where the host stood on the screen when the tree window went off; the
    // next mode places its host there.
    QRect offHostRect;
    // The tree window stands as the start put it for the files of the
    // command line (off, or docked beside their windows), not where the
    // user chose: the stored mode and place are kept at shut-down. The
    // user's first choice of a mode ends it.
    bool treeModeOfStart = false;
    // The menus and items by name, and the handlers of the items.
    QHash<QString, QMenu *> menus;
    QHash<QString, QAction *> items;
    QHash<QString, std::function<void(int)>> handlers;
    bool firstTipShown = false; // a tip was shown in this run
    int nextTip = -1;           // -1: not read from the settings yet
    bool lockWaiting = false;   // the wait pointer shows for a locked database
    bool loaded = false;        // Load ran past the start-up check
    bool unloading = false;     // the window is being closed by the program

    // Closing the program: every question answered (quitAnswered), then,
    // while stopped statements still end, waiting (quitWaiting, since
    // quitWaited) until they have or their time is over (quitWaitOver).
    bool quitAnswered = false;
    // The answers are carried out and one of them waits (a record the
    // engine writes): another Quit meanwhile does nothing.
    bool quitSettling = false;
    // The connections whose answers to File > Close wait likewise.
    QStringList settlingConnections;
    bool quitWaiting = false;
    bool quitWaitOver = false;
    QElapsedTimer quitWaited;
    std::vector<ClosingConnection> closingConnections;
    QTimer *closingWatch = nullptr;

    // File > Backup/Compact while it runs on its thread.
    std::shared_ptr<BackupRun> backup;
};

} // namespace tessary
