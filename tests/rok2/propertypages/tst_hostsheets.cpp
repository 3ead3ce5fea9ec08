// A host form as a form designer sees it: a data table over a SQLite file with
// bound text, check and combo boxes inside it. Each control's property sheet
// is opened the way a host opens it, looked at, and used with the mouse and
// the keyboard.

#include "platform/ado/connection.h"
#include "platform/com/classfactory.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/propertysheet.h"
#include "platform/forms/scriptedanswerer.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/cbo.h"
#include "rok2/fields/chk.h"
#include "rok2/fields/txt.h"
#include "rok2/propertypages/ppgcolumns.h"
#include "rok2/propertypages/ppglist.h"
#include "rok2/propertypages/ppgstyle.h"
#include "rok2/propertypages/ppgtxtformat.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace CorvaneVm2;

namespace {

// The fixture builds one host form per test and offers helpers that open a property sheet, drive
// it and check its layout. The three bound controls are sited with the extender of dvw1 as their
// parent, which is how they come to stand inside the table. Members are released in reverse order
// of declaration, so the controls and the form go before the window and the connection, and the
// temporary folder goes last.
class HostSheets : public ::testing::Test {
protected:
    // No columns are added by hand here, yet a later test counts four of them: with display-all
    // switched on, they follow from the four fields of Album. The connection and the source are
    // therefore set before Refresh.
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        window.resize(900, 600);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("albums.sqlite")));
        con->Execute(QStringLiteral("CREATE TABLE Album (Id INTEGER PRIMARY KEY, Title "
                                    "VARCHAR(40), Done INTEGER, ArtistId INTEGER)"));
        con->Execute(QStringLiteral("INSERT INTO Album (Title, Done, ArtistId) VALUES "
                                    "('Blue', 1, 1), ('Red', 0, 2)"));
        tableSite = form->Controls().Site(table, QStringLiteral("dvw1"));
        tableSite->Move(0, 0, 12000, 7000);
        table->setDisplayAll(true);
        table->setConnection(con);
        table->setSqlFrom(QStringLiteral("Album"));
        table->Refresh();
        form->Controls()
            .Site(title, QStringLiteral("Title"), tableSite)
            ->setDataFormat(std::make_shared<com::StdDataFormat>());
        form->Controls().Site(done, QStringLiteral("Done"), tableSite);
        form->Controls().Site(artist, QStringLiteral("ArtistId"), tableSite);
        window.show();
        // Saving an image does not create its folder, so without this step no picture would be
        // written by look().
        QDir().mkpath(pictures);
    }

    // Opens the control's sheet through the platform and runs `use` on it
    // while it is shown; the sheet is closed with Cancel afterwards.
    void withSheet(const com::ObjectPtr &control,
                   const std::function<void(forms::PropertySheet &)> &use) {
        // The answer is queued before the sheet is opened because `use` runs inside
        // ShowPropertySheet, from the prompt that call raises.
        forms::ScriptedAnswerer answers;
        bool shown = false;
        answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *sheet = dynamic_cast<forms::PropertySheet *>(prompt.dialog);
            ASSERT_NE(sheet, nullptr);
            // Set only after the cast has succeeded, so another kind of form does not count as the
            // sheet.
            shown = true;
            use(*sheet);
            // Closing with Cancel means that a new value found in the control afterwards got there
            // through Apply, not through the closing of the sheet.
            sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        });
        forms::ShowPropertySheet(control, &window);
        // Without this check a test would pass when no sheet came up at all, because the
        // expectations inside `use` would never run.
        EXPECT_TRUE(shown);
        EXPECT_EQ(answers.remaining(), 0u);
    }

    // The captions come in tab order, so comparing the list checks the order of the pages as well
    // as their names.
    static QStringList captions(const forms::PropertySheet &sheet) {
        QStringList out;
        for (int i = 0; i < sheet.tabs()->count(); ++i)
            out << sheet.tabs()->tabText(i);
        return out;
    }

    // Shows page i the way a user does: a click on its tab.
    static void clickTab(forms::PropertySheet &sheet, int i) {
        QTabBar *bar = sheet.tabs()->tabBar();
        // tabRect is given in the coordinates of the tab bar, so the click has to be sent to the
        // bar and not to the tab widget around it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        // A failed ASSERT leaves only this helper; the caller carries on with the page that is
        // then in front.
        ASSERT_EQ(sheet.tabs()->currentIndex(), i);
    }

    static void clickApply(forms::PropertySheet &sheet) {
        QPushButton *apply = sheet.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply);
        // A disabled button ignores the click. Checking first makes the test fail here, with the
        // cause, and not later on a value that was never written.
        ASSERT_TRUE(apply->isEnabled()) << "an edit enables Apply";
        QTest::mouseClick(apply, Qt::LeftButton);
    }

    // Every visible control of `parent` lies inside it, and every button is
    // wide and high enough for its text.
    static void expectWhole(const QWidget *parent, const QString &where) {
        // geometry() is relative to the direct parent, so each level is compared with its own
        // parent and the recursion below goes down one level at a time.
        for (const QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // A child that is a window has its position in screen coordinates, which cannot be
            // compared with the parent's rectangle.
            if (child->isHidden() || child->isWindow())
                continue;
            // The name grows with each level of the recursion and gives a path to the control in
            // the failure message.
            const QString name =
                where + u'/' + child->metaObject()->className() + u' ' + child->objectName() + u' ';
            EXPECT_TRUE(parent->rect().contains(child->geometry()))
                << qPrintable(name) << "at " << child->geometry().x() << ','
                << child->geometry().y() << ' ' << child->width() << 'x' << child->height()
                << " is cut off by " << parent->width() << 'x' << parent->height();
            if (const auto *button = qobject_cast<const QPushButton *>(child)) {
                // The text needs its own width plus 6 pixels: a caption 40 pixels wide asks for a
                // button of at least 46.
                const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 6;
                EXPECT_GE(button->width(), needed) << qPrintable(name + button->text());
                EXPECT_GE(button->height(), button->fontMetrics().height())
                    << qPrintable(name + button->text());
            }
            // Scroll areas and compound boxes lay out their own insides.
            if (!qobject_cast<const QAbstractScrollArea *>(child) &&
                !qobject_cast<const QComboBox *>(child) && !qobject_cast<const QLineEdit *>(child))
                expectWhole(child, name);
        }
    }

    // Goes through the tabs one by one, because a page is laid out and measured while it is in
    // front. The sheet is checked again for each tab, since its visible content changes with the
    // page.
    void look(forms::PropertySheet &sheet, const QString &name) {
        for (int i = 0; i < sheet.tabs()->count(); ++i) {
            clickTab(sheet, i);
            forms::PropertyPage *page = sheet.CurrentPage();
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->isVisible());
            EXPECT_GE(page->width(), page->minimumSizeHint().width())
                << qPrintable(page->Caption());
            EXPECT_GE(page->height(), page->minimumSizeHint().height())
                << qPrintable(page->Caption());
            expectWhole(page, page->Caption());
            expectWhole(&sheet, name);
            // One picture per page, named after the control and the caption, such as
            // dvw1-Columns.png.
            sheet.grab().save(pictures + u'/' + name + u'-' + page->Caption() + ".png");
        }
    }

    QTemporaryDir dir;
    // Lies under the working directory and not in the temporary folder, so the pictures outlive
    // the test run.
    const QString pictures = QDir::current().filePath(QStringLiteral("propertysheets"));
    ado::ConnectionPtr con;
    // Has to be declared before the form, whose initializer takes the address of this window.
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> table = forms::makeControl<dvw>();
    std::shared_ptr<txt> title = forms::makeControl<txt>();
    std::shared_ptr<chk> done = forms::makeControl<chk>();
    std::shared_ptr<cbo> artist = forms::makeControl<cbo>();
    forms::ExtenderPtr tableSite;
};

