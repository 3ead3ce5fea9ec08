// The Table menu's commands as the user meets them: Children opens the rows
// related to the current record, Properties shows the properties of the
// records a window shows, Design opens what designs the object. Chosen from
// the main window's menus over SQLite files and the PostgreSQL and MariaDB
// servers; what the windows show is compared with the database.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/sys/profile.h"
#include "tessary/designer/export/frmexport.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/objects/cnode.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/tessary/designer/designeruser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTableWidget>

#include <map>

namespace {

using namespace tablewindowtest;

const QString relationFile = QStringLiteral("shop.tsy");

// Shelves whose codes hold apostrophes and backslashes, and the lines that
// refer to them by code in a column whose name needs quotes.
QStringList shelves() {
    return {
        QStringLiteral("CREATE TABLE Shelf (Id INTEGER PRIMARY KEY, Code TEXT, Kind TEXT, "
                       "Label TEXT, Tag BLOB)"),
        QStringLiteral("INSERT INTO Shelf VALUES (1, 'O''Brien', 'cat', 'Cocoa', X'01000000'), "
                       "(2, 'x'' OR ''1''=''1', 'prod', 'Java', X'02'), "
                       "(3, 'a\\b', 'none', 'Tea', NULL), (4, 'q', 'cat', 'Tea', NULL)"),
        QStringLiteral("CREATE TABLE \"Item Line\" (Id INTEGER PRIMARY KEY, \"Shelf Code\" TEXT, "
                       "Qty INTEGER)"),
        QStringLiteral("INSERT INTO \"Item Line\" VALUES (1, 'O''Brien', 5), (2, 'O''Brien', 7), "
                       "(3, 'x', 1), (4, 'a\\b', 2), (5, 'x'' OR ''1''=''1', 9)"),
    };
}

// The connection's file with relation entries, in a section of a table.
void writeEntries(MainWindowUser &u, const QString &section,
                  const QList<std::pair<QString, QString>> &entries) {
    const QString file = u.program.path(relationFile);
    for (const auto &[key, value] : entries)
        sys::WritePrivateProfileString(section, key, value, file);
    tessary::Global::SetConnProp(u.node(u.connection), tessary::cpFileName, file);
}

QWidget *activeTableWindow(MainWindowUser &u) {
    QMdiSubWindow *sub = u.window->mdiArea()->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

// On the record of that row of the table's window, Table > Children > the
// item; the table window active afterwards.
tessary::frmTab *chooseChildIn(MainWindowUser &u, tessary::frmTab *window, const QString &table,
                               int row, int item) {
    u.clickCell(window, row, 2);
    u.select(table);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuChildren"),
                                       QStringLiteral("mnuChild(%1)").arg(item)});
    auto *active = qobject_cast<tessary::frmTab *>(activeTableWindow(u));
    MainWindowUser::settle(active);
    return active;
}

// The text of a column in the grid's cursor row: the record the user is on.
QString cursorText(QWidget *window, int col) {
    forms::FlexGrid *grid = gridOf(window);
    if (!grid || grid->Row() < grid->FixedRows())
        return {};
    return grid->TextMatrix(grid->Row(), col);
}

void grabInto(QWidget *window, const QString &name) {
    EXPECT_TRUE(testsupport::pictureWithMenus(window).save(
        QDir(QStringLiteral(TESSARY_GRAB_FOLDER)).filePath(name)));
}

