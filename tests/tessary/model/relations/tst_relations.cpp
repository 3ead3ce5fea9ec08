// Lookup columns the user meets in table windows: clicking a lookup cell and
// opening its list shows the foreign table's values; Table > Children lists
// the child tables. From SQLite and PostgreSQL foreign keys and from the
// relation entries of a connection file.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/ado/job.h"
#include "platform/sys/profile.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/incaseoffreeze.h"
#include "tests/support/stallwatch.h"
#include "tests/support/stoppedserver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>

namespace {

using namespace tablewindowtest;

// Opens the list of the cell as the user does: a click on it, then F4.
QStringList listOfCell(MainWindowUser &u, QWidget *w, int row, int col) {
    u.clickCell(w, row, col);
    u.press(Qt::Key_F4);
    QListWidget *list = openListPopup();
    const QStringList lines = linesOf(list);
    if (list)
        u.press(Qt::Key_Escape);
    return lines;
}

QStringList column(const QList<QStringList> &rows, int i = 0) {
    QStringList values;
    for (const QStringList &r : rows)
        values << r.value(i);
    return values;
}

// The Children menu as the user sees it: the texts of its visible items.
QStringList childrenMenu() {
    QStringList texts;
    for (QAction *a : tessary::gMainWindow()->menu(QStringLiteral("mnuChildren"))->actions())
        if (a->isVisible() && !a->text().trimmed().isEmpty())
            texts << a->text();
    return texts;
}

// The connection's file with relation entries in the section of a table.
void writeEntries(MainWindowUser &u, const QString &section, const QStringList &entries) {
    const QString file = u.program.path(QStringLiteral("shop.tsy"));
    for (int i = 0; i < entries.size(); ++i)
        sys::WritePrivateProfileString(section, QStringLiteral("R%1").arg(i + 1), entries[i], file);
    tessary::Global::SetConnProp(u.node(u.connection), tessary::cpFileName, file);
}

// Pair (a, b), keyed by both, without a text column; Ref (Id, x, y) refers
// to it by a foreign key of two columns.
QStringList pairAndRef() {
    return {QStringLiteral("CREATE TABLE Pair (a INTEGER, b INTEGER, PRIMARY KEY (a, b))"),
            QStringLiteral("CREATE TABLE Ref (Id INTEGER PRIMARY KEY, x INTEGER, y "
                           "INTEGER, FOREIGN KEY (x, y) REFERENCES Pair (a, b))"),
            QStringLiteral("INSERT INTO Pair VALUES (1, 1)"),
            QStringLiteral("INSERT INTO Ref VALUES (1, 1, 1)")};
}

// The toolbar's New Record; then the texts typed from the lookup cell
// leftwards, one cell after the other with Shift+Tab, and the line left
// upwards. False when the lookup cell did not open for typing.
bool addWithLookup(MainWindowUser &u, tessary::frmTab *w, int lookupCol,
                   const QStringList &leftwards) {
    forms::FlexGrid *grid = gridOf(w);
    QWidget *add = toolButtonOf(w, QStringLiteral("New"));
    if (!grid || !add)
        return false;
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    u.clickCell(w, grid->Row(), lookupCol);
    if (!QApplication::focusWidget() || QApplication::focusWidget() == grid)
        return false;
    for (int i = 0; i < leftwards.size(); ++i) {
        if (i > 0)
            u.press(Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClicks(QApplication::focusWidget(), leftwards[i]);
    }
    u.press(Qt::Key_Up);
    return true;
}

TEST(Relations, ALookupFromAForeignKeyListsTheForeignValues) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(w);
    // Product.CategoryId refers to Category: its list shows the categories
    // by their names, Category's first text column.
    EXPECT_EQ(listOfCell(u, w, 1, 3),
              column(sqliteRows(u.file, QStringLiteral("SELECT Name FROM Category"))));
    // The foreign table's window is loaded, hidden, for the lookup.
    tessary::frmTab *category = tessary::FindTabForm(u.node(u.table(QStringLiteral("Category"))));
    ASSERT_TRUE(category);
    EXPECT_FALSE(category->frame()->isVisible());
    EXPECT_TRUE(u.nodeShows(u.table(QStringLiteral("Category")), tessary::imgTableClosed));
    // The Windows menu lists the shown window only.
    QMenu *windows = testsupport::chooseMenu(u.window, {QStringLiteral("mnuWindows")}, true);
    ASSERT_TRUE(windows);
    QStringList listed;
    for (QAction *a : windows->actions())
        if (a->objectName() == u"mnuWindowList" && !a->isSeparator())
            listed << a->text();
    testsupport::closeMenus(u.window);
    EXPECT_EQ(listed, QStringList{QStringLiteral("&1 Product")});
    // The name column is no lookup.
    EXPECT_TRUE(listOfCell(u, w, 1, 2).isEmpty());
}

// A new record started with the toolbar: a click on its lookup cell opens
// the cell for a value, and the record is saved with it when left.
TEST(Relations, ANewRecordTakesAValueInItsLookupCell) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(w);
    EXPECT_TRUE(addWithLookup(u, w, 3, {QStringLiteral("Coffee"), QStringLiteral("Puer")}));
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT Name, CategoryId FROM Product WHERE "
                                                "ProductId = (SELECT max(ProductId) FROM "
                                                "Product)")),
              (QList<QStringList>{{QStringLiteral("Puer"), QStringLiteral("2")}}));
}

