// The main window's View, Windows and Help menus: showing and hiding its
// parts, the tips panel, the desktop shortcut, the modes the model reads,
// arranging the table windows, help and the about box.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/model/general/viewmodes.h"
#include "tessary/shell/desktopintegration.h"
#include "tessary/shell/frmabout.h"
#include "tessary/shell/shellsettings.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include "platform/forms/app.h"
#include "platform/forms/promptservice.h"
#include "platform/sys/help.h"
#include "platform/vb/err.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>

#include <functional>

namespace tessary {

namespace {

const QString tipTopic = QStringLiteral("Tip.htm");

// The items of the window list that the Windows menu carries below its own.
const QString windowListName = QStringLiteral("mnuWindowList");

} // namespace

void MDIForm1::setViewHandlers() {
    setMenuHandler(QStringLiteral("mnuVCMode"), [this](int index) { mnuVCMode_Click(index); });
    setMenuHandler(QStringLiteral("mnuVToolbar"), [this](int) {
        d->toolBar->setVisible(menuItem(QStringLiteral("mnuVToolbar"))->isChecked());
    });
    setMenuHandler(QStringLiteral("mnuVStatusbar"), [this](int) {
        d->statusBar->setVisible(menuItem(QStringLiteral("mnuVStatusbar"))->isChecked());
    });
    setMenuHandler(QStringLiteral("mnuVTips"), [this](int) { toggleTips(); });
    setMenuHandler(QStringLiteral("mnuVQuickLaunch"), [this](int) { toggleQuickLaunch(); });
    setMenuHandler(QStringLiteral("mnuVProfessional"), [this](int) { mnuVProfessional_Click(); });
    setMenuHandler(QStringLiteral("mnuVCompareScriptFiles"),
                   [](int) { Global::SetCompareScriptFiles(!Global::IsCompareScriptFiles()); });

    connect(d->tipPanel, &TipPanel::closeClicked, this, [this] {
        menuItem(QStringLiteral("mnuVTips"))->setChecked(false);
        d->tipPanel->hide();
    });
    connect(d->tipPanel, &TipPanel::nextClicked, this, [this] { ShowTipWindow(); });
}

TipPanel *MDIForm1::picTip() const {
    return d->tipPanel;
}

void MDIForm1::mnuVCMode_Click(int index) {
    if (index == TreeOff && d->treeMode == TreeOff)
        setTreeMode(d->lastTreeMode);
    else
        setTreeMode(index);
}

void MDIForm1::mnuVProfessional_Click() {
    Global::SetProfessionalMode(!Global::IsProfessionalMode());
}

// The check has already been toggled by the menu: the panel follows it, and
// switching it off may also switch it off for the next start.
void MDIForm1::toggleTips() {
    using namespace ShellSettings;
    const bool on = menuItem(QStringLiteral("mnuVTips"))->isChecked();
    d->tipPanel->setVisible(on);
    write(Tips, QStringLiteral("-1"));
    if (on) {
        if (!d->firstTipShown)
            ShowTipWindow();
        return;
    }
    if (forms::MsgBox(QStringLiteral("The Tips window has been switched off.\n\n"
                                     "Do you want to suppress it on startup, too?"),
                      forms::vbYesNo + forms::vbQuestion + forms::vbDefaultButton2,
                      QStringLiteral("Tips")) == forms::vbYes)
        write(Tips, QStringLiteral("0"));
}

void MDIForm1::mnuHTipOfTheDay_Click() {
    ShowTipWindow();
    QAction *tips = menuItem(QStringLiteral("mnuVTips"));
    if (!tips->isChecked()) {
        tips->setChecked(true);
        toggleTips();
    }
}

bool MDIForm1::ShowTipWindow() {
    d->firstTipShown = true;
    const QString helpFile = forms::App().HelpFile();
    const QUrl page = sys::helpTopicUrl(helpFile, tipTopic);
    const QStringList tips =
        page.isLocalFile() ? TipPanel::tipsOf(page.toLocalFile()) : QStringList();
    if (tips.isEmpty()) {
        d->tipPanel->tipWindow()->clear();
        forms::MsgBox(QStringLiteral("Error opening ") + helpFile, forms::vbOKOnly);
        return false;
    }
    // Each start goes on from the tip after the last one shown, so that
    // the first tip is not the same every time.
    if (d->nextTip < 0)
        d->nextTip = int(ShellSettings::readNumber(ShellSettings::NextTip, 0));
    const int shown = int(std::max<qsizetype>(0, d->nextTip) % tips.size());
    d->tipPanel->tipWindow()->setHtml(tips.at(shown));
    d->nextTip = int((shown + 1) % tips.size());
    ShellSettings::writeNumber(ShellSettings::NextTip, d->nextTip);
    return true;
}

// The launcher entry is made or removed; the check changes only when that
// worked.
void MDIForm1::toggleQuickLaunch() {
    QAction *item = menuItem(QStringLiteral("mnuVQuickLaunch"));
    // The menu toggled the check already: what it showed before is the state.
    const bool wasChecked = !item->isChecked();
    const bool done = vb::resumeNext([&] {
        if (wasChecked)
            DesktopIntegration::removeQuickLaunch();
        else
            DesktopIntegration::createQuickLaunch(QCoreApplication::applicationFilePath());
    });
    if (!done) {
        item->setChecked(wasChecked);
        forms::MsgBox(vb::Err().Description(), forms::vbCritical);
        vb::Err().Clear();
    }
}

void MDIForm1::UpdateQuickLaunchMenu() {
    if (QFileInfo::exists(DesktopIntegration::quickLaunchPath()))
        menuItem(QStringLiteral("mnuVQuickLaunch"))->setChecked(true);
}

void MDIForm1::setWindowsAndHelpHandlers() {
    setMenuHandler(QStringLiteral("mnuCascade"), [this](int) { d->mdiArea->cascadeSubWindows(); });
    setMenuHandler(QStringLiteral("mnuTileHorizontal"), [this](int) { tileWindows(Qt::Vertical); });
    setMenuHandler(QStringLiteral("mnuTileVertical"), [this](int) { tileWindows(Qt::Horizontal); });
    setMenuHandler(QStringLiteral("mnuArrangeIcons"), [this](int) { arrangeIcons(); });
    connect(menu(QStringLiteral("mnuWindows")), &QMenu::aboutToShow, this,
            [this] { updateWindowList(); });
    // Each child window carries a Close action for Ctrl+F4. Reaching across
    // the whole main window, those of two open windows would clash and none
    // would close; kept to the window that holds the focus, Ctrl+F4 closes
    // the active one as its close box does, so that a table window with an
    // edited record asks about it first.
    connect(d->mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        for (QMdiSubWindow *child : d->mdiArea->subWindowList())
            for (QAction *action : child->actions())
                if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    });

