#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/toolbar.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmlstpopup.h"
#include "rok2/datatable/view/frmtxtzoom.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/bassubclassing.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/tbt.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/eventsrun.h"
#include "tests/support/tablefixture.h"
#include "tests/support/tablewaits.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// A host form with one data table named dvw1 on it.
struct HostForm : testsupport::HostForm {
    explicit HostForm(const QString &name)
        : testsupport::HostForm(name, QSize(760, 320), QSize(740, 300)) {}
};

// Products whose CategoryId looks its name up in the categories shown by a
// second table on another form.
class CellEditor : public ::testing::Test {
public:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("shop.sqlite")));
        con->Execute(QStringLiteral(
            "CREATE TABLE Category (CategoryId INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        for (int id = 1; id <= 20; ++id)
            con->Execute(id == 10 ? QStringLiteral("INSERT INTO Category VALUES (10, NULL)")
                                  : QStringLiteral("INSERT INTO Category VALUES (%1, 'C%1')")
                                        .arg(id, 2, 10, QLatin1Char('0')));
        con->Execute(QStringLiteral(
            "CREATE TABLE Product (ProductId INTEGER PRIMARY KEY, Name VARCHAR(40), "
            "CategoryId INTEGER, Weight DECIMAL(8,2), Organic BOOLEAN NOT NULL DEFAULT 0, "
            "Maybe BOOLEAN, Note TEXT)"));
        con->Execute(
            QStringLiteral("INSERT INTO Product VALUES (1, 'Green tea', 4, 1.5, 0, 0, 'short'), "
                           "(2, 'Rye', NULL, 2.25, 1, NULL, NULL), (3, 'Oats', 7, 3, 0, 1, NULL)"));

        broker = basZebGrid::RokAppUtl()->GetRokCon(con);
        handler = broker->GetForm.connect([this](QString &name, Variant &frm) {
            if (name == QLatin1String("frmCategory"))
                frm = Variant(parent.form);
        });
        ASSERT_TRUE(testsupport::showAndOpen(parent, con, QStringLiteral("Category"),
                                             QStringLiteral("CategoryId")));
        ASSERT_TRUE(testsupport::showAndOpen(child, con, QStringLiteral("Product"),
                                             QStringLiteral("ProductId")));
        testsupport::lookUpIn(column("CategoryId"), QStringLiteral("frmCategory"),
                              QStringLiteral("CategoryId"), QStringLiteral("Name"));
        column("ProductId")->setReadOnly(true);
        child.table->Refresh(3);
        QApplication::setActiveWindow(&child.window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&child.window));
        grid().setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid().hasFocus(); }));
    }
    void TearDown() override {
        broker->GetForm.disconnect(handler);
        rok2::basSubclassing::UnhookLstPopup();
    }

    forms::FlexGrid &grid() { return child.table->GridControl(); }
    ColumnPtr column(const char *name) {
        return child.table->Columns()->Item(QString::fromUtf8(name));
    }
    int colOf(const char *name) { return column(name)->Index(); }
    txt *editor() { return child.table->CellEditor(); }
    bool editorShown() { return editor() && editor()->isVisible(); }
    int currentId() {
        return vb::CLng(child.table->Recordset()->Fields()->Item(Variant("ProductId"))->Value());
    }
    // The products as stored, a line each.
    QStringList storedProducts() {
        QStringList lines;
        auto rs = con->Execute(QStringLiteral("SELECT * FROM Product ORDER BY ProductId"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList values;
            for (int f = 0; f < rs->Fields()->Count(); ++f) {
                const Variant v = rs->Fields()->Item(Variant(f))->Value();
                values << (v.isNull() ? QStringLiteral("NULL") : vb::CStr(v));
            }
            lines << values.join(u'|');
        }
        return lines;
    }
    Variant stored(const char *field, int id) {
        auto rs = con->Execute(
            QStringLiteral("SELECT %1 FROM Product WHERE ProductId = %2").arg(field).arg(id));
        return rs->Fields()->Item(0)->Value();
    }
    // A real click on a cell of the grid (row 1 is the first record).
    void clickCell(int row, const char *name) {
        const QRect r = grid().cellRect(row, colOf(name));
        ASSERT_FALSE(r.isNull());
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        // A save the click started has ended.
        testsupport::untilTablesSaved();
    }
    void press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : target, Qt::Key(key), modifiers);
        testsupport::untilTablesSaved();
    }
    static QPoint onWindow(const QWidget *w, const QPoint &p) { return w->mapTo(w->window(), p); }
    void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    QTemporaryDir dir;
    ado::ConnectionPtr con;
    CorvaneVmDll2::RokConPtr broker;
    int handler = 0;
    HostForm parent{QStringLiteral("frmCategory")};
    HostForm child{QStringLiteral("frmProduct")};
};

} // namespace

