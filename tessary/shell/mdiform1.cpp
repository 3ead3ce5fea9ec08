// The main window's life: loading, the layout of the last run, shut-down.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/connection/usertransaction.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/screen.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"
#include "tessary/model/treewindow/frmtree.h"
#include "tessary/shell/commandline.h"
#include "tessary/shell/shellsettings.h"
#include "tessary/shell/treehostpane.h"

#include "platform/ado/connection.h"
#include "platform/ado/lockwait.h"
#include "platform/ado/textsession.h"
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"
#include "platform/sys/help.h"
#include "platform/vb/err.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <utility>

namespace tessary {

namespace {

// The size the window is designed at, kept when no size is stored.
constexpr QSize designSize(1024, 700);
// The least width and height of the area of the table windows, twips.
constexpr int minimumInner = 1000;

const QString progIdTextBox = QStringLiteral("CorvaneVm2.txt");

// The status line's height, twips.
constexpr int statusLineHeight = 375;

// The status line as one sunken panel the width of the window, so that it
// reads as the window's own line even while it says nothing, never as a
// strip of the frame below it.
class StatusLine : public QStatusBar {
public:
    explicit StatusLine(QWidget *parent) : QStatusBar(parent) {
        setMinimumHeight(forms::twipsToPixelsY(statusLineHeight));
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QStatusBar::paintEvent(event);
        QPainter p(this);
        // The grip keeps its corner while it is shown (not in a maximized
        // window).
        const QSizeGrip *grip = findChild<QSizeGrip *>();
        const int gripWidth = grip && grip->isVisible() ? grip->width() : 0;
        const QRect panel = rect().adjusted(1, 2, -1 - gripWidth, -1);
        qDrawShadePanel(&p, panel, palette(), true, 1);
    }
};

} // namespace

MDIForm1::MDIForm1(const QString &commandLine, const QList<Global::CommandLineFile> &files,
                   QWidget *parent)
    : QMainWindow(parent), d(std::make_unique<MDIForm1Private>()) {
    d->commandLine = commandLine;
    d->commandLineFiles = files;
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Corvane Tessary"));
    resize(designSize);

    // The table windows above the tips panel; the tree window docked on the
    // left takes the whole height beside both.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("MDIClientArea"));
    auto *clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    d->mdiArea = new QMdiArea(client);
    d->mdiArea->setObjectName(QStringLiteral("MDIClient"));
    // A window that closes hands the front to the one used before it (a
    // designer back to the record copy that called it), not to the oldest.
    d->mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // The window never gets so small that no table window fits.
    d->mdiArea->setMinimumSize(forms::twipsToPixelsX(minimumInner),
                               forms::twipsToPixelsY(minimumInner));
    clientLayout->addWidget(d->mdiArea, 1);
    d->tipPanel = new TipPanel(client);
    d->tipPanel->mayShrinkAbove = [this](int pixels) {
        return d->mdiArea->height() - pixels >= d->mdiArea->minimumHeight();
    };
    clientLayout->addWidget(d->tipPanel);
    setCentralWidget(client);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    // The tree's host is placed where the user drops it, counted from the
    // area of the table windows: that area must stand at its final place
    // at once when the dock opens or closes, not slide there afterwards
    // and carry a fenced host away from the drop.
    setAnimated(false);

    d->statusBar = new StatusLine(this);
    d->statusBar->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(d->statusBar);
    d->statusBar->hide();

    buildMenus();
    buildToolbar();
    setMenuHandler(QStringLiteral("mnuFQuit"), [this](int) { mnuFQuit_Click(); });
    setSchemaIniHandlers();
    setViewHandlers();
    setFileHandlers();
    setWindowsAndHelpHandlers();
    registerFileHandlers();
    setTableHandlers();
    setScriptHandlers();
    setTableCommandHandlers();
    setBackupHandlers();
    setRecordCopyHandlers();
    setClipboardHandlers();
    watchSessionEnd();

    setDockingHandlers();
    auto *treeWindow = new tessary::frmTree(d->treeHost->pane());
    treeWindow->GetTreeMode = [this] { return treeMode(); };
    setMenuHandler(QStringLiteral("mnuTRenameTable"),
                   [treeWindow](int) { treeWindow->PopRenameNode(); });
    setMenuHandler(QStringLiteral("mnuTDeleteTable"), [](int) { DataBases::DeleteActiveObject(); });
    d->treeWindow = treeWindow;
    d->treeView = treeWindow->tv1();
    d->treeHost->pane()->setTreeWindow(d->treeWindow);
    addDockWidget(Qt::LeftDockWidgetArea, d->treeHost);
    d->treeHost->hide();
}

// A window destroyed without being closed still leaves no model behind that
// points at its tree view.
namespace {
// The main window that shows the waits for locked databases: the one loaded
// last, as long as it lives.
QPointer<MDIForm1> lockWaitShower;
} // namespace

MDIForm1::~MDIForm1() {
    // The area outlives this part of the window: closing its windows as the
    // base class goes must not call back into what is gone already.
    QObject::disconnect(d->mdiArea, nullptr, this, nullptr);
    if (lockWaitShower == this)
        ado::setLockWaitObserver({});
    if (gMainWindow() == this)
        ado::text::TextSession::setReadProgress({});
    endLockWait();
    releaseModel();
    if (gMainWindow() == this) {
        ado::Connection::setUserTransactionWatcher({});
        setGMainWindow(nullptr);
    }
}

void MDIForm1::releaseModel() {
    if (!gTree() || gTree()->tv1() != d->treeView)
        return;
    setGTree(nullptr);
    gConnections().clear();
    gCOConnections().clear();
    // The scribble tables hang from this run's tree.
    ScribbleBlock().RemoveAllTables();
}

QMdiArea *MDIForm1::mdiArea() const {
    return d->mdiArea;
}
QStatusBar *MDIForm1::StatusBar1() const {
    return d->statusBar;
}
QDockWidget *MDIForm1::frmFree() const {
    return d->treeHost;
}
QMdiSubWindow *MDIForm1::frmMdiChild() const {
    return d->mdiChild;
}
QWidget *MDIForm1::frmTree() const {
    return d->treeWindow;
}
forms::TreeView *MDIForm1::treeView() const {
    return d->treeView;
}

bool MDIForm1::Load() {
    if (!startupCheck()) {
        d->unloading = true;
        close();
        return false;
    }
    d->loaded = true;
    setGMainWindow(this);
    WatchUserTransactions();
    lockWaitShower = this;
    ado::setLockWaitObserver([](int waited) {
        if (lockWaitShower)
            lockWaitShower->showLockWait(waited);
    });
    resolveHelpFile();
    UpdateQuickLaunchMenu();
    // Each run starts with professional mode off; a connection file named
    // on the command line may switch it on.
    Global::SetProfessionalMode(false);
    vb::resumeNext([&] {
        auto tree = std::make_unique<CTree>(d->treeView);
        tree->statusLine = [this](const QString &text) { setStatusText(text); };
        tree->nodeClick = [treeWindow = static_cast<tessary::frmTree *>(d->treeWindow)](
                              const forms::NodePtr &node) { treeWindow->tv1_NodeClick(node); };
        setGTree(std::move(tree));
    });
    restoreLayout();
    AddRootNode();
    vb::resumeNext([&] {
        const forms::NodePtr root = d->treeView->Nodes().Item(RootKey);
        root->setExpanded(true);
        if (gTree())
            gTree()->SelectNode(vb::Variant(root));
    });
    applyTipsSetting();
    // The files of the command line open once the window shows, as File >
    // Open opens them: a large one is read with its progress in the status
    // bar, and Escape stops it.
    if (!d->commandLine.isEmpty()) {
        d->startFilesPending = true;
        QTimer::singleShot(0, this, [this] {
            openCommandLineFiles();
            d->startFilesPending = false;
        });
    }
    Global::ComputeScreenScale();
    return true;
}

bool MDIForm1::startFilesPending() const {
    return d->startFilesPending;
}

// The connection-properties dialog hosts text boxes of the control library;
// loading it proves the library can be loaded before anything depends on it.
bool MDIForm1::startupCheck() {
    const bool ok = vb::resumeNext([&] {
        auto *dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("frmConnProps"));
        d->connPropsForm = std::make_shared<forms::Form>(dialog);
        d->connPropsForm->Controls().Add(progIdTextBox, QStringLiteral("txtName"));
    });
    if (ok)
        return true;
    Global::ShowErrorBox(QStringLiteral("Initial check"));
    vb::Err().Clear();
    return false;
}

