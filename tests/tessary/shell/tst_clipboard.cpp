// The Edit menu's clipboard commands as the user meets them: a table copied
// from its window, pasted back as a scribble table that opens in a window of
// its own, tables of other programs pasted, and clipboards that hold no
// table. The cells are read from the windows' grids.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/shell/mdiform1.h"
#include "tests/support/chinookshaped.h"
#include "tests/support/messageboxseen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTableWidget>

#include <algorithm>

namespace {

using tablewindowtest::MainWindowUser;
using tablewindowtest::shownBy;
using tablewindowtest::sqliteRows;
using testsupport::chooseMenu;

// A table of every kind of cell: Null, tabs and line breaks inside cells,
// text beyond ASCII and characters that markup and rich text escape,
// numbers and dates.
const QStringList MixedTable{
    QStringLiteral("CREATE TABLE Mixed (Id INTEGER PRIMARY KEY, Name TEXT, Note TEXT, "
                   "Amount REAL, Born DATE)"),
    QStringLiteral("INSERT INTO Mixed VALUES (1, 'Zürich 語 😀', 'tab' || char(9) || 'here', "
                   "2.5, '2024-01-08')"),
    QStringLiteral("INSERT INTO Mixed VALUES (2, NULL, 'two' || char(13, 10) || 'lines' || "
                   "char(10) || 'three', -1234.125, NULL)"),
    QStringLiteral("INSERT INTO Mixed VALUES (3, 'R & D <b>', '{x} \\y \"q\" &amp', 0, "
                   "'1999-12-31')"),
};

void setClipboard(QMimeData *data) {
    QGuiApplication::clipboard()->setMimeData(data);
}

// The table window that shows the tree's selection.
tessary::frmTab *selectedWindow(MainWindowUser &user) {
    tessary::frmTab *w = tessary::FindTabForm(user.tree->SelectedItem());
    MainWindowUser::settle(w);
    return w;
}

QString selectedParentText(MainWindowUser &user) {
    const forms::NodePtr node = user.tree->SelectedItem();
    return node && node->Parent() ? node->Parent()->Text() : QString();
}

TEST(Clipboard, ACopiedTableComesBackAsAScribbleTableWithTheSameCells) {
    MainWindowUser user(MixedTable);
    ASSERT_TRUE(user.window);
    tessary::frmTab *source = user.open(user.table(QStringLiteral("Mixed")));
    ASSERT_TRUE(source);
    const tablewindowtest::Shown copied = shownBy(source);
    ASSERT_EQ(copied.rows.size(), 3);

    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuECopy")});
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->html().contains(QLatin1String("<caption>Mixed</caption>")));
    EXPECT_TRUE(data->html().contains(QLatin1String("<td>Z&#252;rich &#35486;")));
    EXPECT_TRUE(data->text().startsWith(QLatin1String("Id\tName\tNote\tAmount\tBorn\n")));
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).contains("\\{x\\} \\\\y"));

    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    EXPECT_EQ(selectedParentText(user), QStringLiteral("Scribbling-block"));
    EXPECT_EQ(user.tree->SelectedItem()->Text(), QStringLiteral("Mixed"));
    tessary::frmTab *pasted = selectedWindow(user);
    ASSERT_TRUE(pasted);
    EXPECT_NE(pasted, source);
    EXPECT_TRUE(pasted->frame()->isVisible());
    const tablewindowtest::Shown shown = shownBy(pasted);
    EXPECT_EQ(shown.captions, copied.captions);
    // The dates come as ISO texts, the same whatever the user's locale;
    // every other cell as the source window shows it.
    QList<QStringList> withoutDates = shown.rows;
    for (QStringList &row : withoutDates)
        row.removeLast();
    QList<QStringList> sourceWithoutDates = copied.rows;
    for (QStringList &row : sourceWithoutDates)
        row.removeLast();
    EXPECT_EQ(withoutDates, sourceWithoutDates);

    // The text columns and the dates hold what the file holds, character
    // for character.
    const QList<QStringList> file =
        sqliteRows(user.file, QStringLiteral("SELECT Name, Note, Born FROM Mixed ORDER BY Id"));
    ASSERT_EQ(file.size(), shown.rows.size());
    for (qsizetype r = 0; r < file.size(); ++r) {
        EXPECT_EQ(shown.rows[r].value(1), file[r][0]) << r;
        EXPECT_EQ(shown.rows[r].value(2), file[r][1]) << r;
        EXPECT_EQ(shown.rows[r].value(4), file[r][2]) << r;
    }

    pasted->frame()->resize(700, 260);
    source->frame()->resize(700, 260);
    source->frame()->move(0, 0);
    pasted->frame()->move(0, 270);
    QApplication::processEvents();
    EXPECT_TRUE(user.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/clipboard.png")));
}

