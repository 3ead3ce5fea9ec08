// The tree window's modes as the user meets them: View > Connections moves
// it between its hosts (docked on the left, a child window among the table
// windows, a floating tool window) and keeps its nodes; dragging the docked
// host's caption, its close box and a click on its status bar switch the
// mode; the mode and the host's place come back at the next start.
#include "tests/tessary/shell/mainwindowuser.h"

#include "tessary/shell/frmfree.h"
#include "tessary/shell/frmmdichild.h"
#include "tessary/shell/shellsettings.h"
#include "tessary/shell/tippanel.h"

#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"
#include "platform/sys/settings.h"
#include "tests/support/tessaryfixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace {

using testsupport::chooseMenu;
using testsupport::closeButtonOf;
using testsupport::TessaryFixture;
using testsupport::toolButton;
namespace Keys = tessary::ShellSettings;
using Mode = tessary::MDIForm1::TreeMode;

QString stored(const QString &key) {
    return sys::GetSetting(Keys::AppName, Keys::Section, key, QStringLiteral("<missing>"));
}

struct Dpi96 {
    Dpi96() { forms::setLogicalDpiOverride(96, 96); }
    ~Dpi96() { forms::setLogicalDpiOverride(0, 0); }
};

// A widget's rectangle on the screen.
QRect onScreen(const QWidget *widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

class TreeDocking : public ::testing::Test {
protected:
    void SetUp() override {
        file = program.makeDatabase();
        start(u'"' + file + u'"');
        ASSERT_NE(window, nullptr);
        // The whole main window on the screen, so that a host placed over it
        // is kept where it is.
        const QRect screen = available();
        window->resize(std::min(1024, screen.width() - 40), std::min(700, screen.height() - 40));
        window->move(screen.topLeft() + QPoint(20, 20));
        settle();
        // A branch opened and a table selected, as the user does: the
        // state each host keeps.
        const forms::NodePtr connection = tv->Nodes().find(tessary::RootKey)->Child();
        ASSERT_TRUE(connection);
        expand(connection->Key());
        forms::NodePtr tables;
        for (forms::NodePtr n = connection->Child(); n; n = n->Next())
            if (n->Text() == u"Tables")
                tables = n;
        ASSERT_TRUE(tables);
        expand(tables->Key());
        ASSERT_TRUE(tables->Child());
        // Down from the folder to its second table.
        QTest::keyClick(tv, Qt::Key_Down);
        QTest::keyClick(tv, Qt::Key_Down);
        settle();
        selectedKey = tv->SelectedItem() ? tv->SelectedItem()->Key() : QString();
        ASSERT_TRUE(selectedKey.startsWith(tables->Key() + tessary::KeySeparator));
        expandedKeys = expandedNow();
    }

    void start(const QString &commandLine) {
        window = program.start(commandLine);
        if (!window)
            return;
        if (!commandLine.isEmpty())
            window->resize(1024, 700);
        settle();
        host = static_cast<tessary::frmFree *>(window->frmFree());
        child = static_cast<tessary::frmMdiChild *>(window->frmMdiChild());
        tv = window->treeView();
    }

    static void settle() {
        QApplication::processEvents();
        QTest::qWait(1);
    }

    QPoint centerOf(const QString &key) const {
        const forms::NodePtr n = tv->Nodes().find(key);
        if (!n)
            return {-1, -1};
        tv->scrollTo(n->index());
        return tv->visualRect(n->index()).center();
    }

    // A click on a folder and the right arrow key.
    void expand(const QString &key) {
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, centerOf(key));
        QTest::keyClick(tv, Qt::Key_Right);
        settle();
    }

    QStringList expandedNow() const {
        QStringList keys;
        for (int i = 1; i <= tv->Nodes().Count(); ++i) {
            const forms::NodePtr n = tv->Nodes().Item(i);
            if (n->Expanded())
                keys << n->Key();
        }
        return keys;
    }

    void chooseMode(int mode) {
        chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVConnections"),
                            QStringLiteral("mnuVCMode(%1)").arg(mode)});
        settle();
    }

    // The mode whose item View > Connections shows checked; -1 for none or
    // more than one.
    int checkedMode() const {
        int checked = -1;
        for (int i = 0; i <= 4; ++i) {
            if (window->menuItem(QStringLiteral("mnuVCMode(%1)").arg(i))->isChecked()) {
                if (checked >= 0)
                    return -1;
                checked = i;
            }
        }
        return checked;
    }

    // Where the user sees the tree window: "off", "docked" on the left,
    // "fenced" in the area of the table windows, "free" as a tool window;
    // anything else says what is wrong.
    QString whereTreeIs() const {
        QWidget *tree = window->frmTree();
        const bool inHost = host->isAncestorOf(tree);
        const bool inChild = child->isAncestorOf(tree);
        const bool childInArea = window->mdiArea()->subWindowList().contains(child);
        if (!tree->isVisible())
            return host->isVisible() || child->isVisible() ? QStringLiteral("hidden in a host")
                                                           : QStringLiteral("off");
        // The tree window fills its host but for the host's status bar.
        const QWidget *pane = tree->parentWidget();
        const QStatusBar *bar = pane->findChild<QStatusBar *>(QStringLiteral("StatusBar1"));
        if (tree->geometry() !=
            QRect(0, 0, pane->width(), pane->height() - (bar->isVisible() ? bar->height() : 0)))
            return QStringLiteral("not filling its host");
        if (inHost && host->isVisible() && !child->isVisible() && !childInArea) {
            if (!host->isFloating() && window->dockWidgetArea(host) == Qt::LeftDockWidgetArea)
                return QStringLiteral("docked");
            if (host->isFloating() && host->isWindow() && (host->windowFlags() & Qt::Tool))
                return QStringLiteral("free");
        }
        if (inChild && child->isVisible() && !host->isVisible() && childInArea &&
            !child->isMinimized() && !child->isMaximized())
            return QStringLiteral("fenced");
        return QStringLiteral("in no single host");
    }

    // The tree shows the same selected node and open branches as at start.
    void expectTreeKept() const {
        ASSERT_TRUE(tv->SelectedItem());
        EXPECT_EQ(tv->SelectedItem()->Key(), selectedKey);
        EXPECT_EQ(expandedNow(), expandedKeys);
        EXPECT_TRUE(tv->visualRect(tv->SelectedItem()->index()).isValid());
    }

    // Presses the docked or free host's caption and drags it so that the
    // point pressed ends at `to` (screen), in steps, then releases it.
    // Returns where the floating host stood on the screen as it was
    // released.
    QRect dragCaption(const QPoint &to, const std::function<void()> &whileDragging = {}) {
        QWidget *caption = host->titleBar();
        const QPoint grip(30, caption->height() / 2);
        const QPoint from = caption->mapToGlobal(grip);
        QTest::mousePress(caption, Qt::LeftButton, {}, grip);
        constexpr int steps = 6;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            QTest::mouseMove(host, host->mapFromGlobal(at));
        }
        if (whileDragging)
            whileDragging();
        const QRect released = host->geometry();
        QTest::mouseRelease(host, Qt::LeftButton, {}, host->mapFromGlobal(to));
        settle();
        return released;
    }

    QRect available() const { return host->screen()->availableGeometry(); }

    // The main window with a floating host drawn where it stands.
    QImage picture() const {
        QImage image = window->grab().toImage();
        if (host->isVisible() && host->isFloating()) {
            QPainter painter(&image);
            painter.drawPixmap(window->mapFromGlobal(host->pos()), host->grab());
        }
        return image;
    }

    Dpi96 dpi;
    TessaryFixture program;
    forms::ScriptedAnswerer user; // no question may be asked
    QString file;
    tessary::MDIForm1 *window = nullptr;
    tessary::frmFree *host = nullptr;
    tessary::frmMdiChild *child = nullptr;
    forms::TreeView *tv = nullptr;
    QString selectedKey;
    QStringList expandedKeys;
};