void MDIForm1::restoreLayout() {
    using namespace ShellSettings;
    d->statusBar->show();
    d->tipPanel->setPanelHeight(
        forms::twipsToPixelsY(readNumber(TipHeight, forms::pixelsToTwipsY(d->tipPanel->height()))));

    const int treeWidth =
        forms::twipsToPixelsX(readNumber(TreeWidth, forms::pixelsToTwipsX(width()) / 4));
    setTreeMode(TreeDocked);
    resizeDocks({d->treeHost}, {std::max(treeWidth, 1)}, Qt::Horizontal);

    const int w = forms::twipsToPixelsX(readNumber(MainWidth, forms::pixelsToTwipsX(width())));
    const int h = forms::twipsToPixelsY(readNumber(MainHeight, forms::pixelsToTwipsY(height())));
    resize(std::max(w, 1), std::max(h, 1));
    // Where the user left it: the outer corner, its frame included.
    if (!read(MainLeft).isEmpty() && !read(MainTop).isEmpty())
        move(forms::twipsToPixelsX(readNumber(MainLeft, 0)),
             forms::twipsToPixelsY(readNumber(MainTop, 0)));

    // A window reaching past the screen (or starting before it) starts at
    // its top left corner with its stored size.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->geometry();
        if (x() + width() > available.width() || y() + height() > available.height() || x() < 0 ||
            y() < 0)
            move(0, 0);
    }
    if (read(MainMaximized).compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        setWindowState(windowState() | Qt::WindowMaximized);

    // Temp lasts only as long as a drag: stored, it docks the tree window.
    const int storedMode = int(readNumber(ShellSettings::TreeMode, TreeDocked));
    if (!d->commandLine.isEmpty()) {
        setTreeMode(TreeOff);
        d->treeModeOfStart = true;
    } else {
        setTreeMode(storedMode == TreeTemp ? TreeDocked : storedMode);
    }
    restoreTreeHost();
}