// A spreadsheet's copy: HTML without header cells, with markup of its own
// around the cells, and its text beside it.
TEST(Clipboard, AnotherProgramsSpreadsheetIsPastedAfterTheNamesQuestion) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    auto *data = new QMimeData;
    data->setHtml(QString::fromUtf8(
        "<html><body><table cellspacing=\"0\" border=\"0\"><colgroup width=\"85\"></colgroup>"
        "<tr>\n<td height=\"17\" align=\"left\">City</td>\n<td align=\"left\">Note</td></tr>"
        "<tr>\n<td height=\"17\" align=\"left\"><font color=\"#000\">Zürich</font></td>"
        "<td align=\"left\">R &amp; D<br/>2nd line</td></tr>"
        "<tr><td align=\"right\" sdval=\"3\">3</td><td></td></tr></table></body></html>"));
    data->setText(QStringLiteral("City\tNote\nwrong\tpath"));
    setClipboard(data);
    testsupport::MessageBoxSeen seen;
    user.user.answerMessage(forms::vbYes, testsupport::readMessageBox(seen));
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    EXPECT_EQ(user.user.remaining(), 0u);
    EXPECT_EQ(seen.title, QStringLiteral("Reading clipboard"));
    EXPECT_EQ(seen.text,
              QStringLiteral("Does this line contain the column names?\n\nCity\tNote\t"));
    tessary::frmTab *pasted = selectedWindow(user);
    ASSERT_TRUE(pasted);
    const tablewindowtest::Shown shown = shownBy(pasted);
    EXPECT_EQ(shown.captions, (QStringList{"City", "Note"}));
    EXPECT_EQ(shown.rows,
              (QList<QStringList>{{QString::fromUtf8("Zürich"), "R & D\n2nd line"}, {"3", ""}}));
    pasted->frame()->resize(500, 220);
    QApplication::processEvents();
    EXPECT_TRUE(
        user.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/clipboard_spreadsheet.png")));
}

// A web page's table whose first row holds a table in a cell: every row
// of the outer table is pasted, the inner table's text stays in its cell,
// and its rows are none of the outer table's.
TEST(Clipboard, ATableInsideACellKeepsTheRowsAfterIt) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral(
        "<html><body><table><caption>Stock</caption><tr><th>Item</th><th>Left</th></tr>"
        "<tr><td>tea</td><td><table>\n<tr><td>12 boxes</td></tr>\n<tr><td>in store</td></tr>\n"
        "</table></td></tr><tr><td>rice</td><td>4</td></tr><tr><td>salt</td><td>0</td></tr>"
        "</table><p>after the table</p></body></html>"));
    data->setText(QStringLiteral("Item\tLeft\nwrong\tpath"));
    setClipboard(data);
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    EXPECT_EQ(user.user.remaining(), 0u);
    EXPECT_EQ(selectedParentText(user), QStringLiteral("Scribbling-block"));
    EXPECT_EQ(user.tree->SelectedItem()->Text(), QStringLiteral("Stock"));
    tessary::frmTab *pasted = selectedWindow(user);
    ASSERT_TRUE(pasted);
    const tablewindowtest::Shown shown = shownBy(pasted);
    EXPECT_EQ(shown.captions, (QStringList{"Item", "Left"}));
    EXPECT_EQ(shown.rows,
              (QList<QStringList>{{"tea", "12 boxes in store"}, {"rice", "4"}, {"salt", "0"}}));
    pasted->frame()->resize(500, 220);
    QApplication::processEvents();
    EXPECT_TRUE(
        user.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/clipboard_nested.png")));
}