TEST_F(TreeDocking, TheViewMenuMovesTheTreeBetweenItsHostsAndKeepsItsNodes) {
    struct Step {
        int item;
        const char *where;
        int checked;
    };
    // "&Off" chosen while off returns to the last mode.
    const Step steps[] = {
        {Mode::TreeFenced, "fenced", 2}, {Mode::TreeFree, "free", 3},
        {Mode::TreeDocked, "docked", 1}, {Mode::TreeFree, "free", 3},
        {Mode::TreeOff, "off", 0},       {Mode::TreeOff, "free", 3},
        {Mode::TreeFenced, "fenced", 2}, {Mode::TreeOff, "off", 0},
        {Mode::TreeOff, "fenced", 2},    {Mode::TreeDocked, "docked", 1},
        {Mode::TreeDocked, "docked", 1},
    };
    ASSERT_EQ(whereTreeIs(), QStringLiteral("docked"));
    QToolButton *button = toolButton(window, QStringLiteral("VConnections"));
    int step = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(step++);
        chooseMode(s.item);
        EXPECT_EQ(whereTreeIs(), QLatin1String(s.where));
        EXPECT_EQ(checkedMode(), s.checked);
        EXPECT_EQ(window->treeMode(), s.checked);
        EXPECT_EQ(button->isChecked(), s.checked != Mode::TreeOff);
        EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVCMode(4)"))->isVisible());
        if (s.checked != Mode::TreeOff)
            expectTreeKept();
        // The status bar of a free or fenced host, never of a docked one.
        EXPECT_EQ(host->StatusBar1()->isVisible(), s.checked == Mode::TreeFree);
        EXPECT_EQ(child->StatusBar1()->isVisible(), s.checked == Mode::TreeFenced);
    }
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Connections"));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Connections"));
}