// The editor of a lookup cell leaves room for the list's button: the value,
// a number kept at the right (the foreign table has no text column to show),
// shows beside the button, not under it.
TEST(Relations, ALookupCellShowsItsValueBesideTheListButton) {
    MainWindowUser u(pairAndRef());
    ASSERT_TRUE(u.window);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Ref")));
    ASSERT_TRUE(w);
    u.clickCell(w, 1, 2);
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("1"));
    EXPECT_TRUE(box->alignment() & Qt::AlignRight);
    QWidget *button = nullptr;
    for (QWidget *c : w->findChildren<QWidget *>(QStringLiteral("cmdButton")))
        if (c->isVisible())
            button = c;
    ASSERT_TRUE(button);
    const QRect boxArea(box->mapTo(w, QPoint()), box->size());
    const QRect buttonArea(button->mapTo(w, QPoint()), button->size());
    EXPECT_FALSE(boxArea.intersects(buttonArea))
        << boxArea.right() << " reaches under the button at " << buttonArea.left();
}

// A closed popup or box gives the activation back to the main window, as the
// window manager of a desktop does; the offscreen platform leaves no window
// active.
void backToTheWindow(MainWindowUser &u) {
    if (QApplication::activeWindow())
        return;
    u.window->activateWindow();
    (void)QTest::qWaitForWindowActive(u.window);
    QApplication::processEvents();
}

// Types over the text of the cell's editor, erased first with Backspace
// from its end.
void retype(const QString &text) {
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < 50 && !editor->text().isEmpty(); ++i)
        QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    QApplication::processEvents();
}

// From the start, without the foreign table's window ever shown, a lookup
// cell shows the foreign record's name and its list, opened with the mouse,
// offers the names. A name typed that is not in the list is said, once, and
// the cell keeps the caret and the text; nothing is stored for it.
TEST(Relations, ALookupShowsNamesAndSaysATypedNameIsNotInItsList) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString all = QStringLiteral("SELECT * FROM Product ORDER BY ProductId");
    QList<QStringList> expected = sqliteRows(u.file, all);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(w);
    EXPECT_EQ(column(shownBy(w).rows, 2),
              (QStringList{QStringLiteral("Tea"), QStringLiteral("Coffee"), QStringLiteral("Tea"),
                           QStringLiteral("Cocoa")}));

    // The list, opened with a click on the cell's button; a click on Cocoa
    // chooses it, and leaving the record stores its key.
    u.clickCell(w, 1, 3);
    QWidget *button = nullptr;
    for (QWidget *c : w->findChildren<QWidget *>(QStringLiteral("cmdButton")))
        if (c->isVisible())
            button = c;
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QApplication::processEvents();
    QListWidget *list = openListPopup();
    ASSERT_TRUE(list);
    EXPECT_EQ(linesOf(list),
              column(sqliteRows(u.file, QStringLiteral("SELECT Name FROM Category"))));
    const QList<QListWidgetItem *> cocoa =
        list->findItems(QStringLiteral("Cocoa"), Qt::MatchExactly);
    ASSERT_EQ(cocoa.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(cocoa.front()).center());
    QApplication::processEvents();
    if (openListPopup())
        u.press(Qt::Key_Return);
    backToTheWindow(u);
    EXPECT_EQ(shownBy(w).rows.value(0).value(2), QStringLiteral("Cocoa"));
    u.press(Qt::Key_Down);
    expected[0][2] = QStringLiteral("3");
    EXPECT_EQ(sqliteRows(u.file, all), expected);

    // A name that is not a category, typed over the cell's text.
    u.clickCell(w, 2, 3);
    retype(QStringLiteral("Mate"));
    testsupport::MessageBoxSeen seen;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    u.press(Qt::Key_Down);
    ASSERT_EQ(u.user.remaining(), 0u) << "the refusal was said";
    backToTheWindow(u);
    EXPECT_EQ(seen.text, QStringLiteral("CategoryId: Mate is not in the list."));
    EXPECT_EQ(seen.title, QStringLiteral("Product"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "the caret stays in the cell";
    EXPECT_EQ(editor->text(), QStringLiteral("Mate"));
    EXPECT_EQ(gridOf(w)->Row(), 2);
    // Said again at the next try to leave with it: the record stays.
    u.user.answerMessage(forms::vbOK);
    u.press(Qt::Key_Down);
    EXPECT_EQ(u.user.asked().size(), 2u);
    EXPECT_EQ(u.user.asked().back().text, QStringLiteral("CategoryId: Mate is not in the list."));
    backToTheWindow(u);
    EXPECT_EQ(gridOf(w)->Row(), 2);
    EXPECT_EQ(sqliteRows(u.file, all), expected) << "nothing is stored for the name";

    // Mended to a name of the list, the record takes its key.
    retype(QStringLiteral("Tea"));
    u.press(Qt::Key_Down);
    expected[1][2] = QStringLiteral("1");
    EXPECT_EQ(sqliteRows(u.file, all), expected);
    EXPECT_EQ(shownBy(w).rows.value(1).value(2), QStringLiteral("Tea"));
}

TEST(Relations, EntriesOfTheConnectionFileGiveLookupsAndChildren) {
    MainWindowUser u({QStringLiteral("CREATE TABLE Shelf (Id INTEGER PRIMARY KEY, Category "
                                     "VARCHAR(40))"),
                      QStringLiteral("INSERT INTO Shelf (Category) VALUES ('Tea'), ('Cocoa')")});
    ASSERT_TRUE(u.window);
    writeEntries(u, QStringLiteral("..Shelf"),
                 {QStringLiteral("Category>-Category.Name"), QStringLiteral("Id-<Order Line.Id"),
                  QStringLiteral("Category?")});
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Shelf")));
    ASSERT_TRUE(w);
    EXPECT_EQ(listOfCell(u, w, 1, 2),
              column(sqliteRows(u.file, QStringLiteral("SELECT Name FROM Category"))));
    w->MakeChildrenMenu();
    EXPECT_EQ(childrenMenu(),
              (QStringList{QStringLiteral("Id-<Order Line.Id"), QStringLiteral("Category?")}));

    // Another table's window shows none of these, only its own child from
    // the foreign key of Product.
    tessary::frmTab *category = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(category);
    category->MakeChildrenMenu();
    EXPECT_EQ(childrenMenu(), QStringList{QStringLiteral("CategoryId-<Product.CategoryId")});
}

TEST(Relations, ReadingStopsAtAMissingKeyAndAtAnIllegalEntry) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString file = u.program.path(QStringLiteral("shop.tsy"));
    // R1 missing: R2 is never read.
    sys::WritePrivateProfileString(QStringLiteral("..Category"), QStringLiteral("R2"),
                                   QStringLiteral("Name-<Product.Name"), file);
    writeEntries(u, QStringLiteral("..Product"),
                 {QStringLiteral("Name>-a.b.c.d"), QStringLiteral("ProductId-<Order Line.Id")});
    tessary::frmTab *category = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(category);
    category->MakeChildrenMenu();
    EXPECT_EQ(childrenMenu(), QStringList{QStringLiteral("CategoryId-<Product.CategoryId")})
        << "only the child of the foreign key";

    testsupport::MessageBoxSeen seen;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(w);
    EXPECT_EQ(seen.text,
              QStringLiteral("Illegal syntax in file %1: ..Product=Name>-a.b.c.d").arg(file));
    EXPECT_TRUE(seen.title.isEmpty() || seen.title == QCoreApplication::applicationName());
    w->MakeChildrenMenu();
    EXPECT_TRUE(childrenMenu().isEmpty()) << "the entry after the illegal one is not read";
    // The foreign keys are read all the same.
    EXPECT_FALSE(listOfCell(u, w, 1, 3).isEmpty());
}

