// The main window's toolbar, View, Windows and Help menus as the user meets
// them: buttons that follow and run the menu items, parts of the window
// shown and hidden, the tips panel, the launcher entry, the modes the tree
// reads, the arrangement of table windows, help and the about box.
#include "tests/support/shownitem.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "tessary/model/general/viewmodes.h"
#include "tessary/shell/desktopintegration.h"
#include "tessary/shell/frmabout.h"
#include "tessary/shell/shellsettings.h"
#include "tessary/shell/tippanel.h"

#include "platform/forms/app.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"
#include "platform/sys/help.h"
#include "platform/sys/settings.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/tessaryfixture.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using testsupport::chooseMenu;
using testsupport::closeMenus;
using testsupport::TessaryFixture;
using testsupport::toolButton;
namespace Keys = tessary::ShellSettings;

// The marker tells a key that was never written from one stored with a value such as "0"; the tips
// tests need that difference.
QString stored(const QString &key) {
    return sys::GetSetting(Keys::AppName, Keys::Section, key, QStringLiteral("<missing>"));
}

// Every test gets its own database file and a program started on it. The window pointer is only
// borrowed: a test that quits the program must take the pointer of the next start before it
// touches the window again.
class MainWindowView : public ::testing::Test {
protected:
    // A failed assertion here keeps the test's body from running, so the tests may use the window
    // without checking it again.
    void SetUp() override {
        file = program.makeDatabase();
        window = testsupport::startOn(program, file);
        ASSERT_NE(window, nullptr);
        // One turn of the event loop handles the pending show and layout events, so that geometry
        // read by a test is settled.
        QTest::qWait(1);
    }
    // The help window is reached through sys and not through the main window, so it is closed
    // here, after a failed test too, and cannot stand open in the next one.
    void TearDown() override { sys::CloseAllHelp(); }

    // Members go in reverse order: the answerer declared below is destroyed before the program.
    TessaryFixture program;
    forms::ScriptedAnswerer user; // no question unless the test expects one
    QString file;
    tessary::MDIForm1 *window = nullptr;
};

// Each button is looked up by its action's object name, which is also the key it is listed under.
// The names are gathered in the toolbar's order, so one comparison at the end finds a button that
// is missing, added or moved.
TEST_F(MainWindowView, TheToolbarShowsItsButtonsWithTipsAndPictures) {
    const QStringList keys{QStringLiteral("FNOleDbConnection"),
                           QStringLiteral("FNFileDatabase"),
                           QStringLiteral("FOpen"),
                           QStringLiteral("FProperties"),
                           QStringLiteral("TCreateTable"),
                           QStringLiteral("TExport"),
                           QStringLiteral("TStruct"),
                           QStringLiteral("TOpenCommand"),
                           QStringLiteral("ECopy"),
                           QStringLiteral("EPaste"),
                           QStringLiteral("VConnections"),
                           QStringLiteral("HHelp")};
    QStringList shown;
    int separators = 0;
    for (QAction *action : window->ToolBar1()->actions()) {
        // Separators are actions too, but have no button to look up, so they are only counted.
        if (action->isSeparator()) {
            ++separators;
            continue;
        }
        shown << action->objectName();
        QToolButton *button = toolButton(window, action->objectName());
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        // An icon without a picture gives a null pixmap, and that gives a null image.
        EXPECT_FALSE(button->icon().pixmap(16, 16).toImage().isNull());
        EXPECT_FALSE(action->toolTip().isEmpty());
        // Inside the toolbar, not cut off.
        EXPECT_TRUE(window->ToolBar1()->rect().contains(button->geometry()));
    }
    EXPECT_EQ(shown, keys);
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(toolButton(window, QStringLiteral("FOpen"))->toolTip(),
              QStringLiteral("Open File..."));
    EXPECT_EQ(toolButton(window, QStringLiteral("TOpenCommand"))->toolTip(),
              QStringLiteral("SQL..."));
    // The toolbar stands above the table windows' area.
    EXPECT_LE(window->ToolBar1()->geometry().bottom(),
              window->mdiArea()->mapTo(window, QPoint(0, 0)).y());
}

