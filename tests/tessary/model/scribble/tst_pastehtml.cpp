// HTML tables pasted into the scribbling block through the Edit menu of the
// real main window: a large table the program copied comes back cell for
// cell as the SQLite file holds it, and a web page's table reads as a
// browser shows it. The cells are read from the pasted windows' grids.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/ado/fields.h"
#include "platform/vb/conversions.h"
#include "tessary/shell/mdiform1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMimeData>

namespace {

using tablewindowtest::MainWindowUser;
using tablewindowtest::shownBy;
using tablewindowtest::sqliteRows;
using testsupport::chooseMenu;

// Texts that markup escapes or folds: blanks in runs and at the ends, "&",
// "<", tabs, line breaks, characters beyond ASCII and beyond the first
// plane, and Null.
const QStringList BigTable{
    QStringLiteral("CREATE TABLE Big (Id INTEGER PRIMARY KEY, Name TEXT, Note TEXT, City TEXT)"),
    QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
        "INSERT INTO Big SELECT i, 'name  ' || i || ' ', "
        "CASE WHEN i % 7 = 0 THEN NULL WHEN i % 5 = 0 THEN 'R & D <b>' || i || '</b> &amp;' "
        "WHEN i % 3 = 0 THEN 'two' || char(13, 10) || 'lines' || char(10) || i "
        "ELSE ' x' || char(9) || i END, "
        "'Zürich 語 😀 ' || (i % 100) FROM n"),
};

const QString PasteMenu[] = {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")};

tessary::frmTab *selectedWindow(MainWindowUser &user) {
    tessary::frmTab *w = tessary::FindTabForm(user.tree->SelectedItem());
    MainWindowUser::settle(w);
    return w;
}

// Every record of a window, Null as "", as the file's rows are read.
QList<QStringList> recordsOf(tessary::frmTab *window) {
    QList<QStringList> rows;
    const ado::RecordsetPtr rs = window->Recordset()->Clone();
    if (rs->BOF() && rs->EOF_())
        return rows;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (int i = 0; i < rs->Fields()->Count(); ++i) {
            const vb::Variant value = rs->Fields()->Item(i)->Value();
            row << (value.isNull() ? QString() : vb::CStr(value));
        }
        rows << row;
    }
    return rows;
}

// A clipboard of HTML alone.
void setClipboardHtml(const QString &html) {
    auto *data = new QMimeData;
    data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data);
}

void paste(MainWindowUser &user) {
    chooseMenu(user.window, {PasteMenu[0], PasteMenu[1]});
}

TEST(PasteHtml, ALargeCopiedTableComesBackCellForCell) {
    MainWindowUser user(BigTable);
    ASSERT_TRUE(user.window);
    tessary::frmTab *source = user.open(user.table(QStringLiteral("Big")));
    ASSERT_TRUE(source);
    chooseMenu(user.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuECopy")});
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasHtml());
    // Only the HTML is pasted: the text and rich text would make the same
    // table another way.
    setClipboardHtml(data->html());

    paste(user);
    EXPECT_EQ(user.tree->SelectedItem()->Text(), QStringLiteral("Big"));
    tessary::frmTab *pasted = selectedWindow(user);
    ASSERT_TRUE(pasted);
    ASSERT_NE(pasted, source);
    const QList<QStringList> file =
        sqliteRows(user.file, QStringLiteral("SELECT Id, Name, Note, City FROM Big ORDER BY Id"));
    ASSERT_EQ(file.size(), 1500);
    // The grid shows the first rows; the window's records hold them all.
    const tablewindowtest::Shown shown = shownBy(pasted);
    EXPECT_EQ(shown.captions, (QStringList{"Id", "Name", "Note", "City"}));
    ASSERT_FALSE(shown.rows.isEmpty());
    EXPECT_EQ(shown.rows, file.first(shown.rows.size()));
    EXPECT_EQ(recordsOf(pasted), file);
}

