// The tree window: its tree view, and the mouse and keys on it.
#include "tessary/model/treewindow/frmtree.h"
#include "tessary/model/schema/databases.h"

#include "tessary/model/objects/cnode.h"
#include "tessary/model/treewindow/frmtree_p.h"

#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/err.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <utility>

namespace tessary {

namespace {

// The half second a slow second click waits before it edits the label, so
// that a double click can cancel it.
constexpr int EditDelayMs = 500;

// The Shift argument of the mouse handlers: shift 1, control 2, alt 4; 128
// marks a press made by the context-menu key.
constexpr int ContextMenuKey = 128;

int shiftOf(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace

frmTree::frmTree(QWidget *parent) : QWidget(parent), d(std::make_unique<FrmTreePrivate>()) {
    setObjectName(QStringLiteral("frmTree"));
    setWindowTitle(QStringLiteral("Connections"));
    d->tv1 = new forms::TreeView(this);
    d->tv1->setObjectName(QStringLiteral("tv1"));
    // Long node texts (file paths) scroll instead of being cut off.
    d->tv1->setColumnFitsContents(true);
    // The right button pops up the main window's menus from the mouse-down
    // handler; no other context menu.
    d->tv1->setContextMenuPolicy(Qt::PreventContextMenu);
    d->tv1->setAcceptDrops(true);
    d->tv1->viewport()->setAcceptDrops(true);
    d->tv1->viewport()->installEventFilter(this);
    d->tv1->installEventFilter(this);

    d->tv1->Expand.connect([this](forms::NodePtr &node) { tv1_Expand(node); });
    d->tv1->NodeClick.connect([this](forms::NodePtr &node) { tv1_NodeClick(node); });
    d->tv1->BeforeLabelEdit.connect([this](int &cancel) { tv1_BeforeLabelEdit(cancel); });
    d->tv1->AfterLabelEdit.connect(
        [this](int &cancel, QString &newString) { tv1_AfterLabelEdit(cancel, newString); });

    // A third of the main window's inner width, its full height.
    if (parent)
        resize(parent->width() / 3, parent->height());
    Form_Resize();
}

frmTree::~frmTree() = default;

forms::TreeView *frmTree::tv1() const {
    return d->tv1;
}

void frmTree::Form_Resize() {
    d->tv1->setGeometry(0, 0, width(), height());
}

void frmTree::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// The tree object reads a placeholder's level when its node is expanded (it
// is connected to the same event); the window makes the node the selection.
void frmTree::tv1_Expand(const forms::NodePtr &node) {
    vb::resumeNext([&] { d->tv1->setSelectedItem(node); });
}

bool frmTree::eventFilter(QObject *watched, QEvent *event) {
    if (watched == d->tv1 && event->type() == QEvent::KeyPress) {
        bool handled = false;
        tv1_KeyDown(static_cast<QKeyEvent *>(event), handled);
        return handled;
    }
    if (watched != d->tv1->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        d->nodHit = d->tv1->nodeAt(at);
        // A release lost to a dialog of the open leaves the next click
        // as it is.
        d->releaseEndsDoubleClick = false;
        if (event->type() == QEvent::MouseButtonDblClick) {
            d->mayDrag = false;
            d->releaseEndsDoubleClick = true;
            tv1_DblClick();
            return false;
        }
        tv1_MouseDown(mouse->button(), shiftOf(mouse->modifiers()), at);
        // The right button's menu has selected its node already.
        return mouse->button() == Qt::RightButton;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!d->mayDrag || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - d->pressAt).manhattanLength() <
                QApplication::startDragDistance())
            return false;
        d->mayDrag = false;
        tv1_OLEStartDrag();
        return true;
    }
    case QEvent::MouseButtonRelease:
        d->mayDrag = false;
        tv1_MouseUp();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (dropData(drop->mimeData())) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

void frmTree::tv1_MouseDown(Qt::MouseButton button, int shift, QPoint at) {
    if (button == Qt::LeftButton) {
        d->clickedSelected = d->nodHit && d->nodHit == d->tv1->SelectedItem();
        d->pressAt = at;
        d->mayDrag = bool(d->nodHit);
        return;
    }
    if (button != Qt::RightButton)
        return;
    const forms::NodePtr target = shift & ContextMenuKey ? d->tv1->SelectedItem() : d->nodHit;
    if (!target)
        return;
    vb::resumeNext([&] { d->tv1->setSelectedItem(target); });
    tv1_NodeClick(target);
    MainWindowHost *host = gMainWindow();
    if (!host)
        return;
    QMenu *menu = nullptr;
    QAction *defaultItem = nullptr;
    if (Global::NodeTypeOf(target) == ntObject) {
        menu = host->menu(QStringLiteral("mnuTable"));
        QAction *select = host->menuItem(QStringLiteral("mnuTSelect"));
        defaultItem =
            select && select->isVisible() ? select : host->menuItem(QStringLiteral("mnuTOpen"));
    } else {
        menu = host->menu(QStringLiteral("mnuFile"));
        defaultItem = host->menuItem(QStringLiteral("mnuFOpen"));
    }
    if (!menu)
        return;
    // Quit belongs to the menu bar's File menu, not to a node's menu.
    QAction *quit = host->menuItem(QStringLiteral("mnuFQuit"));
    QAction *separator = host->menuItem(QStringLiteral("mnuF_2"));
    for (QAction *item : {quit, separator})
        if (item)
            item->setVisible(false);
    menu->setDefaultAction(defaultItem);
    connect(
        menu, &QMenu::aboutToHide, this,
        [menu, quit, separator] {
            for (QAction *item : {quit, separator})
                if (item)
                    item->setVisible(true);
            menu->setDefaultAction(nullptr);
        },
        Qt::SingleShotConnection);
    menu->popup(d->tv1->viewport()->mapToGlobal(at));
}

// A slow second click on the selected node edits its label: the tree view
// does that itself, except in the Fenced mode, where the window waits half
// a second for a second release (a double click) that cancels it.
void frmTree::tv1_MouseUp() {
    if (std::exchange(d->releaseEndsDoubleClick, false)) {
        // The tree had the keyboard from the first click already; a window
        // the double click opened has it now.
        d->editPending = false;
        return;
    }
    d->tv1->setFocus();
    const bool fenced = GetTreeMode && GetTreeMode() == TreeFenced;
    if (fenced && d->clickedSelected && !d->editPending) {
        d->editPending = true;
        QTimer::singleShot(EditDelayMs, this, [this] {
            if (!d->editPending)
                return;
            d->editPending = false;
            d->tv1->StartLabelEdit();
        });
        return;
    }
    d->editPending = false;
}

void frmTree::tv1_DblClick() {
    if (!d->nodHit)
        return;
    CTree *tree = gTree();
    if (tree && tree->frmSelectTables()) {
        // The open table picker takes the node (Table > Select).
        MainWindowHost *host = gMainWindow();
        QAction *select = host ? host->menuItem(QStringLiteral("mnuTSelect")) : nullptr;
        if (select && select->isEnabled())
            select->trigger();
        return;
    }
    if (const forms::NodePtr node = d->tv1->SelectedItem())
        vb::resumeNext([&] { CNode(node).OpenNode(); });
}

void frmTree::tv1_KeyDown(QKeyEvent *event, bool &handled) {
    // The Enter that ends a label edit reaches the tree from its editor.
    for (const QLineEdit *editor : d->tv1->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Execute:
        handled = true;
        tv1_DblClick();
        return;
    case Qt::Key_Escape: {
        // Stops the reading of the selected node's connection: its branch
        // stays as it was.
        const forms::NodePtr node = d->tv1->SelectedItem();
        if (node && DataBases::Reading(CNode(node))) {
            handled = true;
            DataBases::ReadCancel(CNode(node));
        }
        // And a rename that runs: the name stays as it was.
        if (renaming()) {
            handled = true;
            stopRenaming();
        }
        return;
    }
    case Qt::Key_Menu: {
        handled = true;
        const QModelIndex caret = d->tv1->currentIndex();
        if (!caret.isValid())
            return;
        // Just below the node's text, a line's height in from its left.
        const QRect text = d->tv1->visualRect(caret);
        tv1_MouseDown(Qt::RightButton, ContextMenuKey,
                      QPoint(text.left() + text.height(), text.bottom()));
        return;
    }
    default:
        return;
    }
}

} // namespace tessary
