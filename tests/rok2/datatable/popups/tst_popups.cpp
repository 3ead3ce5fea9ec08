/*
 * Tests the two windows a data table opens under a cell: a list of the records a lookup column can
 * point at, and a larger editor for a text. The fixture opens two host windows, one with twenty
 * categories and one with products whose CategoryId is looked up in the first; a handler on the
 * broker finds the category form by its name. Each test opens a window from the product table,
 * works it with keys, clicks or the focus, and checks the cell, the window's owner and the hook
 * handle. List and editor share that one handle, so it is released after each test.
 */
#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/regional.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmlstpopup.h"
#include "rok2/datatable/view/frmtxtzoom.h"
#include "rok2/foundation/bassubclassing.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/frmerror.h"
#include "rok2/foundation/tbt.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// A host form with one data table named dvw1 on it and a text box beside it
// that can take the focus.
struct HostForm : testsupport::HostForm {
    explicit HostForm(const QString &name)
        : testsupport::HostForm(name, QSize(600, 320), QSize(480, 300)) {
        other->setGeometry(490, 10, 100, 24);
    }
    // The window is the text box's parent and deletes it. The base class holds the window, so it
    // exists before this initialiser runs.
    QLineEdit *other = new QLineEdit(&window);
};

// Twenty categories (the tenth without a name) and products that point at
// them; the products' CategoryId looks its text up in the categories' table.
class Popups : public ::testing::Test {
public:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("shop.sqlite")));
        con->Execute(QStringLiteral(
            "CREATE TABLE Category (CategoryId INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        // Names are padded to two digits, so category 4 is C04. The id is padded too, but SQL
        // reads 04 as the number 4. Category 10 has no name, which lets a test see that such a
        // record still takes up a line.
        for (int id = 1; id <= 20; ++id)
            con->Execute(id == 10 ? QStringLiteral("INSERT INTO Category VALUES (10, NULL)")
                                  : QStringLiteral("INSERT INTO Category VALUES (%1, 'C%1')")
                                        .arg(id, 2, 10, QLatin1Char('0')));
        con->Execute(QStringLiteral("CREATE TABLE Product (ProductId INTEGER PRIMARY KEY, "
                                    "Name TEXT, CategoryId INTEGER)"));
        // The three products cover a key that exists, no key at all, and a key that none of the
        // categories has.
        con->Execute(QStringLiteral("INSERT INTO Product VALUES (1, 'Green tea', 4), "
                                    "(2, 'Rye', NULL), (3, 'Lost', 99)"));

        broker = basZebGrid::RokAppUtl()->GetRokCon(con);
        // Answers for the category form alone and leaves the variant untouched for other names.
        // The connection's number is kept because TearDown needs it to disconnect.
        handler = broker->GetForm.connect([this](QString &name, Variant &frm) {
            if (name == QLatin1String("frmCategory"))
                frm = Variant(parent.form);
        });
        ASSERT_TRUE(testsupport::showAndOpen(parent, con, QStringLiteral("Category"),
                                             QStringLiteral("CategoryId")));
        // The window's title is what its reports are titled with.
        child.window.setWindowTitle(QStringLiteral("Products"));
        ASSERT_TRUE(testsupport::showAndOpen(child, con, QStringLiteral("Product"),
                                             QStringLiteral("ProductId")));
        testsupport::lookUpIn(column("CategoryId"), QStringLiteral("frmCategory"),
                              QStringLiteral("CategoryId"), QStringLiteral("Name"));
        // Refreshed once the lookup is set up, so the rows are read again with it in place.
        child.table->Refresh(3);
        QApplication::setActiveWindow(&child.window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&child.window));
        child.table->setActiveColumn(column("CategoryId"));
    }
    void TearDown() override {
        // The handler captures this fixture, so it is taken off before the fixture is destroyed.
        broker->GetForm.disconnect(handler);
        rok2::basSubclassing::UnhookLstPopup();
    }

    ColumnPtr column(const char *name) {
        return child.table->Columns()->Item(QString::fromUtf8(name));
    }
    // Puts the child on a product whose category is `key`.
    void setKey(const Variant &key) {
        // Runs with errors recorded in Err instead of thrown, so a refused value shows up as a
        // failed check with its description. That check leaves this helper only, not the calling
        // test.
        vb::resumeNext([&] { column("CategoryId")->setValue(key); });
        ASSERT_EQ(vb::Err().Number(), 0) << vb::Err().Description().toStdString();
    }
    // Shows only the categories the condition leaves.
    void limitCategories(const QString &where) {
        // The condition is followed by a refresh, which reads the categories again with it. The
        // filter stays until another call replaces it.
        parent.table->setSqlWhere(where);
        parent.table->Refresh();
    }
    frmLstPopup *openList() {
        // Opened from the host, where the user works.
        QApplication::setActiveWindow(&child.window);
        child.table->OpenListPopup();
        // May be null when no list could be made, or hidden when opening was given up, so the wait
        // below applies only to a visible one.
        auto *list = static_cast<frmLstPopup *>(child.table->ListPopup());
        // The window system activates it when the events run.
        if (list && list->isVisible()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == list; }));
        }
        return list;
    }
    // Gives only the lines now in the list box, not all the records that can be scrolled to.
    static QStringList lines(const frmLstPopup *list) {
        QStringList texts;
        for (int i = 0; i < list->lst1->count(); ++i)
            texts << list->lst1->item(i)->text();
        return texts;
    }
    // Builds the expected lines by the rule SetUp used to fill the table: 9 to 11 gives C09, an
    // empty text and C11.
    static QStringList names(int first, int last) {
        QStringList texts;
        for (int id = first; id <= last; ++id)
            texts << (id == 10 ? QString()
                               : QStringLiteral("C%1").arg(id, 2, 10, QLatin1Char('0')));
        return texts;
    }
    // Being hidden is not enough: the list must also have let go of its owner and of the hook.
    static bool closed(const frmLstPopup *list) {
        return !list->isVisible() && !list->Owner() && rok2::basSubclassing::PopupHandle() == 0;
    }

    // Fixes the language and formats for the test's duration, so the checked texts do not depend
    // on the machine's settings.
    vb::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    QTemporaryDir dir;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    HostForm parent{QStringLiteral("frmCategory")};
    HostForm child{QStringLiteral("frmProduct")};
    CorvaneVmDll2::RokConPtr broker;
    int handler = 0;
};