// The item is switched directly and SetEnableToolbarButtons then brings the buttons in line.
// "FOpen" is looked at as well, to show that the call follows each item and does not switch the
// toolbar as a whole.
TEST_F(MainWindowView, ToolbarButtonsFollowTheirMenuItemsAndRunThem) {
    QAction *design = window->menuItem(QStringLiteral("mnuTStruct"));
    design->setEnabled(false);
    window->SetEnableToolbarButtons();
    EXPECT_FALSE(toolButton(window, QStringLiteral("TStruct"))->isEnabled());
    EXPECT_TRUE(toolButton(window, QStringLiteral("FOpen"))->isEnabled());
    design->setEnabled(true);
    window->SetEnableToolbarButtons();
    EXPECT_TRUE(toolButton(window, QStringLiteral("TStruct"))->isEnabled());

    // "Open File..." runs File > Open: its dialog comes up.
    user.cancel();
    QTest::mouseClick(toolButton(window, QStringLiteral("FOpen")), Qt::LeftButton);
    // The size is asserted, not just expected, because the next line reads the first entry.
    ASSERT_EQ(user.asked().size(), 1u);
    EXPECT_EQ(user.asked()[0].kind, forms::PromptKind::OpenFile);
    // A button whose item does nothing yet does nothing.
    QTest::mouseClick(toolButton(window, QStringLiteral("ECopy")), Qt::LeftButton);
    // The count is still the one prompt from "FOpen", so the click on "ECopy" brought up nothing.
    EXPECT_EQ(user.asked().size(), 1u);
}

// The button is checked while the tree is visible. From the docked start, the first click goes to
// mode 0 and the second back to mode 1, the one in use before; the menu's mode items must show the
// same at each step.
TEST_F(MainWindowView, TheConnectionsButtonSwitchesTheTreeOffAndBackToItsLastMode) {
    QToolButton *button = toolButton(window, QStringLiteral("VConnections"));
    ASSERT_TRUE(window->frmFree()->isVisible());
    EXPECT_TRUE(button->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(window->frmFree()->isVisible());
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVCMode(0)"))->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(window->frmFree()->isVisible());
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVCMode(1)"))->isChecked());

    // View > Connections > Off, then > Docked, through the menus.
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVConnections"),
                        QStringLiteral("mnuVCMode(0)")});
    EXPECT_FALSE(window->frmFree()->isVisible());
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVConnections"),
                        QStringLiteral("mnuVCMode(1)")});
    EXPECT_TRUE(window->frmFree()->isVisible());
    // The modes exclude one another, so choosing Docked has to take the check off Off.
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVCMode(0)"))->isChecked());
}

// Pairs a View item with a function that finds the part it switches, so that one loop can put all
// three through the same steps.
struct Toggle {
    const char *item;
    std::function<QWidget *(tessary::MDIForm1 *)> part;
};

TEST_F(MainWindowView, ViewItemsHideAndShowTheToolbarStatusBarAndTips) {
    const Toggle toggles[] = {
        {"mnuVToolbar", [](tessary::MDIForm1 *w) -> QWidget * { return w->ToolBar1(); }},
        {"mnuVStatusbar", [](tessary::MDIForm1 *w) -> QWidget * { return w->StatusBar1(); }},
        {"mnuVTips", [](tessary::MDIForm1 *w) -> QWidget * { return w->picTip(); }},
    };
    for (const Toggle &toggle : toggles) {
        SCOPED_TRACE(toggle.item);
        const QString name = QString::fromLatin1(toggle.item);
        QWidget *part = toggle.part(window);
        ASSERT_TRUE(part->isVisible());
        ASSERT_TRUE(window->menuItem(name)->isChecked());
        // Measured while the part is still shown, as the height to compare with once it is hidden.
        const int areaHeight = window->mdiArea()->height();
        // Of the three items only the tips ask a question when switched off. No leaves the start
        // setting alone, and the answer has to be queued before the menu is chosen.
        if (name == u"mnuVTips")
            user.answerMessage(forms::vbNo);
        chooseMenu(window, {QStringLiteral("mnuView"), name});
        EXPECT_FALSE(part->isVisible());
        EXPECT_FALSE(window->menuItem(name)->isChecked());
        // The table windows get the room.
        QTest::qWait(1);
        // Equal height passes too: the area must not shrink, but how much it gains is left open.
        EXPECT_GE(window->mdiArea()->height(), areaHeight);
        chooseMenu(window, {QStringLiteral("mnuView"), name});
        EXPECT_TRUE(part->isVisible());
        EXPECT_TRUE(window->menuItem(name)->isChecked());
    }
    // Nothing left over means that the tips' question came up and used its answer.
    EXPECT_EQ(user.remaining(), 0u);
}

