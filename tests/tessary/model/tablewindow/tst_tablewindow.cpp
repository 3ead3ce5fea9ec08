// Tables, views and copies opened in table windows of the main window, as
// the user sees them, against the SQLite file they show.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/forms/nodes.h"

#include "tessary/model/connection/connections.h"
#include "tessary/model/tree/tablewindows.h"
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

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
    // The lookup column shows the category's name in place of its key.
    EXPECT_EQ(shown.rows,
              sqliteRows(u.file, QStringLiteral("SELECT ProductId, Product.Name, Category.Name "
                                                "FROM Product LEFT JOIN Category USING "
                                                "(CategoryId) ORDER BY ProductId")));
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
    // A copy has the lookups of its table: the category shows by its name.
    const QString named = QStringLiteral("SELECT p.ProductId, p.Name, c.Name FROM Product p LEFT "
                                         "JOIN Category c ON c.CategoryId = p.CategoryId");
    EXPECT_EQ(shownBy(filtered).rows,
              sqliteRows(u.file, named + QStringLiteral(" WHERE p.CategoryId = 1 ORDER BY "
                                                        "p.ProductId")));
    EXPECT_EQ(u.window->mdiArea()->activeSubWindow()->widget(), filtered);

    // A copy of the copy is made from the table; without filter it is numbered.
    tessary::CTable(copy).OpenNodeCopy(QString());
    const forms::NodePtr second = u.node(product + QStringLiteral("2"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Text(), QStringLiteral("Product (2)"));
    MainWindowUser::settle(tessary::FindTabForm(second));
    EXPECT_EQ(shownBy(tessary::FindTabForm(second)).rows,
              sqliteRows(u.file, named + QStringLiteral(" ORDER BY p.ProductId")));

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

// The titles of the windows and the Windows menu as the user reads them.
QStringList windowsMenu(MainWindowUser &u) {
    QMenu *windows = testsupport::chooseMenu(u.window, {QStringLiteral("mnuWindows")}, true);
    QStringList listed;
    for (QAction *a : windows ? windows->actions() : QList<QAction *>())
        if (a->objectName() == u"mnuWindowList" && !a->isSeparator())
            listed << a->text().section(u' ', 1); // without the "&1 " before it
    testsupport::closeMenus(u.window);
    listed.sort();
    return listed;
}

// Two databases that both hold a Category table: each window names its
// database, so that the two can be told apart in their titles and in the
// Windows menu; a table whose name is not shown twice keeps its plain title.
TEST(TableWindow, WindowsOfTablesOfOneNameNameTheirDatabase) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString other = u.program.makeDatabase(QStringLiteral("archive.sqlite"));
    u.window->OpenJet(other, 0);
    const QString shopKey = u.connection;
    u.findConnection();
    const QString archiveKey = u.connection;
    ASSERT_NE(shopKey, archiveKey);
    auto table = [](const QString &connection, const char *name) {
        return keyOf({connection, QStringLiteral("Tables"), QLatin1String(name)});
    };

    frmTab *shopCategory = u.open(table(shopKey, "Category"));
    ASSERT_TRUE(shopCategory);
    EXPECT_EQ(shopCategory->frame()->windowTitle(), QStringLiteral("Category"))
        << "alone, the title is the table's";
    frmTab *archiveCategory = u.open(table(archiveKey, "Category"));
    frmTab *product = u.open(table(archiveKey, "Product"));
    ASSERT_TRUE(archiveCategory && product);
    EXPECT_EQ(shopCategory->frame()->windowTitle(), QStringLiteral("Category - shop.sqlite"));
    EXPECT_EQ(archiveCategory->frame()->windowTitle(), QStringLiteral("Category - archive.sqlite"));
    EXPECT_EQ(product->frame()->windowTitle(), QStringLiteral("Product"));
    EXPECT_EQ(windowsMenu(u),
              (QStringList{QStringLiteral("Category - archive.sqlite"),
                           QStringLiteral("Category - shop.sqlite"), QStringLiteral("Product")}));
    EXPECT_TRUE(testsupport::pictureWithMenus(u.window).save(
        QStringLiteral(TESSARY_GRAB_FOLDER "/windows-of-one-name.png")));

    // Closed, the other window reads plainly again.
    archiveCategory->frame()->close();
    QApplication::processEvents();
    EXPECT_EQ(shopCategory->frame()->windowTitle(), QStringLiteral("Category"));
}

