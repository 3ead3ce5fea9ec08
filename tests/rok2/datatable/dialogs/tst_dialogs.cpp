// The data table's find dialog and filter-and-order dialog with their word
// toolbar, on a table of a SQLite file made by the test, with real widgets.
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/form.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmfilterorder.h"
#include "rok2/datatable/view/frmfind.h"
#include "rok2/datatable/view/wordtoolbar.h"
#include "rok2/fields/txt.h"
#include "rok2/fields/txtedit.h"
#include "rok2/foundation/frmerror.h"
#include "rok2/foundation/nativetoolbar.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/wct.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/dvwfixture.h"
#include "tests/support/eventsrun.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using forms::PromptKind;
using WT = WordToolbar;

namespace {

constexpr int FindButtonState = rok2::NativeToolbar::TBSTATE_ENABLED;

void showActive(QWidget &window) {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.windowHandle()));
    // Offscreen, a window hidden while active stays the focus window, and
    // showing it again leaves the application without an active window.
    if (QApplication::activeWindow() != &window)
        QApplication::setActiveWindow(&window);
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("d.sqlite")));
        con->Execute(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR(20), "
                                    "Born DATE, Active BOOLEAN, Code GUID)"));
        con->Execute(QStringLiteral(
            "INSERT INTO T (Id, Name, Born, Active) VALUES (1, 'Ann', '1990-01-05', 1), "
            "(2, 'Bob', '1985-03-01', 0), (3, 'Ann', '2001-07-30', 0), "
            "(4, 'Cid', '1979-12-24', 1), (5, 'Ann', '1995-05-05', 1)"));
        window.setWindowTitle(QStringLiteral("Orders"));
        form->Controls().Site(control, QStringLiteral("dvw1"));
        control->resize(600, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::openTable(*control, con, QStringLiteral("T"));
    }

    int currentId() const {
        return vb::CLng(control->Recordset()->Fields()->Item(QStringLiteral("Id"))->Value());
    }
    void goToId(int id) {
        auto rs = control->Recordset();
        rs->MoveFirst();
        while (currentId() != id)
            rs->MoveNext();
        control->Sync();
    }
    QList<int> ids() const {
        QList<int> result;
        auto rs = control->Recordset()->Clone();
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            result << vb::CLng(rs->Fields()->Item(QStringLiteral("Id"))->Value());
        return result;
    }
    // Opens the table again and waits for its end: Escape pressed while it
    // still reads (in the table's window or a dialog of it) stops the read
    // instead of reaching the dialog.
    void refreshed() {
        control->Refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !control->Refreshing(); }, 120000));
    }
    // Opens a dialog by the table's toolbar button; the steps run while it
    // is shown and must leave it closed.
    template <class Dialog>
    void open(const char *button, const std::function<void(Dialog &)> &steps) {
        answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *dialog = qobject_cast<Dialog *>(prompt.dialog);
            ASSERT_NE(dialog, nullptr);
            showActive(*dialog);
            steps(*dialog);
        });
        control->ToolButtonClicked(QString::fromLatin1(button));
        // The open the dialog started has ended (what it asks answered).
        EXPECT_TRUE(QTest::qWaitFor([&] { return !control->Refreshing(); }, 120000));
        QApplication::processEvents();
    }
    // Answers the next error report with its first button, noting its text.
    void expectErrorReport(QString *description) {
        answers.act(PromptKind::Form, [description](forms::Prompt &prompt) {
            auto *report = qobject_cast<rok2::frmError *>(prompt.dialog);
            ASSERT_NE(report, nullptr);
            *description = report->txtDescription()->toPlainText();
            report->cmdCmd(1)->click();
        });
    }
    void expectNotFound() {
        answers.answerMessage(forms::vbOK, [](const forms::Prompt &p) {
            EXPECT_EQ(p.text, QStringLiteral("Not found"));
            EXPECT_EQ(p.title, QStringLiteral("Orders"));
            EXPECT_EQ(p.buttons, forms::vbOKOnly);
        });
    }

    QTemporaryDir dir;
    ado::ConnectionPtr con;
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<dvw> control = forms::makeControl<dvw>();
    forms::ScriptedAnswerer answers;
};

rok2::NativeToolbar &toolbarOf(WordToolbar &words) {
    auto *bar = qobject_cast<rok2::NativeToolbar *>(words.Host().hostedWidget());
    EXPECT_NE(bar, nullptr);
    return *bar;
}

