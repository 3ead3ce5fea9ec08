// Table > New Table and Table > Delete at each kind of node the tree shows:
// the root, the scribbling block and its tables, and the copies that Open
// Copy adds; and tables whose names hold the engine's quote characters,
// opened, edited, copied and deleted. Driven through the main window's
// menus, the tree and the designer's grid; the database is dumped before and
// after every step.
#include "tests/platform/ado/providers/engines.h"
#include "tests/tessary/designer/designeruser.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/model/tree/tablewindows.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace {

using namespace tablewindowtest;
using designertest::pick;
using designertest::press;
using designertest::typeInto;
using testsupport::chooseMenu;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

// Table > New Table; the designer it shows.
tessary::frmStruct *newTableFromMenu(MainWindowUser &u) {
    chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTCreateTable")});
    QApplication::processEvents();
    // The closed menu may leave the main window inactive for a moment.
    u.window->activateWindow();
    (void)QTest::qWaitForWindowActive(u.window);
    return designertest::shownDesigner(u.window);
}

// Id (Long) and Note (Text of 40) in the designer's grid.
void twoRows(tessary::frmStruct *form, const QString &idType = QStringLiteral("Long")) {
    typeInto(form, 1, 1, QStringLiteral("Id"));
    pick(form, 1, 2, idType);
    press(form, "cmdAppend");
    typeInto(form, 2, 1, QStringLiteral("Note"));
    pick(form, 2, 2, QStringLiteral("Text"));
    typeInto(form, 2, 3, QStringLiteral("40"));
}