class ChildTables : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(u.window);
        writeEntries(u, QStringLiteral("..Shelf"),
                     {{QStringLiteral("R1"), QStringLiteral("Code-<Item Line.Shelf Code")},
                      {QStringLiteral("R2"), QStringLiteral("Kind?")},
                      {QStringLiteral("R3"), QStringLiteral("Tag?")}});
        shelf = u.open(u.table(QStringLiteral("Shelf")));
        ASSERT_TRUE(shelf);
        // The value-dependent relations live in the section of the table's
        // full name.
        section = tessary::CNode(u.node(u.table(QStringLiteral("Shelf")))).SqlName(QString(), true);
        writeEntries(u, section,
                     {{QStringLiteral("Kind?cat"), QStringLiteral("Label-<Category.Name")},
                      {QStringLiteral("Kind?prod"), QStringLiteral("Label-<Product.Name")},
                      {QStringLiteral("Tag?1"), QStringLiteral("Label-<Category.Name")},
                      {QStringLiteral("Tag?2"), QStringLiteral("Label>-Nowhere.Name")}});
    }

    // On the shelf of that row, Table > Children > the item.
    void chooseChild(int shelfRow, int item) {
        chooseChildIn(u, shelf, u.table(QStringLiteral("Shelf")), shelfRow, item);
    }

    // Table > Children opened on the selection: the texts of its items the
    // user can read; with a name, a picture of it is kept.
    QStringList shownChildren(const QString &picture = QString()) {
        QMenu *children = testsupport::chooseMenu(
            u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuChildren")}, true);
        QStringList texts;
        for (QAction *a : children ? children->actions() : QList<QAction *>())
            if (a->isVisible() && !a->text().trimmed().isEmpty())
                texts << a->text();
        if (!picture.isEmpty())
            grabInto(u.window, picture);
        testsupport::closeMenus(u.window);
        return texts;
    }

    MainWindowUser u{shelves()};
    tessary::frmTab *shelf = nullptr;
    QString section;
};

TEST_F(ChildTables, TheChildrenMenuListsTheRelationsOfTheSelectedTable) {
    u.select(u.table(QStringLiteral("Shelf")));
    EXPECT_EQ(shownChildren(QStringLiteral("children-menu.png")),
              (QStringList{QStringLiteral("Code-<Item Line.Shelf Code"), QStringLiteral("Kind?"),
                           QStringLiteral("Tag?")}));
}

// The relations of one table are not offered for another whose window is
// not open: the items are blank and follow nothing.
TEST_F(ChildTables, ATableWithoutItsWindowOffersNoChildren) {
    u.select(u.table(QStringLiteral("Shelf")));
    ASSERT_FALSE(shownChildren().isEmpty());
    u.select(u.table(QStringLiteral("Category")));
    const QStringList texts = shownChildren();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u'|').toStdString();
    const qsizetype windows = u.window->mdiArea()->subWindowList().size();
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuChildren"),
                                       QStringLiteral("mnuChild(0)")});
    EXPECT_EQ(u.window->mdiArea()->subWindowList().size(), windows);
}

// The child window shows exactly the lines whose code equals the shelf's,
// whatever quotes or backslashes the code holds.
TEST_F(ChildTables, AChildOpensFilteredToTheCurrentValueExactly) {
    struct Case {
        const char *what;
        int shelfRow;
        const char *where; // the lines expected, as SQL written by the test
        const char *nodeText;
    };
    const Case cases[] = {
        {"an apostrophe", 1, "\"Shelf Code\" = 'O''Brien'",
         "Item Line (\"Shelf Code\"='O''Brien')"},
        {"a text that tries to widen the condition", 2, "\"Shelf Code\" = 'x'' OR ''1''=''1'",
         "Item Line (\"Shelf Code\"='x'' OR ''1''=''1')"},
        {"a backslash", 3, "\"Shelf Code\" = 'a\\b'", "Item Line (\"Shelf Code\"='a\\b')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chooseChild(c.shelfRow, 0);
        QWidget *child = activeTableWindow(u);
        ASSERT_TRUE(child);
        ASSERT_NE(child, static_cast<QWidget *>(shelf));
        EXPECT_EQ(shownBy(child).rows,
                  sqliteRows(u.file, QStringLiteral("SELECT Id, \"Shelf Code\", Qty FROM "
                                                    "\"Item Line\" WHERE %1 ORDER BY Id")
                                         .arg(QString::fromUtf8(c.where))));
        const forms::NodePtr copy = u.node(qobject_cast<tessary::frmTab *>(child)->NodeKey());
        EXPECT_EQ(copy ? copy->Text() : QString(), QString::fromUtf8(c.nodeText))
            << "the copy's node names the filter";
        if (c.shelfRow == 1)
            grabInto(u.window, QStringLiteral("child-window.png"));
    }
    // The shelf table saw no change.
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT count(*) FROM \"Item Line\"")).value(0),
              QStringList{QStringLiteral("5")});
}