// Follows the stored setting through three states: missing after the close button, "-1" after
// switching on through the menu, and "0" after switching off with Yes. The last part restarts the
// program to see that "0" is obeyed.
TEST_F(MainWindowView, SwitchingTheTipsOffAsksWhetherToKeepThemOffAtTheNextStart) {
    // The close button hides the panel for this run only.
    QToolBar *tips = window->picTip()->tbrTip();
    // The panel's toolbar holds the close button at position 0 and the next tip at position 1;
    // these tests rely on that order.
    QTest::mouseClick(tips->widgetForAction(tips->actions().at(0)), Qt::LeftButton);
    EXPECT_FALSE(window->picTip()->isVisible());
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVTips"))->isChecked());
    EXPECT_EQ(stored(Keys::Tips), QStringLiteral("<missing>"));

    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVTips")});
    EXPECT_TRUE(window->picTip()->isVisible());
    EXPECT_EQ(stored(Keys::Tips), QStringLiteral("-1"));

    testsupport::MessageBoxSeen seen;
    // The box is read at the moment it is answered, during chooseMenu, so the fields of seen are
    // filled only after that call returns.
    user.answerMessage(forms::vbYes, testsupport::readMessageBox(seen));
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVTips")});
    EXPECT_EQ(seen.title, QStringLiteral("Tips"));
    EXPECT_EQ(seen.text, QStringLiteral("The Tips window has been switched off.\n\n"
                                        "Do you want to suppress it on startup, too?"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    // The button captions are compared in this order, so No is expected ahead of Yes.
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_EQ(stored(Keys::Tips), QStringLiteral("0"));

    ASSERT_TRUE(program.quit());
    // The file is passed as on a command line, in quotes, so that a path with spaces stays one
    // argument.
    window = program.start(u'"' + file + u'"');
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->picTip()->isVisible());
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVTips"))->isChecked());
}

TEST_F(MainWindowView, TheTipsPanelShowsATipAndTheNextOne) {
    QTextBrowser *tip = window->picTip()->tipWindow();
    const QString first = tip->toPlainText();
    EXPECT_TRUE(first.startsWith(QStringLiteral("Did you know...")));
    QToolBar *tips = window->picTip()->tbrTip();
    QTest::mouseClick(tips->widgetForAction(tips->actions().at(1)), Qt::LeftButton);
    const QString second = tip->toPlainText();
    EXPECT_TRUE(second.startsWith(QStringLiteral("Did you know...")));
    EXPECT_NE(second, first);
    // Help > Next Tip also brings the panel back.
    window->picTip()->hide();
    // Hiding the panel and clearing the check by hand gives the switched-off state without the
    // question that the View item would ask.
    window->menuItem(QStringLiteral("mnuVTips"))->setChecked(false);
    chooseMenu(window, {QStringLiteral("mnuHelp"), QStringLiteral("mnuHTipOfTheDay")});
    EXPECT_TRUE(window->picTip()->isVisible());
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVTips"))->isChecked());
    // The menu item does both jobs at once: it shows the panel and moves on to a further tip.
    EXPECT_NE(tip->toPlainText(), second);
    // The strip with the buttons stands at the panel's right edge.
    const QWidget *strip = window->picTip()->findChild<QWidget *>(QStringLiteral("picTipTool"));
    EXPECT_EQ(strip->geometry().right(), window->picTip()->rect().right());
    // The tip's text ends before the strip begins, so the two never overlap.
    EXPECT_LT(tip->geometry().right(), strip->geometry().left());
}

// Each start shows the tip after the one shown last, not the same first tip.
TEST_F(MainWindowView, TheNextStartShowsTheTipAfterTheLastOneShown) {
    QTextBrowser *tip = window->picTip()->tipWindow();
    // Collects every tip shown so far. Two come from the first run; the first restart must add a
    // third and the second a fourth, so the help needs at least four different tips for this to
    // pass.
    QStringList seen{tip->toPlainText()};
    QToolBar *tips = window->picTip()->tbrTip();
    QTest::mouseClick(tips->widgetForAction(tips->actions().at(1)), Qt::LeftButton);
    seen << tip->toPlainText();
    ASSERT_TRUE(program.quit());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        window = testsupport::startOn(program, file);
        ASSERT_NE(window, nullptr);
        const QString first = window->picTip()->tipWindow()->toPlainText();
        EXPECT_TRUE(first.startsWith(QStringLiteral("Did you know...")));
        EXPECT_FALSE(seen.contains(first)) << first.toStdString();
        seen << first;
        // Quitting belongs to the loop, since the next pass starts the program again on the same
        // file.
        ASSERT_TRUE(program.quit());
    }
}

