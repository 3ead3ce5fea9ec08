// The tree window as the user meets it in the main window: expanding,
// context menus from the mouse and the keyboard, opening, the menus' states
// after a click, renames, deleting, dragging and dropping.
#include "tests/support/messageboxseen.h"
#include "tests/support/stallwatch.h"
#include "tests/tessary/model/tablewindowstandin.h"
#include "tests/tessary/model/treewindow/treewindowfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/forms/imagelist.h"
#include "platform/forms/scriptedanswerer.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/scribble/cscribbleblock.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace {

using treewindowtest::TreeWindowFixture;

// A drop of the data onto the tree's empty space, as a drag from another
// program ends.
bool dropOnto(forms::TreeView *tv, QMimeData *data) {
    const QPoint at(10, tv->viewport()->height() - 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(tv->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(tv->viewport(), &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

TEST(TreeWindow, ExpandsWithClicksAndSelectsTheNode) {
    TreeWindowFixture t;
    t.start();
    const QString tables = t.key({QStringLiteral("Tables")});
    ASSERT_TRUE(t.node(tables));
    // The program starts with the tables shown: a double click folds them
    // away, a second one opens them again.
    ASSERT_TRUE(t.tv->isExpanded(t.node(tables)->index()));
    t.doubleClick(tables);
    EXPECT_FALSE(t.tv->isExpanded(t.node(tables)->index()));
    t.doubleClick(tables);
    EXPECT_TRUE(t.tv->isExpanded(t.node(tables)->index()));
    EXPECT_EQ(t.tv->SelectedItem(), t.node(tables));
    QStringList texts;
    for (int i = 0; i < t.tv->model()->rowCount(t.node(tables)->index()); ++i)
        texts << t.tv->model()->index(i, 0, t.node(tables)->index()).data().toString();
    texts.sort(Qt::CaseInsensitive);
    QStringList expected = t.catalogTables();
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(texts, expected);
}

TEST(TreeWindow, RightClickPopsUpTheNodesMenuWithoutQuit) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));

    // Empty space: no menu.
    QTest::mouseClick(t.tv->viewport(), Qt::RightButton, {}, t.emptySpace());
    EXPECT_EQ(TreeWindowFixture::popup(), nullptr);

    // A table: selected, the Table menu with Open in bold.
    const QString category = t.table(QStringLiteral("Category"));
    t.click(category, Qt::RightButton);
    QMenu *menu = TreeWindowFixture::popup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, t.window->menu(QStringLiteral("mnuTable")));
    EXPECT_EQ(t.tv->SelectedItem(), t.node(category));
    EXPECT_EQ(menu->defaultAction(), t.item("mnuTOpen"));
    EXPECT_TRUE(menu->defaultAction()->isEnabled());
    EXPECT_FALSE(t.item("mnuFQuit")->isVisible());
    EXPECT_FALSE(t.item("mnuF_2")->isVisible());
    EXPECT_TRUE(menu->isVisible());
    {
        // The tree with its menu open, as the user sees it.
        QPixmap picture = t.window->grab();
        QPainter painter(&picture);
        painter.drawPixmap(t.window->mapFromGlobal(menu->pos()), menu->grab());
        painter.end();
        EXPECT_TRUE(picture.save(QStringLiteral(TREEWINDOW_GRAB_FOLDER "/tree_contextmenu.png")));
    }
    TreeWindowFixture::closePopup();
    EXPECT_TRUE(t.item("mnuFQuit")->isVisible());
    EXPECT_TRUE(t.item("mnuF_2")->isVisible());
    EXPECT_EQ(menu->defaultAction(), nullptr);

    // The connection: the File menu with Open in bold, Quit hidden.
    t.click(t.connection, Qt::RightButton);
    menu = TreeWindowFixture::popup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, t.window->menu(QStringLiteral("mnuFile")));
    EXPECT_EQ(menu->defaultAction(), t.item("mnuFOpen"));
    EXPECT_FALSE(TreeWindowFixture::visibleItems(menu).contains(QStringLiteral("mnuFQuit")));
    TreeWindowFixture::closePopup();
}

