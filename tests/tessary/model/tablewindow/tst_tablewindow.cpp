// Tables, views and copies opened in table windows of the main window, as
// the user sees them, against the SQLite file they show.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/forms/nodes.h"

#include "tessary/model/connection/connections.h"
#include "tessary/model/tree/tablewindows.h"
#include <QLineEdit>

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

TEST(TableWindow, OpensATableInAWindowOfItsOwnAndBringsItBackWhenOpenedAgain) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString product = u.table(QStringLiteral("Product"));
    EXPECT_TRUE((u.click(product), u.nodeShows(product, tessary::imgTableClosed)));

    frmTab *w = u.open(product);
    ASSERT_TRUE(w);
    ASSERT_EQ(u.shownWindows().size(), 1);
    QMdiSubWindow *frame = u.shownWindows().front();
    EXPECT_EQ(frame->widget(), w);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Product"));
    EXPECT_EQ(u.window->mdiArea()->activeSubWindow(), frame);
    const Shown shown = shownBy(w);
    EXPECT_EQ(shown.captions, (QStringList{QStringLiteral("ProductId"), QStringLiteral("Name"),
                                           QStringLiteral("CategoryId")}));
    EXPECT_EQ(shown.rows, sqliteRows(u.file, QStringLiteral("SELECT * FROM Product")));
    EXPECT_TRUE(u.nodeShows(product, tessary::imgTableOpen));
    EXPECT_EQ(
        frame->windowIcon().pixmap(16, 16).toImage(),
        u.tree->ImageList()->icon(std::int16_t(tessary::imgTableOpen)).pixmap(16, 16).toImage());
    EXPECT_TRUE(u.node(product)->Bold());
    // The data table covers the whole window.
    QWidget *table = gridOf(w)->parentWidget();
    while (table->parentWidget() != w)
        table = table->parentWidget();
    EXPECT_EQ(table->geometry(), w->rect());
    frame->resize(700, 420);
    QApplication::processEvents();
    EXPECT_EQ(table->geometry(), w->rect()) << "it follows the window's size";

    // A second window on another table, then the first again: the same
    // window comes to the front, bound once.
    frmTab *category = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(category);
    EXPECT_EQ(u.window->mdiArea()->activeSubWindow()->widget(), category);
    EXPECT_EQ(u.open(product), w);
    EXPECT_EQ(u.shownWindows().size(), 2);
    EXPECT_EQ(u.window->mdiArea()->activeSubWindow(), frame);
    EXPECT_EQ(shownBy(w).rows, shown.rows);

    // Closing the window gives the node its closed picture back.
    frame->close();
    QApplication::processEvents();
    EXPECT_EQ(tessary::FindTabForm(u.node(product)), nullptr);
    EXPECT_TRUE(u.nodeShows(product, tessary::imgTableClosed));
    EXPECT_EQ(u.shownWindows().size(), 1);
}