TEST_F(Popups, ListOpensUnderTheCellWithTheCurrentKeySelected) {
    struct Case {
        const char *name;
        QString where; // the categories there are
        Variant key;   // the cell's value
        int first, last, selected, bar, max;
    };
    // Eight lines show at most, so twenty records give a bar maximum of 20 - 8 + 1 = 13, while
    // five fit and give 1. Key 18 would be the top line, but the list is filled up to the end and
    // starts at 13, which selects row 18 - 13 = 5. With records above the first line the bar opens
    // at 2, whatever their number.
    const Case cases[] = {
        {"five, the fourth current", QStringLiteral("CategoryId <= 5"), Variant(4), 1, 5, 3, 1, 1},
        {"twenty, the eighteenth current", {}, Variant(18), 13, 20, 5, 2, 13},
        {"twenty, the third current", {}, Variant(3), 3, 10, 0, 2, 13},
        {"twenty, no current key", {}, Variant(vb::Null), 1, 8, 0, 1, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The filter is set before the key, so the cell is given its value with the case's
        // categories already in place.
        limitCategories(c.where);
        setKey(c.key);
        frmLstPopup *list = openList();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->Owner(), child.table.get());
        EXPECT_EQ(lines(list), names(c.first, c.last));
        EXPECT_EQ(list->VisibleLines(), c.last - c.first + 1);
        EXPECT_EQ(list->lst1->currentRow(), c.selected);
        EXPECT_EQ(list->vsc->value(), c.bar);
        EXPECT_EQ(list->vsc->maximum(), c.max);
        EXPECT_EQ(list->vsc->pageStep(), list->VisibleLines());

        // Right under the cell, as wide as the cell and its scroll bar, and
        // no higher than its lines.
        forms::FlexGrid &grid = child.table->GridControl();
        // The grid gives cell positions in twips relative to itself, so they are converted and
        // added to its place on the screen. One pixel of tolerance covers the rounding.
        const QPoint origin = grid.mapToGlobal(QPoint(0, 0));
        EXPECT_NEAR(list->x(), origin.x() + forms::twipsToPixelsX(grid.CellLeft()), 1);
        EXPECT_NEAR(list->y(),
                    origin.y() + forms::twipsToPixelsY(grid.CellTop() + grid.CellHeight()), 1);
        EXPECT_NEAR(list->lst1->width(), forms::twipsToPixelsX(grid.CellWidth()), 1);
        EXPECT_EQ(list->width(), list->lst1->width() + list->vsc->width());
        // Measures a real line instead of assuming a font height. The window must hold all its
        // lines but not have room for one more.
        const int lineHeight = list->lst1->visualItemRect(list->lst1->item(0)).height();
        EXPECT_GE(list->height(), list->VisibleLines() * lineHeight);
        EXPECT_LT(list->height(), (list->VisibleLines() + 1) * lineHeight);
        // The bottom of a QRect is its last pixel inside, hence the minus one: with 8 lines of 16
        // pixels the last line ends at 127.
        EXPECT_EQ(list->lst1->visualItemRect(list->lst1->item(list->lst1->count() - 1)).bottom(),
                  list->VisibleLines() * lineHeight - 1)
            << "every line shows";

        // The list box holds the hook, and the scroll bar, a widget of its own, is registered
        // beside it as exempt.
        EXPECT_EQ(rok2::basSubclassing::PopupHandle(), rok2::hwndOf(list->lst1));
        EXPECT_EQ(rok2::basSubclassing::PopupExemptHandle(), rok2::hwndOf(list->vsc));
        EXPECT_TRUE(child.table->EtcButton().isVisible()) << "the foreign form's button beside it";
        EXPECT_EQ(QApplication::focusWidget(), list->lst1);
        child.table->CloseListPopup();
        EXPECT_TRUE(closed(list));
        // Read after closing, so a value written either on opening or on closing would be caught.
        EXPECT_EQ(column("CategoryId")->Value(), c.key) << "opening writes nothing";
    }
}