TEST(TreeWindow, ContextMenuKeyShowsTheMenuBelowTheSelectedNode) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString product = t.table(QStringLiteral("Product"));
    t.click(product);
    QTest::keyClick(t.tv, Qt::Key_Menu);
    QMenu *menu = TreeWindowFixture::popup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, t.window->menu(QStringLiteral("mnuTable")));
    const QRect text = t.tv->visualRect(t.node(product)->index());
    const QPoint below = t.tv->viewport()->mapToGlobal(text.bottomLeft());
    EXPECT_GT(menu->pos().x(), below.x());
    // Where the screen leaves room, the menu hangs from the node's text.
    if (below.y() + menu->height() <= menu->screen()->geometry().bottom())
        EXPECT_NEAR(menu->pos().y(), below.y(), 2);
    else
        ADD_FAILURE() << "the screen is too small for the menu: " << menu->height();
    TreeWindowFixture::closePopup();
}

TEST(TreeWindow, DoubleClickAndEnterOpenTheNodeUnderTheLastPress) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString category = t.table(QStringLiteral("Category"));
    const QString product = t.table(QStringLiteral("Product"));

    QTest::mouseDClick(t.tv->viewport(), Qt::LeftButton, {}, t.emptySpace());
    EXPECT_TRUE(t.opened().isEmpty());

    t.doubleClick(category);
    EXPECT_EQ(t.opened(), QStringList{category});

    t.click(product);
    QTest::keyClick(t.tv, Qt::Key_Return);
    EXPECT_EQ(t.opened(), (QStringList{category, product}));

    // Enter after a press that hit no node does nothing.
    QTest::mouseClick(t.tv->viewport(), Qt::LeftButton, {}, t.emptySpace());
    QTest::keyClick(t.tv, Qt::Key_Return);
    EXPECT_EQ(t.opened().size(), 2);
}