// Rich text alone (a word processor's table) and text alone (a text
// editor's lines) each make a table.
TEST(Clipboard, RichTextAndPlainTextArePastedWhenThereIsNoHtml) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    auto *rtf = new QMimeData;
    rtf->setData(QStringLiteral("text/rtf"),
                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx100\\cellx200\\pard\\intbl "
                 "a\\cell b\\cell\\row\\pard\\intbl caf\\'e9\\cell {\\b 1}\\cell\\row}");
    setClipboard(rtf);
    user.user.answerMessage(forms::vbNo);
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    tessary::frmTab *first = selectedWindow(user);
    ASSERT_TRUE(first);
    tablewindowtest::Shown shown = shownBy(first);
    EXPECT_EQ(shown.captions, (QStringList{"A", "B"}));
    EXPECT_EQ(shown.rows, (QList<QStringList>{{"a", "b"}, {QString::fromUtf8("caf\u00e9"), "1"}}));

    auto *text = new QMimeData;
    text->setText(QStringLiteral("Prices\nitem\tcost.eur\ntea\t4\n"));
    setClipboard(text);
    user.user.answerMessage(forms::vbYes).answerMessage(forms::vbYes);
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    EXPECT_EQ(user.user.remaining(), 0u);
    EXPECT_EQ(user.tree->SelectedItem()->Text(), QStringLiteral("Prices"));
    tessary::frmTab *second = selectedWindow(user);
    ASSERT_TRUE(second);
    shown = shownBy(second);
    EXPECT_EQ(shown.captions, (QStringList{"item", "cost_eur"}));
    EXPECT_EQ(shown.rows, (QList<QStringList>{{"tea", "4"}}));
}

// Clipboards that hold no table: the user hears and reads why nothing came.
TEST(Clipboard, AClipboardWithoutATableSaysSo) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919 + 13) % 256));
    std::vector<QMimeData *> clipboards;
    clipboards.push_back(new QMimeData);
    clipboards.back()->setData(QStringLiteral("application/octet-stream"), garbage);
    clipboards.push_back(new QMimeData);
    clipboards.back()->setHtml(QStringLiteral("<p>no table <b>here</p><table><tr></tr>"));
    clipboards.push_back(new QMimeData);
    clipboards.back()->setData(QStringLiteral("text/rtf"), "{\\rtf1 \\par text only}");
    for (QMimeData *data : clipboards) {
        setClipboard(data);
        testsupport::MessageBoxSeen seen;
        user.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
        chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
        EXPECT_EQ(seen.text, QStringLiteral("The clipboard holds no table that can be pasted."));
        EXPECT_EQ(seen.title, QStringLiteral("Reading clipboard"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
    }
    EXPECT_EQ(user.user.remaining(), 0u);
    EXPECT_TRUE(tessary::ScribbleBlockKey().isEmpty()) << "no block for nothing";
    EXPECT_TRUE(user.shownWindows().isEmpty());
}

TEST(Clipboard, CopyingATableThatIsNotOpenAsksToOpenIt) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    const QString category = user.table(QStringLiteral("Category"));
    user.click(category);
    auto *before = new QMimeData;
    before->setText(QStringLiteral("kept"));
    setClipboard(before);

    testsupport::MessageBoxSeen seen;
    user.user.answerMessage(forms::vbCancel, testsupport::readMessageBox(seen));
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuECopy")});
    EXPECT_EQ(seen.text, QStringLiteral("The table will be opened in order to copy its contents to "
                                        "the clipboard."));
    EXPECT_EQ(seen.title, QStringLiteral("Copy table"));
    EXPECT_EQ(seen.buttons, (QStringList{"Cancel", "OK"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(user.shownWindows().isEmpty());

    user.user.answerMessage(forms::vbOK);
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuECopy")});
    EXPECT_EQ(user.user.remaining(), 0u);
    EXPECT_EQ(user.shownWindows().size(), 1);
    // The window reads its records in the background: the copy is made once
    // they are all there, never of a half-read grid.
    const QString whole = QStringLiteral("CategoryId\tName\n1\tTea\n2\tCoffee\n3\tCocoa");
    const QString now = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(now == QStringLiteral("kept") || now == whole) << now.toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == whole; }, 30000))
        << QGuiApplication::clipboard()->text().toStdString();
}