TEST(Relations, ALaterColumnOfAForeignKeyLosesTheLookupOfAnEntry) {
    MainWindowUser u(pairAndRef());
    ASSERT_TRUE(u.window);
    writeEntries(u, QStringLiteral("..Ref"), {QStringLiteral("y>-Category.Name")});
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Ref")));
    ASSERT_TRUE(w);
    EXPECT_EQ(listOfCell(u, w, 1, 2), QStringList{QStringLiteral("1")}) << "x looks up Pair.a";
    EXPECT_TRUE(listOfCell(u, w, 1, 3).isEmpty()) << "y is no lookup";
}

// A copy window (a child window shows one) has the lookups of its table.
TEST(Relations, ACopyWindowHasTheLookupsOfItsTable) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString product = u.table(QStringLiteral("Product"));
    u.click(product);
    tessary::CTable(u.node(product)).OpenNodeCopy(QStringLiteral("CategoryId = 1"));
    tessary::frmTab *copy = tessary::FindTabForm(u.node(product + QStringLiteral("1")));
    ASSERT_TRUE(copy);
    MainWindowUser::settle(copy);
    EXPECT_EQ(column(shownBy(copy).rows, 2),
              (QStringList{QStringLiteral("Tea"), QStringLiteral("Tea")}));
    EXPECT_EQ(listOfCell(u, copy, 1, 3),
              column(sqliteRows(u.file, QStringLiteral("SELECT Name FROM Category"))));
}

// Orders, customers and tags whose text columns tell their records apart
// in different ways, and order lines that refer to all three.
QStringList ordersAndLines() {
    return {
        QStringLiteral("CREATE TABLE Customer (CustomerId INTEGER PRIMARY KEY, Note TEXT, "
                       "Name TEXT NOT NULL, Email TEXT UNIQUE)"),
        QStringLiteral("CREATE TABLE \"Order\" (OrderId INTEGER PRIMARY KEY, Note TEXT, "
                       "Code VARCHAR(10))"),
        QStringLiteral("CREATE TABLE Tag (TagId INTEGER PRIMARY KEY, Remark TEXT)"),
        QStringLiteral("CREATE TABLE OrderLine (LineId INTEGER PRIMARY KEY, OrderId INTEGER "
                       "REFERENCES \"Order\" (OrderId), CustomerId INTEGER REFERENCES Customer "
                       "(CustomerId), TagId INTEGER REFERENCES Tag (TagId))"),
        QStringLiteral("INSERT INTO Customer VALUES (1, NULL, 'Ann', 'ann@shop'), "
                       "(2, 'regular', 'Ann', 'ann.b@shop')"),
        QStringLiteral("INSERT INTO \"Order\" VALUES (1, NULL, 'A-1'), (2, 'rush', 'A-2'), "
                       "(3, '', 'A-3')"),
        QStringLiteral("INSERT INTO Tag VALUES (1, 'red'), (2, NULL)"),
        QStringLiteral("INSERT INTO OrderLine VALUES (1, 1, 2, 1), (2, 2, 1, 2), (3, 2, 2, 2)"),
    };
}