TEST_F(CellEditor, OpensOverTheCurrentCellWithItsValue) {
    const struct {
        const char *column;
        QString text;
        bool locked;
        QString format;
    } cases[] = {
        {"Name", QStringLiteral("Green tea"), false, QString()},
        {"Weight", QStringLiteral("1.50"), false, vb::scaledNumberPattern(2)},
        {"ProductId", QStringLiteral("1"), true, QString()},
        {"CategoryId", QStringLiteral("C04"), false, QString()},
    };
    for (const auto &c : cases) {
        clickCell(1, c.column);
        ASSERT_TRUE(editorShown()) << c.column;
        EXPECT_EQ(editor()->Text(), c.text) << c.column;
        EXPECT_EQ(editor()->Locked(), c.locked) << c.column;
        EXPECT_EQ(editor()->SelStart(), 0) << c.column;
        EXPECT_EQ(editor()->SelLength(), c.text.size()) << c.column;
        if (!c.format.isEmpty()) {
            EXPECT_EQ(editor()->DataFormatObject()->Format(), c.format) << c.column;
        }
        EXPECT_TRUE(editor()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == editor())
            << c.column;
        // Over the cell, inside the grid's area.
        const QRect cell = grid().cellRect(1, colOf(c.column));
        EXPECT_EQ(onWindow(editor(), QPoint(0, 0)), onWindow(grid().viewport(), cell.topLeft()))
            << c.column;
        EXPECT_LE(editor()->width(), cell.width()) << c.column;
        EXPECT_EQ(child.table->ActiveColumn()->Name(), QString::fromLatin1(c.column));
    }
    // Only the lookup column has its list button, inside the cell's right
    // edge; the editor reaches it, so that nothing of the cell shows between.
    ASSERT_NE(child.table->ListButton(), nullptr);
    EXPECT_TRUE(child.table->ListButton()->isVisible());
    const QRect cell = grid().cellRect(1, colOf("CategoryId"));
    const QRect button(onWindow(child.table->ListButton(), QPoint(0, 0)),
                       child.table->ListButton()->size());
    EXPECT_LE(button.right(), onWindow(grid().viewport(), cell.topRight()).x() + 2);
    EXPECT_EQ(onWindow(editor(), QPoint(editor()->width(), 0)).x(), button.left());
    clickCell(1, "Name");
    EXPECT_FALSE(child.table->ListButton()->isVisible());
}

TEST_F(CellEditor, TypedValuesGoIntoTheColumnWhenTheCellIsLeft) {
    const struct {
        const char *column;
        QString typed;
        Variant saved;
    } cases[] = {
        {"Name", QStringLiteral("Black tea"), Variant(QStringLiteral("Black tea"))},
        {"Weight", QStringLiteral("4.75"), Variant(4.75)},
        {"Note", QString(), Variant(vb::Null)},
    };
    for (const auto &c : cases) {
        clickCell(1, c.column);
        ASSERT_TRUE(editorShown()) << c.column;
        // The whole text is selected: typing replaces it.
        if (c.typed.isEmpty())
            press(editor(), Qt::Key_Delete);
        else
            type(c.typed);
        // Enter with the caret at the end of the text leaves the cell.
        press(editor(), Qt::Key_Return);
        EXPECT_NE(child.table->ActiveColumn()->Name(), QString::fromLatin1(c.column));
    }
    // Enter in the last column went on to the next record and saved the row.
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(child.table->ActiveColumn()->Name(), QStringLiteral("Name"));
    for (const auto &c : cases)
        if (c.saved.isNull())
            EXPECT_TRUE(stored(c.column, 1).isNull()) << c.column;
        else
            EXPECT_EQ(vb::CStr(stored(c.column, 1)), vb::CStr(c.saved)) << c.column;
}