TEST_F(MainWindowView, DraggingTheTipsPanelsTopEdgeResizesItWithinItsLimits) {
    tessary::TipPanel *panel = window->picTip();
    // The bottom edge in the window's coordinates, kept to show that dragging moves the top edge
    // only.
    const int bottom = panel->mapTo(window, QPoint(0, panel->height())).y();
    // One pixel below the panel's top, halfway across, where the drag takes hold.
    const QPoint edge(panel->width() / 2, 1);
    // Pressed on the edge, moved with the button held, let go where it
    // went (in the window's coordinates, as the panel moves meanwhile).
    auto drag = [&](int dy) {
        // Worked out before the button goes down, because the panel's own coordinates shift as
        // soon as it is resized.
        const QPoint to = panel->mapTo(window, edge + QPoint(0, dy));
        QTest::mousePress(panel, Qt::LeftButton, {}, edge);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        QTest::qWait(1);
    };
    // The panel's top follows the pointer.
    const int before = panel->height();
    drag(-60);
    // The edge is at y = 1, so a drag by -60 ends at 1 - 60 = -59 in the panel's old coordinates.
    // The top rises by 59 pixels and the height grows by the same 59.
    EXPECT_EQ(panel->height(), before - (edge.y() - 60));
    EXPECT_EQ(panel->mapTo(window, QPoint(0, panel->height())).y(), bottom);
    // Never lower than 360 twips.
    drag(panel->height());
    // Dragged down by its whole height, the pointer ends one pixel below the panel's bottom.
    // Followed exactly, that would give a height of -1, so the result has to be the lower limit.
    EXPECT_EQ(panel->height(), tessary::TipPanel::minimumPanelHeight());
    // Never so high that the table windows lose their least height.
    drag(-2000);
    EXPECT_GE(window->mdiArea()->height(), window->mdiArea()->minimumHeight());
    // Without a limit the drag would add 1999 pixels to the height, giving 2000 or more for any
    // visible panel, so a smaller value shows that the drag was stopped.
    EXPECT_LT(panel->height(), 2000);
}