// A lookup shows a column that tells the foreign records apart: a text
// column with a unique index (Email, not the first text column Note nor the
// repeated Name), else a text column every record fills in (Code, not the
// mostly empty Note), else the key (Tag's only text column has a blank).
// The child window of an order shows its lines with the same lookups.
TEST(Relations, ALookupShowsAColumnThatTellsTheRecordsApart) {
    MainWindowUser u(ordersAndLines());
    ASSERT_TRUE(u.window);
    const QString all = QStringLiteral("SELECT * FROM OrderLine ORDER BY LineId");
    const QList<QStringList> before = sqliteRows(u.file, all);
    tessary::frmTab *lines = u.open(u.table(QStringLiteral("OrderLine")));
    ASSERT_TRUE(lines);
    const QList<QStringList> shown{{"1", "A-1", "ann.b@shop", "1"},
                                   {"2", "A-2", "ann@shop", "2"},
                                   {"3", "A-2", "ann.b@shop", "2"}};
    EXPECT_EQ(shownBy(lines).rows, shown);
    EXPECT_EQ(listOfCell(u, lines, 1, 2), (QStringList{"A-1", "A-2", "A-3"}));
    EXPECT_EQ(listOfCell(u, lines, 1, 3), (QStringList{"ann@shop", "ann.b@shop"}));
    EXPECT_EQ(listOfCell(u, lines, 1, 4), (QStringList{"1", "2"}));

    // The order A-2 in its window; Table > Children opens its lines.
    tessary::frmTab *orders = u.open(u.table(QStringLiteral("Order")));
    ASSERT_TRUE(orders);
    u.clickCell(orders, 2, 2);
    u.select(u.table(QStringLiteral("Order")));
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuChildren"),
                                       QStringLiteral("mnuChild(0)")});
    QMdiSubWindow *active = u.window->mdiArea()->activeSubWindow();
    auto *child = active ? qobject_cast<tessary::frmTab *>(active->widget()) : nullptr;
    ASSERT_TRUE(child);
    ASSERT_NE(child, lines);
    MainWindowUser::settle(child);
    EXPECT_EQ(shownBy(child).rows, shown.mid(1));
    EXPECT_EQ(listOfCell(u, child, 1, 3), (QStringList{"ann@shop", "ann.b@shop"}));
    EXPECT_EQ(sqliteRows(u.file, all), before);
}

// Tables category and product (id, name, category_id) on a server, the
// product rows given, and the product table's window.
class ServerRelations : public testing::TestWithParam<enginetest::Engine> {
protected:
    tessary::frmTab *openProducts(const QStringList &rows) {
        db.execute(
            QStringLiteral("CREATE TABLE category (id integer PRIMARY KEY, name varchar(20))"));
        db.execute(QStringLiteral("CREATE TABLE product (id integer PRIMARY KEY, name "
                                  "varchar(20), category_id integer REFERENCES category (id))"));
        db.execute(QStringLiteral("INSERT INTO category VALUES (1, 'Tea'), (2, 'Coffee')"));
        for (const QString &row : rows)
            db.execute(QStringLiteral("INSERT INTO product VALUES (%1)").arg(row));
        u = std::make_unique<MainWindowUser>(db.connection);
        if (!u->window)
            return nullptr;
        const bool postgres = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL");
        u->branch = postgres ? keyOf({u->connection, db.database(), QStringLiteral("public")})
                             : keyOf({u->connection, db.database()});
        return u->open(u->table(QStringLiteral("product")));
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
};

TEST_P(ServerRelations, ALookupFromAForeignKeyListsTheForeignValues) {
    OPEN_ENGINE_OR_SKIP(db);
    tessary::frmTab *w =
        openProducts({QStringLiteral("10, 'Assam', 1"), QStringLiteral("11, 'Java', 2")});
    ASSERT_TRUE(w);
    EXPECT_EQ(shownBy(w).rows.size(), 2);
    EXPECT_EQ(listOfCell(*u, w, 1, 3),
              (QStringList{QStringLiteral("Tea"), QStringLiteral("Coffee")}));
}

// Another database of the server holds a table of the foreign table's name,
// and (made first) comes first in the tree: the lookup still reads the table of the
// window's own database.
TEST_P(ServerRelations, ALookupReadsTheForeignTableOfItsOwnDatabase) {
    enginetest::EngineConnection other{GetParam()};
    OPEN_ENGINE_OR_SKIP(other);
    other.execute(
        QStringLiteral("CREATE TABLE category (id integer PRIMARY KEY, name varchar(20))"));
    other.execute(QStringLiteral("INSERT INTO category VALUES (7, 'Elsewhere'), (8, 'Nowhere')"));
    OPEN_ENGINE_OR_SKIP(db);
    tessary::frmTab *w = openProducts({QStringLiteral("10, 'Assam', 1")});
    ASSERT_TRUE(w);
    EXPECT_EQ(listOfCell(*u, w, 1, 3),
              (QStringList{QStringLiteral("Tea"), QStringLiteral("Coffee")}));
}

// Enough rows that the new record's line stands at the window's foot. The
// key is typed too, as the table gives none by default.
TEST_P(ServerRelations, ANewRecordTakesAValueInItsLookupCell) {
    OPEN_ENGINE_OR_SKIP(db);
    QStringList rows;
    for (int i = 1; i <= 40; ++i)
        rows << QStringLiteral("%1, 'P%1', %2").arg(i).arg(1 + i % 2);
    tessary::frmTab *w = openProducts(rows);
    ASSERT_TRUE(w);
    EXPECT_TRUE(addWithLookup(
        *u, w, 3, {QStringLiteral("Coffee"), QStringLiteral("Mocha"), QStringLiteral("41")}));
    const ado::RecordsetPtr rs = db.connection->Execute(
        QStringLiteral("SELECT name, category_id FROM product WHERE id = 41"));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()), QStringLiteral("Mocha"));
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(std::int32_t(1))->Value()), 2);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerRelations,
                         testing::Values(enginetest::engines[1], enginetest::engines[2]),
                         enginetest::engineName);