TEST_F(Popups, AnEmptyForeignTableGivesOneEmptyLine) {
    limitCategories(QStringLiteral("CategoryId < 0"));
    frmLstPopup *list = openList();
    EXPECT_TRUE(list->isVisible());
    // There are no items, yet the window keeps the height of one line plus two pixels and does not
    // shrink to nothing.
    EXPECT_EQ(list->lst1->count(), 0);
    EXPECT_EQ(list->VisibleLines(), 1);
    EXPECT_EQ(list->vsc->value(), 1);
    EXPECT_EQ(list->height(), QFontMetrics(list->font()).height() + 2);
}

TEST_F(Popups, TheListPagesThroughMoreRecordsThanItShows) {
    setKey(Variant(1));
    frmLstPopup *list = openList();
    ASSERT_EQ(lines(list), names(1, 8));
    QScrollBar *bar = list->vsc;
    struct Step {
        const char *name;
        QAbstractSlider::SliderAction action; // SliderNoAction: drop the thumb at `drop`
        int drop;
        int first, last, bar;
    };
    // Each step goes on from the one before. A page is eight lines, so from 2 the page step leads
    // to 10 and shows 10 to 17; 13 is the last start that still fills eight lines.
    const Step steps[] = {
        {"a line down", QAbstractSlider::SliderSingleStepAdd, 0, 2, 9, 2},
        {"a page down", QAbstractSlider::SliderPageStepAdd, 0, 10, 17, 10},
        {"the thumb to the end", QAbstractSlider::SliderNoAction, 13, 13, 20, 13},
        {"a line up", QAbstractSlider::SliderSingleStepSub, 0, 12, 19, 12},
        {"the thumb near the top", QAbstractSlider::SliderNoAction, 2, 2, 9, 2},
        {"a line up to the first record", QAbstractSlider::SliderSingleStepSub, 0, 1, 8, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // setValue stands in for dropping the thumb at a place, while triggerAction goes through
        // the bar's own step sizes.
        if (s.action == QAbstractSlider::SliderNoAction)
            bar->setValue(s.drop);
        else
            bar->triggerAction(s.action);
        EXPECT_EQ(lines(list), names(s.first, s.last)) << "the tenth shows empty";
        // Keys runs parallel to the lines, so the record without a name can still be told by its
        // key.
        EXPECT_EQ(list->Keys().front(), Variant(s.first));
        EXPECT_EQ(list->Keys().back(), Variant(s.last));
        EXPECT_EQ(bar->value(), s.bar);
        EXPECT_EQ(list->ScrollPos(), s.bar);
        EXPECT_TRUE(list->isVisible()) << "scrolling chooses nothing";
    }
    // The cell is read after all the scrolling and must still hold the key the list was opened
    // with.
    EXPECT_EQ(vb::CLng(column("CategoryId")->Value()), 1);
}

TEST_F(Popups, TheBarStaysOffItsEndsWhileRecordsLieBeyondTheLines) {
    setKey(Variant(18));
    frmLstPopup *list = openList();
    ASSERT_EQ(list->vsc->value(), 2);
    // The bar's change is taken as a distance: from 2 to 6 is four lines down. The list already
    // shows the last eight records, so the lines stay and the bar is corrected from 6 to 13.
    list->vsc->setValue(6); // down past the last record: the bar goes to its end
    EXPECT_EQ(lines(list), names(13, 20));
    EXPECT_EQ(list->vsc->value(), 13);
    list->ScrollLines(-15); // twelve lines up reach the first record, which stops it
    EXPECT_EQ(lines(list), names(1, 8));
    EXPECT_EQ(list->vsc->value(), 1);
    EXPECT_EQ(list->ScrollPos(), 1);
    // One line down from the top gives 2 to 9 and bar 2, so after reaching an end the bar again
    // agrees with the first line.
    list->ScrollLines(1);
    EXPECT_EQ(lines(list), names(2, 9));
    EXPECT_EQ(list->lst1->currentRow(), -1) << "the selected record scrolled out";
    EXPECT_EQ(list->ScrollPos(), 2);
}

TEST_F(Popups, ChoosingALineWritesItsKeyAndCloses) {
    struct Case {
        const char *name;
        std::function<void(frmLstPopup *)> choose;
        Variant written;
    };
    // Every case opens on key 3, which is the top line, so the sixth line is key 3 + 5 = 8.
    // Clicking the line that is already selected changes no row, but must still write its key and
    // close. The arrow key also chooses at once and does not just move the selection.
    const Case cases[] = {
        {"a click on the sixth line",
         [](frmLstPopup *l) {
             QListWidget *lst = l->lst1;
             QTest::mouseClick(lst->viewport(), Qt::LeftButton, {},
                               lst->visualItemRect(lst->item(5)).center());
         },
         Variant(8)},
        {"a click on the selected line",
         [](frmLstPopup *l) {
             QListWidget *lst = l->lst1;
             QTest::mouseClick(lst->viewport(), Qt::LeftButton, {},
                               lst->visualItemRect(lst->item(0)).center());
         },
         Variant(3)},
        {"the down arrow", [](frmLstPopup *l) { QTest::keyClick(l->lst1, Qt::Key_Down); },
         Variant(4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setKey(Variant(3));
        frmLstPopup *list = openList();
        ASSERT_EQ(lines(list).front(), QStringLiteral("C03"));
        c.choose(list);
        EXPECT_EQ(column("CategoryId")->Value(), c.written);
        EXPECT_TRUE(closed(list));
    }
    // The last case wrote key 4, so the cell must show the looked-up name and not the number.
    EXPECT_EQ(column("CategoryId")->DisplayValue(), Variant("C04"));
}

TEST_F(Popups, ClosingWithoutChoosingWritesNothing) {
    struct Case {
        const char *name;
        // The fixture is passed along because some ways of closing act on the host windows and not
        // on the list.
        std::function<void(Popups &, frmLstPopup *)> close;
    };
    const Case cases[] = {
        {"Escape", [](Popups &, frmLstPopup *l) { QTest::keyClick(l->lst1, Qt::Key_Escape); }},
        {"F4", [](Popups &, frmLstPopup *l) { QTest::keyClick(l->lst1, Qt::Key_F4); }},
        {"Shift+F4",
         [](Popups &, frmLstPopup *l) { QTest::keyClick(l->lst1, Qt::Key_F4, Qt::ShiftModifier); }},
        {"Ctrl+Escape on the scroll bar",
         [](Popups &, frmLstPopup *l) {
             QTest::keyClick(l->vsc, Qt::Key_Escape, Qt::ControlModifier);
         }},
        {"a click on the host's grid",
         [](Popups &t, frmLstPopup *) {
             QTest::mouseClick(&t.child.table->GridControl(), Qt::LeftButton, {}, QPoint(5, 5));
         }},
        {"the focus going to another window",
         [](Popups &t, frmLstPopup *) {
             // The other window is activated first, so that its text box can really receive the
             // focus.
             QApplication::setActiveWindow(&t.parent.window);
             t.parent.other->setFocus();
         }},
        {"the owner's own closing",
         [](Popups &t, frmLstPopup *) { t.child.table->CloseListPopup(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setKey(Variant(5));
        frmLstPopup *list = openList();
        ASSERT_TRUE(list->isVisible());
        c.close(*this, list);
        EXPECT_TRUE(closed(list));
        // Compared with the key set at the start of the pass; closing must not write the selected
        // line.
        EXPECT_EQ(column("CategoryId")->Value(), Variant(5));
        // One case leaves the parent window active, so the child is made active again for the next
        // pass.
        QApplication::setActiveWindow(&child.window);
    }
}

TEST_F(Popups, TheFocusLeavingClosesTheListWhichIsKeptForTheNextOpening) {
    setKey(Variant(5));
    frmLstPopup *list = openList();
    ASSERT_EQ(QApplication::focusWidget(), list->lst1);
    // Here the focus goes to a text box in the list's own host window, not to another form.
    QApplication::setActiveWindow(&child.window);
    child.other->setFocus();
    EXPECT_TRUE(closed(list));
    EXPECT_FALSE(list->Owner());
    // The list is kept, hidden, for the next opening.
    EXPECT_EQ(openList(), list);
    EXPECT_TRUE(list->isVisible());
}

TEST_F(Popups, TheButtonBesideTheListOpensTheForeignFormOnTheKey) {
    setKey(Variant(7));
    frmLstPopup *list = openList();
    rok2::tbt &etc = child.table->EtcButton();
    ASSERT_TRUE(etc.isVisible());
    forms::FlexGrid &grid = child.table->GridControl();
    // The button sits two pixels right of the cell, measured in the coordinates of the grid's
    // parent.
    EXPECT_NEAR(etc.x(), grid.x() + forms::twipsToPixelsX(grid.CellLeft() + grid.CellWidth()) + 2,
                1);
    // A single click has two effects: the list closes without writing, and the category form goes
    // to the record of the cell's key, 7.
    QTest::mouseClick(&etc, Qt::LeftButton, {}, etc.rect().center());
    EXPECT_TRUE(closed(list)) << "a press outside the list";
    EXPECT_EQ(parent.table->Recordset()->Fields()->Item(QStringLiteral("CategoryId"))->Value(),
              Variant(7));
    EXPECT_EQ(column("CategoryId")->Value(), Variant(7));
}

TEST_F(Popups, AKeyNoCategoryHoldsIsReportedAndAbortLeavesTheListShut) {
    setKey(Variant(99));
    forms::ScriptedAnswerer answers;
    QString caption;
    // The answer is set up before the list is opened, because the error dialog appears during the
    // opening. The caption is copied out here and checked once the dialog is gone.
    answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        caption = prompt.title;
        auto *dialog = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_TRUE(dialog);
        dialog->cmdCmd(1)->click(); // Abort
    });
    // The list object exists even though it is not shown, so the checks below may use it.
    frmLstPopup *list = openList();
    EXPECT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(caption, QStringLiteral("Products")) << "the window the list opens from";
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(rok2::basSubclassing::PopupHandle(), 0);
    EXPECT_EQ(column("CategoryId")->Value(), Variant(99));
}

TEST_F(Popups, AColumnWithoutItsForeignFormSaysSo) {
    ColumnPtr name = column("Name");
    // The broker's handler does not answer for this name, so the lookup finds no form.
    name->setForeignFormName(QStringLiteral("frmNowhere"));
    name->setForeignDvwName(QStringLiteral("dvw1"));
    name->setForeignFieldName(QStringLiteral("Name"));
    name->setForeignDisplayFieldName(QStringLiteral("Name"));
    child.table->setActiveColumn(name);
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbOK, [](const forms::Prompt &prompt) {
        EXPECT_EQ(prompt.title, QStringLiteral("Products"));
        // The mask keeps only the bits of a message box's flags that choose the icon, so the
        // buttons do not affect the comparison.
        EXPECT_EQ(prompt.buttons & 0x70, forms::vbCritical);
        EXPECT_EQ(prompt.text, QStringLiteral("Can't get object for form \"frmNowhere\"."));
        EXPECT_EQ(prompt.helpContext, 10001);
    });
    child.table->OpenListPopup();
    EXPECT_EQ(answers.asked().size(), 1u);
    // Without the foreign form the list is not even created, unlike after an abort, where it
    // exists but stays hidden.
    EXPECT_FALSE(child.table->ListPopup());
}

TEST_F(Popups, ARecordBeingAddedEndsTheList) {
    limitCategories(QStringLiteral("CategoryId <= 5"));
    auto categories = parent.table->Recordset();
    // Leaves an unsaved sixth record in the category form while the list is opened. The list must
    // end at the five stored ones.
    categories->AddNew();
    categories->Fields()->Item(QStringLiteral("Name"))->setValue(Variant("New"));
    setKey(Variant(vb::Null));
    frmLstPopup *list = openList();
    EXPECT_EQ(lines(list), names(1, 5));
    // Drops the unfinished record so that it is not saved when the form goes away.
    categories->CancelUpdate();
}

// The zoom opens on the product's name.
class Zoom : public Popups {
protected:
    void SetUp() override {
        Popups::SetUp();
        // A failed ASSERT in the base's SetUp returns only from that function, so the failure has
        // to be tested here before the table is used.
        if (HasFatalFailure())
            return;
        child.table->setActiveColumn(column("Name"));
    }
    // Returns null when the table declines to zoom the value, so callers with unusual values must
    // test the result.
    frmTxtZoom *openZoom(const Variant &value) {
        QApplication::setActiveWindow(&child.window);
        child.table->OpenTextZoom(value);
        auto *zoom = static_cast<frmTxtZoom *>(child.table->TextZoom());
        if (zoom && zoom->isVisible()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == zoom; }));
        }
        return zoom;
    }
};