// Goes off, on, off and on again. Each change must reach the global flag, the item's check, the
// title of the table menu, the create menu and the folders in the tree, with the selected branch
// still selected and expanded after the tree is read again.
TEST_F(MainWindowView, ProfessionalModeShowsNewObjectNamesTheMenuObjectAndKeepsTheSelection) {
    // Each run starts with the mode off.
    EXPECT_FALSE(tessary::Global::IsProfessionalMode());
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVProfessional"))->isChecked());
    EXPECT_EQ(window->menu(QStringLiteral("mnuTable"))->title(), QStringLiteral("&Table"));
    EXPECT_FALSE(window->menu(QStringLiteral("mnuTCreateObject"))->menuAction()->isVisible());
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVProfessional")});
    ASSERT_TRUE(tessary::Global::IsProfessionalMode());
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVProfessional"))->isChecked());
    EXPECT_EQ(window->menu(QStringLiteral("mnuTable"))->title(), QStringLiteral("&Object"));
    EXPECT_TRUE(window->menu(QStringLiteral("mnuTCreateObject"))->menuAction()->isVisible());
    testsupport::ShownItem connection =
        testsupport::ShownItem::topLevel(window->treeView(), 0).child(0);
    ASSERT_TRUE(connection.isValid());
    forms::TreeView *tree = window->treeView();
    // The click selects the connection and the Right key expands it, so that its folders are there
    // to be listed.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, connection.rect().center());
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(connection.isExpanded());
    const QString selected = testsupport::ShownItem::current(tree).text(0);
    // Captures connection by reference: once connection is assigned anew after a reread of the
    // tree, the same function lists the folders of the new branch.
    auto folders = [&] {
        QStringList texts;
        for (int i = 0; i < connection.childCount(); ++i)
            texts << connection.child(i).text(0);
        return texts;
    };
    EXPECT_TRUE(folders().contains(QStringLiteral("Triggers")));

    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVCompareScriptFiles")});
    // Switched on only so that there is something to reset: leaving professional mode must clear
    // this flag, uncheck its item and disable it.
    EXPECT_TRUE(tessary::Global::IsCompareScriptFiles());
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVProfessional")});
    EXPECT_FALSE(tessary::Global::IsProfessionalMode());
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVProfessional"))->isChecked());
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVCompareScriptFiles"))->isChecked());
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVCompareScriptFiles"))->isEnabled());
    EXPECT_FALSE(tessary::Global::IsCompareScriptFiles());
    EXPECT_EQ(window->menu(QStringLiteral("mnuTable"))->title(), QStringLiteral("&Table"));
    EXPECT_FALSE(window->menu(QStringLiteral("mnuTCreateObject"))->menuAction()->isVisible());
    // The branch was read again without the dialect's objects; the
    // selection stays where it was, expanded.
    connection = testsupport::ShownItem::topLevel(tree, 0).child(0);
    EXPECT_FALSE(folders().contains(QStringLiteral("Triggers")));
    EXPECT_EQ(testsupport::ShownItem::current(tree).text(0), selected);
    EXPECT_TRUE(testsupport::ShownItem::current(tree).isExpanded());

    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVProfessional")});
    EXPECT_TRUE(tessary::Global::IsProfessionalMode());
    EXPECT_EQ(window->menu(QStringLiteral("mnuTable"))->title(), QStringLiteral("&Object"));
    EXPECT_TRUE(window->menu(QStringLiteral("mnuTCreateObject"))->menuAction()->isVisible());
    // Coming back enables the item again; whether it is checked is not looked at here.
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVCompareScriptFiles"))->isEnabled());
    // The mode change rereads the branch, so the item is looked up afresh before its folders are
    // listed.
    connection = testsupport::ShownItem::topLevel(tree, 0).child(0);
    EXPECT_TRUE(folders().contains(QStringLiteral("Triggers")));
}

TEST_F(MainWindowView, QuickLaunchWritesAndRemovesTheLauncherEntry) {
    const QString entry = tessary::DesktopIntegration::quickLaunchPath();
    // The entry has to lie under the fixture's own data folder, so that the steps below, which
    // delete that folder, never reach the desktop of whoever runs the tests.
    EXPECT_TRUE(entry.startsWith(program.dataHome()));
    // With an entry already there, choosing the item would remove it instead of writing it.
    ASSERT_FALSE(QFile::exists(entry));
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVQuickLaunch")});
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVQuickLaunch"))->isChecked());
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(
        "Comment=The Universal Database Editor - Enjoy the magic of connectivity!\n")));
    // The program's path stands in quotes, so that a path with spaces is still read as one
    // command.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() +
                              QStringLiteral("\"\n")));
    f.close();

    // The next start finds it and checks the item.
    ASSERT_TRUE(program.quit());
    window = program.start(u'"' + file + u'"');
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVQuickLaunch"))->isChecked());
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVQuickLaunch")});
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVQuickLaunch"))->isChecked());

    // A folder that cannot take the entry: the reason, and the check stays.
    const QString applications = QFileInfo(entry).path();
    // The folder has to go first, because a file of the same name cannot be created while it
    // exists. With the file in its place, no entry can be written below that path.
    QDir(applications).removeRecursively();
    QFile blocker(applications);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    testsupport::MessageBoxSeen seen;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVQuickLaunch")});
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // The message must name the entry's full path, so the user can see what could not be written.
    EXPECT_TRUE(seen.text.contains(entry)) << seen.text.toStdString();
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVQuickLaunch"))->isChecked());
}