TEST(TableWindow, OpensAViewAndATableWithABlankInItsName) {
    MainWindowUser u({QStringLiteral("INSERT INTO \"Order Line\" (Qty) VALUES (3), (5)")});
    ASSERT_TRUE(u.window);
    const struct {
        QString key;
        QString sql;
    } cases[] = {
        {u.view(QStringLiteral("ProductNames")), QStringLiteral("SELECT Name FROM ProductNames")},
        {u.table(QStringLiteral("Order Line")), QStringLiteral("SELECT * FROM \"Order Line\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.key).replace(QChar(0), u'/').toStdString());
        frmTab *w = u.open(c.key);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->frame()->windowTitle(), u.node(c.key)->Text());
        EXPECT_EQ(shownBy(w).rows, sqliteRows(u.file, c.sql));
        EXPECT_TRUE(u.nodeShows(c.key, tessary::imgTableOpen));
    }
}

TEST(TableWindow, OpensCopiesBesideTheTableWithTheirFilter) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString product = u.table(QStringLiteral("Product"));
    frmTab *original = u.open(product);
    ASSERT_TRUE(original);

    tessary::CTable(u.node(product)).OpenNodeCopy(QStringLiteral("CategoryId = 1"));
    const forms::NodePtr copy = u.node(product + QStringLiteral("1"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Text(), QStringLiteral("Product (CategoryId = 1)"));
    EXPECT_EQ(copy->Previous()->Key(), product) << "the copy stands after its table";
    frmTab *filtered = tessary::FindTabForm(copy);
    ASSERT_TRUE(filtered);
    MainWindowUser::settle(filtered);
    EXPECT_NE(filtered, original);
    EXPECT_EQ(filtered->frame()->windowTitle(), QStringLiteral("Product (CategoryId = 1)"));
    EXPECT_EQ(shownBy(filtered).rows,
              sqliteRows(u.file, QStringLiteral("SELECT * FROM Product WHERE CategoryId = 1")));
    EXPECT_EQ(u.window->mdiArea()->activeSubWindow()->widget(), filtered);

    // A copy of the copy is made from the table; without filter it is numbered.
    tessary::CTable(copy).OpenNodeCopy(QString());
    const forms::NodePtr second = u.node(product + QStringLiteral("2"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Text(), QStringLiteral("Product (2)"));
    MainWindowUser::settle(tessary::FindTabForm(second));
    EXPECT_EQ(shownBy(tessary::FindTabForm(second)).rows,
              sqliteRows(u.file, QStringLiteral("SELECT * FROM Product")));

    // Closing a copy's window removes its node.
    filtered->frame()->close();
    QApplication::processEvents();
    EXPECT_FALSE(u.node(product + QStringLiteral("1")));
    EXPECT_TRUE(u.node(product + QStringLiteral("2")));
    EXPECT_EQ(u.shownWindows().size(), 2);
}

TEST(TableWindow, RefusesTheThousandAndFirstCopy) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString product = u.table(QStringLiteral("Product"));
    u.click(product);
    const forms::NodePtr source = u.node(product);
    // Keys 1 to 1000 are taken (the keys of copies made before).
    for (int n = 1; n <= 1000; ++n)
        u.tree->Nodes().Add(vb::Variant(source), forms::tvwNext, product + QString::number(n),
                            QStringLiteral("taken"));
    const int nodes = u.tree->Nodes().Count();
    tessary::CTable(source).OpenNodeCopy(QStringLiteral("Name = 'Java'"));
    EXPECT_EQ(u.tree->Nodes().Count(), nodes);
    EXPECT_TRUE(u.shownWindows().isEmpty());
}

TEST(TableWindow, AClosedConnectionLeavesNoWindowTiedToTheNode) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString product = u.table(QStringLiteral("Product"));
    u.click(product);
    const int number = u.connection.mid(1).toInt();
    tessary::gConnections()[std::size_t(number)]->Close();

    testsupport::MessageBoxSeen seen;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    tessary::gTree()->OpenTbl();
    EXPECT_EQ(seen.text, QStringLiteral("Connection closed / Can't open table."));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(tessary::FindTabForm(u.node(product)), nullptr);
    EXPECT_TRUE(tessary::TableWindows::loaded().empty());
    EXPECT_TRUE(u.shownWindows().isEmpty());
    EXPECT_TRUE(u.nodeShows(product, tessary::imgTableClosed));
}

// A second table window stands lower and to the right of the first, whose
// title bar stays in sight, and a click on it brings the first back.
TEST(TableWindow, ASecondWindowLeavesTheFirstInSight) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    frmTab *product = u.open(u.table(QStringLiteral("Product")));
    frmTab *category = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(product && category);
    QWidget *first = product->frame();
    QWidget *second = category->frame();
    EXPECT_GT(second->x(), first->x());
    EXPECT_GT(second->y(), first->y());
    const QPoint title = first->mapTo(u.window, QPoint(first->width() / 2, 4));
    QWidget *under = u.window->childAt(title);
    ASSERT_TRUE(under);
    EXPECT_TRUE(under == first || first->isAncestorOf(under));
    QTest::mouseClick(u.window, Qt::LeftButton, {}, title);
    EXPECT_EQ(u.window->mdiArea()->activeSubWindow(), first);
    // Closed and opened again, a window takes the free place again.
    const QPoint secondPlace = second->pos();
    second->close();
    QApplication::processEvents();
    frmTab *again = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->frame()->pos(), secondPlace);
}

// The program loses the focus to another window and gets it back into its
// table window, as when a dialog of the table closes, after the user has
// clicked a node of the tree: the clicked node stays selected. Only a change
// of the active table window selects that window's node.
TEST(TableWindow, TheFocusComingBackLeavesTheClickedNodeSelected) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString product = u.table(QStringLiteral("Product"));
    const QString category = u.table(QStringLiteral("Category"));
    frmTab *w = u.open(product);
    ASSERT_TRUE(w);
    ASSERT_EQ(u.tree->SelectedItem()->Key(), product);
    QWidget elsewhere;
    elsewhere.resize(200, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    u.click(category);
    gridOf(w)->setFocus();
    u.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(u.window));
    QApplication::processEvents();
    EXPECT_EQ(u.tree->SelectedItem()->Key(), category);
    // Another table window made active selects its node.
    frmTab *other = u.open(category);
    ASSERT_TRUE(other);
    u.clickCell(w, 1, 2);
    EXPECT_EQ(u.tree->SelectedItem()->Key(), product);
}

TEST(TableWindow, ShowsTheGridAndTheFormViewInsideTheMainWindow) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    frmTab *w = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(w);
    EXPECT_TRUE(u.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/tablewindow_grid.png")));
    // The table's toolbar switches to the form view.
    QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
    ASSERT_TRUE(formButton && formButton->isVisible());
    QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(gridOf(w)->isVisible());
    // The bound controls show the first record's values.
    QStringList texts;
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        if (e->isVisible())
            texts << e->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Assam"))) << texts.join(u',').toStdString();
    EXPECT_TRUE(u.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/tablewindow_form.png")));
}

} // namespace