TEST_F(Zoom, OpensUnderTheCellWithTheTextAndTheCaretAtItsEnd) {
    const QString longText(40000, QLatin1Char('x'));
    struct Case {
        const char *name;
        Variant value;
        QString text;
        int caret;
    };
    // The caret goes no further than 32767, the largest signed 16-bit number. The text itself is
    // not cut: all 40000 characters must be there.
    const Case cases[] = {
        {"a text", Variant("Green tea"), QStringLiteral("Green tea"), 9},
        {"an empty text", Variant(QString()), QString(), 0},
        {"a text longer than the caret goes", Variant(longText), longText, 32767},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmTxtZoom *zoom = openZoom(c.value);
        ASSERT_TRUE(zoom);
        EXPECT_TRUE(zoom->isVisible());
        EXPECT_EQ(zoom->windowTitle(), QStringLiteral("Text Zoom"));
        EXPECT_EQ(zoom->Owner(), child.table.get());
        EXPECT_EQ(zoom->txt1->toPlainText(), c.text);
        EXPECT_EQ(zoom->txt1->textCursor().position(), c.caret);
        EXPECT_EQ(zoom->txt1->geometry(), zoom->rect());
        forms::FlexGrid &grid = child.table->GridControl();
        const QPoint origin = grid.mapToGlobal(QPoint(0, 0));
        EXPECT_NEAR(zoom->y(),
                    origin.y() + forms::twipsToPixelsY(grid.CellTop() + grid.CellHeight()), 1);
        // However long the text is, the whole window with its frame must stay within the usable
        // part of the screen.
        const QRect screen = zoom->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(zoom->frameGeometry()));
        if (c.text.size() < 100) {
            // A short text: the design size, flush with the cell's left.
            EXPECT_EQ(zoom->size(), frmTxtZoom::DesignSize());
            EXPECT_NEAR(zoom->x(), origin.x() + forms::twipsToPixelsX(grid.CellLeft()), 1);
        } else {
            // A line wider than the screen wraps: at most half the screen
            // wide, as tall as the screen allows, no horizontal scroll bar.
            EXPECT_GT(zoom->width(), frmTxtZoom::DesignSize().width());
            EXPECT_LE(zoom->width(),
                      std::max(frmTxtZoom::DesignSize().width(), screen.width() / 2));
            EXPECT_GT(zoom->height(), frmTxtZoom::DesignSize().height());
            // Lets pending layout work run first, since whether a scroll bar shows and how many
            // lines the text takes is settled by it.
            QApplication::processEvents();
            EXPECT_FALSE(zoom->txt1->horizontalScrollBar()->isVisible());
            // The text has no line breaks, so more than one line in its only block proves that it
            // wraps.
            EXPECT_GT(zoom->txt1->document()->firstBlock().layout()->lineCount(), 1);
        }
        EXPECT_EQ(rok2::basSubclassing::PopupHandle(), rok2::hwndOf(zoom->txt1));
        EXPECT_EQ(QApplication::focusWidget(), zoom->txt1);
        child.table->CloseTextZoom();
        EXPECT_FALSE(zoom->isVisible());
    }
}