// A double click on a node, as the user opens it; its window afterwards.
tessary::frmTab *doubleClick(MainWindowUser &u, const QString &key) {
    const forms::NodePtr node = u.node(key);
    EXPECT_TRUE(node);
    if (!node)
        return nullptr;
    node->EnsureVisible();
    const QPoint at = u.tree->visualRect(node->index()).center();
    QTest::mousePress(u.tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(u.tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(u.tree->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    tessary::frmTab *w = tessary::FindTabForm(node);
    MainWindowUser::settle(w);
    return w;
}

void grabPlaceInto(QWidget *window, const QString &name) {
    EXPECT_TRUE(testsupport::pictureWithMenus(window).save(
        QDir(QStringLiteral(TESSARY_GRAB_FOLDER)).filePath(name)));
}

const QString placeText = QStringLiteral("Please select in the tree where the new table goes: a "
                                         "connection, one of its catalogs or schemas, or the "
                                         "scribbling block.");

// With the root selected there is no place for the table: the designer says
// what to select and keeps its rows; the database is not touched.
TEST(NewTable, WithTheRootSelectedTheDesignerSaysWhatToSelect) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QByteArray before = testsupport::checksum(u.file);
    u.select(u.table(QStringLiteral("Product")));
    tessary::frmStruct *form = newTableFromMenu(u);
    ASSERT_TRUE(form);
    twoRows(form);
    grabPlaceInto(u.window, QStringLiteral("designer-new-table.png"));
    u.click(tessary::RootKey);
    MessageBoxSeen seen;
    u.user.answerMessage(forms::vbOK, readMessageBox(seen));
    press(form, "cmdCreateTable");
    EXPECT_EQ(seen.text, placeText);
    EXPECT_EQ(seen.title, QStringLiteral("Create Table"));
    ASSERT_TRUE(form->isVisible()) << "the designer went with its rows";
    EXPECT_EQ(form->grd1()->Text(1, 1), QStringLiteral("Id"));
    EXPECT_EQ(form->grd1()->Text(2, 1), QStringLiteral("Note"));
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(u.user.remaining(), 0u);
}

// The scribbling block takes a new table: its node comes under the block,
// it opens empty with the designed columns and takes a record; the file
// stays as it was. An AutoNumber row cannot be kept there: the designer
// says so and keeps its rows, and no node is added.
TEST(NewTable, InTheScribblingBlockMakesAScribbleTableThatTakesRecords) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    tessary::NewConScribble();
    const QString block = tessary::ScribbleBlockKey();
    ASSERT_FALSE(block.isEmpty());
    const QByteArray before = testsupport::checksum(u.file);

    tessary::frmStruct *numbered = newTableFromMenu(u);
    ASSERT_TRUE(numbered);
    twoRows(numbered, QStringLiteral("AutoNumber"));
    u.click(block);
    MessageBoxSeen refused;
    u.user.answerText(QStringLiteral("Numbers"))
        .answerMessage(forms::vbOK, readMessageBox(refused));
    press(numbered, "cmdCreateTable");
    EXPECT_EQ(refused.title, QStringLiteral("Create field Id"));
    EXPECT_TRUE(refused.text.contains(QStringLiteral("AutoNumber"))) << refused.text.toStdString();
    ASSERT_TRUE(numbered->isVisible());
    EXPECT_EQ(u.node(block)->Children(), 0);
    QPointer<tessary::frmStruct> gone(numbered);
    // Its rows are dropped with it, as the user answers.
    u.user.answerMessage(forms::vbYes);
    numbered->parentWidget()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gone || !gone->isVisible(); }));

    tessary::frmStruct *form = newTableFromMenu(u);
    ASSERT_TRUE(form);
    twoRows(form);
    u.click(block);
    QString prompt;
    u.user.answerText(QStringLiteral("Notes"), [&](const forms::Prompt &p) { prompt = p.text; });
    // The designer closes, and may be gone, once the table is made.
    const QPointer<tessary::frmStruct> made(form);
    press(form, "cmdCreateTable");
    EXPECT_TRUE(prompt.contains(QStringLiteral("The table will be created at \nScribbling-block")))
        << prompt.toStdString();
    EXPECT_TRUE(!made || !made->isVisible()) << "the designer stays after creating";
    const forms::NodePtr notes = u.node(block)->Child();
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->Text(), QStringLiteral("Notes"));
    EXPECT_EQ(u.tree->SelectedItem(), notes);

    tessary::frmTab *w = doubleClick(u, notes->Key());
    ASSERT_TRUE(w);
    EXPECT_EQ(shownBy(w).captions, (QStringList{QStringLiteral("Id"), QStringLiteral("Note")}));
    EXPECT_TRUE(shownBy(w).rows.isEmpty());
    // A record typed into the new-record row stays when the row is left.
    u.clickCell(w, 1, gridOf(w)->FixedCols());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    u.press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("first"));
    u.press(Qt::Key_Down);
    EXPECT_EQ(shownBy(w).rows,
              (QList<QStringList>{{QStringLiteral("7"), QStringLiteral("first")}}));
    grabPlaceInto(u.window, QStringLiteral("scribble-new-table.png"));
    // Closed and opened again, the table holds the record.
    w->frame()->close();
    QApplication::processEvents();
    const ado::RecordsetPtr kept = tessary::ScribbleBlock().OpenTable(notes->Key());
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->RecordCount(), 1);
    kept->MoveFirst();
    EXPECT_EQ(vb::CStr(kept->Fields()->Item(QStringLiteral("Note"))->Value()), "first");
    tessary::frmTab *again = doubleClick(u, notes->Key());
    ASSERT_TRUE(again);
    EXPECT_EQ(shownBy(again).rows,
              (QList<QStringList>{{QStringLiteral("7"), QStringLiteral("first")}}));
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(u.user.remaining(), 0u);
}