// A value-dependent relation opens the table the value stands for, on the
// record that matches, also when that lies above the record shown.
TEST_F(ChildTables, AValueDependentChildMovesTheRelatedTableToTheMatchingRecord) {
    struct Case {
        const char *what;
        int shelfRow;
        int item;
        const char *table;
        const char *name;
    };
    const Case cases[] = {
        {"kind cat: the categories", 1, 1, "Category", "Cocoa"},
        {"kind prod: the products", 2, 1, "Product", "Java"},
        {"a match above the record shown", 4, 1, "Category", "Tea"},
        {"a binary key of four bytes as the number 1", 1, 2, "Category", "Cocoa"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chooseChild(c.shelfRow, c.item);
        QWidget *related = activeTableWindow(u);
        ASSERT_EQ(related, static_cast<QWidget *>(
                               tessary::FindTabForm(u.node(u.table(QString::fromUtf8(c.table))))));
        // The window opened for it reads its records in the background and
        // goes to the matching record once it has: the user waits for that.
        const QPointer<tessary::frmTab> tab = qobject_cast<tessary::frmTab *>(related);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !tablewindowtest::MainWindowUser::refreshing(tab); }, 120000));
        for (const ado::ConnectionPtr &con : tessary::gConnections())
            EXPECT_TRUE(tablewindowtest::untilConnectionFree(con));
        EXPECT_EQ(cursorText(related, 2), QString::fromUtf8(c.name));
    }
    grabInto(u.window, QStringLiteral("value-dependent-child.png"));
}

TEST_F(ChildTables, ARelationThatCannotBeFollowedIsToldAndOpensNothing) {
    const QString file = u.program.path(relationFile);
    struct Case {
        const char *what;
        int shelfRow;
        int item;
        QString message;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"no entry for the value", 3, 1,
         QStringLiteral("Illegal syntax in file %1: Kind?none=").arg(file), QMessageBox::NoIcon},
        {"an unknown related table", 2, 2, QStringLiteral("Table 'Nowhere' not found"),
         QMessageBox::Warning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype windows = u.window->mdiArea()->subWindowList().size();
        testsupport::MessageBoxSeen seen;
        u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
        chooseChild(c.shelfRow, c.item);
        EXPECT_EQ(seen.text, c.message);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(u.window->mdiArea()->subWindowList().size(), windows);
    }
    EXPECT_EQ(u.user.remaining(), 0u);
}

// Orders and their lines, which refer to the order by a foreign key; the
// third order has no lines.
QStringList ordersAndLines() {
    return {
        QStringLiteral("CREATE TABLE \"Order\" (OrderId INTEGER PRIMARY KEY, Customer TEXT)"),
        QStringLiteral("CREATE TABLE OrderLine (LineId INTEGER PRIMARY KEY, OrderId INTEGER "
                       "REFERENCES \"Order\" (OrderId), Qty INTEGER)"),
        QStringLiteral("INSERT INTO \"Order\" VALUES (1, 'Ada'), (2, 'Bob'), (3, 'Cyd')"),
        QStringLiteral("INSERT INTO OrderLine VALUES (1, 1, 5), (2, 2, 7), (3, 1, 2), (4, 2, 1)"),
    };
}