TEST(TreeWindow, MenuStatesFollowTheClickedNode) {
    TreeWindowFixture t;
    t.start();
    testsupport::switchProfessionalMode(t.window); // triggers are listed from here on
    t.expand(t.key({QStringLiteral("Tables")}));
    t.expand(t.key({QStringLiteral("Views")}));
    t.expand(t.key({QStringLiteral("Triggers")}));
    // Category has a window; Product only shows a script-state picture.
    const QString category = t.table(QStringLiteral("Category"));
    const QString product = t.table(QStringLiteral("Product"));
    modeltest::RecordedWindow window(category);
    t.node(product)->setImage(std::int16_t(tessary::imgLast));

    struct Case {
        const char *name;
        QString key;
        bool open, rename, del, design, shownOpen, close, refresh;
        const char *renameText;
        const char *deleteText;
    };
    const Case cases[] = {
        {"root", tessary::RootKey, false, false, false, false, false, false, false, "Rename ...",
         "Delete ..."},
        {"connection", t.connection, false, false, false, false, false, true, true, "Rename ...",
         "Delete ..."},
        {"folder", t.key({QStringLiteral("Tables")}), false, false, false, false, false, true, true,
         "Rename ...", "Delete ..."},
        {"open table", category, true, true, true, true, true, true, true, "Rename Table...",
         "Delete Table..."},
        {"closed table", product, true, true, true, true, false, true, true, "Rename Table...",
         "Delete Table..."},
        {"view", t.key({QStringLiteral("Views"), QStringLiteral("ProductNames")}), true, true, true,
         true, false, true, true, "Rename View...", "Delete View..."},
        // The dialect lets triggers be designed and deleted only.
        {"trigger", t.key({QStringLiteral("Triggers"), QStringLiteral("Product_Insert")}), false,
         false, true, true, false, true, true, "Rename Trigger...", "Delete Trigger..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.click(c.key);
        ASSERT_EQ(t.tv->SelectedItem(), t.node(c.key));
        EXPECT_EQ(t.item("mnuTOpen")->isEnabled(), c.open);
        EXPECT_EQ(t.item("mnuECopy")->isEnabled(), c.open);
        EXPECT_EQ(t.item("mnuTRenameTable")->isEnabled(), c.rename);
        EXPECT_EQ(t.item("mnuTDeleteTable")->isEnabled(), c.del);
        EXPECT_EQ(t.item("mnuTStruct")->isEnabled(), c.design);
        EXPECT_EQ(t.item("mnuTClose")->isEnabled(), c.shownOpen);
        EXPECT_EQ(t.item("mnuTOpenCopy")->isEnabled(), c.shownOpen);
        EXPECT_EQ(t.item("mnuFClose")->isEnabled(), c.close);
        EXPECT_EQ(t.item("mnuFRefresh")->isEnabled(), c.refresh);
        EXPECT_FALSE(t.item("mnuFSave")->isEnabled());
        EXPECT_FALSE(t.item("mnuTSelect")->isEnabled());
        // The file database plays the Jet database: it backs up and compacts;
        // with the root selected there is no database to work on.
        EXPECT_EQ(t.item("mnuFBackup")->isEnabled(), c.key != tessary::RootKey);
        EXPECT_EQ(t.item("mnuFForward")->isEnabled(), c.key != tessary::RootKey);
        EXPECT_EQ(t.item("mnuTRenameTable")->text(), QLatin1String(c.renameText));
        EXPECT_EQ(t.item("mnuTDeleteTable")->text(), QLatin1String(c.deleteText));
    }
}

TEST(TreeWindow, NewObjectMenuListsTheDialectsCreateTerms) {
    TreeWindowFixture t;
    t.start();
    t.click(t.key({QStringLiteral("Tables")}));
    QStringList shown;
    for (int i = 0; i < 12; ++i) {
        QAction *a = t.window->menuItem(QStringLiteral("mnuTCreateObjectX(%1)").arg(i));
        ASSERT_NE(a, nullptr) << i;
        if (a->isVisible()) {
            shown << a->text();
            EXPECT_FALSE(a->data().toString().isEmpty());
        }
    }
    EXPECT_EQ(shown, (QStringList{"Table...", "View...", "Trigger..."}));
    // Clicking another node of the same connection leaves the items alone.
    t.window->menuItem(QStringLiteral("mnuTCreateObjectX(0)"))->setText(QStringLiteral("kept"));
    t.click(t.connection);
    EXPECT_EQ(t.window->menuItem(QStringLiteral("mnuTCreateObjectX(0)"))->text(),
              QStringLiteral("kept"));
}

TEST(TreeWindow, F2RenamesATableWithQuotesBracketsAndBackquotes) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString line = t.table(QStringLiteral("Order Line"));
    const QString name = QStringLiteral("Odd \"q\" [b] `c` 'd'");
    t.click(line);
    QTest::keyClick(t.tv, Qt::Key_F2);
    ASSERT_NE(t.labelEditor(), nullptr);
    QTest::keyClicks(t.labelEditor(), QStringLiteral("Renamed"));
    EXPECT_TRUE(t.tv->grab().save(QStringLiteral(TREEWINDOW_GRAB_FOLDER "/tree_labeledit.png")));
    t.typeLabel(name);
    EXPECT_EQ(t.node(line)->Text(), name);
    EXPECT_EQ(vb::CStr(tessary::Global::GetNodeTag(t.node(line), tessary::tsDbName)), name);
    EXPECT_TRUE(t.catalogTables().contains(name));
    EXPECT_FALSE(t.catalogTables().contains(QStringLiteral("Order Line")));
}

TEST(TreeWindow, SlowSecondClickEditsTheLabel) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString category = t.table(QStringLiteral("Category"));
    // A first click selects; a second one, slower than a double click, edits.
    t.click(t.table(QStringLiteral("Product")));
    t.click(category);
    EXPECT_EQ(t.labelEditor(), nullptr);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    t.click(category);
    QTRY_VERIFY(t.labelEditor() && t.labelEditor()->isVisible());
    t.typeLabel(QStringLiteral("Kind"));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Kind")));
}

// Lets the time pass after which the tree edits the label a click on the
// selected node asked for: a timer started after that click, with the same
// time, comes due after it.
void letTheEditTimeComeDue() {
    bool due = false;
    QTimer::singleShot(QApplication::doubleClickInterval(), [&due] { due = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return due; }, 10000));
    QApplication::processEvents();
}

