// The tree window's modes: off, docked on the left beside the table
// windows, fenced among them as a child window, free as a floating tool
// window; the user's drags, closes and status-bar clicks that switch them;
// the host's place kept between runs.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/shellsettings.h"
#include "tessary/shell/treehostpane.h"

#include "platform/forms/imagelist.h"
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"

#include <QAction>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace tessary {

namespace {

// A widget's rectangle on the screen.
QRect screenRect(const QWidget *widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// A side of a rectangle moved and cut so that it lies between 0 and the
// area's extent: a negative start becomes 0, a length above the extent
// becomes the extent, and a side reaching past the end ends there.
void clampSpan(int &start, int &length, int extent) {
    length = std::min(length, extent);
    start = std::clamp(start, 0, std::max(extent - length, 0));
}

// A host larger than the area gets the area's size at its corner.
QRect clampedTo(const QRect &rect, const QSize &area) {
    int left = rect.left();
    int top = rect.top();
    int width = rect.width();
    int height = rect.height();
    clampSpan(top, height, area.height());
    clampSpan(left, width, area.width());
    return {left, top, width, height};
}

// A free host belongs to the main window: the desktop keeps it in front of
// the main window and minimizes it with it.
void ownFreeHost(QDockWidget *host, QWidget *main) {
    QWindow *hostWindow = host->windowHandle();
    if (hostWindow && main->windowHandle() && host->isFloating())
        hostWindow->setTransientParent(main->windowHandle());
    host->raise();
}

// Sees the user size the docked host by the splitter beside it, which the
// main window moves itself: a press and a release on the main window
// between which the host's width changed.
class DockSizingWatch : public QObject {
public:
    DockSizingWatch(QMainWindow *main, QDockWidget *host, std::function<void()> sized)
        : QObject(main), m_host(host), m_sized(std::move(sized)) {
        main->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress)
            m_widthAtPress = m_host->width();
        else if (event->type() == QEvent::MouseButtonRelease && m_widthAtPress >= 0) {
            if (m_host->width() != m_widthAtPress && !m_host->isFloating())
                m_sized();
            m_widthAtPress = -1;
        }
        return false;
    }

private:
    QDockWidget *m_host;
    std::function<void()> m_sized;
    int m_widthAtPress = -1;
};

} // namespace

void MDIForm1::setDockingHandlers() {
    d->treeHost = new tessary::frmFree(this);
    // Shown and hidden through the modes only.
    d->treeHost->toggleViewAction()->setEnabled(false);
    d->mdiChild = new tessary::frmMdiChild(this);
    d->mdiChild->hide();

    connect(d->treeHost, &tessary::frmFree::closeRequested, this, [this] { setTreeMode(TreeOff); });
    connect(d->mdiChild, &tessary::frmMdiChild::closeRequested, this,
            [this] { setTreeMode(TreeOff); });
    // A click on the status bar of a free or fenced host docks it again.
    for (TreeHostPane *pane : {d->treeHost->pane(), d->mdiChild->pane()})
        connect(pane, &TreeHostPane::statusBarClicked, this, [this] { setTreeMode(TreeDocked); });
    // Pulling the docked host off by its caption turns it into Temp at
    // once; where it is released settles the mode.
    connect(d->treeHost, &tessary::frmFree::dragStarted, this, [this] {
        if (d->treeMode == TreeDocked)
            setTreeMode(TreeTemp);
    });
    connect(d->treeHost, &tessary::frmFree::dragEnded, this, [this] { treeHostDragEnded(); });
    // A docked host the user sizes is placed by the user from then on.
    new DockSizingWatch(this, d->treeHost, [this] { d->treeModeOfStart = false; });
}

int MDIForm1::treeMode() const {
    return d->treeMode;
}
int MDIForm1::lastTreeMode() const {
    return d->lastTreeMode;
}