// Three plain labels stand in for table windows, as the menu works on whatever subwindows the area
// holds. The list keeps them in the order they were added, and the checks on position and
// numbering depend on that order.
TEST_F(MainWindowView, TheWindowsMenuArrangesAndListsTheTableWindows) {
    QMdiArea *area = window->mdiArea();
    QList<QMdiSubWindow *> windows;
    // The ampersand in the last caption is there for the window list, where it must be shown and
    // not taken as a shortcut mark.
    for (const char *caption : {"Category", "Product", "Order & Line"}) {
        // The area wraps each label in a subwindow and owns it, so nothing is deleted here.
        auto *w = area->addSubWindow(new QLabel(QString::fromLatin1(caption)));
        w->setWindowTitle(QString::fromLatin1(caption));
        w->show();
        windows << w;
    }
    const QRect viewport = area->viewport()->rect();
    chooseMenu(window, {QStringLiteral("mnuWindows"), QStringLiteral("mnuTileVertical")});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i]->geometry().top(), 0);
        EXPECT_EQ(windows[i]->height(), viewport.height());
        // The windows share the width evenly from left to right: in an area 900 pixels wide they
        // start at 0, 300 and 600. One pixel either way allows for rounding when the width does
        // not divide by three.
        EXPECT_NEAR(windows[i]->geometry().left(), viewport.width() * i / 3, 1);
    }
    chooseMenu(window, {QStringLiteral("mnuWindows"), QStringLiteral("mnuTileHorizontal")});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i]->geometry().left(), 0);
        EXPECT_EQ(windows[i]->width(), viewport.width());
        // The same division from top to bottom, with the height: at 600 pixels the tops are 0, 200
        // and 400.
        EXPECT_NEAR(windows[i]->geometry().top(), viewport.height() * i / 3, 1);
    }
    chooseMenu(window, {QStringLiteral("mnuWindows"), QStringLiteral("mnuCascade")});
    EXPECT_LT(windows[0]->geometry().top(), windows[1]->geometry().top());

    // The list names every window; choosing one activates it.
    QMenu *menu = chooseMenu(window, {QStringLiteral("mnuWindows")}, true);
    ASSERT_NE(menu, nullptr);
    QStringList listed;
    QAction *product = nullptr;
    for (QAction *a : menu->actions()) {
        // All window entries share one object name, and a separator may carry it as well, so
        // separators are left out.
        if (a->objectName() == u"mnuWindowList" && !a->isSeparator()) {
            listed << a->text();
            if (a->text().contains(QStringLiteral("Product")))
                product = a;
        }
    }
    // A single ampersand marks the digit as the shortcut key; the doubled one is how a menu shows
    // a plain ampersand.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("&1 Category"), QStringLiteral("&2 Product"),
                                   QStringLiteral("&3 Order && Line")}));
    ASSERT_NE(product, nullptr);
    // Clicked at the place where the entry is drawn, as a user would, and not triggered through
    // the action.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(product).center());
    EXPECT_EQ(area->activeSubWindow(), windows[1]);

    // Only the first and the third window become icons; the second stays as it is and must not
    // leave a gap in the row that is checked below.
    windows[0]->showMinimized();
    windows[2]->showMinimized();
    chooseMenu(window, {QStringLiteral("mnuWindows"), QStringLiteral("mnuArrangeIcons")});
    EXPECT_EQ(windows[0]->geometry().bottom(), viewport.bottom());
    EXPECT_EQ(windows[2]->geometry().top(), windows[0]->geometry().top());
    // A rectangle's right() is its last pixel inside, so icons standing side by side differ by
    // one: one that ends at 159 is followed by one starting at 160.
    EXPECT_GE(windows[2]->geometry().left(), windows[0]->geometry().right());
}

