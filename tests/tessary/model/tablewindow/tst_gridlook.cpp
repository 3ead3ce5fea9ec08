// How the grid and the form view of a table window look to the user: which
// side numbers stand on, the scroll bars, the cell editor's buttons and
// texts, and the widths of the form view's fields.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "tests/support/filebytes.h"

#include <QDir>
#include <QScrollBar>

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