void MDIForm1::setTreeMode(int mode) {
    if (d->switchingTreeMode)
        return;
    d->treeModeOfStart = false;
    // A stored mode that is none of them docks the tree window.
    if (mode < TreeOff || mode > TreeTemp)
        mode = TreeDocked;
    // The menu toggled the check of the item chosen; only the item of the
    // mode shows checked.
    for (int i = TreeOff; i <= TreeTemp; ++i) {
        if (QAction *item = menuItem(QStringLiteral("mnuVCMode(%1)").arg(i)))
            item->setChecked(i == mode);
    }
    if (mode != d->treeMode) {
        const QScopedValueRollback<bool> switching(d->switchingTreeMode, true);
        const QRect place = treeHostRect();
        d->treeMode = mode;
        switch (mode) {
        case TreeOff:
            d->offHostRect = place;
            d->treeHost->hide();
            parkMdiChild();
            break;
        case TreeDocked:
            dockTreeHost(place);
            break;
        case TreeFenced:
            fenceTreeHost(place);
            break;
        default:
            floatTreeHost(place, mode == TreeFree);
            break;
        }
    }
    if (mode != TreeOff) {
        if (mode == TreeFree)
            keepFreeHostOnScreen();
        if (d->treeWindow->isVisible())
            d->treeView->setFocus();
        d->lastTreeMode = mode;
    }
    if (QAction *button = d->toolBar->findChild<QAction *>(QStringLiteral("VConnections")))
        button->setChecked(mode != TreeOff);
}

// Where the current host stands on the screen; while the tree window is
// off, where the last host stood.
QRect MDIForm1::treeHostRect() const {
    if (d->treeMode == TreeFenced)
        return screenRect(d->mdiChild);
    if (d->treeMode == TreeOff && d->offHostRect.isValid())
        return d->offHostRect;
    return d->treeHost->isFloating() ? d->treeHost->geometry() : screenRect(d->treeHost);
}

// Docked on the left at the width of the previous host, the whole height
// beside the table windows and the tips panel.
void MDIForm1::dockTreeHost(const QRect &place) {
    parkMdiChild();
    d->treeHost->pane()->setTreeWindow(d->treeWindow);
    d->treeHost->StatusBar1()->hide();
    if (d->treeHost->isFloating())
        d->treeHost->setFloating(false);
    if (d->treeHost->isFloating() || dockWidgetArea(d->treeHost) != Qt::LeftDockWidgetArea) {
        removeDockWidget(d->treeHost);
        addDockWidget(Qt::LeftDockWidgetArea, d->treeHost);
    }
    d->treeHost->show();
    if (place.width() > 0)
        resizeDocks({d->treeHost}, {place.width()}, Qt::Horizontal);
}

// A child window where the previous host stood, kept inside the area of
// the table windows.
void MDIForm1::fenceTreeHost(const QRect &place) {
    d->treeHost->hide();
    if (d->mdiChild->mdiArea() != d->mdiArea)
        d->mdiArea->addSubWindow(d->mdiChild);
    d->mdiChild->pane()->setTreeWindow(d->treeWindow);
    d->mdiChild->StatusBar1()->show();
    // Its picture is the tree's root, as a table window shows its table's.
    if (const forms::ImageListPtr images = d->treeView->ImageList())
        d->mdiChild->setWindowIcon(images->icon(std::int16_t(imgRoot)));
    if (d->mdiChild->isMinimized() || d->mdiChild->isMaximized())
        d->mdiChild->showNormal();
    QWidget *viewport = d->mdiArea->viewport();
    d->mdiChild->setGeometry(
        fencedRect(QRect(viewport->mapFromGlobal(place.topLeft()), place.size())));
    d->mdiChild->show();
    d->mdiArea->setActiveSubWindow(d->mdiChild);
}

// A rectangle of the area of the table windows, kept inside it; the room a
// docked host has just left counts to the area.
QRect MDIForm1::fencedRect(const QRect &place) {
    // Before the main window is shown the area has no size yet: the place
    // is kept inside it once it is shown.
    if (!isVisible())
        return place;
    layout()->activate();
    if (QLayout *client = centralWidget()->layout())
        client->activate();
    return clampedTo(place, d->mdiArea->viewport()->size());
}

// A floating tool window where the previous host stood. A docked host the
// user pulls off floats already and follows the pointer: it is left alone.
void MDIForm1::floatTreeHost(const QRect &place, bool free) {
    parkMdiChild();
    d->treeHost->pane()->setTreeWindow(d->treeWindow);
    d->treeHost->StatusBar1()->setVisible(free);
    const bool dragged = d->treeHost->isFloating() && (!free || d->treeHost->isVisible());
    if (dragged)
        return;
    d->treeHost->setFloating(true);
    if (place.isValid())
        d->treeHost->setGeometry(place);
    d->treeHost->show();
    ownFreeHost(d->treeHost, this);
}

// The fenced host leaves the area (and its window list) while another
// host shows the tree window; it keeps its place for the next time.
void MDIForm1::parkMdiChild() {
    if (!d->mdiChild->mdiArea())
        return;
    d->mdiChild->hide();
    d->mdiArea->removeSubWindow(d->mdiChild);
    d->mdiChild->setParent(this);
    d->mdiChild->hide();
}