// Table > Children opened on the selected table: the texts of its items
// and whether each can be chosen.
QList<std::pair<QString, bool>> childrenItems(MainWindowUser &u, const QString &picture = {}) {
    QMenu *children = testsupport::chooseMenu(
        u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuChildren")}, true);
    QList<std::pair<QString, bool>> items;
    for (QAction *a : children ? children->actions() : QList<QAction *>())
        if (a->isVisible())
            items.append({a->text().trimmed(), a->isEnabled()});
    if (!picture.isEmpty())
        grabInto(u.window, picture);
    testsupport::closeMenus(u.window);
    return items;
}

// Table > Open on the selected node, as the user chooses it.
tessary::frmTab *openFromMenu(MainWindowUser &u, const QString &key) {
    u.select(key);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpen")});
    tessary::frmTab *w = tessary::FindTabForm(u.node(key));
    MainWindowUser::settle(w);
    return w;
}

// A table that other tables refer to by foreign keys lists them in Table >
// Children, and each opens on the rows of the current record.
TEST(ForeignKeyChildren, TheTablesThatReferToATableAreItsChildren) {
    MainWindowUser u{ordersAndLines()};
    ASSERT_TRUE(u.window);
    const QString order = u.table(QStringLiteral("Order"));
    tessary::frmTab *orders = openFromMenu(u, order);
    ASSERT_TRUE(orders);
    EXPECT_EQ(
        childrenItems(u, QStringLiteral("children-of-a-foreign-key.png")),
        (QList<std::pair<QString, bool>>{{QStringLiteral("OrderId-<OrderLine.OrderId"), true}}));
    struct Case {
        const char *what;
        int orderRow;
        const char *orderId;
    };
    const Case cases[] = {{"two lines", 2, "2"}, {"another two", 1, "1"}, {"no lines", 3, "3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tessary::frmTab *lines = chooseChildIn(u, orders, order, c.orderRow, 0);
        ASSERT_TRUE(lines);
        ASSERT_NE(lines, orders);
        // The child window has the lookups of its table: the order shows
        // by its customer.
        EXPECT_EQ(shownBy(lines).rows,
                  sqliteRows(u.file, QStringLiteral("SELECT l.LineId, o.Customer, l.Qty FROM "
                                                    "OrderLine l JOIN \"Order\" o ON o.OrderId = "
                                                    "l.OrderId WHERE l.OrderId = %1 ORDER BY "
                                                    "l.LineId")
                                         .arg(QLatin1String(c.orderId))));
    }
    // Category is referred to by Product: its window lists Product.
    openFromMenu(u, u.table(QStringLiteral("Category")));
    EXPECT_EQ(childrenItems(u), (QList<std::pair<QString, bool>>{
                                    {QStringLiteral("CategoryId-<Product.CategoryId"), true}}));
}

// A table nobody refers to offers no child: the one item left is blank and
// cannot be chosen.
TEST(ForeignKeyChildren, ATableWithoutChildrenOffersNone) {
    MainWindowUser u{ordersAndLines()};
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(openFromMenu(u, u.table(QStringLiteral("OrderLine"))));
    const QList<std::pair<QString, bool>> items = childrenItems(u);
    for (const auto &[text, enabled] : items) {
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        EXPECT_FALSE(enabled);
    }
}

// A foreign key of two columns names no single column to filter by: it is
// not offered, rather than opening lines of other parents too.
TEST(ForeignKeyChildren, AKeyOfTwoColumnsIsNotOffered) {
    MainWindowUser u{
        {QStringLiteral("CREATE TABLE Pair (a INTEGER, b INTEGER, PRIMARY KEY (a, b))"),
         QStringLiteral("CREATE TABLE Ref (Id INTEGER PRIMARY KEY, x INTEGER, y "
                        "INTEGER, FOREIGN KEY (x, y) REFERENCES Pair (a, b))"),
         QStringLiteral("CREATE TABLE Single (Id INTEGER PRIMARY KEY, a INTEGER "
                        "REFERENCES Pair (a))"),
         QStringLiteral("INSERT INTO Pair VALUES (1, 1)")}};
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(openFromMenu(u, u.table(QStringLiteral("Pair"))));
    EXPECT_EQ(childrenItems(u),
              (QList<std::pair<QString, bool>>{{QStringLiteral("a-<Single.a"), true}}));
}

// The items of the Table menu as the user finds them: visible ones with
// whether each can be chosen.
std::map<QString, bool> tableMenuStates(MainWindowUser &u, const QStringList &names) {
    QMenu *table = testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable")}, true);
    std::map<QString, bool> states;
    for (const QString &name : names)
        if (QAction *a = u.window->menuItem(name); a && table && table->actions().contains(a))
            states[name] = a->isEnabled();
    testsupport::closeMenus(u.window);
    return states;
}

// The same file opened read-only beside its writable branch: the commands
// that would change the file are offered for the writable branch only, and
// typing into a cell of the read-only one says why nothing changes.
TEST(ReadOnlyDatabase, OffersNothingThatWouldChangeTheFile) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString writable = u.connection;
    u.window->OpenJet(u.file, 1);
    u.findConnection();
    ASSERT_NE(u.connection, writable);
    const QString readOnly = u.connection;
    const QByteArray before = testsupport::checksum(u.file);
    const QStringList changing{QStringLiteral("mnuTCreateTable"), QStringLiteral("mnuTStruct"),
                               QStringLiteral("mnuTRenameTable"),
                               QStringLiteral("mnuTDeleteTable")};
    struct Case {
        const char *what;
        QString connection;
        bool enabled;
    };
    for (const Case &c : {Case{"read-only", readOnly, false}, Case{"writable", writable, true}}) {
        SCOPED_TRACE(c.what);
        u.select(keyOf({c.connection, QStringLiteral("Tables"), QStringLiteral("Product")}));
        const std::map<QString, bool> states = tableMenuStates(u, changing);
        ASSERT_EQ(states.size(), std::size_t(changing.size()));
        for (const auto &[name, enabled] : states)
            EXPECT_EQ(enabled, c.enabled) << name.toStdString();
        for (const char *key : {"TCreateTable", "TStruct"})
            EXPECT_EQ(testsupport::toolButton(u.window, QLatin1String(key))->isEnabled(), c.enabled)
                << key;
        if (!c.enabled)
            grabInto(u.window, QStringLiteral("read-only-table-menu.png"));
    }

    // F2 on the read-only table opens no editor for its name.
    u.select(keyOf({readOnly, QStringLiteral("Tables"), QStringLiteral("Product")}));
    QTest::keyClick(u.tree, Qt::Key_F2);
    QApplication::processEvents();
    for (const QLineEdit *e : u.tree->viewport()->findChildren<QLineEdit *>())
        EXPECT_FALSE(e->isVisible()) << "a name editor opened";

    // Typing into a cell says that the database is read-only, once.
    tessary::frmTab *w =
        openFromMenu(u, keyOf({readOnly, QStringLiteral("Tables"), QStringLiteral("Product")}));
    ASSERT_TRUE(w);
    const QString shown = shownBy(w).rows.value(0).value(1);
    u.clickCell(w, 1, 2);
    testsupport::MessageBoxSeen seen;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Puer"));
    EXPECT_EQ(seen.text, QStringLiteral("The database is opened read-only: records cannot be "
                                        "changed."));
    EXPECT_EQ(seen.title, QStringLiteral("Product"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(u.user.remaining(), 0u);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    EXPECT_TRUE(!editor || editor->text() == shown) << editor->text().toStdString();
    u.press(Qt::Key_Down);
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), shown);
    EXPECT_EQ(testsupport::checksum(u.file), before);
}

TEST(TableCommands, PropertiesShowsThePropertiesOfTheOpenWindowsRecords) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(u.open(u.table(QStringLiteral("Category"))));
    QString title;
    int rows = 0;
    u.user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        title = prompt.dialog->windowTitle();
        if (auto *grid = prompt.dialog->findChild<QTableWidget *>(QStringLiteral("grdProperties")))
            rows = grid->rowCount();
        prompt.dialog->resize(520, 420);
        EXPECT_TRUE(
            prompt.dialog->grab().save(QDir(QStringLiteral(TESSARY_GRAB_FOLDER))
                                           .filePath(QStringLiteral("table-properties.png"))));
        QTest::mouseClick(prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdClose")),
                          Qt::LeftButton);
    });
    testsupport::chooseMenu(u.window,
                            {QStringLiteral("mnuTable"), QStringLiteral("mnuTProperties")});
    EXPECT_EQ(title, QStringLiteral("Properties of Recordset"));
    EXPECT_GT(rows, 0);
    EXPECT_EQ(u.user.remaining(), 0u);
}