TEST_F(Zoom, NullShowsAnEmptyEditorAndLeavesTheCellNull) {
    column("Name")->setValue(Variant(vb::Null));
    EXPECT_FALSE(openZoom(Variant(vb::Null))) << "the owner zooms only texts";
    // The table refuses a Null, so the window is built and started directly to see how it deals
    // with one itself.
    auto zoom = std::make_unique<frmTxtZoom>(child.table.get());
    zoom->Init(child.table.get(), Variant(vb::Null));
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_TRUE(zoom->txt1->toPlainText().isEmpty());
    // An empty editor must not turn a Null cell into an empty string.
    EXPECT_TRUE(column("Name")->Value().isNull()) << "no text handed back";
    // Ends what Init started, before the window is destroyed at the end of the scope.
    zoom->Done();
}

TEST_F(Zoom, TypingGoesIntoTheColumnAtOnce) {
    frmTxtZoom *zoom = openZoom(Variant("Green tea"));
    // The caret stands at the end of the text, so the typed letter is appended. The checks come
    // before closing, which shows that the value does not wait for it.
    QTest::keyClick(zoom->txt1, Qt::Key_S);
    EXPECT_EQ(column("Name")->DisplayValue(), Variant("Green teas"));
    EXPECT_EQ(child.table->GridControl().TextMatrix(1, column("Name")->Index()),
              QStringLiteral("Green teas"))
        << "the cell follows";
    QTest::keyClick(zoom->txt1, Qt::Key_Escape);
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_EQ(column("Name")->Value(), Variant("Green teas")) << "closing keeps what was typed";
}

