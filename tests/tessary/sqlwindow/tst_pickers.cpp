// The table picker and the field picker in the running program: the command
// window opened from the Table menu, tables added from the tree with a
// double click and with Table > Select, aliases typed into the grid, fields
// checked, and the text that the wizard writes from them.
#include "platform/forms/flexgrid.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/sqlwindow/frmfieldlist.h"
#include "tessary/sqlwindow/frmselecttables.h"
#include "tests/support/eventsrun.h"
#include "tests/support/tessaryfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tessary;
using namespace sqlwindowtest;

namespace {

const QString grabFolder = QStringLiteral(SQLWINDOW_GRAB_FOLDER);

// A picker's grid as the user reads it: per row the caption cell (the
// table's type, when shown), the check, the name and the alias.
struct PickerRow {
    QString type;
    bool checked = false;
    QString name;
    QString alias;
    bool operator==(const PickerRow &) const = default;
};

void PrintTo(const PickerRow &r, std::ostream *os) {
    *os << "{" << r.type.toStdString() << ", " << r.checked << ", " << r.name.toStdString() << ", "
        << r.alias.toStdString() << "}";
}

std::vector<PickerRow> rowsOf(frmPicker &picker) {
    std::vector<PickerRow> rows;
    grd &g = *picker.grd1();
    for (int r = 1; r <= g.Rows(); ++r)
        rows.push_back({g.CaptionCol() ? g.Text(r, 0) : QString(), vb::CBool(g.Value(r, 1)),
                        g.Text(r, 2), g.Text(r, 3)});
    return rows;
}

// A click on a cell of a picker's grid, on the editor when it sits there.
void clickCell(frmPicker &picker, int row, int col) {
    grd &g = *picker.grd1();
    forms::FlexGrid &flex = *g.MSFlexGrid1();
    const QRect cell = flex.cellRect(row, col - (g.CaptionCol() ? 0 : 1));
    ASSERT_FALSE(cell.isEmpty()) << "cell " << row << "," << col << " is out of view";
    const QPoint at = flex.viewport()->mapTo(&picker, cell.center());
    QWidget *target = picker.childAt(at);
    ASSERT_TRUE(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&picker, at));
}

void typeIntoCell(frmPicker &picker, int row, int col, const QString &text) {
    // A click gives the focus only in the active window, and a window shown
    // becomes active as its events come round: on a busy machine, later.
    QWidget *window = picker.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    clickCell(picker, row, col);
    // The editor opens over the cell and takes the focus as the events of
    // the click come round; on a busy machine that is not at once.
    grd &g = *picker.grd1();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget *focus = QApplication::focusWidget();
        return g.EditorShown() && focus && picker.isAncestorOf(focus) && focus != g.MSFlexGrid1() &&
               !g.MSFlexGrid1()->isAncestorOf(focus);
    })) << "no editor took the focus over cell "
        << row << "," << col;
    QTest::keyClicks(QApplication::focusWidget(), text);
}

class Pickers : public testing::Test {
protected:
    void SetUp() override {
        window = testsupport::startOn(program, program.makeDatabase());
        ASSERT_NE(window, nullptr);
        tree = window->treeView();
        connectionKey = tree->Nodes().find(RootKey)->Child()->Key();
        // The SQL Cook menu asks for professional mode, which reads the tree
        // again: switched on before, the folders opened below stay open.
        testsupport::switchProfessionalMode(window);
        // The command window starts on the selected table.
        openNode(connectionKey);
        openNode(tablesKey());
        clickNode(tableKey(QStringLiteral("Product")));
    }
    void TearDown() override {
        for (QWidget *w : {static_cast<QWidget *>(frmSelectTables::instance()),
                           static_cast<QWidget *>(frmFieldList::instance()),
                           static_cast<QWidget *>(frmSqlCommand::instance())})
            delete w;
    }