QByteArray pngPicture() {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter(&image).fillRect(8, 8, 16, 16, Qt::yellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The open object editor of the control library, or null.
QWidget *openObjectEditor() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("CorvaneVm2::frmOLE") && w->isVisible())
            return w;
    return nullptr;
}

// A picture kept as its PNG bytes in a BLOB: F4 on its cell opens the
// object editor, which shows the picture; Object > Save to file writes the
// very bytes; closing it changes nothing in the table.
TEST(TableWindow, TheObjectEditorShowsAPictureOfABlobAndSavesItToAFile) {
    const QByteArray png = pngPicture();
    MainWindowUser u({QStringLiteral("CREATE TABLE Photo (Id INTEGER PRIMARY KEY, Picture BLOB)"),
                      QStringLiteral("INSERT INTO Photo VALUES (1, X'%1')")
                          .arg(QString::fromLatin1(png.toHex()))});
    ASSERT_TRUE(u.window);
    const QString dump = QStringLiteral("SELECT Id, hex(Picture) FROM Photo");
    const QList<QStringList> before = sqliteRows(u.file, dump);
    frmTab *w = u.open(u.table(QStringLiteral("Photo")));
    ASSERT_TRUE(w);
    u.clickCell(w, 1, 2);
    u.press(Qt::Key_F4);
    QWidget *editor = openObjectEditor();
    ASSERT_TRUE(editor) << "F4 opens the object editor";
    QApplication::processEvents();
    auto *shown = editor->findChild<QLabel *>(QStringLiteral("OLE1"));
    ASSERT_TRUE(shown);
    ASSERT_FALSE(shown->pixmap().isNull()) << "the picture is shown";
    EXPECT_EQ(shown->pixmap().size(), QSize(48, 32));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("PNG image"));
    EXPECT_TRUE(editor->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/object-editor.png")));

    const QString saved = u.program.path(QStringLiteral("saved.png"));
    QString offered;
    u.user.answerFile(saved, 0, false, [&](const forms::Prompt &p) { offered = p.file.filter; });
    auto *bar = editor->findChild<QMenuBar *>();
    ASSERT_TRUE(bar);
    QMenu *object = bar->findChild<QMenu *>(QStringLiteral("mnuO"));
    ASSERT_TRUE(object);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(object->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return object->isVisible(); }));
    QAction *save = editor->findChild<QAction *>(QStringLiteral("mnuOSave"));
    ASSERT_TRUE(save);
    QTest::mouseClick(object, Qt::LeftButton, {}, object->actionGeometry(save).center());
    QApplication::processEvents();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_TRUE(offered.startsWith(QStringLiteral("PNG image (*.png)"))) << offered.toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);

    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(openObjectEditor());
    u.press(Qt::Key_Down);
    EXPECT_EQ(sqliteRows(u.file, dump), before);
}

// Ctrl+F4 closes the active table window as its close box does: an edited
// record is asked about first: Cancel keeps the window, No closes it and
// leaves the table as it was.
TEST(TableWindow, CtrlF4ClosesTheActiveTableWindow) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString product = u.table(QStringLiteral("Product"));
    const QString category = u.table(QStringLiteral("Category"));
    frmTab *categories = u.open(category);
    frmTab *products = u.open(product);
    ASSERT_TRUE(products && categories);
    const QString dump = QStringLiteral("SELECT * FROM Product ORDER BY ProductId");
    const QList<QStringList> before = sqliteRows(u.file, dump);

    u.clickCell(products, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rooibos"));
    u.press(Qt::Key_Tab); // the value goes into the record, which is now edited
    int asked = 0;
    u.user.cancel([&](const forms::Prompt &p) {
        ++asked;
        EXPECT_EQ(p.buttons & 7, forms::vbYesNoCancel);
    });
    u.press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tessary::FindTabForm(u.node(product)), products) << "Cancel keeps the window";

    // Not saved, the window closes; the other stays. The closed question
    // gives the activation back to the main window, as the window manager of
    // a desktop does; the offscreen platform leaves no window active.
    u.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(u.window));
    u.user.answerMessage(forms::vbNo);
    u.press(Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(tessary::FindTabForm(u.node(product)), nullptr);
    EXPECT_TRUE(u.nodeShows(product, tessary::imgTableClosed));
    ASSERT_EQ(u.shownWindows().size(), 1);
    EXPECT_EQ(u.shownWindows().front()->widget(), categories);
    EXPECT_EQ(sqliteRows(u.file, dump), before);
}