// A double click on the table selected opens it; the first of its clicks,
// on the node selected already, starts no rename.
TEST(TreeWindow, ADoubleClickOnTheSelectedTableOpensItAndRenamesNothing) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString category = t.table(QStringLiteral("Category"));
    ASSERT_EQ(t.tv->SelectedItem(), t.node(category));
    t.doubleClick(category);
    EXPECT_EQ(t.opened(), QStringList{category});
    letTheEditTimeComeDue();
    EXPECT_EQ(t.labelEditor(), nullptr);
    EXPECT_EQ(t.node(category)->Text(), QStringLiteral("Category"));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Category")));
}

// Docked beside table windows, where the name is asked in a box: a double
// click on the table selected opens it and asks nothing; a slow second click
// asks the name once its time has come.
TEST(TreeWindow, BesideTableWindowsADoubleClickOpensAndASlowSecondClickAsksTheName) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    for (int i = 0; i < 2; ++i)
        t.window->mdiArea()->addSubWindow(new QWidget)->show();
    const QString category = t.table(QStringLiteral("Category"));
    ASSERT_EQ(t.tv->SelectedItem(), t.node(category));
    forms::ScriptedAnswerer user; // a question nobody expected fails the test
    t.doubleClick(category);
    EXPECT_EQ(t.opened(), QStringList{category});
    letTheEditTimeComeDue();
    EXPECT_TRUE(user.asked().empty());
    EXPECT_EQ(t.labelEditor(), nullptr);

    // A second click, slower than a double click, on the node selected.
    t.tv->setFocus();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    user.answerText(QStringLiteral("Sorts"));
    t.click(category);
    letTheEditTimeComeDue();
    EXPECT_TRUE(QTest::qWaitFor([&] { return user.remaining() == 0; }));
    treewindowtest::waitForRenames();
    EXPECT_EQ(t.node(category)->Text(), QStringLiteral("Sorts"));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Sorts")));
}

// A temporary command has no Rename: neither a second click on it nor F2
// edits its name.
TEST(TreeWindow, ASecondClickRenamesOnlyWhereRenameIsOffered) {
    TreeWindowFixture t;
    t.start();
    const tessary::CConnection c(t.node(t.connection));
    const tessary::CNode command =
        c.NewTblCommand(c.AdoConnection()->Execute(QStringLiteral("SELECT 1 AS x")));
    ASSERT_FALSE(command.isNothing());
    const QString key = command.Node->Key();
    const QString caption = command.Node->Text();
    t.expand(key.left(key.lastIndexOf(tessary::KeySeparator)));
    t.click(key);
    ASSERT_EQ(t.tv->SelectedItem(), t.node(key));
    EXPECT_FALSE(t.item("mnuTRenameTable")->isEnabled());
    // A second click, slower than a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    t.click(key);
    letTheEditTimeComeDue();
    EXPECT_EQ(t.labelEditor(), nullptr);
    QTest::keyClick(t.tv, Qt::Key_F2);
    EXPECT_EQ(t.labelEditor(), nullptr);
    EXPECT_EQ(t.node(key)->Text(), caption);
}

TEST(TreeWindow, TableRenameAsksTheNameInTheBox) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString product = t.table(QStringLiteral("Product"));
    forms::ScriptedAnswerer user;
    user.answerText(QStringLiteral("Goods"), [](const forms::Prompt &p) {
        EXPECT_EQ(p.title, QStringLiteral("Edit name"));
        EXPECT_EQ(p.text, QStringLiteral("Enter new name:"));
        EXPECT_EQ(p.defaultText, QStringLiteral("Product"));
    });
    t.click(product, Qt::RightButton);
    TreeWindowFixture::choose(t.item("mnuTRenameTable"));
    treewindowtest::waitForRenames();
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(t.node(product)->Text(), QStringLiteral("Goods"));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Goods")));
}

TEST(TreeWindow, DockedBesideTwoTableWindowsRenamesThroughTheBox) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    for (int i = 0; i < 2; ++i)
        t.window->mdiArea()->addSubWindow(new QWidget)->show();
    forms::ScriptedAnswerer user;
    user.answerText(QStringLiteral("Sorts"));
    const QString category = t.table(QStringLiteral("Category"));
    // The arrow key that opened the tables went on to the first of them; a
    // click on a node already selected would begin a rename of its own.
    ASSERT_EQ(t.tv->SelectedItem(), t.node(category));
    QTest::keyClick(t.tv, Qt::Key_F2);
    EXPECT_EQ(t.labelEditor(), nullptr);
    treewindowtest::waitForRenames();
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(t.node(category)->Text(), QStringLiteral("Sorts"));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Sorts")));
}