    QString tablesKey() const { return connectionKey + KeySeparator + QStringLiteral("Tables"); }
    QString tableKey(const QString &name) const {
        const forms::NodePtr folder = tree->Nodes().find(tablesKey());
        for (forms::NodePtr n = folder ? folder->Child() : nullptr; n; n = n->Next())
            if (n->Text() == name)
                return n->Key();
        return {};
    }
    QRect nodeRect(const QString &key) {
        forms::NodePtr n = tree->Nodes().find(key);
        if (!n)
            return {};
        tree->scrollTo(n->index());
        return tree->visualRect(n->index());
    }
    void clickNode(const QString &key) {
        const QRect r = nodeRect(key);
        ASSERT_FALSE(r.isEmpty()) << key.toStdString();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    }
    void openNode(const QString &key) {
        clickNode(key);
        QTest::keyClick(tree, Qt::Key_Right);
    }
    void doubleClickNode(const QString &key) {
        const QRect r = nodeRect(key);
        ASSERT_FALSE(r.isEmpty()) << key.toStdString();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Table > Open Command/SQL, and the user's steps in the command window.
    void openCommand(std::function<void(frmSqlCommand &)> steps) {
        whenShown(&frmSqlCommand::instance, std::move(steps));
        testsupport::chooseMenu(window,
                                {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpenCommand")});
        waitUntilCommandDone();
    }
    static void whenPicking(std::function<frmPicker *()> picker,
                            std::function<void(frmPicker &)> steps) {
        whenVisible([picker]() -> QWidget * { return picker(); },
                    [steps](QWidget &w) { steps(static_cast<frmPicker &>(w)); });
    }

    testsupport::TessaryFixture program;
    MDIForm1 *window = nullptr;
    forms::TreeView *tree = nullptr;
    QString connectionKey;
};

TEST_F(Pickers, TablesComeFromTheTreeAndGiveTheFieldsOfTheFieldInput) {
    std::vector<PickerRow> picked;
    bool tipShown = false, selectItemWhilePicking = false, selectItemAfter = true;
    QStringList fieldChoices;
    QString fieldText;
    openCommand([&](frmSqlCommand &w) {
        whenPicking([] { return frmSelectTables::instance(); },
                    [&](frmPicker &picker) {
                        picker.resize(460, 360);
                        tipShown =
                            picker.findChild<QLabel *>(QStringLiteral("lblTip"))->isVisible();
                        QAction *select = window->menuItem(QStringLiteral("mnuTSelect"));
                        selectItemWhilePicking = select->isVisible();
                        // A double click on a table adds it; so does Table > Select.
                        doubleClickNode(tableKey(QStringLiteral("Category")));
                        clickNode(tableKey(QStringLiteral("Product")));
                        testsupport::chooseMenu(
                            window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTSelect")});
                        typeIntoCell(picker, 2, 3, QStringLiteral("p"));
                        picker.grab().save(grabFolder + QStringLiteral("/picker-tables.png"));
                        click(picker.cmdOK());
                        picked = rowsOf(picker);
                    });
        chooseMenu(w, QStringLiteral("mnuSqlCook"), QStringLiteral("mnuSSelectTables"));
        selectItemAfter = window->menuItem(QStringLiteral("mnuTSelect"))->isVisible();
        // With two tables, every field has its table's alias, or its name.
        chooseMenu(w, QStringLiteral("mnuSqlCook"), QStringLiteral("mnuSInsField"));
        QWidget *field = visibleInput(w, QStringLiteral("field"));
        fieldChoices = choicesOf(field);
        choose(field, QStringLiteral("p.Name"));
        if (HasFatalFailure())
            return discard(w);
        w.grab().save(grabFolder + QStringLiteral("/picker-field.png"));
        click(w.cmdNext());
        fieldText = w.txtSql()->toPlainText();
        discard(w);
    });
    EXPECT_TRUE(tipShown);
    EXPECT_TRUE(selectItemWhilePicking);
    EXPECT_FALSE(selectItemAfter);
    EXPECT_EQ(picked, (std::vector<PickerRow>{
                          {QStringLiteral("Tables"), true, QStringLiteral("Category"), QString()},
                          {QStringLiteral("Tables"), true, QStringLiteral("Product"),
                           QStringLiteral("p")}}));
    EXPECT_EQ(fieldChoices,
              (QStringList{QStringLiteral("Category.CategoryId"), QStringLiteral("Category.Name"),
                           QStringLiteral("p.ProductId"), QStringLiteral("p.Name"),
                           QStringLiteral("p.CategoryId")}));
    EXPECT_EQ(fieldText, QStringLiteral("p.Name"));
}

// The picker keeps its rows: closed with its close box it answers as OK,
// and the next time it shows them again, checks and aliases included.
TEST_F(Pickers, TheTablePickerKeepsItsRowsBetweenUses) {
    std::vector<PickerRow> secondTime;
    QStringList tableChoices;
    QString tableShown;
    openCommand([&](frmSqlCommand &w) {
        whenPicking([] { return frmSelectTables::instance(); },
                    [&](frmPicker &picker) {
                        doubleClickNode(tableKey(QStringLiteral("Category")));
                        typeIntoCell(picker, 1, 3, QStringLiteral("c"));
                        picker.close();
                    });
        chooseMenu(w, QStringLiteral("mnuSqlCook"), QStringLiteral("mnuSSelectTables"));
        whenPicking([] { return frmSelectTables::instance(); },
                    [&](frmPicker &picker) {
                        secondTime = rowsOf(picker);
                        click(picker.cmdOK());
                    });
        chooseMenu(w, QStringLiteral("mnuSqlCook"), QStringLiteral("mnuSSelectTables"));
        // One chosen table is the answer of a table input already.
        typeCommand(w, QStringLiteral("SELECT * FROM «@table»"));
        click(w.cmdNext());
        QWidget *table = visibleInput(w, QStringLiteral("table"));
        tableChoices = choicesOf(table);
        tableShown = shownText(table);
        discard(w);
    });
    EXPECT_EQ(secondTime,
              (std::vector<PickerRow>{{QStringLiteral("Tables"), true, QStringLiteral("Category"),
                                       QStringLiteral("c")}}));
    EXPECT_FALSE(frmSelectTables::instance()->isVisible());
    EXPECT_EQ(tableChoices, QStringList{QStringLiteral("Category")});
    EXPECT_EQ(tableShown, QStringLiteral("Category"));
}

// A field list: the tables are asked first, then the fields, all unchecked;
// the checked ones with their aliases make the list.
TEST_F(Pickers, TheFieldPickerMakesTheFieldList) {
    std::vector<PickerRow> offered;
    QString listText;
    openCommand([&](frmSqlCommand &w) {
        whenPicking([] { return frmSelectTables::instance(); },
                    [&](frmPicker &picker) {
                        doubleClickNode(tableKey(QStringLiteral("Product")));
                        whenPicking([] { return frmFieldList::instance(); },
                                    [&](frmPicker &fields) {
                                        fields.resize(420, 300);
                                        offered = rowsOf(fields);
                                        clickCell(fields, 2, 1);
                                        clickCell(fields, 1, 1);
                                        typeIntoCell(fields, 1, 3, QStringLiteral("id"));
                                        fields.grab().save(grabFolder +
                                                           QStringLiteral("/picker-fields.png"));
                                        click(fields.cmdOK());
                                    });
                        click(picker.cmdOK());
                    });
        typeCommand(w, QStringLiteral("SELECT «field list» FROM Product"));
        click(w.cmdNext());
        listText = w.txtSql()->toPlainText();
        discard(w);
    });
    EXPECT_EQ(offered,
              (std::vector<PickerRow>{{QString(), false, QStringLiteral("ProductId"), {}},
                                      {QString(), false, QStringLiteral("Name"), {}},
                                      {QString(), false, QStringLiteral("CategoryId"), {}}}));
    EXPECT_EQ(listText, QStringLiteral("SELECT ProductId AS id, Name FROM Product"));
}

// The table picker is a dialog of the main window, which keeps it in front
// while the user double clicks in the tree; a Next clicked in the command
// window meanwhile begins no second step, so its input shows once; the
// command window comes back to the front when the picker is done.
TEST_F(Pickers, ThePickerStaysInFrontAndItsStepAsksOnce) {
    bool dialogOfMainWindow = false;
    QStringList inputs;
    QWidget *activeAfter = nullptr;
    frmSqlCommand *command = nullptr;
    openCommand([&](frmSqlCommand &w) {
        command = &w;
        whenPicking([] { return frmSelectTables::instance(); },
                    [&](frmPicker &picker) {
                        dialogOfMainWindow =
                            picker.windowType() == Qt::Dialog && picker.windowHandle() &&
                            picker.windowHandle()->transientParent() == window->windowHandle();
                        w.activateWindow();
                        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
                        click(w.cmdNext());
                        doubleClickNode(tableKey(QStringLiteral("Category")));
                        click(picker.cmdOK());
                    });
        typeCommand(w, QStringLiteral("SELECT * FROM «@table» WHERE «@field» = 1"));
        click(w.cmdNext());
        testsupport::runQueuedWork();
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, 10000);
        activeAfter = QApplication::activeWindow();
        inputs = shownInputs(w);
        discard(w);
    });
    EXPECT_TRUE(dialogOfMainWindow);
    EXPECT_EQ(inputs, (QStringList{QStringLiteral("table"), QStringLiteral("field")}));
    EXPECT_EQ(activeAfter, command);
}

} // namespace