// A spare server of scripts/servers.sh, which a test may stop.
struct Spare {
    const char *name;
    const char *dsnVariable;
    const char *service;
};

// A spare server's tables made afresh for a test, a connection that watches
// them from beside the program, the server that the test may stop, and the
// program's main window. What the test left inside the engine ends once the
// server answers again.
class SpareServerTables : public testing::TestWithParam<Spare> {
protected:
    // False (the test skipped) when no spare server runs.
    bool startWith(std::initializer_list<const char *> tablesToDrop) {
        dsn = qEnvironmentVariable(GetParam().dsnVariable);
        if (dsn.isEmpty() || qEnvironmentVariableIsEmpty("CORVANE_TEST_SERVERS_DIR"))
            return false;
        watcher = connect();
        for (const char *table : tablesToDrop)
            try {
                watcher->Execute(QStringLiteral("DROP TABLE ") + QString::fromLatin1(table));
            } catch (const vb::VbError &) {
            }
        return true;
    }
    void TearDown() override {
        server.resume();
        if (w)
            w->Unload();
        QApplication::processEvents();
        u.reset();
        EXPECT_TRUE(ado::waitForEngineThreads(std::chrono::seconds(120)));
    }
    ado::ConnectionPtr connect() const {
        auto c = std::make_shared<ado::Connection>();
        c->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
        return c;
    }

    QString dsn;
    ado::ConnectionPtr watcher;
    testsupport::StoppedServer server{QString::fromLatin1(GetParam().service)};
    std::optional<MainWindowUser> u;
    QPointer<tessary::frmTab> w;
};

// Categories and products on a spare server, the products not referring to
// the categories yet, and the products' window.
class StalledServerRelations : public SpareServerTables {
protected:
    void SetUp() override {
        if (!startWith({"stall_product", "stall_category"}))
            GTEST_SKIP() << "no " << GetParam().dsnVariable
                         << " in the environment; run under scripts/servers.sh";
        watcher->Execute(QStringLiteral(
            "CREATE TABLE stall_category (id integer PRIMARY KEY, name varchar(20))"));
        watcher->Execute(QStringLiteral("CREATE TABLE stall_product (id integer PRIMARY KEY, "
                                        "name varchar(20), category_id integer)"));
        watcher->Execute(
            QStringLiteral("INSERT INTO stall_category VALUES (1, 'Tea'), (2, 'Coffee')"));
        watcher->Execute(
            QStringLiteral("INSERT INTO stall_product VALUES (10, 'Assam', 1), (11, 'Java', 2)"));
        const ado::ConnectionPtr con = connect();
        u.emplace(con);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, con->DefaultDatabase());
        w = u->open(u->table(QStringLiteral("stall_product")));
        ASSERT_TRUE(w);
    }
};

// The products come to refer to the categories, and the window's Refresh
// reads the records again; the server stops as soon as they are read, and
// stands still a while. The window's thread never stands still for a
// second meanwhile (should it wait for the server all the same, a thread of
// the test continues the server after seconds). Once the server answers,
// the Refresh ends with the new lookup: the cells show the categories'
// names, and the cell's list offers them.
TEST_P(StalledServerRelations, ARefreshReadsItsLookupsWithoutHoldingTheWindowOnAStoppedServer) {
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("stall_product"));
    ASSERT_EQ(column(shownBy(w).rows, 2), (QStringList{"1", "2"})) << "no lookup yet";
    watcher->Execute(QStringLiteral("ALTER TABLE stall_product ADD FOREIGN KEY (category_id) "
                                    "REFERENCES stall_category (id)"));

    const ado::RecordsetPtr rs = w->Recordset();
    ASSERT_TRUE(rs);
    bool stoppedAtEnd = false;
    const int watch =
        rs->RecordsetChangeComplete.connect([&](ado::EventReasonEnum &reason, ado::ErrorPtr &,
                                                ado::EventStatusEnum &, ado::RecordsetPtr &) {
            if (reason == ado::adRsnRequery && !server.stopped())
                stoppedAtEnd = server.stop();
        });
    const auto unwatch = qScopeGuard([&] { rs->RecordsetChangeComplete.disconnect(watch); });
    testsupport::StallWatch stall;
    stall.start();
    testsupport::InCaseOfFreeze freeze(std::chrono::seconds(6), [&] { server.resume(); });
    QWidget *refresh = toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stoppedAtEnd; }, 60000))
        << "the server was not stopped as the refresh read the records";
    // The server stands still a while; the window answers meanwhile, and its
    // Refresh waits for the lookups.
    QTest::qWait(1500);
    EXPECT_TRUE(MainWindowUser::refreshing(w));
    const bool froze = freeze.callOff();
    server.resume();
    ASSERT_TRUE(MainWindowUser::untilOpened(w, 60000));
    stall.stop();
    EXPECT_FALSE(froze) << "the window's thread waited for the stopped server";
    EXPECT_LT(stall.longest(), 1000);
    MainWindowUser::settle(w);
    EXPECT_EQ(column(shownBy(w).rows, 2), (QStringList{"Tea", "Coffee"}));
    EXPECT_EQ(listOfCell(*u, w, 1, 3), (QStringList{"Tea", "Coffee"}));
    EXPECT_EQ(storedRows(watcher, QStringLiteral("stall_product")), before);
}