TEST(TreeWindow, RenameIsRefusedOnAFolder) {
    TreeWindowFixture t;
    t.start();
    const QString tables = t.key({QStringLiteral("Tables")});
    t.click(tables);
    EXPECT_FALSE(t.item("mnuTRenameTable")->isEnabled());
    QTest::keyClick(t.tv, Qt::Key_F2);
    EXPECT_EQ(t.labelEditor(), nullptr);
    EXPECT_EQ(t.node(tables)->Text(), QStringLiteral("Tables"));
}

TEST(TreeWindow, RenamingTheConnectionChangesItsTitleAndEnablesSave) {
    TreeWindowFixture t;
    t.start();
    t.click(t.connection);
    EXPECT_FALSE(t.item("mnuFSave")->isEnabled());
    QTest::keyClick(t.tv, Qt::Key_F2);
    t.typeLabel(QStringLiteral("My shop"));
    const forms::NodePtr node = t.node(t.connection);
    EXPECT_EQ(node->Text(), QStringLiteral("My shop"));
    EXPECT_EQ(tessary::Global::GetConnProp(node, tessary::cpTitle), QStringLiteral("My shop"));
    EXPECT_TRUE(t.item("mnuFSave")->isEnabled());
}

// The provider refuses to rename a view with a table's statement: the user
// is told, the node keeps its name.
TEST(TreeWindow, ARefusedRenameIsReportedAndKeepsTheName) {
    TreeWindowFixture t;
    t.start();
    const QString view = t.key({QStringLiteral("Views"), QStringLiteral("ProductNames")});
    t.expand(t.key({QStringLiteral("Views")}));
    testsupport::MessageBoxSeen seen;
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    t.click(view);
    QTest::keyClick(t.tv, Qt::Key_F2);
    t.typeLabel(QStringLiteral("Names"));
    EXPECT_EQ(seen.title, QStringLiteral("Provider can't rename table"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_FALSE(seen.text.isEmpty());
    EXPECT_EQ(t.node(view)->Text(), QStringLiteral("ProductNames"));
}

// A rename that meets another program's lock on the file waits for it on a
// thread of the connection: the tree answers all the while, and once the
// wait has given up the user is told why and the table keeps its name. With
// the lock gone, the same rename is made.
TEST(TreeWindow, ARenameThatMeetsALockNeverHoldsTheTree) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString product = t.table(QStringLiteral("Product"));
    auto other = std::make_shared<ado::Connection>();
    other->Open(QStringLiteral("Provider=SQLite;Data Source=") + t.file);
    other->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    testsupport::MessageBoxSeen seen;
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    t.click(product);
    testsupport::StallWatch stall;
    stall.start();
    QTest::keyClick(t.tv, Qt::Key_F2);
    t.typeLabel(QStringLiteral("Goods"));
    EXPECT_LT(stall.longest(), 1000) << "the tree stood still while the lock was held";
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(seen.title, QStringLiteral("Provider can't rename table"));
    EXPECT_EQ(t.node(product)->Text(), QStringLiteral("Product"));

    other->Execute(QStringLiteral("ROLLBACK"));
    other->Close();
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Product")));
    QTest::keyClick(t.tv, Qt::Key_F2);
    t.typeLabel(QStringLiteral("Goods"));
    EXPECT_EQ(t.node(product)->Text(), QStringLiteral("Goods"));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Goods")));
}

// A window that the user keeps open (its edit not given up) stops the
// rename; one that lets go is closed, and the table opened again under the
// new name.
TEST(TreeWindow, RenamingAnOpenTableAsksItsWindowFirstAndReopens) {
    class Window : public modeltest::RecordedWindow {
    public:
        using RecordedWindow::RecordedWindow;
        bool AskToClose(tessary::ClosingPlan &) override { return letGo; }
        bool letGo = false;
    };
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString product = t.table(QStringLiteral("Product"));
    Window window(product);
    t.click(product);
    QTest::keyClick(t.tv, Qt::Key_F2);
    t.typeLabel(QStringLiteral("Sorts"));
    EXPECT_FALSE(window.unloaded);
    EXPECT_EQ(t.node(product)->Text(), QStringLiteral("Product"));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Product")));

    window.letGo = true;
    QTest::keyClick(t.tv, Qt::Key_F2);
    t.typeLabel(QStringLiteral("Sorts"));
    EXPECT_TRUE(window.unloaded);
    EXPECT_EQ(t.node(product)->Text(), QStringLiteral("Sorts"));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Sorts")));
    EXPECT_EQ(t.opened(), QStringList{product});
}

TEST(TreeWindow, DeleteAsksAndDropsTheTable) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString line = t.table(QStringLiteral("Order Line"));
    testsupport::MessageBoxSeen seen;
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbCancel, testsupport::readMessageBox(seen))
        .answerMessage(forms::vbOK);
    t.click(line, Qt::RightButton);
    TreeWindowFixture::choose(t.item("mnuTDeleteTable"));
    EXPECT_TRUE(seen.text.contains(QStringLiteral("Order Line")));
    EXPECT_TRUE(t.node(line));
    EXPECT_TRUE(t.catalogTables().contains(QStringLiteral("Order Line")));

    t.click(line, Qt::RightButton);
    TreeWindowFixture::choose(t.item("mnuTDeleteTable"));
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_FALSE(t.node(line));
    EXPECT_FALSE(t.catalogTables().contains(QStringLiteral("Order Line")));
}

