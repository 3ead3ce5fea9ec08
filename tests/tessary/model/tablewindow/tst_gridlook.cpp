// How the grid and the form view of a table window look to the user: which
// side numbers stand on, the scroll bars, the cell editor's buttons and
// texts, and the widths of the form view's fields.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "tests/support/filebytes.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace gridlook {

using namespace tablewindowtest;
using tessary::frmTab;

// The column of the grid headed by caption; -1 when there is none.
int columnOf(forms::FlexGrid *grid, const QString &caption) {
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
        if (grid->TextMatrix(0, c) == caption)
            return c;
    return -1;
}

bool standsRight(forms::FlexGrid *grid, int col) {
    const int a = grid->ColAlignment(col);
    return a == forms::flexAlignRightTop || a == forms::flexAlignRightCenter ||
           a == forms::flexAlignRightBottom;
}

// Numbers stand right in the grid whatever shows them: a view's sum and
// expression, whose columns have no declared type, and the numbers of a
// tab-separated text file; texts stay left.
TEST(GridLook, NumbersOfViewsAndTextFilesStandRight) {
    MainWindowUser u({QStringLiteral("CREATE TABLE Sale (Id INTEGER PRIMARY KEY, Item TEXT, "
                                     "Qty INTEGER, Price REAL)"),
                      QStringLiteral("INSERT INTO Sale (Item, Qty, Price) VALUES ('Tea', 2, 1.5), "
                                     "('Tea', 3, 2.25), ('Mate', 1, 4)"),
                      QStringLiteral("CREATE VIEW SaleTotal AS SELECT Item, SUM(Qty * Price) AS "
                                     "Total, COUNT(*) AS Lines, Item || '!' AS Shout FROM Sale "
                                     "GROUP BY Item")});
    ASSERT_TRUE(u.window);
    const QList<QStringList> before =
        sqliteRows(u.file, QStringLiteral("SELECT * FROM Sale ORDER BY Id"));

    frmTab *view = u.open(u.view(QStringLiteral("SaleTotal")));
    ASSERT_TRUE(view);
    forms::FlexGrid *grid = gridOf(view);
    ASSERT_TRUE(grid);
    EXPECT_EQ(shownBy(view).rows,
              (QList<QStringList>{{"Mate", "4", "1", "Mate!"}, {"Tea", "9.75", "2", "Tea!"}}));
    for (const char *number : {"Total", "Lines"})
        EXPECT_TRUE(standsRight(grid, columnOf(grid, QString::fromLatin1(number)))) << number;
    for (const char *text : {"Item", "Shout"})
        EXPECT_FALSE(standsRight(grid, columnOf(grid, QString::fromLatin1(text)))) << text;
    EXPECT_TRUE(view->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/gridlook-view.png")));

    const QString folder = u.program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray file = "Name\tQty\tPrice\tDelta\tCode\n"
                            "Tea\t12\t1.50\t-3\tA1\n"
                            "Mate\t7\t4\t+2.5\tB2\n"
                            "Rooibos\t\t0.75\t-0.25\tC3\n";
    ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/stock.txt"), file));
    // A table made from a select of expressions: its columns have no
    // declared type.
    auto texts = std::make_shared<ado::Connection>();
    texts->Open(
        QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text").arg(folder));
    texts->Execute(
        QStringLiteral("CREATE TABLE [totals#txt] AS SELECT Name, Qty * Price AS "
                       "Amount, Qty + 1 AS Next, Name || '!' AS Shout FROM [stock#txt]"));
    texts->Close();
    const QByteArray totals = testsupport::fileBytes(folder + QStringLiteral("/totals.txt"));
    EXPECT_EQ(totals, QByteArray("Name,Amount,Next,Shout\nTea,18,13,Tea!\nMate,28,8,Mate!\n"
                                 "Rooibos,,,Rooibos!\n"));
    u.window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
    u.findConnection();
    frmTab *text = u.open(u.table(QStringLiteral("stock#txt")));
    ASSERT_TRUE(text);
    grid = gridOf(text);
    ASSERT_TRUE(grid);
    for (const char *number : {"Qty", "Price", "Delta"})
        EXPECT_TRUE(standsRight(grid, columnOf(grid, QString::fromLatin1(number)))) << number;
    for (const char *name : {"Name", "Code"})
        EXPECT_FALSE(standsRight(grid, columnOf(grid, QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(text->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/gridlook-textfile.png")));
    text = u.open(u.table(QStringLiteral("totals#txt")));
    ASSERT_TRUE(text);
    grid = gridOf(text);
    ASSERT_TRUE(grid);
    EXPECT_EQ(shownBy(text).rows, (QList<QStringList>{{"Tea", "18", "13", "Tea!"},
                                                      {"Mate", "28", "8", "Mate!"},
                                                      {"Rooibos", "", "", "Rooibos!"}}));
    for (const char *number : {"Amount", "Next"})
        EXPECT_TRUE(standsRight(grid, columnOf(grid, QString::fromLatin1(number)))) << number;
    for (const char *name : {"Name", "Shout"})
        EXPECT_FALSE(standsRight(grid, columnOf(grid, QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(text->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/gridlook-totals.png")));

    // Only the look changed: the stored rows and the file are as they were.
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Sale ORDER BY Id")), before);
    EXPECT_EQ(testsupport::fileBytes(folder + QStringLiteral("/stock.txt")), file);
    EXPECT_EQ(testsupport::fileBytes(folder + QStringLiteral("/totals.txt")), totals);
}

} // namespace gridlook

namespace gridlook {

const QString longCategory = QStringLiteral(
    "Leaves picked at dawn on the far hills and brought by a kind man who will wave at the door");

// The cell editor's text box and its buttons as the user sees them.
QLineEdit *shownEditor(QWidget *w) {
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        if (e->isVisible() && gridOf(w)->isAncestorOf(e) == false)
            return e;
    return nullptr;
}

QWidget *shownButton(QWidget *w, const char *name) {
    auto *b = w->findChild<QWidget *>(QString::fromLatin1(name));
    return b && b->isVisible() ? b : nullptr;
}

// A rectangle of a widget in the grid's viewport.
QRect inViewport(forms::FlexGrid *grid, QWidget *widget) {
    return QRect(widget->mapTo(grid->window(), QPoint(0, 0)) -
                     grid->viewport()->mapTo(grid->window(), QPoint(0, 0)),
                 widget->size());
}

std::string rectText(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// The visible part of a cell in the grid's viewport.
QRect shownCell(forms::FlexGrid *grid, int row, int col) {
    return grid->cellRect(row, col) & grid->viewport()->rect();
}

// The caret at the text's start, and the start drawn at the box's left.
void expectStartShown(QLineEdit *e, const QString &text) {
    ASSERT_TRUE(e);
    e->repaint();
    QApplication::processEvents();
    EXPECT_EQ(e->text(), text);
    EXPECT_EQ(e->cursorPosition(), 0);
    const QRect caret = e->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_GE(caret.center().x(), 0);
    EXPECT_LE(caret.center().x(), 8) << "the text is scrolled to " << caret.x();
}

struct EditorCase {
    const char *what;
    const char *column;
    int widthTwips; // 0: as the grid made it
    const char *button;
};

void PrintTo(const EditorCase &c, std::ostream *os) {
    *os << c.what;
}

class CellEditors : public ::testing::TestWithParam<EditorCase> {};

// A click on a cell of a long text opens its editor at the text's start,
// and the editor's list or zoom button stands inside the cell (or, for the
// zoom, just right of it), never over the grid's scroll bar or outside the
// grid, whether the column is narrow, wide, or wider than the grid.
TEST_P(CellEditors, AClickedCellShowsItsStartAndKeepsItsButtonInTheGrid) {
    const EditorCase &c = GetParam();
    const QString longName =
        QStringLiteral("A very long product name that goes on and on, ") +
        QStringLiteral("telling of the hills, the pickers, the baskets and the road down to the "
                       "town, the market, the shop and the shelf, until it ends with a wave at "
                       "the door");
    MainWindowUser u({QStringLiteral("INSERT INTO Category (Name) VALUES ('%1')").arg(longCategory),
                      QStringLiteral("UPDATE Product SET CategoryId = 4, Name = '%1' WHERE "
                                     "ProductId = 1")
                          .arg(longName)});
    ASSERT_TRUE(u.window);
    const QList<QStringList> before =
        sqliteRows(u.file, QStringLiteral("SELECT * FROM Product ORDER BY ProductId"));
    frmTab *w = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(w);
    forms::FlexGrid *grid = gridOf(w);
    ASSERT_TRUE(grid);
    const int col = columnOf(grid, QString::fromLatin1(c.column));
    ASSERT_GT(col, 0);
    if (c.widthTwips > 0)
        grid->setColWidth(col, c.widthTwips);
    QApplication::processEvents();

    // A click on the part of the cell the user sees.
    w->activateWindow();
    const QRect seen = shownCell(grid, 1, col);
    ASSERT_FALSE(seen.isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, seen.center());
    QApplication::processEvents();
    w->repaint();
    QApplication::processEvents();

    const QString text =
        QString::fromLatin1(c.column) == QLatin1String("Name") ? longName : longCategory;
    QLineEdit *e = shownEditor(w);
    expectStartShown(e, text);
    if (!e)
        return;
    const QRect cell = shownCell(grid, 1, col);
    const QRect port = grid->viewport()->rect();
    const QRect editor = inViewport(grid, e);
    EXPECT_TRUE(port.contains(editor)) << rectText(editor) << " in " << rectText(port);
    QWidget *button = shownButton(w, c.button);
    ASSERT_TRUE(button) << c.button;
    const QRect b = inViewport(grid, button);
    EXPECT_TRUE(port.contains(b)) << rectText(b) << " in " << rectText(port);
    EXPECT_GE(b.top(), cell.top());
    EXPECT_LT(b.bottom(), cell.bottom()) << "clear of the row below";
    EXPECT_LE(editor.right(), b.left()) << "the button hides no typing";
    if (QLatin1String(c.button) == QLatin1String("cmdButton") ||
        cell.right() + b.width() > port.right()) {
        // Inside the cell, clear of the line to the next column (at the
        // grid's edge, of the grid's edge).
        EXPECT_GE(b.left(), cell.left());
        const bool cut = grid->cellRect(1, col).right() > port.right();
        EXPECT_LE(b.right(), cut ? port.right() : cell.right() - 1)
            << rectText(b) << " in " << rectText(cell);
    } else {
        EXPECT_EQ(b.left(), cell.right()) << "just right of the cell's text, on its line";
    }
    EXPECT_TRUE(u.window->grab().save(
        QStringLiteral(TESSARY_GRAB_FOLDER "/gridlook-editor-%1.png").arg(QLatin1String(c.what))));

    if (QLatin1String(c.button) == QLatin1String("cmdZoom")) {
        // The zoom wraps the long text: no horizontal scroll bar, and the
        // text's one line takes several in the window.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QWidget *zoom = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("frmTxtZoom") && top->isVisible())
                    zoom = top;
            return zoom != nullptr;
        }));
        auto *box = zoom->findChild<QPlainTextEdit *>();
        ASSERT_TRUE(box);
        QApplication::processEvents();
        EXPECT_EQ(box->toPlainText(), longName);
        EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
        const QTextBlock block = box->document()->firstBlock();
        ASSERT_TRUE(block.layout());
        EXPECT_GT(block.layout()->lineCount(), 1) << "wrapped";
        const QRect screen = zoom->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(zoom->frameGeometry()));
        EXPECT_TRUE(zoom->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/gridlook-zoom-%1.png")
                                          .arg(QLatin1String(c.what))));
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !zoom->isVisible(); }));
    }

    // Looking changed nothing.
    u.press(Qt::Key_Escape);
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Product ORDER BY ProductId")),
              before);
}

INSTANTIATE_TEST_SUITE_P(
    GridLook, CellEditors,
    ::testing::Values(EditorCase{"LookupAsMade", "CategoryId", 0, "cmdButton"},
                      EditorCase{"LookupNarrow", "CategoryId", 250, "cmdButton"},
                      EditorCase{"LookupWide", "CategoryId", 5000, "cmdButton"},
                      EditorCase{"LookupWiderThanTheGrid", "CategoryId", 20000, "cmdButton"},
                      EditorCase{"TextNarrow", "Name", 1200, "cmdZoom"},
                      EditorCase{"TextAtTheGridsEdge", "Name", 6000, "cmdZoom"}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace gridlook

namespace gridlook {

// The vertical scroll bars the user sees in a window.
int shownVerticalBars(QWidget *w) {
    int count = 0;
    for (QScrollBar *bar : w->findChildren<QScrollBar *>())
        if (bar->orientation() == Qt::Vertical && bar->isVisible() && bar->width() > 0 &&
            bar->height() > 0)
            ++count;
    return count;
}

// A table window shows one vertical scroll bar, the one for its records,
// at every size, maximized or not, with few rows or many.
TEST(GridLook, ATableWindowShowsOneVerticalScrollBarAtEverySize) {
    MainWindowUser u({QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                                     "n WHERE i < 300) INSERT INTO \"Order Line\" (Qty) SELECT i "
                                     "FROM n")});
    ASSERT_TRUE(u.window);
    u.window->resize(1280, 1000);
    QApplication::processEvents();
    for (const char *table : {"Product", "Order Line"}) {
        frmTab *w = u.open(u.table(QString::fromLatin1(table)));
        ASSERT_TRUE(w);
        QWidget *frame = w->frame();
        ASSERT_TRUE(frame);
        const struct {
            const char *what;
            QSize size; // empty: maximized
        } sizes[] = {{"small", {300, 200}},   {"middle", {600, 450}}, {"tall", {500, 900}},
                     {"maximized", {}},       {"wide", {1000, 300}},  {"maximized-again", {}},
                     {"restored", {420, 330}}};
        for (const auto &s : sizes) {
            SCOPED_TRACE(std::string(table) + " " + s.what);
            if (s.size.isEmpty()) {
                frame->showMaximized();
            } else {
                frame->showNormal();
                frame->resize(s.size);
            }
            MainWindowUser::settle(w);
            EXPECT_EQ(shownVerticalBars(frame), 1);
            if (QLatin1String(s.what) == QLatin1String("maximized")) {
                EXPECT_TRUE(u.window->grab().save(
                    QStringLiteral(TESSARY_GRAB_FOLDER "/gridlook-bars-%1.png")
                        .arg(QString::fromLatin1(table).remove(u' '))));
            }
        }
        frame->showNormal();
        frame->close();
        QApplication::processEvents();
    }
}

} // namespace gridlook

namespace gridlook {

// The form view's fields are wide enough for the values they show: a date
// with its time, the smallest 64-bit number, a number of 38 digits.
TEST(GridLook, FormViewFieldsAreWideEnoughForTheirValues) {
    MainWindowUser u(
        {QStringLiteral("CREATE TABLE Sample (Id INTEGER PRIMARY KEY, OrderDate "
                        "DATETIME, Big BIGINT, Amount NUMERIC(38,10), Price "
                        "DOUBLE, Few SMALLINT, Note VARCHAR(10))"),
         QStringLiteral("INSERT INTO Sample (OrderDate, Big, Amount, Price, Few, Note) "
                        "VALUES ('2024-12-28 23:58:59', -9223372036854775808, "
                        "-1234567.125, -1.25e-300, -32768, 'short')")});
    ASSERT_TRUE(u.window);
    const QList<QStringList> before = sqliteRows(u.file, QStringLiteral("SELECT * FROM Sample"));
    frmTab *w = u.open(u.table(QStringLiteral("Sample")));
    ASSERT_TRUE(w);
    w->frame()->resize(900, 500);
    MainWindowUser::settle(w);
    QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
    ASSERT_TRUE(formButton && formButton->isVisible());
    QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
    QApplication::processEvents();
    ASSERT_FALSE(gridOf(w)->isVisible());
    QStringList texts;
    for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
        if (!e->isVisible())
            continue;
        texts << e->text();
        const int needed = e->fontMetrics().horizontalAdvance(e->text());
        const QRect inside = e->contentsRect().marginsRemoved(e->textMargins());
        // The frame's and the text's own margins inside.
        EXPECT_GE(inside.width() - 4, needed) << e->text().toStdString();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("-9223372036854775808")))
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(u.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/gridlook-form.png")));
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Sample")), before);
}

} // namespace gridlook

namespace gridlook {

// The keys that move into a lookup's cell open its editor at the text's
// start too: the key's release in the editor completes nothing.
TEST(GridLook, ALookupReachedByKeysShowsTheStartOfItsText) {
    MainWindowUser u(
        {QStringLiteral("INSERT INTO Category (Name) VALUES ('%1')").arg(longCategory),
         QStringLiteral("UPDATE Product SET CategoryId = 4 WHERE ProductId IN (1, 3)")});
    ASSERT_TRUE(u.window);
    const QList<QStringList> before =
        sqliteRows(u.file, QStringLiteral("SELECT * FROM Product ORDER BY ProductId"));
    frmTab *w = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(w);
    forms::FlexGrid *grid = gridOf(w);
    const int col = columnOf(grid, QStringLiteral("CategoryId"));
    ASSERT_GT(col, 0);
    {
        SCOPED_TRACE("Up from the row below");
        u.clickCell(w, 2, col);
        u.press(Qt::Key_Up);
        expectStartShown(shownEditor(w), longCategory);
    }
    {
        SCOPED_TRACE("Tab from the column before");
        u.clickCell(w, 3, col - 1);
        u.press(Qt::Key_Tab);
        expectStartShown(shownEditor(w), longCategory);
    }
    {
        SCOPED_TRACE("Down and Up again");
        u.press(Qt::Key_Down);
        u.press(Qt::Key_Up);
        expectStartShown(shownEditor(w), longCategory);
    }
    EXPECT_TRUE(w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/gridlook-lookup-keys.png")));
    u.press(Qt::Key_Escape);
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT * FROM Product ORDER BY ProductId")),
              before);
}

} // namespace gridlook