TEST_F(TreeDocking, ANewHostStandsWhereThePreviousOneStood) {
    const QRect docked = onScreen(host);
    chooseMode(Mode::TreeFree);
    // The docked host stands at the screen's left edge: the free one stays.
    EXPECT_EQ(host->geometry(), docked);

    // Moved into the middle, then fenced: the child window stands there,
    // counted from the corner of the area of the table windows.
    const QRect middle(onScreen(window->mdiArea()).topLeft() + QPoint(200, 60), QSize(260, 300));
    host->setGeometry(middle);
    chooseMode(Mode::TreeFenced);
    EXPECT_EQ(onScreen(child), middle);
    EXPECT_EQ(child->geometry(), QRect(QPoint(200, 60), middle.size()));

    // Free again from there: on the screen where the child window stood.
    child->setGeometry(QRect(100, 40, 280, 320));
    const QRect fenced = onScreen(child);
    chooseMode(Mode::TreeFree);
    EXPECT_EQ(host->geometry(), fenced);

    // Docked: the width of the host before, the whole height beside the
    // table windows and the tips panel.
    chooseMode(Mode::TreeDocked);
    settle();
    EXPECT_EQ(host->width(), 280);
    EXPECT_LT(host->geometry().right(), window->mdiArea()->mapTo(window, QPoint(0, 0)).x());
    EXPECT_LT(host->geometry().right(), window->picTip()->mapTo(window, QPoint(0, 0)).x());
    EXPECT_EQ(host->geometry().bottom() + 1, window->StatusBar1()->geometry().top());
}

TEST_F(TreeDocking, AFencedHostStaysInsideTheAreaOfTheTableWindows) {
    const QSize inner = [&] {
        chooseMode(Mode::TreeFenced);
        return window->mdiArea()->viewport()->size();
    }();
    struct Case {
        const char *what;
        QRect freeHost; // relative to the area's corner
        QRect fenced;
    };
    const Case cases[] = {
        {"inside", {50, 40, 200, 150}, {50, 40, 200, 150}},
        {"above and left of it", {-80, -30, 200, 150}, {0, 0, 200, 150}},
        {"past its right and bottom",
         {inner.width() - 100, inner.height() - 50, 200, 150},
         {inner.width() - 200, inner.height() - 150, 200, 150}},
        {"larger than it",
         {-10, -10, inner.width() + 300, inner.height() + 200},
         {QPoint(), inner}},
    };
    const QPoint corner = onScreen(window->mdiArea()->viewport()).topLeft();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chooseMode(Mode::TreeFree);
        host->setGeometry(c.freeHost.translated(corner));
        chooseMode(Mode::TreeFenced);
        EXPECT_EQ(child->geometry(), c.fenced);
        EXPECT_EQ(whereTreeIs(), QStringLiteral("fenced"));
    }
}