TEST_F(CellEditor, ARefusedValueKeepsTheEditorOpen) {
    // The refusal is said naming the field, each time the user tries to
    // leave with the same text.
    forms::ScriptedAnswerer answers;
    answers.setFailureHandler(
        [](const QString &why) { ADD_FAILURE() << "unexpected: " << why.toStdString(); });
    answers.answerMessage(forms::vbOK);
    clickCell(1, "Weight");
    ASSERT_TRUE(editorShown());
    type(QStringLiteral("heavy"));
    // By key: the key is dropped.
    press(editor(), Qt::Key_Return);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked().front().text, QStringLiteral("Weight: heavy is not a number."));
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(child.table->ActiveColumn()->Name(), QStringLiteral("Weight"));
    EXPECT_EQ(editor()->Text(), QStringLiteral("heavy"));
    EXPECT_TRUE(child.table->CellEditorActive());
    // By mouse: said again, and the grid comes back to the cell.
    answers.answerMessage(forms::vbOK);
    clickCell(2, "Name");
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(grid().Col(), colOf("Weight"));
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(editor()->Text(), QStringLiteral("heavy"));
    ASSERT_EQ(answers.asked().size(), 2u) << "said again";
    EXPECT_EQ(answers.asked().back().text, QStringLiteral("Weight: heavy is not a number."));
    // The closed message box gives the activation back to the form, as the
    // window manager of a desktop does (the offscreen platform does not),
    // and the editor has the focus again.
    child.window.activateWindow();
    (void)QTest::qWaitForWindowActive(&child.window);
    QApplication::processEvents();
    EXPECT_TRUE(editor()->isAncestorOf(QApplication::focusWidget()));
    // A valid value lets the user go.
    editor()->setSelStart(0);
    editor()->setSelLength(32767);
    type(QStringLiteral("9"));
    clickCell(2, "Name");
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(vb::CDbl(stored("Weight", 1)), 9.0);
}

TEST_F(CellEditor, ValidateValueCanKeepTheUserInTheCell) {
    // Held by the handler: the table may raise it while the fixture ends.
    auto calls = std::make_shared<int>(0);
    const auto name = colOf("Name");
    child.table->ValidateValue.connect([calls, name](std::int16_t &col, bool &fOk) {
        ++*calls;
        EXPECT_EQ(col, name);
        fOk = false;
    });
    clickCell(1, "Name");
    type(QStringLiteral("Tea"));
    press(editor(), Qt::Key_Return);
    EXPECT_EQ(*calls, 1);
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(child.table->ActiveColumn()->Name(), QStringLiteral("Name"));
    clickCell(3, "Weight");
    EXPECT_EQ(*calls, 2);
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(grid().Col(), colOf("Name"));
    EXPECT_TRUE(editorShown());
}

TEST_F(CellEditor, EscapeGivesTheStartingValueBack) {
    clickCell(1, "Name");
    type(QStringLiteral("Nothing"));
    EXPECT_EQ(editor()->Text(), QStringLiteral("Nothing"));
    press(editor(), Qt::Key_Escape);
    EXPECT_EQ(editor()->Text(), QStringLiteral("Green tea"));
    press(editor(), Qt::Key_Down);
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(vb::CStr(stored("Name", 1)), QStringLiteral("Green tea"));
}