TEST(TableCommands, PropertiesIsOfferedOnlyForAnOpenTable) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString category = u.table(QStringLiteral("Category"));
    u.select(category);
    EXPECT_FALSE(u.window->menuItem(QStringLiteral("mnuTProperties"))->isEnabled());
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpen")});
    MainWindowUser::settle(tessary::FindTabForm(u.node(category)));
    ASSERT_TRUE(tessary::FindTabForm(u.node(category)));
    EXPECT_TRUE(u.window->menuItem(QStringLiteral("mnuTProperties"))->isEnabled());
}

// The window of that object name shown now, or null.
QWidget *shownWindow(const QString &name) {
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Table > Design on an object's node; the table designer then shown, or null.
QWidget *designFromMenu(MainWindowUser &u, const QString &key) {
    u.select(key);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTStruct")});
    QApplication::processEvents();
    return shownWindow(QStringLiteral("frmStruct"));
}

// Table > Design opens what designs the selected object: the table designer
// for a table, the command window in design mode for a view.
TEST(TableCommands, DesignOpensTheDesignerThatFitsTheObject) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    QWidget *designer = designFromMenu(u, u.table(QStringLiteral("Product")));
    ASSERT_TRUE(designer);
    EXPECT_FALSE(shownWindow(QStringLiteral("frmSqlCommand")));
    // Its window is as large as the designer: the grid shows the table's
    // columns and no button is cut by the frame.
    QWidget *frame = designer->parentWidget();
    ASSERT_TRUE(frame);
    const auto *grid = designer->findChild<forms::FlexGrid *>();
    ASSERT_TRUE(grid && grid->isVisible());
    EXPECT_GE(grid->viewport()->height(), 5 * grid->fontMetrics().height());
    for (const QPushButton *b : designer->findChildren<QPushButton *>()) {
        if (!b->isVisible())
            continue;
        const QRect inFrame(b->mapTo(frame, QPoint()), b->size());
        EXPECT_TRUE(frame->rect().contains(inFrame)) << b->text().toStdString();
    }
    grabInto(u.window, QStringLiteral("designer-in-main-window.png"));

    u.select(u.view(QStringLiteral("ProductNames")));
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTStruct")});
    QApplication::processEvents();
    QWidget *command = shownWindow(QStringLiteral("frmSqlCommand"));
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->windowTitle().startsWith(QStringLiteral("Design View")))
        << command->windowTitle().toStdString();
    command->close();
}