    setMenuHandler(QStringLiteral("mnuHHelp"), [](int) {
        const QString helpFile = forms::App().HelpFile();
        if (!sys::ShowHelpContext(helpFile, 0))
            forms::MsgBox(QStringLiteral("Error opening ") + helpFile, forms::vbOKOnly);
    });
    setMenuHandler(QStringLiteral("mnuHTipOfTheDay"), [this](int) { mnuHTipOfTheDay_Click(); });
    setMenuHandler(QStringLiteral("mnuAbout"), [this](int) { frmAbout::Show(this); });
}

// The help file named with its full path; the program's own beside it when
// none was named.
void MDIForm1::resolveHelpFile() {
    QString helpFile = forms::App().HelpFile();
    if (helpFile.isEmpty())
        helpFile = forms::App().Path() + QStringLiteral("/Tessary.chm");
    forms::App().setHelpFile(QFileInfo(helpFile).absoluteFilePath());
}

// Side by side (Qt::Horizontal) or one above the other, each window as
// large as the area allows; minimized windows keep their place.
void MDIForm1::tileWindows(Qt::Orientation orientation) {
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : d->mdiArea->subWindowList()) {
        if (window->isVisible() && !window->isMinimized())
            windows << window;
    }
    if (windows.isEmpty())
        return;
    const QRect area = d->mdiArea->viewport()->rect();
    const auto count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = windows.at(i);
        if (window->isMaximized())
            window->showNormal();
        if (orientation == Qt::Horizontal) {
            const int left = area.width() * i / count;
            window->setGeometry(left, 0, area.width() * (i + 1) / count - left, area.height());
        } else {
            const int top = area.height() * i / count;
            window->setGeometry(0, top, area.width(), area.height() * (i + 1) / count - top);
        }
    }
}

// The minimized windows in a row along the bottom of the area.
void MDIForm1::arrangeIcons() {
    const QRect area = d->mdiArea->viewport()->rect();
    int x = 0;
    int y = -1;
    for (QMdiSubWindow *window : d->mdiArea->subWindowList()) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (y < 0)
            y = area.height() - size.height();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        window->move(x, y);
        x += size.width();
    }
}

// The Windows menu lists the shown table windows below its own items; the
// active one is checked, choosing one activates it. A window kept hidden
// (a lookup's foreign table) is not listed: it could not come forward.
void MDIForm1::updateWindowList() {
    QMenu *windows = menu(QStringLiteral("mnuWindows"));
    for (QAction *old : windows->actions()) {
        if (old->objectName() == windowListName)
            delete old;
    }
    QList<QMdiSubWindow *> open = d->mdiArea->subWindowList();
    open.removeIf([](const QMdiSubWindow *w) { return w->isHidden(); });
    // The SQL windows are windows of their own beside the main window: the
    // one that runs a statement (and takes its Escape) must never be lost
    // behind the others.
    QList<QWidget *> commands;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<frmSqlCommand *>(w) && w->isVisible())
            commands << w;
    if (open.isEmpty() && commands.isEmpty())
        return;
    windows->addSeparator()->setObjectName(windowListName);
    int number = 0;
    const auto addItem = [&](QWidget *window, bool active, std::function<void()> bringForward) {
        ++number;
        QString caption = window->windowTitle();
        caption.replace(u'&', QStringLiteral("&&"));
        QAction *item = windows->addAction(
            number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption) : caption);
        item->setObjectName(windowListName);
        item->setCheckable(true);
        item->setChecked(active);
        connect(item, &QAction::triggered, this, std::move(bringForward));
    };
    for (QMdiSubWindow *window : open) {
        QPointer<QMdiSubWindow> target(window);
        addItem(window, window == d->mdiArea->activeSubWindow(), [this, target] {
            if (target)
                d->mdiArea->setActiveSubWindow(target);
        });
    }
    for (QWidget *window : commands) {
        QPointer<QWidget> target(window);
        addItem(window, window == QApplication::activeWindow(), [target] {
            if (!target)
                return;
            target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
}

} // namespace tessary