// A window closed by the program (its connection closing, Quit) while a box
// of the form view holds text its record did not take: the box lets go of
// its text after the table's columns are gone, which must not bring the
// program down; the text is not saved.
TEST(TableWindow, AWindowClosedWhileTypingInTheFormViewClosesCleanly) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString product = u.table(QStringLiteral("Product"));
    frmTab *w = u.open(product);
    ASSERT_TRUE(w);
    const QString dump = QStringLiteral("SELECT * FROM Product ORDER BY ProductId");
    const QList<QStringList> before = sqliteRows(u.file, dump);
    QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
    ASSERT_TRUE(formButton && formButton->isVisible());
    QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
    QApplication::processEvents();
    QLineEdit *name = nullptr;
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        if (e->isVisible() && e->text() == QLatin1String("Assam"))
            name = e;
    ASSERT_TRUE(name);
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    // Longer than the column's 60 characters: the record does not take it
    // when the box is left, and the box keeps it.
    QTest::keyClicks(name, QString(70, u'R'));
    QString said;
    u.user.act(forms::PromptKind::Form, [&said](forms::Prompt &prompt) {
        ASSERT_TRUE(prompt.dialog);
        auto *text = prompt.dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        auto *ok = prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdCmd1"));
        ASSERT_TRUE(text && ok);
        said = text->toPlainText();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    u.press(Qt::Key_Tab);
    EXPECT_TRUE(said.contains(QStringLiteral("60"))) << said.toStdString();
    vb::resumeNext([&] { com::callByName(w->dvw1(), u"Dirty", com::InvokePropertyPut, {false}); });
    vb::Err().Clear();
    w->Unload();
    QApplication::processEvents();
    EXPECT_EQ(tessary::FindTabForm(u.node(product)), nullptr);
    EXPECT_EQ(sqliteRows(u.file, dump), before);
}

// Another program holds the file locked for writing while the user saves a
// record: the table window shows that it saves and how to stop it (its note
// over the grid), the window's thread free meanwhile; the record is saved
// once the lock is given up, and the window then looks as before.
TEST(TableWindow, ASaveWaitingForALockShowsThatTheProgramWaits) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    frmTab *w = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(w);
    const QList<QStringList> before =
        sqliteRows(u.file, QStringLiteral("SELECT * FROM Product ORDER BY ProductId"));
    QString note;
    std::atomic<bool> toldWaiting{false};
    // What the window shows while it waits, as the user would read it.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QLabel *shown = testsupport::tableWaitNote(w)) {
            note = shown->text();
            toldWaiting = true;
        }
    });
    watch.start();
    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Puer"));

    std::atomic<bool> locked{false};
    std::thread other([&] {
        sqlite3 *db = nullptr;
        sqlite3_open(u.file.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "INSERT INTO Category (Name) VALUES ('Mate')", nullptr, nullptr, nullptr);
        locked = true;
        // The other program keeps its lock until the user has been told of
        // the wait, however slowly this machine brings the save there (and
        // at most a minute, so that a save that never waits fails the test).
        const QDeadlineTimer atMost(60000);
        while (!toldWaiting && !atMost.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (!locked)
        std::this_thread::yield();
    u.press(Qt::Key_Down); // leaves the record, which saves it
    other.join();
    watch.stop();
    QApplication::processEvents();

    EXPECT_TRUE(toldWaiting) << "nothing told the user that the program waits";
    EXPECT_TRUE(note.startsWith(QStringLiteral("Saving"))) << note.toStdString();
    EXPECT_FALSE(testsupport::tableWaitNote(w)) << "the note is gone";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is back";
    QList<QStringList> after = before;
    after[0][1] = QStringLiteral("Puer");
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Product ORDER BY ProductId")),
              after);
    EXPECT_EQ(
        sqliteRows(u.file, QStringLiteral("SELECT Name FROM Category WHERE Name = 'Mate'")).size(),
        1);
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

namespace {

// Ctrl+F4 closes the table window, maximized or not, wherever its focus is:
// in a cell's editor, on the grid, or on the window's frame.
TEST(TableWindow, CtrlF4ClosesTheWindowMaximizedOrNotWhereverItsFocusIs) {
    enum class Focus { CellEditor, Grid, Frame };
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString category = u.table(QStringLiteral("Category"));
    const QString dump = QStringLiteral("SELECT * FROM Category ORDER BY 1");
    const QList<QStringList> before = sqliteRows(u.file, dump);
    for (const bool maximized : {false, true})
        for (const Focus focus : {Focus::CellEditor, Focus::Grid, Focus::Frame}) {
            SCOPED_TRACE(testing::Message()
                         << "maximized " << maximized << ", focus " << int(focus));
            frmTab *w = u.open(category);
            ASSERT_TRUE(w);
            if (maximized)
                w->frame()->showMaximized();
            else
                w->frame()->showNormal();
            u.clickCell(w, 1, 2);
            if (focus == Focus::Grid)
                gridOf(w)->setFocus();
            else if (focus == Focus::Frame)
                w->frame()->setFocus();
            QApplication::processEvents();
            if (maximized && focus == Focus::Grid) {
                EXPECT_TRUE(w->frame()->grab().save(
                    QStringLiteral(TESSARY_GRAB_FOLDER "/ctrlf4-maximized.png")));
            }
            u.press(Qt::Key_F4, Qt::ControlModifier);
            QApplication::processEvents();
            EXPECT_EQ(tessary::FindTabForm(u.node(category)), nullptr) << "the window closed";
            EXPECT_TRUE(u.shownWindows().isEmpty());
        }
    EXPECT_EQ(sqliteRows(u.file, dump), before);
}

// A table opened from the tree, by a double click on its node or by Enter
// on it, takes the keyboard in its grid as soon as its rows show: Ctrl+End
// goes to the last record and Up to the one before, without a click in the
// grid first.
enum class OpenBy { DoubleClick, Enter };

class TableFromTheTree : public testing::TestWithParam<OpenBy> {};

TEST_P(TableFromTheTree, TakesTheKeyboardInItsGrid) {
    MainWindowUser u({QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                     "FROM n WHERE i < 60) INSERT INTO Product (Name, "
                                     "CategoryId) SELECT 'p' || i, 1 FROM n")});
    ASSERT_TRUE(u.window);
    u.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(u.window));
    const QString product = u.table(QStringLiteral("Product"));
    const QString dump = QStringLiteral("SELECT * FROM Product ORDER BY ProductId");
    const QList<QStringList> before = sqliteRows(u.file, dump);
    u.select(product);
    const forms::NodePtr node = u.node(product);
    ASSERT_TRUE(node);
    if (GetParam() == OpenBy::DoubleClick)
        QTest::mouseDClick(u.tree->viewport(), Qt::LeftButton, {},
                           u.tree->visualRect(node->index()).center());
    else
        QTest::keyClick(u.tree, Qt::Key_Return);
    frmTab *w = tessary::FindTabForm(node);
    ASSERT_TRUE(w);
    MainWindowUser::settle(w);
    forms::FlexGrid *grid = gridOf(w);
    ASSERT_TRUE(grid);
    const auto inTheGrid = [grid] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == grid || grid->isAncestorOf(focus));
    };
    // At once, as the rows show: no later event hands it over.
    ASSERT_TRUE(inTheGrid()) << "the keyboard is in "
                             << (QApplication::focusWidget()
                                     ? QApplication::focusWidget()->objectName().toStdString()
                                     : std::string("nothing"));
    const ado::RecordsetPtr rs = w->Recordset();
    ASSERT_TRUE(rs);
    const int count = int(before.size());
    ASSERT_EQ(rs->AbsolutePosition(), 1);
    u.press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(rs->AbsolutePosition(), count) << "Ctrl+End went to the last record";
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(vb::Variant(QStringLiteral("Name")))->Value()),
              before.back().value(1));
    u.press(Qt::Key_Up);
    EXPECT_EQ(rs->AbsolutePosition(), count - 1) << "Up went to the record before";
    EXPECT_TRUE(inTheGrid());
    EXPECT_EQ(sqliteRows(u.file, dump), before);
}

INSTANTIATE_TEST_SUITE_P(TableWindow, TableFromTheTree,
                         testing::Values(OpenBy::DoubleClick, OpenBy::Enter),
                         [](const testing::TestParamInfo<OpenBy> &info) {
                             return info.param == OpenBy::DoubleClick ? "DoubleClick" : "Enter";
                         });

} // namespace