// The designer's Type cell of a key column holds "AutoNumber", wider than
// its narrow box: the editor shows the entry from its beginning, and its
// list opens wide enough to read every type whole.
TEST(TableCommands, TheDesignersTypeCellShowsItsEntriesWhole) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    QWidget *designer = designFromMenu(u, u.table(QStringLiteral("Product")));
    ASSERT_TRUE(designer);
    auto *grid = designer->findChild<forms::FlexGrid *>();
    ASSERT_TRUE(grid);
    // Row 1 is ProductId, the grid's column 1 the type.
    const QRect cell = grid->cellRect(1, 1);
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    QComboBox *types = nullptr;
    for (QComboBox *c : designer->findChildren<QComboBox *>())
        if (c->isVisible())
            types = c;
    ASSERT_TRUE(types);
    QLineEdit *edit = types->lineEdit();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("AutoNumber"));
    ASSERT_LT(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8)
        << "the box is meant to be narrower than its text";
    EXPECT_EQ(edit->cursorPosition(), 0) << "the text shows from its beginning";
    // The list by its arrow, as the user opens it.
    QStyleOptionComboBox option;
    option.initFrom(types);
    option.editable = true;
    const QRect arrow = types->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxArrow, types);
    QTest::mouseClick(types, Qt::LeftButton, {}, arrow.center());
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    QAbstractItemView *list = types->view();
    for (int i = 0; i < types->count(); ++i)
        EXPECT_GE(list->visualRect(types->model()->index(i, 0)).width(),
                  list->fontMetrics().horizontalAdvance(types->itemText(i)))
            << types->itemText(i).toStdString() << " is cut";
    grabInto(u.window, QStringLiteral("designer-type-list.png"));
    QTest::keyClick(popup, Qt::Key_Escape);
}

// With a large table window and the record copy window open, the designer
// still opens wholly inside the main window's area.
TEST(TableCommands, TheDesignerOpensInsideTheAreaBesideOtherWindows) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    tessary::frmTab *product = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(product);
    product->frame()->resize(600, 450);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTExport")});
    QApplication::processEvents();
    u.select(u.table(QStringLiteral("Product")));
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTStruct")});
    QApplication::processEvents();
    QWidget *designer = shownWindow(QStringLiteral("frmStruct"));
    ASSERT_TRUE(designer);
    const QWidget *frame = designer->parentWidget();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(u.window->mdiArea()->rect().contains(frame->geometry()))
        << frame->geometry().y() << " + " << frame->height() << " in "
        << u.window->mdiArea()->height();
    grabInto(u.window, QStringLiteral("designer-beside-windows.png"));
    if (tessary::frmExport *copy = tessary::frmExport::instance(false))
        delete copy;
}