TEST_F(MainWindowView, HelpOpensTheProgramsHelpOrSaysWhichFileIsMissing) {
    chooseMenu(window, {QStringLiteral("mnuHelp"), QStringLiteral("mnuHHelp")});
    QTextBrowser *help = sys::helpBrowser();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->window()->isVisible());
    EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("Opening a database")));

    // The application object is shared by the whole process, so the help file's path is kept and
    // put back for the tests that follow.
    const QString saved = forms::App().HelpFile();
    // The folder named here is not created, so opening the file has to fail.
    const QString missing = program.path(QStringLiteral("nohelp/Tessary.chm"));
    forms::App().setHelpFile(missing);
    QStringList messages;
    // One answer for each of the two menu choices below; both add to the same list, which
    // therefore keeps the order of the messages.
    user.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { messages << p.text; });
    user.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { messages << p.text; });
    chooseMenu(window, {QStringLiteral("mnuHelp"), QStringLiteral("mnuHHelp")});
    chooseMenu(window, {QStringLiteral("mnuHelp"), QStringLiteral("mnuHTipOfTheDay")});
    forms::App().setHelpFile(saved);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Error opening ") + missing,
                                     QStringLiteral("Error opening ") + missing}));
    // The tips panel stays, empty.
    EXPECT_TRUE(window->picTip()->isVisible());
    EXPECT_TRUE(window->picTip()->tipWindow()->toPlainText().isEmpty());
}

TEST_F(MainWindowView, HelpAboutShowsTheProgramsVersion) {
    // A copy of the whole object, since applyVersionInformation changes the shared one.
    const forms::AppObject saved = forms::App();
    tessary::applyVersionInformation(); // as the program's start does
    QStringList seen;
    // Runs while the dialog is open: the title and labels are read first, then the click on OK
    // closes it and lets chooseMenu return.
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        seen << prompt.dialog->windowTitle()
             << prompt.dialog->findChild<QLabel *>(QStringLiteral("lblProduct"))->text()
             << prompt.dialog->findChild<QLabel *>(QStringLiteral("lblVersion"))->text();
        QTest::mouseClick(prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")),
                          Qt::LeftButton);
    });
    chooseMenu(window, {QStringLiteral("mnuHelp"), QStringLiteral("mnuAbout")});
    // Built before the saved object is put back, because afterwards the numbers would no longer be
    // the ones the dialog showed.
    const QString version = QStringLiteral("Version %1.%2.%3")
                                .arg(forms::App().Major())
                                .arg(forms::App().Minor())
                                .arg(forms::App().Revision());
    forms::App() = saved;
    // Guards the three reads by index below, in case the dialog never came up.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], QStringLiteral("About Corvane Tessary"));
    EXPECT_EQ(seen[1], QStringLiteral("Tessary"));
    EXPECT_EQ(seen[2], version);
}

TEST_F(MainWindowView, TheWindowKeepsRoomForTheTableWindows) {
    // Far smaller than the contents allow, so what is measured afterwards is the least size that
    // the layout grants.
    window->resize(40, 40);
    QTest::qWait(1);
    EXPECT_GE(window->mdiArea()->height(), window->mdiArea()->minimumHeight());
    EXPECT_GE(window->mdiArea()->width(), window->mdiArea()->minimumWidth());
    // A twip is 1/1440 of an inch: at 96 dots per inch 15 twips make a pixel, and 1000 twips come
    // to about 67.
    EXPECT_GE(window->mdiArea()->minimumHeight(), forms::twipsToPixelsY(1000));
}