TEST_F(HostSheets, EachControlOpensItsOwnPagesWhole) {
    // The control is fetched through a function so that shared pointers of different classes fit
    // in one table; each is converted to an ObjectPtr on return.
    struct Case {
        const char *name;
        std::function<com::ObjectPtr()> control;
        QStringList pages;
    };
    const Case cases[] = {
        {"dvw1", [&] { return table; }, {"Columns", "Foreigns", "Style"}},
        {"Title", [&] { return title; }, {"Format", "Bindings"}},
        {"Done", [&] { return done; }, {"Bindings"}},
        {"ArtistId", [&] { return artist; }, {"Bindings"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        withSheet(c.control(), [&](forms::PropertySheet &sheet) {
            EXPECT_EQ(captions(sheet), c.pages);
            // The title carries the name given when the control was sited, so dvw1 leads to "dvw1
            // Properties".
            EXPECT_EQ(sheet.windowTitle(), QString::fromUtf8(c.name) + " Properties");
            // Larger than the collapsed sheet of a page without a size.
            EXPECT_GT(sheet.width(), 300);
            EXPECT_GT(sheet.height(), 150);
            look(sheet, QString::fromUtf8(c.name));
        });
    }
    // The extender opens the same sheet as its control.
    withSheet(tableSite, [&](forms::PropertySheet &sheet) {
        EXPECT_EQ(captions(sheet), (QStringList{"Columns", "Foreigns", "Style"}));
    });
}

// Runs three kinds of page through the same pattern: edit, see that the control is unchanged where
// that is checked, click Apply, then read the control again.
TEST_F(HostSheets, EditsReachTheControlOnlyWithApply) {
    // The table: a caption typed into the Columns grid and a box unchecked on
    // the Style page.
    ASSERT_EQ(table->Columns()->Count(), 4);
    // Kept so that the expected result can be worked out from whatever the table starts with.
    const std::int32_t updatability = table->Updatability();
    withSheet(table, [&](forms::PropertySheet &sheet) {
        EXPECT_EQ(table->CurrentView(), GridView) << "the Columns page shows the grid";
        auto *columns = dynamic_cast<ppgColumns *>(sheet.CurrentPage());
        ASSERT_NE(columns, nullptr);
        forms::FlexGrid *grid = columns->grd();
        // Row 0 holds the headings and column 0 the row number, so this is the field of the second
        // column.
        EXPECT_EQ(grid->TextMatrix(2, 1), "Title");
        // The field cell offers the fields of the table's source.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(3, 1).center());
        QComboBox *fields = columns->cboFieldName();
        ASSERT_TRUE(fields->isVisible());
        QStringList offered;
        for (int i = 0; i < fields->count(); ++i)
            offered << fields->itemText(i);
        EXPECT_EQ(offered, (QStringList{"Id", "Title", "Done", "ArtistId"}));
        EXPECT_EQ(fields->currentText(), "Done");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(2, 3).center());
        ASSERT_TRUE(columns->txtEdi()->isVisible()) << "the editor opens on the clicked cell";
        QTest::keyClicks(columns->txtEdi(), "Album title");
        // Tab ends the edit and moves the text from the editor into the grid cell. The table's
        // column is still untouched at that point.
        QTest::keyClick(columns->txtEdi(), Qt::Key_Tab);
        EXPECT_EQ(grid->TextMatrix(2, 3), "Album title");
        EXPECT_EQ(table->Columns()->Item(2)->Caption(), "Title") << "nothing before Apply";

        // The caption edit is left pending on the Columns page. Apply is then clicked with Style
        // in front and has to write both pages.
        clickTab(sheet, 2);
        auto *style = dynamic_cast<ppgStyle *>(sheet.CurrentPage());
        ASSERT_NE(style, nullptr);
        // The click below toggles the box, so it clears the flag only if the box starts checked.
        ASSERT_TRUE(style->chkUpdatability(2)->isChecked());
        QTest::mouseClick(style->chkUpdatability(2), Qt::LeftButton);
        clickApply(sheet);
        EXPECT_EQ(table->Columns()->Item(2)->Caption(), "Album title");
        // Box 2 stands for the bit with value 2, and the other bits must survive: a start value of
        // 7 would become 5.
        EXPECT_EQ(table->Updatability(), updatability & ~2);
    });
    EXPECT_EQ(table->CurrentView(), FormView) << "the Columns page ends in form view";

    // The text box: a custom format typed on the Format page.
    withSheet(title, [&](forms::PropertySheet &sheet) {
        auto *format = dynamic_cast<ppgTxtFormat *>(sheet.CurrentPage());
        ASSERT_NE(format, nullptr);
        format->cboFType()->setFocus();
        while (format->cboFType()->currentText() != "Custom") {
            const int before = format->cboFType()->currentIndex();
            QTest::keyClick(format->cboFType(), Qt::Key_Down);
            // Stops the loop at the end of the list, where Key_Down no longer changes the index
            // and "Custom" would never be reached.
            ASSERT_NE(format->cboFType()->currentIndex(), before);
        }
        ASSERT_TRUE(format->txtFormat()->isVisible());
        QTest::mouseClick(format->txtFormat(), Qt::LeftButton);
        QTest::keyClicks(format->txtFormat(), "0.00");
        clickApply(sheet);
        ASSERT_NE(title->DataFormatObject(), nullptr);
        // A custom format is stored as type 1 together with the typed text.
        EXPECT_EQ(title->DataFormatObject()->Type(), 1);
        EXPECT_EQ(title->DataFormatObject()->Format(), "0.00");
    });

    // The check and combo boxes: a field typed on the Bindings page.
    struct Case {
        const char *name;
        std::function<com::ObjectPtr()> control;
        // The bound field is read from the extender, not from the control, so each case carries
        // both.
        forms::ExtenderPtr site;
        const char *field;
    };
    // The first field is typed in lower case although the column is called Title. The final
    // comparison ignores case, so either spelling is accepted.
    const Case cases[] = {
        {"Done", [&] { return done; }, done->ExtenderObject(), "title"},
        {"ArtistId", [&] { return artist; }, artist->ExtenderObject(), "Id"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        withSheet(c.control(), [&](forms::PropertySheet &sheet) {
            auto *bindings = dynamic_cast<ppgList *>(sheet.CurrentPage());
            ASSERT_NE(bindings, nullptr);
            EXPECT_EQ(bindings->Text(0)->text(), "(Corvane Velmora)");
            EXPECT_FALSE(bindings->LabelMarked(2)) << "its name is a column of dvw1";
            QComboBox *field = bindings->Combo(2);
            QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
            // Selects what is there so that the typed name replaces it and is not inserted into
            // it.
            field->lineEdit()->selectAll();
            QTest::keyClicks(field->lineEdit(), c.field);
            // Also shows that siting a control under the name of a field does not by itself set
            // its DataField.
            EXPECT_EQ(c.site->DataField(), "");
            clickApply(sheet);
            EXPECT_EQ(c.site->DataField().toLower(), QString::fromUtf8(c.field).toLower());
        });
    }
}

TEST_F(HostSheets, TheColumnsPageShowsTheGridWhateverTheStartUpView) {
    // At design time: the table starts in the grid, but the designer last
    // pressed Form on its toolbar.
    form->setUserMode(false);
    table->setView(GridView);
    table->ShowView(FormView);
    // Makes sure the two views really differ, otherwise the switch checked inside the sheet would
    // prove nothing.
    ASSERT_EQ(table->CurrentView(), FormView);
    withSheet(table, [&](forms::PropertySheet &) {
        EXPECT_EQ(table->CurrentView(), GridView) << "the columns are seen while edited";
    });
    // Closing goes back to the form view even though the start-up view is the grid.
    EXPECT_EQ(table->CurrentView(), FormView);
}

TEST_F(HostSheets, AControlWithoutPagesOpensNoSheet) {
    // A page library that is not there is the factory's error; a control
    // that names no pages opens nothing.
    forms::ScriptedAnswerer answers;
    EXPECT_EQ(forms::PropertySheetFor(std::make_shared<com::Object>()), nullptr);
    EXPECT_EQ(forms::ShowPropertySheet(nullptr), QDialog::Rejected);
    // The answerer has nothing queued and lists the prompts it was asked, so an empty list shows
    // that neither call raised a dialog.
    EXPECT_TRUE(answers.asked().empty());
}

} // namespace