// The names of the New Object items shown for the selected node.
QStringList newObjectItems(MainWindowUser &user) {
    QStringList shown;
    if (QMenu *menu = user.window->menu(QStringLiteral("mnuTCreateObject")))
        for (QAction *item : menu->actions())
            if (item->isVisible())
                shown << item->text();
    return shown;
}

// The scribbling block speaks no dialect: in professional mode the Object
// menu offers no objects to make there, while the file's connection offers
// its tables and views. Object > Properties of a scribble table reads its
// records without moving the window's; closing the window leaves the node
// closed, and it opens again with the same rows.
TEST(Clipboard, TheScribblingBlockOffersNoObjectsAndItsTablesOpenAndCloseCleanly) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    user.click(user.table(QStringLiteral("Category")));
    EXPECT_TRUE(newObjectItems(user).contains(QStringLiteral("Table...")))
        << newObjectItems(user).join(u',').toStdString();

    auto *text = new QMimeData;
    text->setText(QStringLiteral("Name\tQty\ntea\t4\ncoffee\t7"));
    setClipboard(text);
    user.user.answerMessage(forms::vbYes);
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    tessary::frmTab *pasted = selectedWindow(user);
    ASSERT_TRUE(pasted);
    const forms::NodePtr node = user.tree->SelectedItem();
    const tablewindowtest::Shown before = shownBy(pasted);
    ASSERT_EQ(before.rows.size(), 2);
    EXPECT_EQ(newObjectItems(user), QStringList());
    chooseMenu(user.window, {QStringLiteral("mnuTable")}, true);
    EXPECT_TRUE(testsupport::pictureWithMenus(user.window)
                    .save(QStringLiteral(TESSARY_GRAB_FOLDER "/scribble-objectmenu.png")));
    testsupport::closeMenus(user.window);

    user.clickCell(pasted, 2, 1);
    QString title;
    int properties = 0;
    user.user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        title = prompt.dialog->windowTitle();
        if (auto *grid = prompt.dialog->findChild<QTableWidget *>(QStringLiteral("grdProperties")))
            properties = grid->rowCount();
        prompt.dialog->reject();
    });
    user.select(node->Key());
    chooseMenu(user.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTProperties")});
    EXPECT_EQ(user.user.remaining(), 0u);
    EXPECT_EQ(title, QStringLiteral("Properties of Recordset"));
    EXPECT_GT(properties, 0);
    EXPECT_EQ(shownBy(pasted).rows, before.rows);
    EXPECT_EQ(tablewindowtest::gridOf(pasted)->Row(), 2) << "the current record moved";

    ASSERT_TRUE(tessary::CTable(node).IsOpen());
    chooseMenu(user.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTClose")});
    EXPECT_TRUE(user.shownWindows().isEmpty());
    EXPECT_FALSE(tessary::CTable(node).IsOpen()) << "the node still counts as open";
    EXPECT_TRUE(user.nodeShows(node->Key(), tessary::imgTableClosed));
    chooseMenu(user.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpen")});
    tessary::frmTab *again = selectedWindow(user);
    ASSERT_TRUE(again);
    EXPECT_TRUE(tessary::CTable(node).IsOpen());
    EXPECT_EQ(shownBy(again).rows, before.rows);
}

// Scribble tables among a database's table windows: two pasted without a
// name (the block numbers them) and one with a caption. Each window's title,
// and the Windows menu opened with the mouse, say the table's name and that
// it lives in the scribbling block, so that the user tells them from each
// other and from the database's tables; the tree keeps the plain names.
TEST(Clipboard, TheWindowsMenuNamesEachScribbleTableAndItsPlace) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    ASSERT_TRUE(user.open(user.table(QStringLiteral("Category"))));
    for (const char *table : {"Name\tQty\ntea\t4", "City\tZip\nBern\t3000"}) {
        auto *text = new QMimeData;
        text->setText(QString::fromLatin1(table));
        setClipboard(text);
        user.user.answerMessage(forms::vbYes);
        chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
        ASSERT_TRUE(selectedWindow(user));
    }
    auto *html = new QMimeData;
    html->setHtml(QStringLiteral("<table><caption>Prices</caption><tr><th>Item</th></tr>"
                                 "<tr><td>tea</td></tr></table>"));
    setClipboard(html);
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    ASSERT_TRUE(selectedWindow(user));
    EXPECT_EQ(user.user.remaining(), 0u);
    EXPECT_EQ(user.tree->SelectedItem()->Parent()->Text(), QStringLiteral("Scribbling-block"));
    QStringList nodes;
    for (forms::NodePtr n = user.tree->SelectedItem()->Parent()->Child(); n; n = n->Next())
        nodes << n->Text();
    EXPECT_EQ(nodes, (QStringList{"0", "1", "Prices"}));

    const QStringList titles{"Category", "0 - Scribbling-block", "1 - Scribbling-block",
                             "Prices - Scribbling-block"};
    QStringList shown;
    for (QMdiSubWindow *w : user.shownWindows())
        shown << w->windowTitle();
    EXPECT_EQ(shown, titles);
    QMenu *menu = chooseMenu(user.window, {QStringLiteral("mnuWindows")}, true);
    ASSERT_TRUE(menu);
    QStringList listed;
    for (QAction *a : menu->actions())
        if (a->objectName() == u"mnuWindowList" && !a->isSeparator()) {
            listed << a->text();
            // Each entry shows whole in the open menu.
            EXPECT_GE(menu->actionGeometry(a).width(),
                      menu->fontMetrics().horizontalAdvance(a->text().remove(u'&')))
                << a->text().toStdString();
        }
    EXPECT_EQ(listed, (QStringList{"&1 Category", "&2 0 - Scribbling-block",
                                   "&3 1 - Scribbling-block", "&4 Prices - Scribbling-block"}));
    EXPECT_TRUE(testsupport::pictureWithMenus(user.window)
                    .save(QStringLiteral(TESSARY_GRAB_FOLDER "/scribble-windows-menu.png")));
    testsupport::closeMenus(user.window);
}

// File > Close on the block asks once while it holds tables; Cancel keeps
// the tables and their windows.
TEST(Clipboard, ClosingTheScribblingBlockAsksForItsTables) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    auto *text = new QMimeData;
    text->setText(QStringLiteral("a\tb\n1\t2"));
    setClipboard(text);
    user.user.answerMessage(forms::vbYes);
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    ASSERT_TRUE(selectedWindow(user));
    const QString block = tessary::ScribbleBlockKey();
    ASSERT_FALSE(block.isEmpty());

    testsupport::MessageBoxSeen seen;
    user.user.answerMessage(forms::vbCancel, testsupport::readMessageBox(seen));
    user.click(block);
    chooseMenu(user.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    EXPECT_EQ(seen.text, QStringLiteral("The scribbling-block will be closed and all scribble "
                                        "tables will be deleted."));
    EXPECT_EQ(seen.title, QStringLiteral("Close Scribbling-block"));
    EXPECT_TRUE(user.node(block));
    EXPECT_EQ(user.shownWindows().size(), 1);

    user.user.answerMessage(forms::vbOK);
    user.click(block);
    chooseMenu(user.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    EXPECT_EQ(user.user.remaining(), 0u);
    EXPECT_FALSE(user.node(block));
    EXPECT_TRUE(user.shownWindows().isEmpty());
    EXPECT_EQ(testsupport::connectionTexts(user.tree).size(), 1);
}

// The pasted table's rows, each value as text (Null as "NULL"), sorted.
QList<QStringList> recordsOf(tessary::frmTab *window) {
    QList<QStringList> rows;
    ado::RecordsetPtr rs = window ? window->Recordset() : nullptr;
    if (!rs)
        return rows;
    rs = rs->Clone();
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (std::int32_t i = 0; i < rs->Fields()->Count(); ++i) {
            const vb::Variant v = rs->Fields()->Item(i)->Value();
            row << (v.isNull() || v.isEmpty() ? QStringLiteral("NULL") : vb::CStr(v));
        }
        rows << row;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every table of a music store with prices, ratios with all their digits,
// dates and times, bytes and Null: Edit > Copy, then Edit > Paste into the
// scribbling block gives back every value as the file holds it (bytes in
// hex, numbers with all their digits), and the clipboard's texts are
// those the user's locale would not change.
TEST(Clipboard, EveryTableComesBackFromTheClipboardValueForValue) {
    QStringList statements = testsupport::chinookShapedStatements();
    statements << QStringLiteral("UPDATE Track SET Ratio = 0.1 + 0.2 WHERE TrackId = 1");
    MainWindowUser user(statements);
    ASSERT_TRUE(user.window);
    for (const QString &name : testsupport::chinookShapedTables()) {
        SCOPED_TRACE(name.toStdString());
        QList<QStringList> expected =
            testsupport::exactSqliteRows(user.file, QStringLiteral("SELECT * FROM %1").arg(name));
        for (QStringList &row : expected)
            for (QString &cell : row)
                if (cell.startsWith(u'\'') && cell.endsWith(u'\''))
                    cell = cell.mid(1, cell.size() - 2);
        std::sort(expected.begin(), expected.end());
        ASSERT_GE(expected.size(), 40);

        user.select(user.table(name));
        // The table is not open: the copy opens it first.
        testsupport::MessageBoxSeen opening;
        user.user.answerMessage(forms::vbOK, testsupport::readMessageBox(opening));
        chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuECopy")});
        EXPECT_EQ(opening.text, QStringLiteral("The table will be opened in order to copy its "
                                               "contents to the clipboard."));
        // Copied once the window has read its records.
        const QString caption = QStringLiteral("<caption>%1</caption>").arg(name);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QMimeData *now = QGuiApplication::clipboard()->mimeData();
                return now && now->html().contains(caption);
            },
            30000));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(data && data->html().contains(caption));
        // Ordinary blanks between words, fixed ones only where HTML would
        // merge or drop them.
        if (name == QLatin1String("Artist")) {
            EXPECT_TRUE(data->html().contains(QStringLiteral("<td>The&nbsp;&nbsp;Band's 3</td>")));
        }
        if (name == QLatin1String("Track")) {
            EXPECT_TRUE(data->html().contains(QStringLiteral("<td>Track 1</td>")));
            const QString text = data->text();
            EXPECT_TRUE(text.contains(QStringLiteral("\t0.30000000000000004\t")));
            EXPECT_TRUE(text.contains(QStringLiteral("\t0x")));
        }
        if (name == QLatin1String("Invoice")) {
            EXPECT_TRUE(data->text().contains(QStringLiteral("\t2021-01-02 13:00:00\t")));
        }

        chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
        EXPECT_EQ(selectedParentText(user), QStringLiteral("Scribbling-block"));
        const QList<QStringList> pasted = recordsOf(selectedWindow(user));
        ASSERT_EQ(pasted.size(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(pasted[r].size(), expected[r].size()) << r;
            for (qsizetype c = 0; c < expected[r].size(); ++c) {
                bool number = false;
                const double want = expected[r][c].toDouble(&number);
                if (number && !expected[r][c].startsWith(QStringLiteral("0x")))
                    EXPECT_EQ(pasted[r][c].toDouble(), want)
                        << r << "," << c << " " << pasted[r][c].toStdString();
                else
                    EXPECT_EQ(pasted[r][c], expected[r][c]) << r << "," << c;
            }
        }
    }
    EXPECT_EQ(user.user.remaining(), 0u);
    user.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/clipboard_store.png"));
}

} // namespace