// Table > Delete on a scribble table removes its records, window and node;
// the database file is not touched.
TEST(DeleteTable, AScribbleTableGoesWithItsRecordsAndWindow) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    tessary::frmTab *category = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(category);
    chooseMenu(u.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuECopy")});
    chooseMenu(u.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    const forms::NodePtr pasted = u.tree->SelectedItem();
    ASSERT_TRUE(pasted && pasted->Parent());
    ASSERT_EQ(pasted->Parent()->Text(), QStringLiteral("Scribbling-block"));
    const QString key = pasted->Key();
    ASSERT_TRUE(tessary::FindTabForm(pasted));
    const QByteArray before = testsupport::checksum(u.file);

    MessageBoxSeen asked;
    u.user.answerMessage(forms::vbOK, readMessageBox(asked));
    u.select(key);
    chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTDeleteTable")});
    EXPECT_EQ(asked.text, QStringLiteral("Do you really want to delete Category?"));
    EXPECT_EQ(asked.title, QStringLiteral("Delete object"));
    EXPECT_FALSE(u.node(key)) << "the node stays";
    EXPECT_FALSE(tessary::ScribbleBlock().OpenTable(key)) << "the records stay";
    EXPECT_FALSE(tessary::Global::FindTableForm(key)) << "the window stays";
    EXPECT_TRUE(category->isVisible());
    EXPECT_EQ(testsupport::checksum(u.file), before);
    EXPECT_EQ(u.user.remaining(), 0u);
}

// On each engine: a table whose name holds the quote characters of every
// engine opens, takes an edit, opens a copy whose deletion removes the copy
// alone, and is deleted itself at last.
class QuotedTable : public enginetest::EngineTest {
protected:
    const QString name = QStringLiteral("Say \"hi\" `x`");
    QString quoted(const QString &n) const {
        const QChar q = QLatin1String(engine().name) == QLatin1String("MariaDB") ? u'`' : u'"';
        return q + QString(n).replace(q, QString(q) + q) + q;
    }
    QList<QStringList> dump() {
        QList<QStringList> rows;
        for (ado::RecordsetPtr rs = db.connection->Execute(
                 QStringLiteral("SELECT id, note FROM %1 ORDER BY id").arg(quoted(name)));
             !rs->EOF_(); rs->MoveNext())
            rows << QStringList{vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()),
                                vb::CStr(rs->Fields()->Item(std::int32_t(1))->Value())};
        return rows;
    }
    bool tableExists() {
        return vb::resumeNext(
            [&] { db.connection->Execute(QStringLiteral("SELECT * FROM %1").arg(quoted(name))); });
    }
};

TEST_P(QuotedTable, OpensTakesAnEditAndGoesOnlyWhenItsOwnNodeIsDeleted) {
    makeTable(quoted(name), QStringLiteral("id integer PRIMARY KEY, note varchar(20)"));
    db.execute(QStringLiteral("INSERT INTO %1 VALUES (1, 'one'), (2, 'two')").arg(quoted(name)));
    MainWindowUser u(db.connection);
    ASSERT_TRUE(u.window);
    u.setBranchOf(engine().name, db.database());
    const QString key = u.table(name);
    u.click(key);

    tessary::frmTab *w = doubleClick(u, key);
    ASSERT_TRUE(w) << "the table did not open";
    EXPECT_EQ(shownBy(w).rows, dump());
    u.clickCell(w, 1, gridOf(w)->FixedCols() + 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("uno"));
    u.press(Qt::Key_Down);
    const QList<QStringList> edited{{QStringLiteral("1"), QStringLiteral("uno")},
                                    {QStringLiteral("2"), QStringLiteral("two")}};
    EXPECT_EQ(dump(), edited);

    // Its copy: Delete removes the copy's window and node, never the table.
    u.select(key);
    chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpenCopy")});
    const forms::NodePtr copy = u.node(key + QStringLiteral("1"));
    ASSERT_TRUE(copy);
    MainWindowUser::settle(tessary::FindTabForm(copy));
    // The copy shows the rows in the engine's own order.
    QList<QStringList> copied = shownBy(tessary::FindTabForm(copy)).rows;
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, edited);
    const QString copyText = copy->Text();
    MessageBoxSeen askedCopy;
    u.user.answerMessage(forms::vbOK, readMessageBox(askedCopy));
    u.select(copy->Key());
    chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTDeleteTable")});
    EXPECT_EQ(askedCopy.text, QStringLiteral("Do you really want to delete %1?").arg(copyText));
    EXPECT_FALSE(u.node(key + QStringLiteral("1")));
    EXPECT_TRUE(u.node(key));
    EXPECT_TRUE(w->isVisible()) << "the table's own window went with the copy";
    EXPECT_EQ(dump(), edited) << "deleting the copy touched the table";

    // The table itself, by its own node.
    MessageBoxSeen asked;
    u.user.answerMessage(forms::vbOK, readMessageBox(asked));
    u.select(key);
    chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTDeleteTable")});
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Do you really want to delete table ")))
        << asked.text.toStdString();
    EXPECT_FALSE(u.node(key));
    EXPECT_FALSE(tableExists());
    EXPECT_EQ(u.user.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, QuotedTable, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
