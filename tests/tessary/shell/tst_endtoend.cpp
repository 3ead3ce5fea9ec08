// The program as a user meets it, from start to a changed record: started
// on a copy of the bundled sample, the tree expanded, a table opened with a
// double click, one cell edited and saved, the window closed; the file then
// holds exactly that change.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/vb/format.h"
#include "tessary/shell/mdiform1.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

using tablewindowtest::gridOf;
using tablewindowtest::keyOf;
using tablewindowtest::shownBy;
using tablewindowtest::sqliteRows;

const QString CategoryRows =
    QStringLiteral("SELECT CategoryId, Name, Description FROM Category ORDER BY CategoryId");

TEST(EndToEnd, OpenEditSaveCloseChangesExactlyThatCell) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed";
    testsupport::TessaryFixture program;
    forms::ScriptedAnswerer user; // any question stops the test
    const QString sample = program.path(QStringLiteral("sample.sqlite"));
    QProcess make;
    make.setStandardInputFile(QStringLiteral(TESSARY_SAMPLE_SQL));
    make.start(QStringLiteral("sqlite3"), {sample});
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    const QList<QStringList> before = sqliteRows(sample, CategoryRows);
    ASSERT_GE(before.size(), 3);

    tessary::MDIForm1 *window = testsupport::startOn(program, sample);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    forms::TreeView *tree = window->treeView();
    ASSERT_TRUE(tree->isVisible());

    // The connection's branch, then its Tables folder, opened with clicks
    // and the right arrow key as the user does.
    const forms::NodePtr root = tree->Nodes().find(tessary::RootKey);
    ASSERT_TRUE(root && root->Child());
    const QString connection = root->Child()->LastSibling()->Key();
    auto clickNode = [&](const QString &key) {
        const forms::NodePtr n = tree->Nodes().find(key);
        ASSERT_TRUE(n) << QString(key).replace(QChar(0), u'/').toStdString();
        n->EnsureVisible();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(n->index()).center());
    };
    const QString folder = keyOf({connection, QStringLiteral("Tables")});
    clickNode(connection);
    QTest::keyClick(tree, Qt::Key_Right);
    clickNode(folder);
    QTest::keyClick(tree, Qt::Key_Right);
    const QString table = keyOf({folder, QStringLiteral("Category")});
    const forms::NodePtr node = tree->Nodes().find(table);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->index().data().toString(), QStringLiteral("Category"));

    // A double click on the node opens the table in a window of its own.
    node->EnsureVisible();
    const QPoint at = tree->visualRect(node->index()).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    tessary::frmTab *w = tessary::FindTabForm(node);
    ASSERT_NE(w, nullptr);
    tablewindowtest::MainWindowUser::settle(w);
    EXPECT_TRUE(w->frame()->isVisible());
    EXPECT_EQ(w->frame()->windowTitle(), QStringLiteral("Category"));

    // The grid shows the file's rows.
    tablewindowtest::Shown shown = shownBy(w);
    ASSERT_GE(shown.captions.size(), 3);
    const int description = int(shown.captions.indexOf(QStringLiteral("Description")));
    ASSERT_GE(description, 0) << shown.captions.join(u',').toStdString();
    ASSERT_FALSE(shown.rows.isEmpty());
    EXPECT_EQ(shown.rows.first().mid(0, 3), before.first());

    // The first record's description, typed over and saved by leaving the row.
    forms::FlexGrid *grid = gridOf(w);
    ASSERT_NE(grid, nullptr);
    w->frame()->activateWindow();
    const QRect cell = grid->cellRect(1, grid->FixedCols() + description);
    ASSERT_FALSE(cell.isNull());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Leaves, buds and blends"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
    shown = shownBy(w);
    EXPECT_EQ(shown.rows.first().value(description), QStringLiteral("Leaves, buds and blends"));
    QImage picture = w->frame()->window()->grab().toImage();
    picture.save(QStringLiteral(TESSARY_GRAB_FOLDER "/endtoend-edited.png"));

    // Table > Close unloads the window.
    tablewindowtest::MainWindowUser::settle(w);
    testsupport::chooseMenu(window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTClose")});
    QApplication::processEvents();
    EXPECT_EQ(tessary::FindTabForm(node), nullptr);
    window->close();
    QApplication::processEvents();

    // Exactly that cell changed in the file.
    QList<QStringList> expected = before;
    expected[0][2] = QStringLiteral("Leaves, buds and blends");
    EXPECT_EQ(sqliteRows(sample, CategoryRows), expected);
}