TEST_F(TreeDocking, AFreeHostIsKeptOnTheScreen) {
    chooseMode(Mode::TreeFree);
    const QRect screen = available();
    struct Case {
        const char *what;
        QPoint movedTo;
        QPoint comesTo;
    };
    const int width = host->width();
    const Case cases[] = {
        {"past the left edge", {screen.left() - 150, screen.top() + 40}, {screen.left(), 40}},
        {"past the right edge",
         {screen.right() - 50, screen.top() + 40},
         {screen.right() + 1 - width, screen.top() + 40}},
        {"on the screen", {screen.left() + 30, screen.top() + 50}, {30, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host->move(c.movedTo);
        // Free chosen again: the mode stays, the host comes back.
        chooseMode(Mode::TreeFree);
        EXPECT_EQ(host->pos(), c.comesTo);
        EXPECT_EQ(whereTreeIs(), QStringLiteral("free"));
    }
}

TEST_F(TreeDocking, DraggingTheDockedCaptionFloatsTheHostAndItsDropSettlesTheMode) {
    const QRect main = window->frameGeometry();
    struct Case {
        const char *what;
        QPoint dropAt; // where the caption's grip is released, from the main window's corner
        const char *where;
    };
    const Case cases[] = {
        {"inside the main window", {300, 200}, "fenced"},
        {"below the main window's bottom", {300, main.height() + 40}, "fenced"},
        {"above the main window's top", {300, -60}, "free"},
        {"left of the main window", {-80, 200}, "free"},
        {"reaching past its right edge", {main.width() - 60, 200}, "free"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chooseMode(Mode::TreeDocked);
        ASSERT_EQ(whereTreeIs(), QStringLiteral("docked"));
        const QRect before = onScreen(host);
        const QPoint to = main.topLeft() + c.dropAt;
        const QRect released = dragCaption(to, [&] {
            // Pulled off: the host floats with the pointer, Temp is checked
            // and its item stays hidden.
            EXPECT_TRUE(host->isFloating());
            EXPECT_EQ(checkedMode(), Mode::TreeTemp);
            EXPECT_FALSE(window->menuItem(QStringLiteral("mnuVCMode(4)"))->isVisible());
            EXPECT_FALSE(host->StatusBar1()->isVisible());
            EXPECT_EQ(host->width(), before.width());
        });
        EXPECT_EQ(whereTreeIs(), QLatin1String(c.where));
        EXPECT_EQ(checkedMode(), c.where == std::string("free") ? 3 : 2);
        EXPECT_EQ(window->lastTreeMode(), checkedMode());
        expectTreeKept();
        if (c.where == std::string("fenced")) {
            // The child window stands where the host was dropped, inside
            // the area of the table windows, and stays there: the area
            // does not slide on once the dock has closed.
            const QPoint placed = child->pos();
            QTest::qWait(400);
            EXPECT_EQ(child->pos(), placed);
            const QSize inner = window->mdiArea()->viewport()->size();
            const QPoint dropped = window->mdiArea()->viewport()->mapFromGlobal(released.topLeft());
            EXPECT_EQ(child->pos().x(), std::clamp(dropped.x(), 0, inner.width() - child->width()));
            EXPECT_EQ(child->pos().y(),
                      std::clamp(dropped.y(), 0, inner.height() - child->height()));
        } else {
            const QRect screen = available();
            const QRect free = host->frameGeometry();
            EXPECT_GE(free.left(), screen.left());
            EXPECT_LE(free.right(), screen.right());
            EXPECT_GE(free.top(), screen.top());
        }
    }
}

TEST_F(TreeDocking, AFreeHostDraggedOverTheMainWindowStaysFree) {
    chooseMode(Mode::TreeFree);
    const QPoint to = onScreen(window->mdiArea()).topLeft() + QPoint(250, 120);
    dragCaption(to);
    EXPECT_EQ(whereTreeIs(), QStringLiteral("free"));
    EXPECT_EQ(checkedMode(), Mode::TreeFree);
    EXPECT_EQ(host->titleBar()->mapToGlobal(QPoint(30, host->titleBar()->height() / 2)), to);
}

TEST_F(TreeDocking, TheCloseBoxSwitchesTheTreeOffAndKeepsItsHosts) {
    struct Case {
        int mode;
        const char *where;
        bool byWindowSystem; // the close the window system sends, as Alt+F4 does
    };
    for (const Case &c :
         {Case{Mode::TreeDocked, "docked", false}, Case{Mode::TreeFree, "free", false},
          Case{Mode::TreeFree, "free", true}, Case{Mode::TreeFenced, "fenced", false}}) {
        SCOPED_TRACE(c.where);
        chooseMode(c.mode);
        ASSERT_EQ(whereTreeIs(), QLatin1String(c.where));
        if (c.byWindowSystem) {
            QCloseEvent close;
            QSpontaneKeyEvent::setSpontaneous(&close);
            qApp->notify(host, &close); // as the window system delivers it
            EXPECT_FALSE(close.isAccepted());
        } else if (c.mode == Mode::TreeFenced) {
            // The pointer comes over the close button, then clicks it.
            const QPoint button = closeButtonOf(child);
            QMouseEvent hover(QEvent::MouseMove, button, child->mapToGlobal(button), Qt::NoButton,
                              Qt::NoButton, {});
            QApplication::sendEvent(child, &hover);
            QTest::mouseClick(child, Qt::LeftButton, {}, button);
        } else
            QTest::mouseClick(host->closeBox(), Qt::LeftButton);
        settle();
        EXPECT_EQ(whereTreeIs(), QStringLiteral("off"));
        EXPECT_EQ(checkedMode(), Mode::TreeOff);
        EXPECT_FALSE(toolButton(window, QStringLiteral("VConnections"))->isChecked());
        EXPECT_EQ(window->lastTreeMode(), c.mode);
        // The Connections button brings it back as it was.
        QTest::mouseClick(toolButton(window, QStringLiteral("VConnections")), Qt::LeftButton);
        settle();
        EXPECT_EQ(whereTreeIs(), QLatin1String(c.where));
        expectTreeKept();
    }
}

TEST_F(TreeDocking, TheEndOfTheSessionClosesAFreeHost) {
    chooseMode(Mode::TreeFree);
    // Every window asked to close by the program closes: none refuses.
    EXPECT_TRUE(host->close());
    EXPECT_FALSE(host->isVisible());
}

TEST_F(TreeDocking, AClickOnTheStatusBarOfAFreeOrFencedHostDocksIt) {
    for (int mode : {int(Mode::TreeFree), int(Mode::TreeFenced)}) {
        SCOPED_TRACE(mode);
        chooseMode(mode);
        QStatusBar *bar = mode == Mode::TreeFree ? host->StatusBar1() : child->StatusBar1();
        ASSERT_TRUE(bar->isVisible());
        // The status bar lies below the whole tree.
        EXPECT_GE(bar->mapToGlobal(QPoint(0, 0)).y(), tv->mapToGlobal(QPoint(0, tv->height())).y());
        QTest::mouseClick(bar, Qt::LeftButton);
        settle();
        EXPECT_EQ(whereTreeIs(), QStringLiteral("docked"));
        EXPECT_EQ(checkedMode(), Mode::TreeDocked);
        expectTreeKept();
    }
}

TEST_F(TreeDocking, DraggingTheDockedEdgeSizesItAndTheWidthComesBack) {
    ASSERT_EQ(whereTreeIs(), QStringLiteral("docked"));
    const int before = host->width();
    // The splitter between the host and the table windows.
    const QPoint edge(host->geometry().right() + 2, host->geometry().center().y());
    QTest::mousePress(window, Qt::LeftButton, {}, edge);
    for (int dx = 10; dx <= 60; dx += 10) {
        QTest::mouseMove(window, edge + QPoint(dx, 0));
        settle(); // the main window moves its splitters on a timer
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(60, 0));
    settle();
    EXPECT_EQ(host->width(), before + 60);
    EXPECT_EQ(host->geometry().right() + 1 <=
                  window->mdiArea()->parentWidget()->mapTo(window, QPoint(0, 0)).x(),
              true);
    const int sized = host->width();
    ASSERT_TRUE(program.quit());
    EXPECT_EQ(stored(Keys::TreeMode), QStringLiteral("1"));
    EXPECT_EQ(stored(Keys::TreeWidth), QString::number(sized * 15));

    start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(whereTreeIs(), QStringLiteral("docked"));
    EXPECT_EQ(host->width(), sized);
}

TEST_F(TreeDocking, TheModeAndThePlaceOfTheHostComeBackAtTheNextStart) {
    struct Case {
        int mode;
        const char *where;
        QRect place; // of the child window in the area; of a free host on the screen
    };
    const Case cases[] = {
        {Mode::TreeFenced, "fenced", {120, 30, 300, 260}},
        {Mode::TreeFree, "free", {150, 90, 240, 330}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        chooseMode(c.mode);
        if (c.mode == Mode::TreeFenced)
            child->setGeometry(c.place);
        else
            host->setGeometry(c.place);
        ASSERT_TRUE(program.quit());
        EXPECT_EQ(stored(Keys::TreeMode), QString::number(c.mode));
        EXPECT_EQ(stored(Keys::TreeLeft), QString::number(c.place.left() * 15));
        EXPECT_EQ(stored(Keys::TreeTop), QString::number(c.place.top() * 15));
        EXPECT_EQ(stored(Keys::TreeWidth), QString::number(c.place.width() * 15));
        EXPECT_EQ(stored(Keys::TreeHeight), QString::number(c.place.height() * 15));

        start(QString());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(whereTreeIs(), QLatin1String(c.where));
        EXPECT_EQ(checkedMode(), c.mode);
        if (c.mode == Mode::TreeFenced)
            EXPECT_EQ(child->geometry(), c.place);
        else
            EXPECT_EQ(host->geometry(), c.place);
    }
    // Switched off at the end: the mode before is stored, no place.
    chooseMode(Mode::TreeOff);
    sys::DeleteSetting(Keys::AppName, Keys::Section, Keys::TreeLeft);
    ASSERT_TRUE(program.quit());
    EXPECT_EQ(stored(Keys::TreeMode), QString::number(Mode::TreeFree));
    EXPECT_EQ(stored(Keys::TreeLeft), QStringLiteral("<missing>"));
}

// A start with files on the command line shows the tree as it suits them
// (docked beside their windows, or off for the one window of a text file),
// and leaves the stored mode and place as the user left them: the next
// plain start brings them back. A mode the user chooses in such a run is
// the user's, and is stored.
TEST_F(TreeDocking, AStartWithFilesLeavesTheStoredModeAndPlaceAlone) {
    const QRect place(150, 90, 240, 330); // on the screen
    chooseMode(Mode::TreeFree);
    host->setGeometry(place);
    ASSERT_TRUE(program.quit());
    const QStringList keys{Keys::TreeMode, Keys::TreeLeft, Keys::TreeTop, Keys::TreeWidth,
                           Keys::TreeHeight};
    const auto storedNow = [&] {
        QStringList values;
        for (const QString &key : keys)
            values << stored(key);
        return values;
    };
    const QStringList saved = storedNow();
    ASSERT_EQ(saved.first(), QStringLiteral("3"));

    const QString texts = program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(texts));
    {
        QFile f(texts + QStringLiteral("/people.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Id,Name\n1,Ann\n");
    }
    struct Case {
        const char *what;
        QString commandLine;
        const char *where;
    };
    const Case cases[] = {
        {"a database", u'"' + file + u'"', "docked"},
        {"the one table of a text file", texts + QStringLiteral("/people.csv"), "off"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start(c.commandLine);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(whereTreeIs(), QLatin1String(c.where));
        ASSERT_TRUE(program.quit());
        EXPECT_EQ(storedNow(), saved);
    }

    start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(whereTreeIs(), QStringLiteral("free"));
    EXPECT_EQ(host->geometry(), place);

    // Chosen by the user in a run with files: stored.
    ASSERT_TRUE(program.quit());
    start(u'"' + file + u'"');
    ASSERT_NE(window, nullptr);
    chooseMode(Mode::TreeFenced);
    child->setGeometry(QRect(40, 30, 280, 260));
    ASSERT_TRUE(program.quit());
    EXPECT_EQ(stored(Keys::TreeMode), QStringLiteral("2"));
    EXPECT_EQ(stored(Keys::TreeLeft), QString::number(40 * 15));
    start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(whereTreeIs(), QStringLiteral("fenced"));
    EXPECT_EQ(child->geometry(), QRect(40, 30, 280, 260));
}

// A free host comes back where it was left, run after run: no creeping of
// its place, and it is on the screen, in front of the main window, and
// owned by it (so that the desktop keeps it above it), also beside a
// maximized main window.
TEST_F(TreeDocking, AFreeHostStaysWhereItWasLeftRunAfterRun) {
    struct Case {
        const char *what;
        bool maximized;
    };
    for (const Case &c : {Case{"normal", false}, Case{"maximized", true}}) {
        SCOPED_TRACE(c.what);
        if (c.maximized) {
            window->showMaximized();
            settle();
        }
        chooseMode(Mode::TreeFree);
        const QRect screen = available();
        const QRect place(screen.left() + 260, screen.top() + 140, 250, 320);
        host->setGeometry(place);
        settle();
        const QRect left = host->geometry();
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(program.quit());
            start(QString());
            ASSERT_NE(window, nullptr);
            settle();
            EXPECT_EQ(window->isMaximized(), c.maximized);
            EXPECT_EQ(whereTreeIs(), QStringLiteral("free"));
            EXPECT_EQ(host->geometry(), left);
            EXPECT_TRUE(screen.contains(host->frameGeometry()));
            ASSERT_TRUE(host->windowHandle());
            EXPECT_EQ(host->windowHandle()->transientParent(), window->windowHandle());
        }
        chooseMode(Mode::TreeDocked);
        window->showNormal();
        settle();
    }
}

TEST_F(TreeDocking, AStoredPlaceOutsideTheMainWindowComesBackInside) {
    ASSERT_TRUE(program.quit());
    const auto store = [](const QString &key, int value) {
        sys::SaveSetting(Keys::AppName, Keys::Section, key, QString::number(value));
    };
    struct Case {
        int mode;
        const char *where;
    };
    for (const Case &c : {Case{Mode::TreeFenced, "fenced"}, Case{Mode::TreeFree, "free"}}) {
        SCOPED_TRACE(c.where);
        store(Keys::TreeMode, c.mode);
        store(Keys::TreeLeft, 60000); // 4000 pixels right
        store(Keys::TreeTop, -3000);
        store(Keys::TreeWidth, 4500);
        store(Keys::TreeHeight, 6000);
        start(QString());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(whereTreeIs(), QLatin1String(c.where));
        if (c.mode == Mode::TreeFenced) {
            const QSize inner = window->mdiArea()->viewport()->size();
            EXPECT_EQ(child->geometry(),
                      QRect(inner.width() - 300, 0, 300, std::min(400, inner.height())));
        } else {
            const QRect screen = available();
            EXPECT_EQ(host->geometry(), QRect(screen.right() + 1 - 300, screen.top(), 300, 400));
        }
        ASSERT_TRUE(program.quit());
    }
}

TEST_F(TreeDocking, TheDockedHostReachesFromTheToolbarToTheStatusBar) {
    struct Toggle {
        const char *item;
        bool toolbarShown;
        bool statusBarShown;
    };
    QWidget *inside = window->centralWidget();
    for (const Toggle &t :
         {Toggle{"mnuVToolbar", false, true}, Toggle{"mnuVStatusbar", false, false},
          Toggle{"mnuVToolbar", true, false}, Toggle{"mnuVStatusbar", true, true}}) {
        SCOPED_TRACE(t.item);
        chooseMenu(window, {QStringLiteral("mnuView"), QLatin1String(t.item)});
        settle();
        ASSERT_EQ(window->ToolBar1()->isVisible(), t.toolbarShown);
        ASSERT_EQ(window->StatusBar1()->isVisible(), t.statusBarShown);
        EXPECT_EQ(whereTreeIs(), QStringLiteral("docked"));
        EXPECT_EQ(host->geometry().top(), inside->geometry().top());
        EXPECT_EQ(host->geometry().bottom(), inside->geometry().bottom());
        EXPECT_EQ(host->geometry().top(), t.toolbarShown
                                              ? window->ToolBar1()->geometry().bottom() + 1
                                              : window->menuBar()->geometry().bottom() + 1);
    }
}

TEST_F(TreeDocking, EachModeAsTheUserSeesIt) {
    const QString folder = QStringLiteral(TESSARY_GRAB_FOLDER);
    window->resize(1024, 700);
    window->move(0, 0);
    settle();
    struct Shot {
        int mode;
        const char *name;
    };
    for (const Shot &s : {Shot{Mode::TreeDocked, "docked"}, Shot{Mode::TreeFenced, "fenced"},
                          Shot{Mode::TreeFree, "free"}, Shot{Mode::TreeOff, "off"}}) {
        chooseMode(s.mode);
        if (s.mode == Mode::TreeFree)
            host->setGeometry(QRect(window->mapToGlobal(QPoint(420, 110)), QSize(320, 440)));
        settle();
        ASSERT_EQ(window->size(), QSize(1024, 700));
        EXPECT_TRUE(picture().save(
            folder + QStringLiteral("/treedocking-%1.png").arg(QLatin1String(s.name))));
    }
    // Pulled off the dock, before the drop.
    chooseMode(Mode::TreeDocked);
    dragCaption(window->mapToGlobal(QPoint(500, 200)), [&] {
        EXPECT_TRUE(picture().save(folder + QStringLiteral("/treedocking-temp.png")));
    });
}

} // namespace