// A window of the user's size, not maximized: the status line lies whole
// along its bottom, below everything else, high enough for its text.
TEST_F(MainWindowView, TheStatusLineIsWholeInAWindowThatIsNotMaximized) {
    QStatusBar *bar = window->StatusBar1();
    for (const QSize size : {QSize(1024, 700), QSize(900, 600), QSize(800, 560)}) {
        SCOPED_TRACE(size.width());
        window->showNormal();
        window->resize(size);
        // Chosen twice, the item hides the bar and shows it again, so that the bar is laid out
        // anew at each size.
        chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVStatusbar")});
        chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVStatusbar")});
        window->setStatusText(QStringLiteral("Reading SchemaInfo..."));
        // The window system may apply a new size later than the call, so the wait goes on until
        // the bar is shown and the size is the one asked for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && window->size() == size; }));
        QApplication::processEvents();
        EXPECT_FALSE(window->isMaximized());
        const QRect place = bar->geometry();
        // Three lower bounds, of which the largest decides: the bar's own size hint, 375 twips (25
        // pixels at 96 dots per inch) and the height of the font with 4 pixels to spare.
        EXPECT_GE(place.height(), bar->sizeHint().height());
        EXPECT_GE(place.height(), forms::twipsToPixelsY(375));
        EXPECT_GE(place.height(), bar->fontMetrics().height() + 4);
        EXPECT_TRUE(window->rect().contains(place));
        EXPECT_EQ(place.bottom(), window->rect().bottom());
        EXPECT_EQ(place.width(), window->width());
        // The cast gives both entries the same pointer type, which the braced list needs.
        for (const QWidget *above :
             {window->centralWidget(), static_cast<QWidget *>(window->frmFree())})
            EXPECT_LE(above->geometry().bottom(), place.top() - 1)
                << above->objectName().toStdString();
        // The width tells the pictures apart, as in statusline-1024.png.
        const QString name = QStringLiteral("/statusline-%1.png").arg(size.width());
        EXPECT_TRUE(window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER) + name));
    }
    window->setStatusText(QString());
}

// Pictures of the window on the sample database, to look at.
TEST(MainWindowPictures, TheSampleWithItsMenusOpen) {
    const QString sql = QStringLiteral(TESSARY_SAMPLE_SQL);
    // The sample is built with the sqlite3 command line program. Where it is not installed the
    // test is skipped, before the program is started.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed";
    TessaryFixture program;
    forms::ScriptedAnswerer user;
    const QString sample = program.path(QStringLiteral("sample.sqlite"));
    QProcess make;
    // The script goes in through standard input, and sqlite3 creates the database at the path it
    // is given.
    make.setStandardInputFile(sql);
    make.start(QStringLiteral("sqlite3"), {sample});
    // Waits up to 30 seconds. The exit code is looked at only after that, since it means nothing
    // while the process is running.
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    tessary::MDIForm1 *window = program.start(u'"' + sample + u'"');
    ASSERT_NE(window, nullptr);
    // A fixed size keeps the pictures comparable from one run to the next.
    window->resize(1024, 700);
    forms::TreeView *tree = window->treeView();
    testsupport::ShownItem connection = testsupport::ShownItem::topLevel(tree, 0).child(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, connection.rect().center());
    QTest::keyClick(tree, Qt::Key_Right);
    // A short wait lets the expanded tree be painted before the picture is taken.
    QTest::qWait(20);
    const QString folder = QStringLiteral(TESSARY_GRAB_FOLDER);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/mainwindow.png")));
    for (const char *menu : {"mnuFile", "mnuView", "mnuWindows"}) {
        chooseMenu(window, {QString::fromLatin1(menu)}, true);
        QTest::qWait(20);
        EXPECT_TRUE(testsupport::pictureWithMenus(window).save(
            folder + QStringLiteral("/mainwindow_%1.png").arg(QLatin1String(menu))));
        // The menu was left open for its picture and has to be closed before the next one is
        // opened.
        closeMenus(window);
    }
    // The path ends at a submenu here, so the picture shows the View menu with its Connections
    // menu open.
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVConnections")}, true);
    QTest::qWait(20);
    EXPECT_TRUE(testsupport::pictureWithMenus(window).save(
        folder + QStringLiteral("/mainwindow_connections.png")));
    closeMenus(window);
}

} // namespace