TEST(TreeWindow, DraggingAClosedTableAsksToOpenItFirst) {
    TreeWindowFixture t;
    t.start();
    t.expand(t.key({QStringLiteral("Tables")}));
    const QString category = t.table(QStringLiteral("Category"));
    testsupport::MessageBoxSeen seen;
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    const QPoint from = t.centerOf(category);
    QTest::mousePress(t.tv->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 30)),
                     t.tv->viewport()->mapToGlobal(QPointF(from + QPoint(0, 30))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(t.tv->viewport(), &move);
    QTest::mouseRelease(t.tv->viewport(), Qt::LeftButton, {}, from);
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(seen.text, QStringLiteral("To copy a table using Drag and Drop, please open the "
                                        "table first"));
    EXPECT_EQ(seen.title, QStringLiteral("Drag and Drop"));
}

TEST(TreeWindow, DroppedFilesOpenAsDatabases) {
    TreeWindowFixture t;
    t.start();
    const QString other = t.program.makeDatabase(QStringLiteral("other.sqlite"));
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(other)});
    EXPECT_TRUE(dropOnto(t.tv, data));
    delete data;
    const forms::NodePtr root = t.node(tessary::RootKey);
    QStringList connections;
    for (int i = 0; i < t.tv->model()->rowCount(root->index()); ++i)
        connections << t.tv->model()->index(i, 0, root->index()).data().toString();
    EXPECT_EQ(connections.size(), 2);
    EXPECT_TRUE(connections.last().contains(QStringLiteral("other.sqlite")))
        << connections.join(u',').toStdString();
}

TEST(TreeWindow, DroppedTextBecomesAScribbleTableThatDragsBack) {
    TreeWindowFixture t;
    t.start();
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbYes); // the first row holds the names
    auto *data = new QMimeData;
    data->setText(QStringLiteral("a\tb\n1\tx y\n"));
    EXPECT_TRUE(dropOnto(t.tv, data));
    delete data;
    EXPECT_EQ(user.remaining(), 0u);
    const forms::NodePtr table = t.tv->SelectedItem();
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->Parent());
    EXPECT_EQ(table->Parent()->Text(), QStringLiteral("Scribbling-block"));
    // A scribble table drags without a window.
    EXPECT_EQ(t.tree->dragData(QStringLiteral("text/plain")), QByteArray("a\tb\n1\tx y"));
    EXPECT_TRUE(t.tree->dragData(QStringLiteral("text/html")).contains("<td>x y</td>"));

    // A drop of nothing the tree knows is refused with a message.
    testsupport::MessageBoxSeen seen;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    data = new QMimeData;
    data->setData(QStringLiteral("application/octet-stream"), QByteArray("x"));
    EXPECT_FALSE(dropOnto(t.tv, data));
    delete data;
    EXPECT_EQ(seen.text, QStringLiteral("Wrong Drag and Drop Source"));
}

} // namespace