// The texts of a button's drop-down menu; empty when it has none.
QStringList menuOf(WordToolbar &words, int group) {
    const auto menus = words.Host().TbMenu();
    const QString key = QString::number(group * WT::GroupIdStep);
    if (!menus || !menus->containsKey(key))
        return {};
    QStringList texts;
    for (QAction *action : rok2::wct::menuFromHandle(vb::CLng(menus->Item(key)))->actions())
        texts << action->text();
    return texts;
}

// The command id of a word of a group (the first entry with that word).
std::int32_t idOf(WordToolbar &words, int group, const QString &word) {
    const QList<WT::Word> &list = words.Words(group);
    for (int i = 1; i < list.size(); ++i) {
        if (list.at(i).word == word)
            return group * WT::GroupIdStep + i;
    }
    ADD_FAILURE() << "no word " << word.toStdString() << " in group " << group;
    return -1;
}

QStringList wordsOfClass(WordToolbar &words, const char *typeClass) {
    QStringList result;
    for (const WT::Word &w : words.Words(WT::RelOps)) {
        if (w.typeClass == QLatin1String(typeClass))
            result << w.word;
    }
    return result;
}

} // namespace

TEST(WordToolbarRules, TypeClassesAndTheComparisonsOfferedForThem) {
    struct Case {
        int adoType;
        const char *typeClass;
        const char *provider;
        const char *comparisons;
    } cases[] = {
        {3, "N", "SQLite", "N"},
        {131, "N", "", "N"},
        {202, "T", "SQLite", "T"},
        {201, "T", "", "T"},
        {133, "D", "SQLite", "D"},
        {7, "D", "MSDAORA.1", "O"},
        {135, "D", "MSDAORA", "O"},
        {135, "D", "msdaora.1", "D"}, // exact comparison
        {135, "D", "OraOLEDB.Oracle", "D"},
        {11, "B", "SQLite", "N"},
        {72, "?", "SQLite", "N"}, // a GUID
        {205, "?", "MSDAORA.1", "N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.adoType);
        EXPECT_EQ(WT::TypeClass(c.adoType), QLatin1String(c.typeClass));
        EXPECT_EQ(WT::ComparisonClass(WT::TypeClass(c.adoType), QString::fromLatin1(c.provider)),
                  QLatin1String(c.comparisons));
    }
}

TEST_F(Dialogs, WordsGoInWithSingleSpacesAndSelectWhatIsToBeOverwritten) {
    struct Case {
        const char *what;
        bool filterOrder;
        const char *text;
        int selStart, selLength;
        int group;
        const char *word;
        const char *expected;
        int caret;            // SelStart afterwards
        const char *selected; // SelText afterwards
    } cases[] = {
        {"into an empty box", false, "", 0, 0, WT::RelOps, "=", "=", 1, ""},
        {"between two spaces", false, "a  b", 2, 0, WT::Ops, "AND", "a AND b", 5, ""},
        {"in place of the selection", false, "x yy z", 2, 2, WT::Ops, "OR", "x OR z", 4, ""},
        {"line breaks stay", false, "a\n", 2, 0, WT::Ops, "OR", "a\n OR", 5, ""},
        {"a range of numbers", false, "Id", 2, 0, WT::RelOps, "BETWEEN low AND high",
         "Id BETWEEN low AND high", 11, "low AND high"},
        {"a list of numbers", false, "", 0, 0, WT::RelOps, "IN (1, x,y,z )", "IN (1, x,y,z )", 7,
         "x,y,z"},
        {"brackets", false, "", 0, 0, WT::Ops, "( )", "( )", 1, " "},
        {"a text", false, "Name", 4, 0, WT::RelOps, "= 'text'", "Name = 'text'", 8, "text"},
        {"a bare text", true, "Name", 4, 0, WT::RelOps, "'text'", "Name 'text'", 6, "text"},
        {"a text range", false, "", 0, 0, WT::RelOps, "BETWEEN  'text' AND 'text'",
         "BETWEEN  'text' AND 'text'", 9, "'text' AND 'text'"},
        {"a pattern", false, "", 0, 0, WT::RelOps, "LIKE 'text%'", "LIKE 'text%'", 6, "text%"},
        {"a date range", false, "", 0, 0, WT::RelOps, "BETWEEN  'yyyy-mm-dd' AND 'yyyy-mm-dd'",
         "BETWEEN  'yyyy-mm-dd' AND 'yyyy-mm-dd'", 10, "yyyy-mm-dd"},
        {"an Oracle date", true, "", 0, 0, WT::RelOps, "= TO_DATE(1,'date','yyyy-mm-dd')",
         "= TO_DATE(1,'date','yyyy-mm-dd')", 13, "date"},
        {"an Oracle date range: its first date", false, "", 0, 0, WT::RelOps,
         "BETWEEN TO_DATE(1,'date','yyyy-mm-dd') AND TO_DATE(1,'date','yyyy-mm-dd')",
         "BETWEEN TO_DATE(1,'date','yyyy-mm-dd') AND TO_DATE(1,'date','yyyy-mm-dd')", 19, "date"},
        {"a date literal", true, "Born", 4, 0, WT::Ops, "= #mm/dd/yyyy#", "Born = #mm/dd/yyyy#", 8,
         "mm/dd/yyyy"},
        {"an operator with its own space", false, "a", 1, 0, WT::Ops, " -", "a  -", 4, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QDialog> dialog;
        WordToolbar *words = nullptr;
        txt *box = nullptr;
        if (c.filterOrder) {
            auto *d = new frmFilterOrder;
            dialog.reset(d);
            words = &d->Words();
            box = &d->txtFilter();
        } else {
            auto *d = new frmFind;
            dialog.reset(d);
            words = &d->Words();
            box = &d->txtFind();
        }
        showActive(*dialog);
        box->setFocus();
        words->Build(control.get());
        box->setText(QString::fromUtf8(c.text));
        box->setSelStart(c.selStart);
        box->setSelLength(c.selLength);
        words->Click(idOf(*words, c.group, QString::fromUtf8(c.word)));
        EXPECT_EQ(box->Text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(box->SelStart(), c.caret);
        EXPECT_EQ(box->SelText(), QString::fromUtf8(c.selected));
        EXPECT_TRUE(box->hasFocus());
    }
}

TEST_F(Dialogs, TheToolbarIsBuiltForTheFieldsAndTheChosenFieldsType) {
    frmFind find;
    frmFilterOrder filter;
    find.show();
    find.Words().Build(control.get());
    filter.Words().Build(control.get());
    WordToolbar &words = find.Words();
    rok2::NativeToolbar &bar = toolbarOf(words);

    // One button under the other, each as wide as the toolbar.
    EXPECT_EQ(bar.buttonCount(), 3);
    EXPECT_EQ(toolbarOf(filter.Words()).buttonCount(), 4);
    EXPECT_TRUE(toolbarOf(filter.Words()).buttonState(12288) & rok2::NativeToolbar::TBSTATE_HIDDEN);
    EXPECT_EQ(bar.button(4096)->text(), QStringLiteral("="));
    EXPECT_EQ(bar.button(8192)->text(), QStringLiteral("AND"));
    EXPECT_EQ(bar.button(0)->width(), words.Host().width());
    EXPECT_EQ(bar.buttonState(0), FindButtonState);

    // Every field, its class's picture beside it; the first one chosen.
    EXPECT_EQ(menuOf(words, WT::Fields),
              (QStringList{" Id", " Name", " Born", " Active", " Code"}));
    const QMenu *fieldsMenu =
        rok2::wct::menuFromHandle(vb::CLng(words.Host().TbMenu()->Item(QStringLiteral("0"))));
    QList<bool> withPicture;
    for (const QAction *action : fieldsMenu->actions())
        withPicture << !action->icon().isNull();
    EXPECT_EQ(withPicture, (QList<bool>{true, true, true, true, false}));
    EXPECT_EQ(bar.button(0)->text(), QStringLiteral("Id"));
    EXPECT_EQ(words.Words(WT::Fields).at(0), (WT::Word{"Id", "N", 0, 0}));
    EXPECT_EQ(menuOf(words, WT::Ops), (QStringList{"AND", "OR", "+", " -", "( )", "=", "= 'text'",
                                                   "= #mm/dd/yyyy#", "LIKE 'text%'"}));

    // Choosing a field offers the comparisons of its class and shows its
    // picture; a class without picture leaves the one shown.
    struct Case {
        const char *field;
        int image;
        const char *comparisons;
    } cases[] = {
        {"Name", 1, "T"}, {"Born", 2, "D"}, {"Active", 3, "N"}, {"Code", 3, "N"}, {"Id", 0, "N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        words.Click(idOf(words, WT::Fields, QString::fromLatin1(c.field)));
        EXPECT_EQ(bar.button(0)->text(), QLatin1String(c.field));
        EXPECT_EQ(bar.buttonImage(0), c.image);
        EXPECT_EQ(menuOf(words, WT::RelOps), wordsOfClass(words, c.comparisons));
    }
    EXPECT_EQ(wordsOfClass(words, "N").size(), 8);
    EXPECT_EQ(wordsOfClass(words, "D").size(), 6);
    EXPECT_EQ(wordsOfClass(words, "O").size(), 7);
    // The filter dialog has no date comparisons of its own.
    filter.Words().Click(idOf(filter.Words(), WT::Fields, QStringLiteral("Born")));
    EXPECT_EQ(menuOf(filter.Words(), WT::RelOps), QStringList());
    EXPECT_EQ(wordsOfClass(filter.Words(), "D"), QStringList());
    EXPECT_EQ(wordsOfClass(filter.Words(), "T").first(), QStringLiteral("'text'"));

    // A button's face inserts its head: the chosen field (a name, in the
    // brackets the recordset's Find reads), "=", "AND".
    find.txtFind().setText(QString());
    for (std::int32_t id : {0, 4096, 8192})
        words.Click(id);
    EXPECT_EQ(find.txtFind().Text(), QStringLiteral("[Id] = AND"));
    // Ids the toolbar does not have insert nothing.
    for (std::int32_t id : {3 * 4096, 4096 + 999, 8192 + 10})
        words.Click(id);
    EXPECT_EQ(find.txtFind().Text(), QStringLiteral("[Id] = AND"));
}

TEST_F(Dialogs, WithoutARecordsetTheToolbarOffersEveryComparison) {
    control->setConnection(nullptr); // drops the recordset
    frmFind find;
    find.Words().Build(control.get());
    EXPECT_EQ(menuOf(find.Words(), WT::Fields), QStringList());
    EXPECT_EQ(toolbarOf(find.Words()).button(0)->text(), QString());
    EXPECT_EQ(menuOf(find.Words(), WT::RelOps).size(), find.Words().Words(WT::RelOps).size() - 1);
}

TEST_F(Dialogs, FindMovesToMatchingRecordsAndSaysWhenThereIsNone) {
    struct Step {
        int direction; // 0 first, 1 previous, 2 next, 3 last
        int idAfter;
        bool notFound;
    } steps[] = {
        {0, 1, false}, {2, 3, false}, {2, 5, false}, {2, 5, true}, // past the last match
        {1, 3, false}, {1, 1, false}, {1, 1, true},                // before the first
        {3, 5, false},
    };
    goToId(4);
    open<frmFind>("Find", [&](frmFind &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orders"));
        EXPECT_EQ(dialog.BoundTable(), control.get());
        EXPECT_TRUE(dialog.txtFind().hasFocus());
        EXPECT_EQ(dialog.txtFind().Caption(), QStringLiteral("Find"));
        EXPECT_EQ(dialog.cmdClose().text(), QStringLiteral("Close"));
        EXPECT_EQ(dialog.cmdFind(2).toolTip(), QStringLiteral("Find the next matching record"));
        QTest::keyClicks(dialog.txtFind().editBox()->editor(), QStringLiteral("Name = 'Ann'"));
        for (const Step &s : steps) {
            SCOPED_TRACE(testing::Message() << "direction " << s.direction << " to " << s.idAfter);
            if (s.notFound)
                expectNotFound();
            QTest::mouseClick(&dialog.cmdFind(s.direction), Qt::LeftButton);
            EXPECT_EQ(currentId(), s.idAfter);
            EXPECT_EQ(answers.remaining(), 0u);
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        }
        // A criterion nobody meets leaves the record where it is.
        dialog.txtFind().setText(QStringLiteral("Name = 'Zed'"));
        expectNotFound();
        QTest::mouseClick(&dialog.cmdFind(0), Qt::LeftButton);
        EXPECT_EQ(currentId(), 5);
        dialog.cmdClose().click();
        EXPECT_EQ(dialog.BoundTable(), nullptr);
    });
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(answers.asked().size(), 4u);
}

// A criterion the recordset refuses is said at once, by its error alone: no
// "Not found" stands before it, and nothing of it is left to come later.
TEST_F(Dialogs, ACriterionTheFindRefusesIsReportedAtOnceInsteadOfNotFound) {
    QString report;
    open<frmFind>("Find", [&](frmFind &dialog) {
        dialog.txtFind().setText(QStringLiteral("Name = = 'Ann'"));
        expectErrorReport(&report);
        QTest::mouseClick(&dialog.cmdFind(0), Qt::LeftButton);
        EXPECT_EQ(answers.remaining(), 0u);
        EXPECT_EQ(answers.asked().size(), 2u) << "the dialog and the error, nothing else";
        testsupport::runQueuedWork();
        EXPECT_EQ(answers.asked().size(), 2u) << "nothing late";
        // The next search that finds nothing says so.
        expectNotFound();
        dialog.txtFind().setText(QStringLiteral("Name = 'Zed'"));
        QTest::mouseClick(&dialog.cmdFind(0), Qt::LeftButton);
        EXPECT_EQ(answers.remaining(), 0u);
        // An empty criterion searches nothing and asks nothing.
        dialog.txtFind().setText(QString());
        QTest::mouseClick(&dialog.cmdFind(2), Qt::LeftButton);
        dialog.cmdClose().click();
    });
    EXPECT_FALSE(report.isEmpty());
    EXPECT_EQ(answers.asked().size(), 3u);
    EXPECT_EQ(vb::Err().Number(), 0);
}

TEST_F(Dialogs, EscClosesTheFindDialogAndItKeepsItsCriterion) {
    open<frmFind>("Find", [&](frmFind &dialog) {
        QTest::keyClicks(dialog.txtFind().editBox()->editor(), QStringLiteral("Id > 2"));
        QTest::keyClick(dialog.txtFind().editBox()->editor(), Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.BoundTable(), nullptr);
    });
    // The recordset gets a field more; the source stays.
    con->Execute(QStringLiteral("ALTER TABLE T ADD COLUMN Extra INTEGER"));
    control->Refresh();
    open<frmFind>("Find", [&](frmFind &dialog) {
        EXPECT_EQ(dialog.txtFind().Text(), QStringLiteral("Id > 2"));
        EXPECT_EQ(menuOf(dialog.Words(), WT::Fields).last(), QStringLiteral(" Extra"));
        EXPECT_EQ(toolbarOf(dialog.Words()).button(0)->text(), QStringLiteral("Id"));
        // The close box only hides it too.
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
    });
    // A new record source starts with an empty criterion.
    control->setRecordSource(QStringLiteral("SELECT Id, Name FROM T"));
    control->Refresh();
    open<frmFind>("Find", [&](frmFind &dialog) {
        EXPECT_EQ(dialog.txtFind().Text(), QString());
        EXPECT_EQ(menuOf(dialog.Words(), WT::Fields), (QStringList{" Id", " Name"}));
        dialog.cmdClose().click();
    });
}

TEST_F(Dialogs, FilterAndOrderGoToTheTableAndTheFilterButtonFollows) {
    struct Case {
        const char *filter;
        const char *order;
        QList<int> ids;
        int pressed;
    } cases[] = {
        {"Name = 'Ann'", "Id DESC", {5, 3, 1}, 1},
        {"Active = 1 AND Id > 1", "", {4, 5}, 1}, // an empty order: the table's own
        {"", "Name DESC, Id", {4, 2, 1, 3, 5}, 0},
        {"", "", {1, 2, 3, 4, 5}, 0},
        // LIKE takes the recordset's wildcards as well as the engine's.
        {"Name LIKE 'A*'", "Id DESC", {5, 3, 1}, 1},
        {"Name LIKE '?o?' OR Name LIKE '%i_'", "", {2, 4}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        QPointer<frmFilterOrder> shown;
        open<frmFilterOrder>("Filter", [&](frmFilterOrder &dialog) {
            shown = &dialog;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orders"));
            EXPECT_FALSE(dialog.cmdOk().isEnabled());
            EXPECT_TRUE(dialog.txtFilter().hasFocus());
            // The order box shows the order in effect.
            EXPECT_EQ(dialog.txtOrder().Text(),
                      control->OrderBy().isEmpty() ? QStringLiteral("Id") : control->OrderBy());
            QTest::mouseClick(&dialog.tbtFilter(), Qt::LeftButton);
            QTest::keyClicks(dialog.txtFilter().editBox()->editor(), QString::fromUtf8(c.filter));
            QTest::mouseClick(&dialog.tbtOrder(), Qt::LeftButton);
            QTest::keyClicks(dialog.txtOrder().editBox()->editor(), QString::fromUtf8(c.order));
            EXPECT_TRUE(dialog.cmdOk().isEnabled());
            QTest::mouseClick(&dialog.cmdOk(), Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible());
        });
        // Handed over once the dialog is away.
        if (shown) {
            EXPECT_EQ(shown->BoundTable(), nullptr);
        }
        EXPECT_EQ(control->Filter(), QString::fromUtf8(c.filter));
        EXPECT_EQ(control->OrderBy(), QString::fromUtf8(c.order));
        EXPECT_EQ(ids(), c.ids);
        EXPECT_EQ(control->ToolButtonValue(QStringLiteral("Filter")), c.pressed);
    }
    // Cancel hands nothing over; the button, clicked on the toolbar itself,
    // shows the filter that is still set.
    control->setFilter(QStringLiteral("Id = 2"));
    control->Refresh();
    forms::ButtonPtr button = control->ToolBar().Buttons().Item(QStringLiteral("Filter"));
    button->setValue(1);
    answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<frmFilterOrder *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->txtFilter().Text(), QStringLiteral("Id = 2"));
        dialog->txtFilter().setText(QStringLiteral("Id = 3"));
        dialog->cmdCancel().click();
    });
    button->action()->trigger();
    EXPECT_EQ(control->Filter(), QStringLiteral("Id = 2"));
    EXPECT_EQ(button->Value(), 1);
}

// OK puts the dialog away while the table opens; a filter the table
// refuses is reported, and the dialog comes back with the text typed, to be
// corrected.
TEST_F(Dialogs, ARefusedFilterIsReportedAndTheDialogComesBackWithIt) {
    QString report;
    QString shownAgain;
    open<frmFilterOrder>("Filter", [&](frmFilterOrder &dialog) {
        dialog.txtFilter().setText(QStringLiteral("Nope = 1"));
        expectErrorReport(&report);
        answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
            ASSERT_EQ(prompt.dialog, &dialog);
            shownAgain = dialog.txtFilter().Text();
            EXPECT_TRUE(dialog.cmdOk().isEnabled());
            // Corrected, it goes through.
            dialog.txtFilter().setText(QStringLiteral("Id = 4"));
            dialog.cmdOk().click();
        });
        dialog.cmdOk().setEnabled(true);
        dialog.cmdOk().click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(shownAgain, QStringLiteral("Nope = 1"));
    EXPECT_FALSE(report.isEmpty());
    EXPECT_EQ(ids(), QList<int>{4});
    EXPECT_EQ(control->OrderBy(), QStringLiteral("Id")) << "the order shown, handed over";
    EXPECT_EQ(control->ToolButtonValue(QStringLiteral("Filter")), 1);
}

TEST_F(Dialogs, TheOrderBoxTakesFieldsAsAListAndDesc) {
    open<frmFilterOrder>("Filter", [&](frmFilterOrder &dialog) {
        WordToolbar &words = dialog.Words();
        rok2::NativeToolbar &bar = toolbarOf(words);
        auto visible = [&](int id) {
            return !(bar.buttonState(id) & rok2::NativeToolbar::TBSTATE_HIDDEN);
        };
        auto enabled = [&](int id) {
            return bool(bar.buttonState(id) & rok2::NativeToolbar::TBSTATE_ENABLED);
        };
        // The filter box: fields, comparisons and operators.
        EXPECT_TRUE(enabled(0) && visible(4096) && visible(8192));
        EXPECT_FALSE(visible(12288));
        // Any key in a box enables OK, one that changes nothing too.
        EXPECT_FALSE(dialog.cmdOk().isEnabled());
        QTest::keyClick(dialog.txtFilter().editBox()->editor(), Qt::Key_End);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.cmdOk().isEnabled());
        dialog.cmdOk().setEnabled(false);

        dialog.tbtOrder().Click.raise(); // empties the order box and focuses it
        EXPECT_TRUE(dialog.txtOrder().hasFocus());
        EXPECT_TRUE(enabled(0) && enabled(12288) && visible(12288));
        EXPECT_FALSE(visible(4096) || visible(8192));
        EXPECT_TRUE(dialog.cmdOk().isEnabled());

        // A field chosen from the real drop-down menu.
        QToolButton *fields = bar.button(0);
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QTest::keyClick(menu, Qt::Key_Down); // Id
            QTest::keyClick(menu, Qt::Key_Down); // Name
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // On its arrow, where the arrow shows.
        QTest::mouseClick(fields, Qt::LeftButton, {}, QPoint(fields->width() - 6, 4));
        // Offscreen, the dialog is no longer active after a popup; the
        // focused box of the dialog is what counts.
        EXPECT_EQ(dialog.focusWidget(), dialog.txtOrder().editBox()->editor());
        showActive(dialog);
        EXPECT_TRUE(dialog.txtOrder().hasFocus());
        words.Click(idOf(words, WT::Fields, QStringLiteral("Id")));
        QToolButton *desc = bar.button(12288);
        QTest::mouseClick(desc, Qt::LeftButton);
        // Fields go in as names, in the connection's quotes.
        EXPECT_EQ(dialog.txtOrder().Text(), QStringLiteral("\"Name\", \"Id\" DESC"));

        // Neither box focused: only a disabled field button, and no word goes in.
        dialog.cmdCancel().setFocus();
        EXPECT_FALSE(enabled(0));
        EXPECT_FALSE(visible(4096) || visible(12288));
        dialog.cmdOk().setEnabled(false);
        words.Click(8192);
        EXPECT_EQ(dialog.txtFilter().Text(), QString());
        EXPECT_EQ(dialog.txtOrder().Text(), QStringLiteral("\"Name\", \"Id\" DESC"));
        EXPECT_TRUE(dialog.cmdOk().isEnabled());

        // The close box unloads the dialog; the table loads it again.
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.IsLoaded());
    });
    EXPECT_EQ(control->OrderBy(), QString()) << "closing applies nothing";
    open<frmFilterOrder>("Filter", [&](frmFilterOrder &dialog) {
        EXPECT_TRUE(dialog.IsLoaded());
        EXPECT_EQ(dialog.cmdCancel().text(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog.tbtOrder().toolTip(), QStringLiteral("Delete order"));
        EXPECT_EQ(dialog.txtOrder().Text(), QStringLiteral("Id"));
        dialog.cmdCancel().click();
    });
}

// Escape in the filter dialog cancels it as its Cancel button does, from
// either box: nothing typed is handed over. Alt with a box's underlined
// letter goes to that box and types nothing.
TEST_F(Dialogs, EscapeCancelsTheFilterDialogAndAltGoesToABox) {
    control->setFilter(QStringLiteral("Id > 1"));
    refreshed();
    for (const bool inOrder : {false, true}) {
        SCOPED_TRACE(inOrder ? "in the order box" : "in the filter box");
        QPointer<frmFilterOrder> shown;
        open<frmFilterOrder>("Filter", [&](frmFilterOrder &dialog) {
            shown = &dialog;
            QWidget *filter = dialog.txtFilter().editBox()->editor();
            QWidget *order = dialog.txtOrder().editBox()->editor();
            ASSERT_TRUE(filter->hasFocus());
            QTest::keyClick(filter, Qt::Key_O, Qt::AltModifier);
            EXPECT_TRUE(order->hasFocus()) << "Alt+O goes to the order box";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
            EXPECT_TRUE(filter->hasFocus()) << "Alt+F goes to the filter box";
            EXPECT_EQ(dialog.txtFilter().Text(), QStringLiteral("Id > 1"));
            EXPECT_EQ(dialog.txtOrder().Text(), QStringLiteral("Id"));
            QWidget *box = inOrder ? order : filter;
            box->setFocus();
            QTest::keyClick(box, Qt::Key_End);
            QTest::keyClicks(box, QStringLiteral(" AND Name = 'Ann'"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible()) << "Escape closes the dialog";
        });
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->BoundTable(), nullptr);
        EXPECT_EQ(answers.remaining(), 0u);
        EXPECT_EQ(control->Filter(), QStringLiteral("Id > 1"));
        EXPECT_EQ(control->OrderBy(), QString());
        EXPECT_EQ(ids(), (QList<int>{2, 3, 4, 5}));
    }
}

// Find takes a date and time written as the grid shows them, with AM or PM
// and to the millisecond, as well as the other ways dates are written.
TEST_F(Dialogs, FindTakesADateAsTheGridShowsIt) {
    con->Execute(QStringLiteral("ALTER TABLE T ADD COLUMN Seen DATETIME"));
    con->Execute(QStringLiteral("UPDATE T SET Seen = '2024-03-15 14:05:00.123' WHERE Id = 4"));
    con->Execute(QStringLiteral("UPDATE T SET Seen = '2024-03-15 14:05:00' WHERE Id = 2"));
    refreshed();
    struct Case {
        const char *criterion;
        int found; // 0: not found
    } cases[] = {
        {"Seen = #3/15/2024 2:05:00.123 PM#", 4}, {"Seen = #3/15/2024 2:05:00 PM#", 2},
        {"Seen = #3/15/2024 2:05 PM#", 2},        {"Seen = #3/15/2024 14:05:00.123#", 4},
        {"Seen = #2024-03-15 14:05:00.123#", 4},  {"Seen = #3/15/2024 2:05:00.124 PM#", 0},
        {"Seen > #3/15/2024 2:05:00.1 PM#", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.criterion);
        goToId(1);
        open<frmFind>("Find", [&](frmFind &dialog) {
            dialog.txtFind().setText(QString());
            QTest::keyClicks(dialog.txtFind().editBox()->editor(), QString::fromUtf8(c.criterion));
            if (!c.found)
                expectNotFound();
            QTest::mouseClick(&dialog.cmdFind(0), Qt::LeftButton);
            dialog.cmdClose().click();
        });
        EXPECT_EQ(answers.remaining(), 0u) << "no error, nothing else asked";
        EXPECT_EQ(currentId(), c.found ? c.found : 1);
    }
}

TEST_F(Dialogs, OneDialogOfEachKindLivesAsLongAsTheTable) {
    open<frmFind>("Find", [](frmFind &dialog) { dialog.cmdClose().click(); });
    open<frmFilterOrder>("Filter", [](frmFilterOrder &dialog) { dialog.cmdCancel().click(); });
    QPointer<QWidget> find = control->FindDialog();
    QPointer<QWidget> filter = control->FilterOrderDialog();
    ASSERT_TRUE(find && filter);
    open<frmFind>("Find", [&](frmFind &dialog) {
        EXPECT_EQ(&dialog, find.data());
        dialog.cmdClose().click();
    });
    form->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(find.isNull());
    EXPECT_TRUE(filter.isNull());
}

TEST(DialogLayout, ControlsFollowTheDialogsSizeAndKeepTheirMargins) {
    frmFind find;
    find.show();
    find.resize(forms::twipsToPixelsX(9000), forms::twipsToPixelsY(4500));
    QCoreApplication::processEvents();
    const auto bottomGap = [](const QWidget &w, const QWidget &in) {
        return forms::pixelsToTwipsY(in.height() - w.y() - w.height());
    };
    const txt &box = find.txtFind();
    EXPECT_EQ(find.pic1().x() + find.pic1().width(), find.width());
    EXPECT_EQ(box.x() + box.width() + box.x(), find.pic1().x());
    EXPECT_EQ(box.y() + box.height() + box.x(), find.height());
    EXPECT_EQ(find.tbtDelete().x() + find.tbtDelete().width(), box.x() + box.width());
    EXPECT_DOUBLE_EQ(bottomGap(find.cmdClose(), find.pic1()), 150);
    EXPECT_DOUBLE_EQ(bottomGap(find.cmdFind(3), find.pic1()), 150);
    EXPECT_EQ(find.cmdFind(0).y() + find.cmdFind(0).height(), find.cmdFind(1).y());
    // Smaller than the margins: what cannot be set stays.
    const QSize boxBefore = box.size();
    find.resize(forms::twipsToPixelsX(1500), forms::twipsToPixelsY(600));
    QCoreApplication::processEvents();
    if (find.width() == forms::twipsToPixelsX(1500)) { // a window system may refuse so small
        EXPECT_EQ(box.width(), boxBefore.width());
    }
    EXPECT_DOUBLE_EQ(bottomGap(find.cmdClose(), find.pic1()), 150);

    frmFilterOrder filter;
    filter.show();
    filter.resize(forms::twipsToPixelsX(9000), forms::twipsToPixelsY(6000));
    QCoreApplication::processEvents();
    const txt &f = filter.txtFilter();
    const txt &o = filter.txtOrder();
    EXPECT_EQ(o.height(), f.height());
    EXPECT_EQ(o.width(), f.width());
    EXPECT_EQ(o.y() - (f.y() + f.height()), f.y()) << "the gap between the boxes";
    EXPECT_EQ(filter.tbtOrder().x(), filter.tbtFilter().x());
    EXPECT_DOUBLE_EQ(bottomGap(filter.cmdCancel(), filter.pic1()), 150);
    EXPECT_DOUBLE_EQ(forms::pixelsToTwipsY(filter.cmdCancel().y() - filter.cmdOk().y() -
                                           filter.cmdOk().height()),
                     90);
}