// A free host lies on its screen: one past the left or right edge moves
// back in, one below the bottom moves up, and its caption never leaves the
// top.
void MDIForm1::keepFreeHostOnScreen() {
    const QScreen *screen = d->treeHost->screen();
    if (!screen || !d->treeHost->isFloating())
        return;
    const QRect available = screen->availableGeometry();
    const QRect host = d->treeHost->frameGeometry();
    QPoint to = host.topLeft();
    if (host.right() > available.right())
        to.setX(available.right() + 1 - host.width());
    if (to.x() < available.left())
        to.setX(available.left());
    if (host.bottom() > available.bottom())
        to.setY(available.bottom() + 1 - host.height());
    if (to.y() < available.top())
        to.setY(available.top());
    if (to != host.topLeft())
        d->treeHost->move(to);
}

// A host dragged off the dock and released with its inside's corner above,
// left of, or with its right edge right of the main window floats; released
// anywhere else, even below the main window, it becomes a child window there.
void MDIForm1::treeHostDragEnded() {
    if (d->treeMode != TreeTemp)
        return;
    const QPoint origin = d->treeHost->widget()->mapToGlobal(QPoint(0, 0));
    const QRect main = frameGeometry();
    const bool outside = main.left() > origin.x() || main.top() > origin.y() ||
                         origin.x() + d->treeHost->width() > main.left() + main.width();
    setTreeMode(outside ? TreeFree : TreeFenced);
}

// The stored place of a fenced or free host (twips); a docked host takes
// only its width, applied before. A free host's place is its place on the
// screen: the desktop puts the main window where it likes at each start,
// so a place counted from the main window's corner would move with it (and
// the desktop settles that corner only after the window is shown).
void MDIForm1::restoreTreeHost() {
    using namespace ShellSettings;
    // The stored rectangle; what is missing keeps the host's own value.
    const auto stored = [](const QRect &now) {
        const int left = forms::twipsToPixelsX(readNumber(TreeLeft, 0));
        const int top =
            forms::twipsToPixelsY(readNumber(TreeTop, forms::pixelsToTwipsY(now.top())));
        const int width =
            forms::twipsToPixelsX(readNumber(TreeWidth, forms::pixelsToTwipsX(now.width())));
        const int height =
            forms::twipsToPixelsY(readNumber(TreeHeight, forms::pixelsToTwipsY(now.height())));
        return QRect(left, top, std::max(width, 1), std::max(height, 1));
    };
    if (d->treeMode == TreeFenced) {
        d->mdiChild->setGeometry(stored(d->mdiChild->geometry()));
        // The area has its size once the main window is shown: a stored
        // place outside it comes back inside then.
        QTimer::singleShot(0, this, [this] {
            if (d->treeMode == TreeFenced)
                d->mdiChild->setGeometry(fencedRect(d->mdiChild->geometry()));
        });
    } else if (d->treeMode == TreeFree) {
        const QRect place = stored(d->treeHost->geometry());
        d->treeHost->setGeometry(place);
        setTreeMode(TreeFree);
        // Shown again once the main window is: the desktop then knows the
        // host as the main window's own and keeps it in front of it, also
        // of a maximized one.
        QTimer::singleShot(0, this, [this, place] {
            if (d->treeMode != TreeFree)
                return;
            d->treeHost->hide();
            d->treeHost->setGeometry(place);
            d->treeHost->show();
            ownFreeHost(d->treeHost, this);
            setTreeMode(TreeFree);
        });
    }
}

// The place of the host of the current mode; nothing while the tree
// window is off or being dragged.
void MDIForm1::saveTreeHost() {
    using namespace ShellSettings;
    const Batch batch;
    QRect place;
    switch (d->treeMode) {
    case TreeDocked:
        place = d->treeHost->geometry();
        break;
    case TreeFree:
        place = d->treeHost->geometry();
        break;
    case TreeFenced:
        place = d->mdiChild->geometry();
        break;
    default:
        return;
    }
    writeNumber(TreeTop, forms::pixelsToTwipsY(place.top()));
    writeNumber(TreeLeft, forms::pixelsToTwipsX(place.left()));
    writeNumber(TreeHeight, forms::pixelsToTwipsY(place.height()));
    writeNumber(TreeWidth, forms::pixelsToTwipsX(place.width()));
}

} // namespace tessary