TEST_F(CellEditor, TheListButtonOpensAndClosesTheList) {
    clickCell(1, "CategoryId");
    rok2::tbt *button = child.table->ListButton();
    ASSERT_TRUE(button && button->isVisible());
    auto listShown = [&] {
        return child.table->ListPopup() && child.table->ListPopup()->isVisible();
    };
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    ASSERT_TRUE(QTest::qWaitFor(listShown));
    // The press on the button closes the list; its click does not reopen it.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    testsupport::runQueuedWork();
    EXPECT_FALSE(listShown());
    // Alt+Down in the editor opens it too.
    QApplication::setActiveWindow(&child.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&child.window));
    ASSERT_TRUE(editor()->isAncestorOf(QApplication::focusWidget()));
    press(editor(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(listShown));
    // Leaving the cell closes it.
    child.table->ExitCellEditor(true);
    EXPECT_FALSE(listShown());
    EXPECT_FALSE(button->isVisible());
}

TEST_F(CellEditor, TheZoomButtonOpensAndClosesTheZoom) {
    const QString longText(200, u'x');
    column("Note")->setValue(Variant(longText));
    clickCell(1, "Note");
    rok2::tbt *button = child.table->ZoomButton();
    ASSERT_TRUE(button && button->isVisible());
    const QRect cell = grid().cellRect(1, colOf("Note"));
    EXPECT_GT(onWindow(button, QPoint(0, 0)).x(),
              onWindow(grid().viewport(), cell.topRight()).x() - 2);
    auto zoomShown = [&] {
        return child.table->TextZoom() && child.table->TextZoom()->isVisible();
    };
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    ASSERT_TRUE(QTest::qWaitFor(zoomShown));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    testsupport::runQueuedWork();
    EXPECT_FALSE(zoomShown());
    // A short text gets no zoom button; nor does a column with a foreign form.
    clickCell(1, "Name");
    EXPECT_FALSE(button->isVisible());
    clickCell(1, "CategoryId");
    EXPECT_FALSE(button->isVisible());
}

TEST_F(CellEditor, CheckBoxCellsToggleWithSpaceAndClick) {
    const struct {
        const char *column;
        bool bySpace;
        std::vector<Variant> cycle;
    } cases[] = {
        {"Organic", true, {Variant(true), Variant(false), Variant(true)}},
        {"Maybe", false, {Variant(true), Variant(vb::Null), Variant(false), Variant(true)}},
    };
    for (const auto &c : cases) {
        // Entering the cell by a click toggles it at once.
        bool first = true;
        for (const Variant &expected : c.cycle) {
            if (first || !c.bySpace)
                clickCell(1, c.column);
            else
                QTest::keyClick(&grid(), Qt::Key_Space);
            if (first) {
                EXPECT_FALSE(editorShown()) << c.column;
                EXPECT_TRUE(child.table->CellEditorActive()) << c.column;
            }
            first = false;
            const Variant v = column(c.column)->DisplayValue();
            if (expected.isNull())
                EXPECT_TRUE(v.isNull()) << c.column;
            else
                EXPECT_EQ(v.varType() == vb::vbBoolean && v.boolean(), expected.boolean())
                    << c.column;
        }
    }
    // A read-only check-box column does not change.
    column("Organic")->setReadOnly(true);
    clickCell(2, "Name");
    clickCell(2, "Organic");
    const Variant before = column("Organic")->DisplayValue();
    QTest::keyClick(&grid(), Qt::Key_Space);
    clickCell(2, "Organic");
    EXPECT_EQ(vb::CStr(column("Organic")->DisplayValue()), vb::CStr(before));
}

TEST_F(CellEditor, GridEventsMoveTheRecordAndTheActiveColumn) {
    const struct {
        int row;
        const char *column;
        int id;
    } clicks[] = {{3, "Weight", 3}, {2, "Name", 2}, {1, "Note", 1}, {3, "CategoryId", 3}};
    for (const auto &c : clicks) {
        clickCell(c.row, c.column);
        EXPECT_EQ(currentId(), c.id) << c.column;
        EXPECT_EQ(child.table->ActiveColumn()->Name(), QString::fromLatin1(c.column));
        EXPECT_EQ(child.table->CurrentGridRow(), c.row);
        EXPECT_TRUE(editorShown()) << c.column;
    }
    // A selection over the whole record closes the editor and marks the record.
    clickCell(2, "ProductId");
    const QRect last = grid().cellRect(2, colOf("Note"));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::ShiftModifier, last.center());
    EXPECT_EQ(currentId(), 2);
    EXPECT_FALSE(editorShown());
    EXPECT_FALSE(child.table->CellEditorActive());
    EXPECT_EQ(grid().ColSel(), grid().Cols() - 1);
    EXPECT_EQ(grid().HighLight(), 1);
}