void MDIForm1::openCommandLineFiles() {
    if (d->commandLine.isEmpty())
        return;
    d->openingStartFiles = true;
    for (const Global::CommandLineFile &f : d->commandLineFiles)
        OpenJet(f.file, f.attr);
    d->openingStartFiles = false;
    // The branches of the files asked for show their first level.
    vb::resumeNext([&] {
        const forms::NodePtr root = d->treeView->Nodes().Item(RootKey);
        for (forms::NodePtr node = root->Child(); node; node = node->Next())
            node->setExpanded(true);
    });
    vb::Err().Clear();
    int tableWindows = 0;
    for (QMdiSubWindow *window : d->mdiArea->subWindowList()) {
        window->showMaximized();
        ++tableWindows;
    }
    if (tableWindows == 1) {
        // As View > Status bar does, so that its check says what is shown.
        if (QAction *item = menuItem(QStringLiteral("mnuVStatusbar")); item && item->isChecked())
            item->trigger();
    } else {
        setTreeMode(TreeDocked);
        d->treeModeOfStart = true;
        if (QMdiSubWindow *active = d->mdiArea->activeSubWindow())
            active->showNormal();
    }
}

// The panel shows its first tip when it is shown at start.
void MDIForm1::applyTipsSetting() {
    if (ShellSettings::read(ShellSettings::Tips, QStringLiteral("-1")).trimmed() != u"-1") {
        menuItem(QStringLiteral("mnuVTips"))->setChecked(false);
        d->tipPanel->hide();
        return;
    }
    ShowTipWindow();
}

namespace {
const QString lockWaitText =
    QStringLiteral("Waiting for the database: another program holds it locked");
} // namespace

void MDIForm1::showLockWait(int waitedMilliseconds) {
    if (!d->lockWaiting) {
        d->lockWaiting = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Runs once the statement has returned and the window takes events
        // again.
        QTimer::singleShot(0, this, [this] { endLockWait(); });
    }
    // A growing row of dots, a dot every quarter second.
    setStatusText(lockWaitText + QString(1 + waitedMilliseconds / 250 % 12, u'.'));
    // Painted now: no event is handled until the wait is over.
    d->statusBar->repaint();
}

void MDIForm1::endLockWait() {
    if (!d->lockWaiting)
        return;
    d->lockWaiting = false;
    QApplication::restoreOverrideCursor();
    if (d->statusBar->currentMessage().startsWith(lockWaitText))
        setStatusText(QString());
}

void MDIForm1::setStatusText(const QString &text) {
    if (text.isEmpty())
        d->statusBar->clearMessage();
    else
        d->statusBar->showMessage(text);
}

void MDIForm1::mnuFQuit_Click() {
    close();
}

void MDIForm1::saveLayout() {
    using namespace ShellSettings;
    const Batch batch;
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        writeNumber(MainHeight, forms::pixelsToTwipsY(normal.height()));
        writeNumber(MainWidth, forms::pixelsToTwipsX(normal.width()));
        // The outer corner, as the window is moved back to it; a maximized
        // window keeps the place it has when restored.
        const QPoint frameOffset = geometry().topLeft() - pos();
        const QPoint corner =
            isMaximized() || isMinimized() ? normal.topLeft() - frameOffset : pos();
        writeNumber(MainLeft, forms::pixelsToTwipsX(corner.x()));
        writeNumber(MainTop, forms::pixelsToTwipsY(corner.y()));
        write(MainMaximized, isMaximized() ? QStringLiteral("True") : QStringLiteral("False"));
    }
    writeNumber(TipHeight, forms::pixelsToTwipsY(d->tipPanel->height()));
    if (d->treeModeOfStart)
        return;
    writeNumber(ShellSettings::TreeMode, d->lastTreeMode);
    saveTreeHost();
}

void MDIForm1::unloadForms() {
    d->unloading = true;
    d->treeHost->hide();
    parkMdiChild();
    d->mdiArea->closeAllSubWindows();
    // The help windows belong to this run.
    sys::CloseAllHelp();
    if (d->connPropsForm) {
        vb::resumeNext([&] { d->connPropsForm->Unload(forms::vbFormMDIForm); });
        d->connPropsForm.reset();
    }
    // The tree model and the connections belong to this window's run.
    releaseModel();
}

} // namespace tessary