TEST_F(Zoom, LineEndsOfTheCellSurviveTheEditor) {
    column("Name")->setValue(Variant("one\r\ntwo"));
    frmTxtZoom *zoom = openZoom(Variant("one\r\ntwo"));
    // Qt's editor separates lines with a bare line feed. Opening must not write the text back in
    // that form, and the text typed below must come out with both characters again.
    EXPECT_EQ(column("Name")->Value(), Variant("one\r\ntwo"));
    QTest::keyClick(zoom->txt1, Qt::Key_Return);
    QTest::keyClick(zoom->txt1, Qt::Key_3);
    EXPECT_EQ(column("Name")->Value(), Variant("one\r\ntwo\r\n3"));
}

TEST_F(Zoom, ClosingKeysAndFocusLoss) {
    struct Case {
        const char *name;
        std::function<void(Zoom &, frmTxtZoom *)> close;
    };
    const Case cases[] = {
        {"Escape", [](Zoom &, frmTxtZoom *z) { QTest::keyClick(z->txt1, Qt::Key_Escape); }},
        {"F4", [](Zoom &, frmTxtZoom *z) { QTest::keyClick(z->txt1, Qt::Key_F4); }},
        {"Alt+F4",
         [](Zoom &, frmTxtZoom *z) { QTest::keyClick(z->txt1, Qt::Key_F4, Qt::AltModifier); }},
        {"Ctrl+Escape",
         [](Zoom &, frmTxtZoom *z) {
             QTest::keyClick(z->txt1, Qt::Key_Escape, Qt::ControlModifier);
         }},
        {"a click on the host's grid",
         [](Zoom &t, frmTxtZoom *) {
             QTest::mouseClick(&t.child.table->GridControl(), Qt::LeftButton, {}, QPoint(5, 5));
         }},
        {"the focus going to another window",
         [](Zoom &t, frmTxtZoom *) {
             QApplication::setActiveWindow(&t.child.window);
             t.child.other->setFocus();
         }},
    };
    // The same kept window is opened for every case, so each pass also shows that the closing
    // before it left the zoom usable.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmTxtZoom *zoom = openZoom(Variant("Green tea"));
        ASSERT_TRUE(zoom->isVisible());
        c.close(*this, zoom);
        EXPECT_FALSE(zoom->isVisible());
        EXPECT_FALSE(zoom->Owner());
        EXPECT_EQ(rok2::basSubclassing::PopupHandle(), 0);
        // The editor is emptied on closing. As typing goes straight into the column, the next
        // check makes sure that this emptying does not.
        EXPECT_TRUE(zoom->txt1->toPlainText().isEmpty()) << "unloaded";
        EXPECT_EQ(column("Name")->Value(), Variant("Green tea"));
        QApplication::setActiveWindow(&child.window);
    }
}