// Categories (many, so that a lookup's search goes far beyond the first
// records read) and products referring to them on a spare server; the
// products' window is opened by each test. The server's connection gives
// up a server that does not answer a cancel soon.
class StalledServerLookups : public SpareServerTables {
protected:
    static constexpr int Categories = 1200;
    static constexpr int Products = 40;
    void SetUp() override {
        if (!startWith({"lk_product", "lk_category"}))
            GTEST_SKIP() << "no " << GetParam().dsnVariable
                         << " in the environment; run under scripts/servers.sh";
        watcher->Execute(QStringLiteral(
            "CREATE TABLE lk_category (id integer PRIMARY KEY, name varchar(20) NOT NULL)"));
        watcher->Execute(
            QStringLiteral("CREATE TABLE lk_product (id integer PRIMARY KEY, name varchar(20), "
                           "category_id integer REFERENCES lk_category (id))"));
        QStringList categories;
        for (int id = 1; id <= Categories; ++id)
            categories << QStringLiteral("(%1, 'cat%1')").arg(id);
        watcher->Execute(QStringLiteral("INSERT INTO lk_category VALUES ") +
                         categories.join(QLatin1Char(',')));
        // The last products refer to the last categories.
        QStringList products;
        for (int id = 1; id <= Products; ++id)
            products << QStringLiteral("(%1, 'p%1', %2)").arg(id).arg(id * (Categories / Products));
        watcher->Execute(QStringLiteral("INSERT INTO lk_product VALUES ") +
                         products.join(QLatin1Char(',')));
        before = dump();
        stored = keysAndNames();
        con = connect();
        con->setGiveUpAfter(400);
        u.emplace(con);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, con->DefaultDatabase());
        // The tables' level is read before the test.
        u->click(u->table(QStringLiteral("lk_category")));
    }
    QList<QList<QStringList>> dump() const {
        return {storedRows(watcher, QStringLiteral("lk_category")),
                storedRows(watcher, QStringLiteral("lk_product"))};
    }
    // The key each product refers to, and the name the engine gives it (read
    // before the test: the server may be stopped when they are compared).
    QList<QStringList> keysAndNames() const {
        QList<QStringList> rows;
        const ado::RecordsetPtr rs = watcher->Execute(
            QStringLiteral("SELECT p.category_id, c.name FROM lk_product p JOIN lk_category c ON "
                           "c.id = p.category_id ORDER BY p.id"));
        for (; !rs->EOF_(); rs->MoveNext())
            rows << QStringList{vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()),
                                vb::CStr(rs->Fields()->Item(std::int32_t(1))->Value())};
        return rows;
    }
    // The lookup column's cells as the grid shows them, from its first row.
    QStringList lookupCells() const {
        forms::FlexGrid *grid = gridOf(w);
        QStringList cells;
        if (!grid)
            return cells;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            if (!grid->TextMatrix(r, grid->FixedCols()).isEmpty())
                cells << grid->TextMatrix(r, grid->FixedCols() + 2);
        return cells;
    }
    // The products the grid shows, by their place among all (from 0).
    QList<int> shownProducts() const {
        forms::FlexGrid *grid = gridOf(w);
        QList<int> places;
        for (int r = grid ? grid->FixedRows() : 0; grid && r < grid->Rows(); ++r)
            if (const QString id = grid->TextMatrix(r, grid->FixedCols()); !id.isEmpty())
                places << id.toInt() - 1;
        return places;
    }
    // What the lookup cells show with the names looked up, or with each
    // key's text while the names cannot be looked up.
    QStringList expected(bool names) const {
        const QList<QStringList> &all = stored;
        QStringList cells;
        for (int place : shownProducts())
            cells << (names ? all.value(place).value(1)
                            : QStringLiteral("? ") + all.value(place).value(0));
        return cells;
    }
    bool showsKeys() const {
        const QList<QStringList> &all = stored;
        const QStringList cells = lookupCells();
        const QList<int> places = shownProducts();
        if (cells.isEmpty() || cells.size() != places.size())
            return false;
        for (int i = 0; i < cells.size(); ++i) {
            const QString key = all.value(places[i]).value(0);
            if (cells[i] != key && cells[i] != QStringLiteral("? ") + key)
                return false;
        }
        return true;
    }
    // The categories' window opened by the user first, which reads only the
    // records it shows, then the products' window, whose lookup reads every
    // category as work of the connection; once the names are shown and the
    // connection is free, the server stops. Returns the categories' window.
    tessary::frmTab *openBothThenStop() {
        tessary::frmTab *categories = u->open(u->table(QStringLiteral("lk_category")));
        EXPECT_TRUE(categories);
        w = u->open(u->table(QStringLiteral("lk_product")));
        EXPECT_TRUE(w);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w && lookupCells() == expected(true); }, 60000))
            << lookupCells().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !con->runsInBackground(); }, 60000));
        EXPECT_TRUE(server.stop());
        return categories;
    }
    // The window's thread never waited for the stopped server; then the
    // server answers again, nothing was asked and the tables are as they
    // were.
    void neverWaited(testsupport::StallWatch &stall, testsupport::InCaseOfFreeze &freeze) {
        const bool froze = freeze.callOff();
        stall.stop();
        EXPECT_FALSE(froze) << "the window's thread waited for the stopped server";
        EXPECT_LT(stall.longest(), 1000);
        server.resume();
        EXPECT_EQ(u->user.asked().size(), 0u);
        EXPECT_EQ(dump(), before);
    }
    // Ctrl+End to the last products, whose keys lie at the end of the
    // categories: they show with their names without the window waiting.
    void lastProductsShowTheirNames(testsupport::StallWatch &stall,
                                    testsupport::InCaseOfFreeze &freeze) {
        u->press(Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return shownProducts().value(shownProducts().size() - 1) == Products - 1; },
            5000));
        EXPECT_EQ(lookupCells(), expected(true));
        neverWaited(stall, freeze);
    }
    // Opens the products' window; the server stops as the hidden window of
    // the categories, which the lookup column asks for, is made (before its
    // open reaches the server).
    void openWhileTheServerStops() {
        const QString foreignKey = u->table(QStringLiteral("lk_category"));
        StopAtForeignWindow stopper(server, foreignKey);
        qApp->installEventFilter(&stopper);
        // Opened as Table > Open does; the lookup's table is not waited for.
        u->select(u->table(QStringLiteral("lk_product")));
        tessary::gTree()->OpenTbl();
        w = tessary::FindTabForm(u->node(u->table(QStringLiteral("lk_product"))));
        ASSERT_TRUE(MainWindowUser::untilOpened(w, 60000));
        qApp->removeEventFilter(&stopper);
        ASSERT_TRUE(w);
        ASSERT_TRUE(stopper.stopped) << "the server was not stopped at the lookup's open";
    }
    // Stops the server once a table window of the node is made.
    struct StopAtForeignWindow : QObject {
        StopAtForeignWindow(testsupport::StoppedServer &server, QString key)
            : server(server), key(std::move(key)) {}
        bool eventFilter(QObject *watched, QEvent *) override {
            if (stopped)
                return false;
            for (QObject *o = watched; o; o = o->parent())
                if (auto *tab = qobject_cast<tessary::frmTab *>(o); tab && tab->NodeKey() == key) {
                    stopped = server.stop();
                    break;
                }
            return false;
        }
        testsupport::StoppedServer &server;
        QString key;
        bool stopped = false;
    };

    ado::ConnectionPtr con;
    QList<QList<QStringList>> before;
    QList<QStringList> stored;
};