// Alter Table from the designer, maximized in the main window while the
// table's own window is open: a column renamed, another given a new type,
// the button clicked with the type cell's editor still open. The table gets
// both changes and keeps its rows; the titles (the designer's, and the main
// window's that shows it) lose the unsaved mark. A change the engine then
// refuses keeps the mark and leaves the table as it was.
TEST(TableCommands, AlterTableClearsTheUnsavedMarkOnlyWhenItSucceeds) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    u.window->resize(1024, 768);
    const QString columns = QStringLiteral("SELECT name FROM pragma_table_info('Product')");
    const QString products = QStringLiteral("SELECT * FROM Product ORDER BY 1");
    const QList<QStringList> stored = sqliteRows(u.file, products);
    ASSERT_TRUE(u.open(u.table(QStringLiteral("Product"))));
    auto *designer =
        dynamic_cast<tessary::frmStruct *>(designFromMenu(u, u.table(QStringLiteral("Product"))));
    ASSERT_TRUE(designer);
    QWidget *frame = designer->parentWidget();
    ASSERT_TRUE(frame);
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Design: Product"));
    static_cast<QMdiSubWindow *>(frame)->showMaximized();
    QApplication::processEvents();
    grabInto(u.window, QStringLiteral("designer-to-alter.png"));

    testsupport::clickGridCell(designer, *designer->grd1(), 2, 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Title"));
    designertest::pick(designer, 3, 2, QStringLiteral("BigInt"));
    testsupport::clickGridCell(designer, *designer->grd1(), 3, 2);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Design: Product *"));
    testsupport::MessageBoxSeen done;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    QTest::mouseClick(designer->findChild<QPushButton *>(QStringLiteral("cmdAlterTable")),
                      Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(done.text, QStringLiteral("Table altered"));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(sqliteRows(u.file, columns),
              (QList<QStringList>{{"ProductId"}, {"Title"}, {"CategoryId"}}));
    EXPECT_EQ(sqliteRows(u.file, products), stored);
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Design: Product"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Design: Product"));
    EXPECT_EQ(u.window->windowTitle(), QStringLiteral("Corvane Tessary - [Design: Product]"));
    grabInto(u.window, QStringLiteral("designer-altered.png"));

    // Unique on CategoryId, which two products share: the engine refuses.
    const QList<QStringList> schema =
        sqliteRows(u.file, QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
    const QList<QStringList> altered = sqliteRows(u.file, products);
    // The main window comes to the front again after the message, as a
    // desktop brings it back.
    u.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(u.window));
    designertest::pick(designer, 3, 6, QStringLiteral("Unique"));
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Design: Product *"));
    testsupport::MessageBoxSeen refused;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    QTest::mouseClick(designer->findChild<QPushButton *>(QStringLiteral("cmdAlterTable")),
                      Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(refused.title, QStringLiteral("Alter Table"));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Design: Product *"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Design: Product *"));
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT type, name, sql FROM sqlite_master")),
              schema);
    EXPECT_EQ(sqliteRows(u.file, products), altered);
    grabInto(u.window, QStringLiteral("designer-alter-refused.png"));
}

// On the servers the value is written as each engine reads its literals:
// MariaDB takes a backslash as an escape.
class ServerChildTables : public testing::TestWithParam<enginetest::Engine> {};

TEST_P(ServerChildTables, AChildOpensFilteredToTheCurrentValueExactly) {
    enginetest::EngineConnection db{GetParam()};
    OPEN_ENGINE_OR_SKIP(db);
    const bool postgres = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL");
    // \' OR 1=1 -- : the code of the first shelf, as each engine writes it.
    const QString code =
        postgres ? QStringLiteral("'\\'' OR 1=1 -- '") : QStringLiteral("'\\\\'' OR 1=1 -- '");
    db.execute(QStringLiteral("CREATE TABLE shelf (id integer PRIMARY KEY, code varchar(40))"));
    db.execute(QStringLiteral("CREATE TABLE item_line (id integer PRIMARY KEY, shelf_code "
                              "varchar(40))"));
    db.execute(QStringLiteral("INSERT INTO shelf VALUES (1, %1), (2, 'plain')").arg(code));
    db.execute(QStringLiteral("INSERT INTO item_line VALUES (1, %1), (2, 'plain'), (3, 'other')")
                   .arg(code));
    MainWindowUser u(db.connection);
    ASSERT_TRUE(u.window);
    u.setBranchOf(GetParam().name, db.database());
    const QString section = postgres ? db.database() + QStringLiteral(".public.shelf")
                                     : db.database() + QStringLiteral("..shelf");
    writeEntries(u, section,
                 {{QStringLiteral("R1"), QStringLiteral("code-<item_line.shelf_code")}});
    tessary::frmTab *shelf = u.open(u.table(QStringLiteral("shelf")));
    ASSERT_TRUE(shelf);
    ASSERT_EQ(shownBy(shelf).rows.value(0).value(1), QStringLiteral("\\' OR 1=1 -- "));

    tessary::frmTab *child = chooseChildIn(u, shelf, u.table(QStringLiteral("shelf")), 1, 0);
    ASSERT_TRUE(child);
    ASSERT_NE(child, shelf);
    EXPECT_EQ(shownBy(child).rows,
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("\\' OR 1=1 -- ")}}));
}