TEST_F(Zoom, FocusLostToNoWindowOnlyHidesIt) {
    frmTxtZoom *zoom = openZoom(Variant("Green tea"));
    // The focus goes to no other widget here. The zoom then hides but stays attached, unlike when
    // it loses the focus to another window and gives up owner and hook.
    zoom->txt1->clearFocus();
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_EQ(zoom->Owner(), child.table.get());
    EXPECT_EQ(rok2::basSubclassing::PopupHandle(), rok2::hwndOf(zoom->txt1));
}

TEST_F(Zoom, ItsOwnContextMenuKeepsItOpen) {
    frmTxtZoom *zoom = openZoom(Variant("Green tea"));
    // The menu belongs to the editor but is a window of its own, so a click in it lies outside the
    // zoom. That click must not count as one that closes it.
    QMenu menu(zoom->txt1);
    menu.addAction(QStringLiteral("Copy"));
    menu.popup(zoom->txt1->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseClick(&menu, Qt::LeftButton, {}, QPoint(2, 2));
    menu.close();
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_EQ(zoom->Owner(), child.table.get());
    EXPECT_EQ(rok2::basSubclassing::PopupHandle(), rok2::hwndOf(zoom->txt1));
}

TEST_F(Zoom, EveryOpeningStartsAtTheDesignSize) {
    frmTxtZoom *zoom = openZoom(Variant("Green tea"));
    // Gives the window a size it must not remember. The editor has to follow the window, which the
    // next check shows.
    zoom->resize(zoom->width() * 2, zoom->height() * 2);
    EXPECT_EQ(zoom->txt1->size(), zoom->size()) << "the text fills the window";
    child.table->ZoomButtonClicked(Variant("Green tea")); // closes the open zoom
    EXPECT_FALSE(zoom->isVisible());
    // The button works as a switch: the click above closed the zoom, and this one opens it again
    // at the design size.
    child.table->ZoomButtonClicked(Variant("Green tea"));
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_EQ(zoom->size(), frmTxtZoom::DesignSize());
}

TEST_F(Zoom, OpeningTheZoomTakesTheHookFromTheList) {
    child.table->setActiveColumn(column("CategoryId"));
    setKey(Variant(4));
    frmLstPopup *list = openList();
    ASSERT_EQ(rok2::basSubclassing::PopupHandle(), rok2::hwndOf(list->lst1));
    // The list is not closed by the test first, so the zoom has to take over the single hook
    // handle while the list holds it.
    child.table->setActiveColumn(column("Name"));
    frmTxtZoom *zoom = openZoom(Variant("Green tea"));
    EXPECT_EQ(rok2::basSubclassing::PopupHandle(), rok2::hwndOf(zoom->txt1));
}

} // namespace