// The products' window opens while the server stops, as the lookup column
// asks for the categories: the window's thread never stands still, the
// lookup cells show each key's text meanwhile; once the server answers they
// show the names the engine gives the keys. Nothing is stored.
TEST_P(StalledServerLookups, OpeningATableWithALookupNeverHoldsTheWindowOnAStoppedServer) {
    testsupport::StallWatch stall;
    stall.start();
    testsupport::InCaseOfFreeze freeze(std::chrono::seconds(6), [&] { server.resume(); });
    openWhileTheServerStops();
    QTest::qWait(500);
    EXPECT_EQ(lookupCells(), expected(false)) << "the keys, while the names are read";
    u->click(tessary::RootKey);
    EXPECT_EQ(u->tree->SelectedItem()->Key(), QString(tessary::RootKey));
    const bool froze = freeze.callOff();
    EXPECT_FALSE(froze) << "the window's thread waited for the stopped server";
    EXPECT_LT(stall.longest(), 1000);
    server.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lookupCells() == expected(true); }, 60000))
        << lookupCells().join(QLatin1Char('|')).toStdString();
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(u->user.asked().size(), 0u);
    EXPECT_EQ(dump(), before);
}

// The lookup's records all read, the server stops; the window's Refresh
// and a move to its last records (whose keys are far down the categories)
// look up nothing on the server: the names stay as the engine gives them,
// and the window's thread never stands still.
TEST_P(StalledServerLookups, RefreshingAndScrollingLookUpNothingOnAStoppedServer) {
    w = u->open(u->table(QStringLiteral("lk_product")));
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookupCells() == expected(true); }, 60000))
        << lookupCells().join(QLatin1Char('|')).toStdString();

    // The Refresh reads the records and the relations; the server stops once
    // they are read, before the window shows them.
    const ado::RecordsetPtr rs = w->Recordset();
    ASSERT_TRUE(rs);
    bool requeried = false;
    bool stopTried = false;
    bool stoppedAtShow = false;
    const int onRequery = rs->RecordsetChangeComplete.connect(
        [&](ado::EventReasonEnum &reason, ado::ErrorPtr &, ado::EventStatusEnum &,
            ado::RecordsetPtr &) { requeried = requeried || reason == ado::adRsnRequery; });
    const int onMove = rs->MoveComplete.connect(
        [&](ado::EventReasonEnum &, ado::ErrorPtr &, ado::EventStatusEnum &, ado::RecordsetPtr &) {
            // Once: should the window wait for the server all the same, the
            // thread that continues it is not undone by a later move.
            if (requeried && !std::exchange(stopTried, true))
                stoppedAtShow = server.stop();
        });
    const auto unwatch = qScopeGuard([&] {
        rs->RecordsetChangeComplete.disconnect(onRequery);
        rs->MoveComplete.disconnect(onMove);
    });
    testsupport::StallWatch stall;
    stall.start();
    testsupport::InCaseOfFreeze freeze(std::chrono::seconds(6), [&] { server.resume(); });
    QWidget *refresh = toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
    ASSERT_TRUE(MainWindowUser::untilOpened(w, 20000));
    ASSERT_TRUE(stoppedAtShow) << "the server was not stopped as the records were shown";
    EXPECT_EQ(lookupCells(), expected(true));

    // The last records, with the keys at the end of the categories.
    u->clickCell(w, 1, 2);
    lastProductsShowTheirNames(stall, freeze);
}