TEST_F(CellEditor, TheGridShowsTheTipOfTheColumnUnderTheMouse) {
    column("Weight")->setToolTipText(QStringLiteral("Kilograms"));
    column("Name")->setToolTipText(QStringLiteral("What it is called"));
    child.table->RecordMark().setToolTip(QStringLiteral("The record's state"));
    const struct {
        int col;
        QString tip;
    } cases[] = {{colOf("Weight"), QStringLiteral("Kilograms")},
                 {colOf("Name"), QStringLiteral("What it is called")},
                 {colOf("Note"), column("Note")->ToolTipText()},
                 {0, QStringLiteral("The record's state")}};
    for (const auto &c : cases) {
        const QPoint at = grid().cellRect(2, c.col).center();
        QMouseEvent move(QEvent::MouseMove, at, grid().viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid().viewport(), &move);
        EXPECT_EQ(grid().MouseCol(), c.col);
        EXPECT_EQ(grid().toolTip(), c.tip) << c.col;
    }
}

TEST_F(CellEditor, CancellingTheEntryStillOwesTheExit) {
    // The counters outlive the test body: the table may still raise its
    // events while the fixture takes it down.
    auto entered = std::make_shared<int>(0);
    auto exited = std::make_shared<int>(0);
    child.table->BeforeCellEditorEnter.connect([entered](bool &fCancel) {
        ++*entered;
        fCancel = true;
    });
    child.table->AfterCellEditorExit.connect([exited] { ++*exited; });
    clickCell(2, "Name");
    EXPECT_EQ(*entered, 1);
    EXPECT_FALSE(editorShown());
    EXPECT_TRUE(child.table->CellEditorActive());
    EXPECT_EQ(*exited, 0);
    clickCell(2, "Weight");
    EXPECT_EQ(*exited, 1);
    EXPECT_EQ(*entered, 2);
}

TEST_F(CellEditor, TypingInALookupCellCompletesTheForeignText) {
    QStringList expected = storedProducts();
    clickCell(2, "CategoryId");
    ASSERT_TRUE(editorShown());
    // A capital is typed with Shift held: its release, after the letter's,
    // leaves the completion selected, so that the next letter replaces it.
    QWidget *keys = QApplication::focusWidget();
    QTest::keyPress(keys, Qt::Key_Shift);
    QTest::keyClick(keys, Qt::Key_C, Qt::ShiftModifier);
    QTest::keyRelease(keys, Qt::Key_Shift);
    type(QStringLiteral("1"));
    EXPECT_EQ(editor()->Text(), QStringLiteral("C11"));
    EXPECT_EQ(editor()->SelStart(), 2);
    EXPECT_EQ(editor()->SelLength(), 1);
    // Backspace takes the completion away and then a letter; neither brings
    // the completion back. The next letter typed completes again.
    press(editor(), Qt::Key_Backspace);
    EXPECT_EQ(editor()->Text(), QStringLiteral("C1"));
    press(editor(), Qt::Key_Backspace);
    EXPECT_EQ(editor()->Text(), QStringLiteral("C"));
    EXPECT_EQ(editor()->SelLength(), 0);
    type(QStringLiteral("1"));
    EXPECT_EQ(editor()->Text(), QStringLiteral("C11"));
    EXPECT_EQ(editor()->SelLength(), 1);
    // Right takes the completion, Enter leaves the cell with its key.
    press(editor(), Qt::Key_Right);
    EXPECT_EQ(editor()->SelStart(), 3);
    press(editor(), Qt::Key_Return);
    EXPECT_EQ(child.table->ActiveColumn()->Name(), QStringLiteral("Weight"));
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), 11);
    // Leaving the record saves the key chosen, and nothing else changes.
    clickCell(1, "Name");
    expected[1] = QStringLiteral("2|Rye|11|2.25|True|NULL|NULL");
    EXPECT_EQ(storedProducts(), expected);
    clickCell(2, "CategoryId");
    ASSERT_TRUE(editorShown());
    // No match: the text stays as typed. Escape undoes it and writes nothing.
    editor()->setSelStart(0);
    editor()->setSelLength(32767);
    type(QStringLiteral("Zq"));
    EXPECT_EQ(editor()->Text(), QStringLiteral("Zq"));
    press(editor(), Qt::Key_Escape);
    EXPECT_EQ(editor()->Text(), QStringLiteral("C11"));
    clickCell(1, "Name");
    EXPECT_EQ(storedProducts(), expected);
}