// A table as a web page writes it: tags in capitals, attributes, spans, end
// tags left out, references, line breaks, a table inside a cell, and rows
// after the table that belong to no table.
TEST(PasteHtml, AWebPagesTableReadsAsABrowserShowsIt) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    setClipboardHtml(QString::fromUtf8(
        "<html><body><h1>Prices</h1>\n<TABLE class=\"list\" border=1>\n"
        "<CAPTION>Tea &amp; more</CAPTION>\n"
        "<THEAD><TR><TH colspan=\"1\">Item<TH>Price&nbsp;(&euro;)<TH>Note</THEAD>\n"
        "<TBODY>\n<TR><TD>Assam</TD><TD align=right>4.50</TD>"
        "<TD>strong<br>malty &lt;b&gt;</TD></TR>\n"
        "<tr><td rowspan=2>  Darjeeling\n  first   flush </td><td>12&#46;00<td>&#x1F375; "
        "caf&eacute;\n"
        "<tr><td>Java &amp</td><td></td><td>R&D</td></tr>\n"
        "</TBODY></TABLE>\n<table><tr><td>other</td></tr></table>"
        "<tr><td>outside</td></tr></body></html>"));
    paste(user);
    EXPECT_EQ(user.user.remaining(), 0u) << "header cells answer the names question";
    EXPECT_EQ(user.tree->SelectedItem()->Text(), QStringLiteral("Tea & more"));
    tessary::frmTab *pasted = selectedWindow(user);
    ASSERT_TRUE(pasted);
    const tablewindowtest::Shown shown = shownBy(pasted);
    EXPECT_EQ(shown.captions, (QStringList{"Item", QString::fromUtf8("Price (€)"), "Note"}));
    EXPECT_EQ(shown.rows, (QList<QStringList>{
                              {"Assam", "4.50", "strong\nmalty <b>"},
                              {"Darjeeling first flush", "12.00",
                               QString::fromUtf8("\xF0\x9F\x8D\xB5 caf&eacute;")},
                              {"Java &amp", "", "R&D"},
                          }));
    pasted->frame()->resize(560, 200);
    QApplication::processEvents();
    EXPECT_TRUE(user.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/pastehtml.png")));
}

// Cells that span columns, as spreadsheets and web pages write them: each
// fills the columns it spans, so that the cells after it land in their own
// columns; a span that is no number, or none at all, is one column.
TEST(PasteHtml, ACellThatSpansColumnsFillsEachOfThem) {
    MainWindowUser user;
    ASSERT_TRUE(user.window);
    setClipboardHtml(QStringLiteral(
        "<table><caption>Spans</caption><tr><th>Item</th><th>Q1</th><th>Q2</th><th>Q3</th>"
        "<th>Note</th></tr>\n"
        "<tr><td>Assam</td><td COLSPAN=\"3\">closed</td><td>end</td></tr>\n"
        "<tr><td colspan = '2' class=x>both</td><td>2</td><td>3</td><td>end</td></tr>\n"
        "<tr><td datacolspan=4>one</td><td colspan=\"x\">1</td><td colspan=0>2</td>"
        "<td>3</td><td>end</td></tr>\n"
        "<tr><td>a</td><td>b</td><td>c</td><td>d</td><td colspan=2>end</td></tr></table>"));
    paste(user);
    EXPECT_EQ(user.user.remaining(), 0u);
    tessary::frmTab *pasted = selectedWindow(user);
    ASSERT_TRUE(pasted);
    const tablewindowtest::Shown shown = shownBy(pasted);
    EXPECT_EQ(shown.captions.mid(0, 5), (QStringList{"Item", "Q1", "Q2", "Q3", "Note"}));
    const QList<QStringList> rows = shown.rows;
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].mid(0, 5), (QStringList{"Assam", "closed", "closed", "closed", "end"}));
    EXPECT_EQ(rows[1].mid(0, 5), (QStringList{"both", "both", "2", "3", "end"}));
    EXPECT_EQ(rows[2].mid(0, 5), (QStringList{"one", "1", "2", "3", "end"}));
    EXPECT_EQ(rows[3].mid(0, 6), (QStringList{"a", "b", "c", "d", "end", "end"}));
    pasted->frame()->resize(560, 200);
    QApplication::processEvents();
    EXPECT_TRUE(user.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/pastespans.png")));
}

} // namespace