// The categories' window opened by the user first reads only the records it
// shows: the products' lookup reads every category as work of the
// connection, showing the keys until the names are there. The server stops
// then, and the last products (their keys far down the categories) are
// shown with their names without the window's thread waiting.
TEST_P(StalledServerLookups, ALookupIntoATableOpenedByTheUserReadsItsRecordsAsWork) {
    tessary::frmTab *categories = openBothThenStop();
    ASSERT_FALSE(HasFailure());
    testsupport::StallWatch stall;
    stall.start();
    testsupport::InCaseOfFreeze freeze(std::chrono::seconds(6), [&] { server.resume(); });
    // The pointer passes over the grid (its columns' tool tips) and clicks
    // a cell with the server stopped.
    u->clickCell(w, 1, 2);
    lastProductsShowTheirNames(stall, freeze);
    categories->Unload();
}

// In the form view the products' lookup box lists the categories from the
// lookup's own records, all read as work of the connection: with the server
// stopped, switching to the form view fills the box with every category
// without the window's thread waiting, though the categories' own window
// has read only the records it shows.
TEST_P(StalledServerLookups, TheFormViewsLookupBoxIsFilledWithoutTheServer) {
    tessary::frmTab *categories = openBothThenStop();
    ASSERT_FALSE(HasFailure());
    testsupport::StallWatch stall;
    stall.start();
    testsupport::InCaseOfFreeze freeze(std::chrono::seconds(6), [&] { server.resume(); });
    QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
    ASSERT_TRUE(formButton && formButton->isVisible());
    QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
    const auto lookupBox = [&]() -> QComboBox * {
        for (QComboBox *box : w->findChildren<QComboBox *>())
            if (box->isVisible() && box->count() > 0)
                return box;
        return nullptr;
    };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return lookupBox() && lookupBox()->count() == Categories; }, 5000));
    if (QComboBox *box = lookupBox()) {
        EXPECT_EQ(box->currentText(), stored.value(0).value(1));
    }
    neverWaited(stall, freeze);
    categories->Unload();
}

// Escape in the products' window while the categories' open waits for the
// stopped server, or the products' window closed then: the wait ends (the
// cancel given up once the server does not answer it), the window answers,
// no message is said, and the lookup cells keep showing the keys. The tables
// are as they were once the server answers again.
TEST_P(StalledServerLookups, EscapeOrClosingTheWindowEndsTheLookupsWait) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing the window" : "Escape");
        testsupport::StallWatch stall;
        stall.start();
        {
            testsupport::InCaseOfFreeze freeze(std::chrono::seconds(6), [&] { server.resume(); });
            openWhileTheServerStops();
            ASSERT_FALSE(freeze.callOff()) << "the window's thread waited for the stopped server";
        }
        const QPointer<tessary::frmTab> foreign =
            tessary::FindTabForm(u->node(u->table(QStringLiteral("lk_category"))));
        ASSERT_TRUE(foreign) << "no window opened for the lookup";
        ASSERT_TRUE(MainWindowUser::refreshing(foreign));
        if (closing) {
            w->frame()->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w; }, 5000)) << "the window stays";
        } else {
            u->clickCell(w, 1, 2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !MainWindowUser::refreshing(foreign); }, 30000))
            << "the lookup's open goes on";
        QTest::qWait(200);
        if (!closing) {
            EXPECT_TRUE(showsKeys()) << lookupCells().join(QLatin1Char('|')).toStdString();
        }
        u->click(tessary::RootKey);
        EXPECT_EQ(u->tree->SelectedItem()->Key(), QString(tessary::RootKey));
        stall.stop();
        EXPECT_LT(stall.longest(), 1000) << "the window waited for the server";
        EXPECT_EQ(u->user.asked().size(), 0u) << "nothing is said";
        server.resume();
        EXPECT_EQ(dump(), before);
        if (w)
            w->Unload();
        if (foreign)
            foreign->Unload();
        QApplication::processEvents();
        // The connection given up is made again for the next round.
        if (con->IsLost()) {
            con->Reconnect();
            (void)QTest::qWaitFor([&] { return !con->IsLost(); }, 30000);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spares, StalledServerLookups,
    testing::Values(Spare{"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare"},
                    Spare{"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare"}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Spares, StalledServerRelations,
    testing::Values(Spare{"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare"},
                    Spare{"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