// A binary key is written in the engine's own form for bytes.
TEST_P(ServerChildTables, AChildOfABinaryKeyOpensFilteredToThoseBytes) {
    enginetest::EngineConnection db{GetParam()};
    OPEN_ENGINE_OR_SKIP(db);
    const bool postgres = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL");
    const QString type = postgres ? QStringLiteral("bytea") : QStringLiteral("varbinary(8)");
    auto bytes = [&](const char *hex) {
        return postgres ? QStringLiteral("decode('%1', 'hex')").arg(QLatin1String(hex))
                        : QStringLiteral("X'%1'").arg(QLatin1String(hex));
    };
    db.execute(QStringLiteral("CREATE TABLE bin (id integer PRIMARY KEY, tag %1)").arg(type));
    db.execute(
        QStringLiteral("CREATE TABLE bin_line (id integer PRIMARY KEY, bin_tag %1)").arg(type));
    db.execute(QStringLiteral("INSERT INTO bin VALUES (1, %1), (2, %2)")
                   .arg(bytes("01ff27"), bytes("00")));
    db.execute(QStringLiteral("INSERT INTO bin_line VALUES (1, %1), (2, %2), (3, %1)")
                   .arg(bytes("01ff27"), bytes("00")));
    MainWindowUser u(db.connection);
    ASSERT_TRUE(u.window);
    u.setBranchOf(GetParam().name, db.database());
    const QString section = postgres ? db.database() + QStringLiteral(".public.bin")
                                     : db.database() + QStringLiteral("..bin");
    writeEntries(u, section, {{QStringLiteral("R1"), QStringLiteral("tag-<bin_line.bin_tag")}});
    tessary::frmTab *bin = u.open(u.table(QStringLiteral("bin")));
    ASSERT_TRUE(bin);
    tessary::frmTab *child = chooseChildIn(u, bin, u.table(QStringLiteral("bin")), 1, 0);
    ASSERT_TRUE(child);
    ASSERT_NE(child, bin);
    QStringList ids;
    for (const QStringList &row : shownBy(child).rows)
        ids << row.value(0);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

// A foreign key on the server makes the referring table a child.
TEST_P(ServerChildTables, TheTablesThatReferToATableAreItsChildren) {
    enginetest::EngineConnection db{GetParam()};
    OPEN_ENGINE_OR_SKIP(db);
    const bool postgres = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL");
    db.execute(
        QStringLiteral("CREATE TABLE orders (id integer PRIMARY KEY, customer varchar(20))"));
    db.execute(QStringLiteral("CREATE TABLE order_line (id integer PRIMARY KEY, order_id integer "
                              "REFERENCES orders (id), qty integer)"));
    db.execute(QStringLiteral("INSERT INTO orders VALUES (1, 'Ada'), (2, 'Bob')"));
    db.execute(QStringLiteral("INSERT INTO order_line VALUES (1, 1, 5), (2, 2, 7), (3, 2, 1)"));
    MainWindowUser u(db.connection);
    ASSERT_TRUE(u.window);
    u.branch = postgres ? keyOf({u.connection, db.database(), QStringLiteral("public")})
                        : keyOf({u.connection, db.database()});
    const QString orders = u.table(QStringLiteral("orders"));
    tessary::frmTab *window = openFromMenu(u, orders);
    ASSERT_TRUE(window);
    EXPECT_EQ(childrenItems(u),
              (QList<std::pair<QString, bool>>{{QStringLiteral("id-<order_line.order_id"), true}}));
    tessary::frmTab *lines = chooseChildIn(u, window, orders, 2, 0);
    ASSERT_TRUE(lines);
    ASSERT_NE(lines, window);
    // The child window has the lookups of its table: the order shows by its
    // customer.
    EXPECT_EQ(
        shownBy(lines).rows,
        (QList<QStringList>{{QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("7")},
                            {QStringLiteral("3"), QStringLiteral("Bob"), QStringLiteral("1")}}));
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerChildTables,
                         testing::Values(enginetest::engines[1], enginetest::engines[2]),
                         enginetest::engineName);

} // namespace