// Values that a column's declared type would read narrower than they are
// stored (digits beyond a Single's, a number in a Boolean column, a time to
// the microsecond) show as they are stored; a currency shows in the
// column's currency format. Every cell of the record visited, another field
// edited, saved and the window closed: every value, kind and bytes, is as
// it was.
TEST(EndToEnd, StoredValuesShowAsTheyAreAndSurviveAnEditOfAnotherField) {
    tablewindowtest::MainWindowUser u(QStringList{
        QStringLiteral("CREATE TABLE Till (Id INTEGER PRIMARY KEY, Amount MONEY, Ratio SINGLE, "
                       "Flag BOOLEAN, Stamp DATETIME, Note VARCHAR(20))"),
        QStringLiteral(
            "INSERT INTO Till VALUES (1, 1.23456, 1.00000001, 5, '2020-01-02 "
            "03:04:05.123456', 'one'), (2, 2.5, 0.5, 1, '2020-01-02 03:04:05', 'two')")});
    ASSERT_TRUE(u.window);
    const QString stored = QStringLiteral(
        "SELECT typeof(Amount) || ':' || hex(Amount), typeof(Ratio) || ':' || hex(Ratio), "
        "typeof(Flag) || ':' || hex(Flag), typeof(Stamp) || ':' || hex(Stamp), Note FROM Till "
        "ORDER BY Id");
    const QList<QStringList> before = sqliteRows(u.file, stored);
    tessary::frmTab *w = u.open(u.table(QStringLiteral("Till")));
    ASSERT_TRUE(w);
    w->frame()->resize(760, 300);
    tablewindowtest::Shown shown = shownBy(w);
    ASSERT_EQ(shown.captions, (QStringList{"Id", "Amount", "Ratio", "Flag", "Stamp", "Note"}));
    ASSERT_EQ(shown.rows.size(), 2);
    EXPECT_EQ(shown.rows[0].at(1), vb::FormatCurrency(vb::Variant(1.23456), -1, -2, -2, -2));
    EXPECT_EQ(shown.rows[0].at(2), QStringLiteral("1.00000001"));
    // The time to the microsecond in the form of the dates beside it.
    EXPECT_EQ(shown.rows[0].at(4), QStringLiteral("1/2/2020 3:04:05.123456 AM"));

    // Each cell of the first record but its check box entered and left
    // untouched, then its note typed over and saved by leaving the row.
    forms::FlexGrid *grid = gridOf(w);
    for (int c : {0, 1, 2, 4})
        u.clickCell(w, 1, grid->FixedCols() + c);
    u.clickCell(w, 1, grid->FixedCols() + 5);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("edited"));
    u.press(Qt::Key_Down);
    shown = shownBy(w);
    EXPECT_EQ(shown.rows[0].at(5), QStringLiteral("edited"));
    EXPECT_EQ(shown.rows[0].at(2), QStringLiteral("1.00000001"));
    w->frame()->window()->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/endtoend-exact.png"));

    // Table > Close, then the file: only the note changed.
    tablewindowtest::MainWindowUser::settle(w);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTClose")});
    QApplication::processEvents();
    QList<QStringList> expected = before;
    expected[0][4] = QStringLiteral("edited");
    EXPECT_EQ(sqliteRows(u.file, stored), expected);
}

} // namespace