// Enter moves the editor on to a cell the grid shows only in part: the grid
// scrolls it into view, and the editor stands over it, not over the column
// that was there before the scroll.
TEST_F(CellEditor, EnterToACellCutAtTheRightScrollsItIntoViewUnderTheEditor) {
    const QRect weight = grid().cellRect(1, colOf("Weight"));
    child.table->resize(weight.left() + weight.width() / 2 + 20, child.table->height());
    QCoreApplication::processEvents();
    ASSERT_GT(grid().cellRect(1, colOf("Weight")).right(), grid().viewport()->width())
        << "Weight is cut at the grid's right";
    clickCell(1, "CategoryId");
    ASSERT_TRUE(editorShown());
    press(editor(), Qt::Key_Return);
    ASSERT_EQ(child.table->ActiveColumn()->Name(), QStringLiteral("Weight"));
    ASSERT_TRUE(editorShown());
    const QRect cell = grid().cellRect(1, colOf("Weight"));
    EXPECT_LE(cell.right(), grid().viewport()->width()) << "the grid scrolled";
    EXPECT_EQ(onWindow(editor(), QPoint(0, 0)), onWindow(grid().viewport(), cell.topLeft()));
    EXPECT_EQ(editor()->Text(), QStringLiteral("1.50"));
    if (const QString shot = qEnvironmentVariable("CELLEDITOR_PNG"); !shot.isEmpty())
        child.window.grab().save(shot);
}

// In the form view Tab goes through the fields in their order, whatever
// kind of box each is (text, lookup list, check box), and Shift+Tab back;
// the read-only key is passed over. The boxes make their inner widgets as
// they are first needed, which put the lookup after the text fields.
TEST_F(CellEditor, TabInTheFormViewGoesThroughTheFieldsInTheirOrder) {
    forms::Toolbar &bar = child.table->ToolBar();
    QWidget *formButton =
        bar.widgetForAction(bar.Buttons().Item(Variant(QStringLiteral("Form")))->action());
    ASSERT_TRUE(formButton && formButton->isVisible());
    QTest::mouseClick(formButton, Qt::LeftButton, Qt::NoModifier, formButton->rect().center());
    QCoreApplication::processEvents();
    auto boxOf = [&](const char *name) -> QWidget * {
        auto site = std::dynamic_pointer_cast<forms::Extender>(column(name)->BoundExtender());
        return site ? site->widget() : nullptr;
    };
    auto inBox = [&](const char *name) {
        QWidget *box = boxOf(name);
        QWidget *focus = QApplication::focusWidget();
        return box && focus && (box == focus || box->isAncestorOf(focus));
    };
    const char *order[] = {"Name", "CategoryId", "Weight", "Organic"};
    QWidget *first = boxOf(order[0]);
    ASSERT_TRUE(first && first->isVisible());
    QTest::mouseClick(first->focusProxy() ? first->focusProxy() : first, Qt::LeftButton);
    ASSERT_TRUE(inBox(order[0]));
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(inBox(order[i])) << order[i];
    }
    for (std::size_t i = std::size(order) - 1; i-- > 0;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(inBox(order[i])) << order[i];
    }
    // Going through the fields changes nothing.
    EXPECT_EQ(vb::CLng(stored("CategoryId", 1)), 4);
}
