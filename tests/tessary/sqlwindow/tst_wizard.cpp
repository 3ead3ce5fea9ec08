// The template wizard driven as a user drives it: a term inserted from the
// SQL Cook menu, the inputs of each step answered with the mouse and keys,
// Next and Back clicked, the command text read back and run on the SQLite
// file of the test.
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "tests/support/messageboxseen.h"
#include "tests/tessary/model/treefixture.h"
#include "tests/tessary/sqlwindow/dialectfile.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace tessary;
using namespace sqlwindowtest;

namespace {

// Plays a user's steps in the shared command window and compares what it showed and returned. A
// test hands its steps to popWith, which queues them before calling Pop, so they run while the
// window is open and normally end by clicking OK or discarding it. The steps copy texts, check
// states and button states into locals of the test, and the expectations read those locals after
// Pop has returned. Term definitions come from the Dialect text below, so the expected texts
// depend on it. Pictures of some steps go into this folder to be looked at; no expectation
// compares them.
const QString grabFolder = QStringLiteral(SQLWINDOW_GRAB_FOLDER);

// The dialect of these tests; bare angle brackets are term brackets.
constexpr char Dialect[] =
    "[_Providers]\nSQLite=Lite\n"
    "[SQL_Lite]\n"
    "SQL Command={<select statement>|<delete statement>}\n"
    "select statement=SELECT [DISTINCT ]<@columns> FROM <#table>[ WHERE <@condition>]\n"
    "delete statement=DELETE FROM <#table>[ WHERE <@condition>]\n"
    "value expression=<@number>\n"
    "again=AND <?n>\n";

// Members are built in the order they are declared and destroyed in reverse, so the connection
// goes before the tree and the dialect, and the folder holding shop.db goes last. TearDown runs
// before any of them is destroyed, which means the window is deleted while they still exist.
class WizardWindow : public testing::Test {
protected:
    void SetUp() override {
        // The connection is kept in db so that a test can run the text the wizard made on these
        // rows.
        db = modeltest::TreeFixture::registerSqlite(
            dir.filePath(QStringLiteral("shop.db")),
            {QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT)"),
             QStringLiteral("INSERT INTO Customers VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cy')")});
        tree.click(QStringLiteral("Z1"));
    }
    void TearDown() override {
        // The window is shared through instance(), so it is deleted here if there is one;
        // otherwise the text and steps left by one test could be met by the next.
        if (frmSqlCommand *w = frmSqlCommand::instance()) {
            w->hide();
            delete w;
        }
    }
    // Shows the shared window with a text and runs the user's steps in it;
    // returns the text the user accepted.
    QString popWith(const QString &text, std::function<void(frmSqlCommand &)> steps) {
        // Pop gives back the accepted text, so the steps have to be queued before it is called.
        // This lambda holds its own copy of steps, while the tests' lambdas capture their locals
        // by reference; that works because those locals outlive the popWith call.
        whenShown(&frmSqlCommand::instance, [steps](frmSqlCommand &w) {
            // Focus moves, and choices take clicks, in the active window.
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            steps(w);
        });
        return frmSqlCommand::instance()->Pop(QStringLiteral("Untitled1"),
                                              QStringLiteral("Open Command"), text, QString(),
                                              QString(), QString(), -1);
    }
    // Runs the SQL on the test's own database, so an expectation on the result shows that SQLite
    // accepts the wizard's text, not just that the text looks right.
    QStringList column(const QString &sql) { return firstColumn(db, sql); }

    QTemporaryDir dir;
    sqlwindowtest::DialectFile dialect{Dialect};
    modeltest::TreeFixture tree;
    ado::ConnectionPtr db;
};

// Qt's plain text has \n between lines even where the wizard inserts \r\n, so expected texts read
// through here are written with \n.
QString commandShown(frmSqlCommand &w) {
    return w.txtSql()->toPlainText();
}

// A check box clicked as often as it takes to show the state.
void setCheck(frmSqlCommand &w, const QString &caption, Qt::CheckState state) {
    QCheckBox *box = visibleCheck(w, caption);
    ASSERT_NE(box, nullptr) << caption.toStdString();
    // Three clicks are enough to go round the three states a check box can have, and the loop
    // stops as soon as the wanted one is reached: from unchecked to checked takes one click. The
    // click lands 6 pixels from the left edge, on the box's mark, because the middle of a wide
    // widget may lie beyond a short caption, where a click does nothing.
    for (int i = 0; i < 3 && box->checkState() != state; ++i)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    ASSERT_EQ(box->checkState(), state);
}

// The dialect's select statement as the window shows it, with the term brackets < > turned into «
// ». A change to that dialect line has to be made here too.
const QString selectStep =
    QStringLiteral("SELECT [DISTINCT ]«@columns» FROM «#table»[ WHERE «@condition»]");

// Inserts the command term and chooses the SELECT statement.
void startSelect(frmSqlCommand &w) {
    chooseMenu(w, QStringLiteral("mnuSqlCook"), QStringLiteral("mnuSInsCommand"));
    ASSERT_EQ(commandShown(w), QStringLiteral("«SQL Command»"));
    // A term inserted from the menu asks for its answer at once: this input is there without a
    // click on Next. A template passed to Pop is different, as the tests that use one click Next
    // first to get its inputs.
    QWidget *command = visibleInput(w, QStringLiteral("SQL Command"));
    ASSERT_NE(command, nullptr);
    // The command's definition is a choice in braces, and its alternatives are offered in the
    // order the dialect lists them.
    ASSERT_EQ(choicesOf(command), (QStringList{QStringLiteral("select statement"),
                                               QStringLiteral("delete statement")}));
    choose(command, QStringLiteral("select statement"));
    // Next replaces the term with the definition of the chosen statement, so the window now stands
    // at the SELECT step.
    click(w.cmdNext());
    ASSERT_EQ(commandShown(w), selectStep);
}

// The answers of the SELECT step: DISTINCT and WHERE kept, a column and the table.
void answerSelect(frmSqlCommand &w) {
    setCheck(w, QStringLiteral("DISTINCT"), Qt::Checked);
    // The caption comes from the part [ WHERE «@condition»] with its signs and outer blanks
    // removed. Keeping the part is what brings up the condition as an input in the next step.
    setCheck(w, QStringLiteral("WHERE condition"), Qt::Checked);
    typeInto(visibleInput(w, QStringLiteral("columns")), QStringLiteral("Name"));
    // The term is #table, and its caption has the word name added; @columns shows without it.
    QWidget *table = visibleInput(w, QStringLiteral("table name"));
    typeInto(table, QStringLiteral("Customers"));
    // Tab leaves the input the way a user would before clicking Next.
    QTest::keyClick(editOf(table), Qt::Key_Tab);
}

TEST_F(WizardWindow, InsertCommandBuildsAStatementStepByStep) {
    QStringList selectInputs;
    QString whereText, finalText;
    // Both start with the opposite of the expected value, so the test fails if the steps stop
    // before these are read.
    bool okAtTheEnd = false, nextAtTheEnd = true;
    const QString accepted = popWith(QString(), [&](frmSqlCommand &w) {
        w.resize(560, 520);
        startSelect(w);
        // A failed ASSERT inside a helper only leaves that helper. Discarding the window here ends
        // the steps early, where carrying on would click through a window in the wrong state.
        if (HasFatalFailure())
            return discard(w);
        selectInputs = shownInputs(w);
        w.grab().save(grabFolder + QStringLiteral("/wizard-select.png"));
        answerSelect(w);
        if (HasFatalFailure())
            return discard(w);
        click(w.cmdNext());
        // The kept WHERE part has lost its brackets but its term is still open, so Next is needed
        // once more.
        whereText = commandShown(w);
        typeInto(visibleInput(w, QStringLiteral("condition")), QStringLiteral("Id > 1"));
        click(w.cmdNext());
        finalText = commandShown(w);
        // No group is left once the condition is filled in: that is when Next is disabled while OK
        // can be clicked.
        okAtTheEnd = w.cmdOk()->isEnabled();
        nextAtTheEnd = w.cmdNext()->isEnabled();
        w.grab().save(grabFolder + QStringLiteral("/wizard-done.png"));
        click(w.cmdOk());
    });
    // Check boxes, listed in brackets, come before the text inputs. The condition is missing
    // because it lies inside the WHERE part, which has not been decided yet.
    EXPECT_EQ(selectInputs,
              (QStringList{QStringLiteral("[DISTINCT]"), QStringLiteral("[WHERE condition]"),
                           QStringLiteral("columns"), QStringLiteral("table name")}));
    EXPECT_EQ(whereText, QStringLiteral("SELECT DISTINCT Name FROM Customers WHERE «@condition»"));
    EXPECT_EQ(finalText, QStringLiteral("SELECT DISTINCT Name FROM Customers WHERE Id > 1"));
    EXPECT_TRUE(okAtTheEnd);
    EXPECT_FALSE(nextAtTheEnd);
    EXPECT_EQ(accepted, finalText);
    // Of the rows 1 Ann, 2 Bob and 3 Cy, the condition Id > 1 leaves the last two.
    EXPECT_EQ(column(accepted), (QStringList{QStringLiteral("Bob"), QStringLiteral("Cy")}));
}

// Count the command choice as step 0, the SELECT step as 1, the condition as 2 and the finished
// text as 3. Two Backs lead from 3 to 1, Next leads to 2, and two more Backs lead to 0, where Back
// must be disabled.
TEST_F(WizardWindow, BackRestoresTheTextAndTheAnswersOfEachStep) {
    QString afterBack, columnsAfterBack, conditionAfterNextAgain, textAfterNextAgain;
    bool backEnabledAtStart = true;
    popWith(QString(), [&](frmSqlCommand &w) {
        startSelect(w);
        if (HasFatalFailure())
            return discard(w);
        answerSelect(w);
        click(w.cmdNext());
        typeInto(visibleInput(w, QStringLiteral("condition")), QStringLiteral("Id > 1"));
        click(w.cmdNext());
        // Back to the condition, then back to the SELECT step.
        click(w.cmdBack());
        click(w.cmdBack());
        // Going back undoes the text but keeps the answers: brackets and terms are there again
        // while the columns input still reads Name.
        afterBack = commandShown(w);
        columnsAfterBack = shownText(visibleInput(w, QStringLiteral("columns")));
        // Next with the answers given before brings back the condition given then.
        click(w.cmdNext());
        // Nothing was typed since going back, so this step was made from the restored check boxes
        // and inputs alone.
        textAfterNextAgain = commandShown(w);
        conditionAfterNextAgain = shownText(visibleInput(w, QStringLiteral("condition")));
        click(w.cmdBack());
        click(w.cmdBack());
        backEnabledAtStart = w.cmdBack()->isEnabled();
        discard(w);
    });
    EXPECT_EQ(afterBack, selectStep);
    EXPECT_EQ(columnsAfterBack, QStringLiteral("Name"));
    EXPECT_EQ(textAfterNextAgain,
              QStringLiteral("SELECT DISTINCT Name FROM Customers WHERE «@condition»"));
    EXPECT_EQ(conditionAfterNextAgain, QStringLiteral("Id > 1"));
    EXPECT_FALSE(backEnabledAtStart) << "back at the first step, Back has nowhere to go";
}

TEST_F(WizardWindow, NextWithoutAnyAnswerSaysSoAndKeepsTheStep) {
    forms::ScriptedAnswerer answers;
    testsupport::MessageBoxSeen seen;
    // The answer is queued before the window opens, since the message box comes up during the
    // click on Next, when the steps cannot answer it themselves.
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    QString before, after;
    popWith(QString(), [&](frmSqlCommand &w) {
        startSelect(w);
        if (HasFatalFailure())
            return discard(w);
        before = commandShown(w);
        // DISTINCT and WHERE are unchecked boxes at this point, and yet this counts as no input:
        // leaving boxes unchecked is not an answer by itself.
        click(w.cmdNext());
        after = commandShown(w);
        discard(w);
    });
    EXPECT_EQ(seen.text, QStringLiteral("You have made no input"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(after, before);
    // None left over means that the message did appear and used the answer queued for it.
    EXPECT_EQ(answers.remaining(), 0u);
}

// One template with a single term, the caption its input must have, the text typed, and the
// command text expected after Next. The what field becomes part of the test's name, so it must be
// unique in the list and hold just letters, digits or underscores.
struct AnswerCase {
    const char *what;
    QString text;
    QString caption;
    QString typed;
    QString result;
};

// Deriving from the window fixture gives each case its own database, dialect and window.
class WizardAnswers : public WizardWindow, public testing::WithParamInterface<AnswerCase> {};

// A template given to the window is expanded by the first Next; the answer
// typed into its input goes into the text in the form SQL reads.
TEST_P(WizardAnswers, GoIntoTheTextAsSqlReadsThem) {
    const AnswerCase &c = GetParam();
    QString result;
    QStringList inputs;
    popWith(c.text, [&](frmSqlCommand &w) {
        click(w.cmdNext());
        inputs = shownInputs(w);
        typeInto(visibleInput(w, c.caption), c.typed);
        click(w.cmdNext());
        result = commandShown(w);
        discard(w);
    });
    // Exactly one input is expected: the literal words around the term must not ask for anything.
    EXPECT_EQ(inputs, QStringList{c.caption});
    EXPECT_EQ(result, c.result);
}

// The date's quotes belong to the template and the answer goes between them as typed, so none are
// added. In the last two cases the term carries a label, and the # adds the word name to it: View
// becomes View name, while a label that already ends in name is not given a second one. The v
// after the label does not reach the result.
INSTANTIATE_TEST_SUITE_P(
    Wizard, WizardAnswers,
    testing::Values(AnswerCase{"Number", QStringLiteral("LIMIT «@number»"),
                               QStringLiteral("number"), QStringLiteral("2.5"),
                               QStringLiteral("LIMIT 2.5")},
                    AnswerCase{"Date", QStringLiteral("WHERE d = '«@datetime»'"),
                               QStringLiteral("datetime"), QStringLiteral("2024-03-05 14:07:09"),
                               QStringLiteral("WHERE d = '2024-03-05 14:07:09'")},
                    AnswerCase{"LabelledName", QStringLiteral("CREATE VIEW «#=:View:v» AS x"),
                               QStringLiteral("View name"), QStringLiteral("Totals"),
                               QStringLiteral("CREATE VIEW Totals AS x")},
                    AnswerCase{"LabelEndingInName",
                               QStringLiteral("CREATE VIEW «#=:View name:v» AS x"),
                               QStringLiteral("View name"), QStringLiteral("Totals"),
                               QStringLiteral("CREATE VIEW Totals AS x")}),
    [](const auto &info) { return std::string(info.param.what); });

// An alternative holding a double quote is offered and written as it stands.
TEST_F(WizardWindow, AChoiceWithAQuoteKeepsItWhole) {
    QStringList offered;
    QString result;
    popWith(QStringLiteral("SELECT «@columns» FROM t WHERE s = {'a\"b'|'c'}"),
            [&](frmSqlCommand &w) {
                click(w.cmdNext());
                // A choice has no name of its own here, so it is found by its alternatives joined
                // with a slash.
                QWidget *input = visibleInput(w, QStringLiteral("'a\"b' / 'c'"));
                // On failure the captions that were shown are printed, which tells a changed
                // caption from a missing input.
                ASSERT_NE(input, nullptr) << shownInputs(w).join(u';').toStdString();
                offered = choicesOf(input);
                choose(input, QStringLiteral("'a\"b'"));
                // Answering the choice is enough for Next; the columns term was left empty and
                // stays in the text.
                click(w.cmdNext());
                result = commandShown(w);
                discard(w);
            });
    EXPECT_EQ(offered, (QStringList{QStringLiteral("'a\"b'"), QStringLiteral("'c'")}));
    EXPECT_EQ(result, QStringLiteral("SELECT «@columns» FROM t WHERE s = 'a\"b'"));
}

TEST_F(WizardWindow, AnAskedOnceTermIsAskedOnceAndOfferedAgainLater) {
    QStringList firstInputs;
    QString afterFirst, afterSecond, offeredAgain;
    popWith(QStringLiteral("«?n» + «?n»[ «again»]"), [&](frmSqlCommand &w) {
        click(w.cmdNext());
        // The term n occurs twice in the text but must give one input, whose answer fills both
        // places.
        firstInputs = shownInputs(w);
        typeInto(visibleInput(w, QStringLiteral("n")), QStringLiteral("7"));
        // Left undecided (Delete makes the box grey), the part stays for later.
        QCheckBox *again = visibleCheck(w, QStringLiteral("again"));
        ASSERT_NE(again, nullptr);
        again->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return again->hasFocus(); }));
        QTest::keyClick(again, Qt::Key_Delete);
        click(w.cmdNext());
        afterFirst = commandShown(w);
        // The undecided part is offered again in this step. Keeping it brings in the definition of
        // again, AND <?n>, so the text ends in a new n term after the two that were filled with 7.
        setCheck(w, QStringLiteral("again"), Qt::Checked);
        click(w.cmdNext());
        afterSecond = commandShown(w);
        // The earlier answer is only offered in the input; the text keeps «?n» until Next is
        // clicked again.
        offeredAgain = shownText(visibleInput(w, QStringLiteral("n")));
        discard(w);
    });
    EXPECT_EQ(firstInputs, (QStringList{QStringLiteral("[again]"), QStringLiteral("n")}));
    EXPECT_EQ(afterFirst, QStringLiteral("7 + 7[ «again»]"));
    EXPECT_EQ(afterSecond, QStringLiteral("7 + 7 AND «?n»"));
    EXPECT_EQ(offeredAgain, QStringLiteral("7"));
}

TEST_F(WizardWindow, DeleteEmptiesAnInputAndMakesACheckBoxUndecided) {
    QString afterDelete;
    Qt::CheckState boxAfterDelete = Qt::Checked;
    popWith(QStringLiteral("SELECT [DISTINCT ]«@columns»"), [&](frmSqlCommand &w) {
        click(w.cmdNext());
        QWidget *columns = visibleInput(w, QStringLiteral("columns"));
        typeInto(columns, QStringLiteral("Name"));
        // Delete clears the whole input in one key press instead of a single character.
        QTest::keyClick(editOf(columns), Qt::Key_Delete);
        afterDelete = shownText(columns);
        // The box is checked first, so the undecided state read afterwards has to come from the
        // Delete key.
        setCheck(w, QStringLiteral("DISTINCT"), Qt::Checked);
        QCheckBox *box = visibleCheck(w, QStringLiteral("DISTINCT"));
        box->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
        QTest::keyClick(box, Qt::Key_Delete);
        boxAfterDelete = box->checkState();
        discard(w);
    });
    EXPECT_EQ(afterDelete, QString());
    EXPECT_EQ(boxAfterDelete, Qt::PartiallyChecked);
}

TEST_F(WizardWindow, ADoubleClickInAnInputIsNext) {
    QString result;
    popWith(QStringLiteral("SELECT «@columns» FROM Customers"), [&](frmSqlCommand &w) {
        click(w.cmdNext());
        QWidget *columns = visibleInput(w, QStringLiteral("columns"));
        typeInto(columns, QStringLiteral("Id"));
        QTest::mouseDClick(editOf(columns), Qt::LeftButton);
        // The text is read after Next has become disabled, since the step may be taken later than
        // the double click itself. Columns was the last open term, so a finished step leaves Next
        // nothing to do.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.cmdNext()->isEnabled(); }));
        result = commandShown(w);
        discard(w);
    });
    EXPECT_EQ(result, QStringLiteral("SELECT Id FROM Customers"));
}

TEST_F(WizardWindow, ATemplateThatNeverClosesAGroupSaysWhere) {
    QString status, text;
    popWith(QStringLiteral("SELECT «@columns» FROM Customers\nWHERE [Id > 1"),
            [&](frmSqlCommand &w) {
                click(w.cmdNext());
                status = w.StatusBar1()->currentMessage();
                text = commandShown(w);
                discard(w);
            });
    // Lines and columns count from 1: in WHERE [Id the bracket is the seventh character of the
    // second line.
    EXPECT_EQ(status,
              QStringLiteral("The \"[\" at line 2, column 7 is never closed: the text after "
                             "it is not expanded."));
    EXPECT_EQ(text, QStringLiteral("SELECT «@columns» FROM Customers\nWHERE [Id > 1"));
}

// Long texts: Select All takes the whole text, and a term goes in at the
// caret at its very end.
TEST_F(WizardWindow, SelectAllAndTheCaretReachTheEndOfALongText) {
    QString longText = QStringLiteral("SELECT Id FROM Customers WHERE Name IN (");
    while (longText.size() < 5000)
        longText += QStringLiteral("'x', ");
    // Cutting to 4996 characters and adding the four of 'y') gives exactly 5000. The text is not
    // run; its length and its last character are what matter.
    longText = longText.left(4996) + QStringLiteral("'y')");
    ASSERT_EQ(longText.size(), 5000);
    qsizetype selected = 0;
    QString afterInsert, afterAppend;
    popWith(longText, [&](frmSqlCommand &w) {
        QTest::mouseClick(w.txtSql()->viewport(), Qt::LeftButton);
        chooseMenu(w, QStringLiteral("mnuEdit"), QStringLiteral("mnuESelectAll"));
        selected = w.txtSql()->textCursor().selectedText().size();
        w.txtSql()->setFocus();
        // Ctrl+End drops the selection made above and puts the caret after the last character, the
        // place where the term is expected.
        QTest::keyClick(w.txtSql(), Qt::Key_End, Qt::ControlModifier);
        chooseMenu(w, QStringLiteral("mnuSqlCook"), QStringLiteral("mnuSInsExpression"));
        afterInsert = commandShown(w);
        // Appending a sequence's terms (offered for sequences) goes after
        // the whole text too.
        typeCommand(w, longText);
        w.menuItem(QStringLiteral("mnuSAppAlterSequenceTerms"))->trigger();
        afterAppend = commandShown(w);
        discard(w);
    });
    EXPECT_EQ(selected, 5000);
    // The term starts a new line because the text ends in a parenthesis and not in a blank. It
    // reads «@number», which is what the dialect gives for a value expression.
    EXPECT_EQ(afterInsert, longText + QStringLiteral("\n«@number»"));
    EXPECT_EQ(afterAppend, longText + QStringLiteral("\n«@AlterSequenceTerms»"));
}

// The inputs as a user meets them: each check box starts unchecked and
// turns between checked and unchecked only; a choice reads its
// alternatives, not template signs; the wheel over any input scrolls the
// panel when it is higher than the window. Next with only the text input
// answered drops the parts left unchecked and keeps the one checked.
TEST_F(WizardWindow, ChecksStartUncheckedCaptionsReadPlainAndTheWheelScrolls) {
    // Makes [a ][b ] and so on up to [n ], fourteen optional parts: enough check boxes to be
    // higher than a window of 360 pixels, so the scroll bar must show.
    QString parts;
    for (char c = 'a'; c <= 'n'; ++c)
        parts += QStringLiteral("[%1 ]").arg(QLatin1Char(c));
    std::vector<Qt::CheckState> states;
    bool anyTristate = true;
    QList<Qt::CheckState> clicks;
    QStringList choiceCaption;
    // These values fail both scroll checks if the steps end early: 0 is not greater than 0, and a
    // top of 1 is not the negative of 0.
    int scrolled = 0, panelTop = 1;
    QString result;
    popWith(QStringLiteral("SELECT ") + parts + QStringLiteral("«@columns» {ASC|DESC}"),
            [&](frmSqlCommand &w) {
                w.resize(480, 360);
                click(w.cmdNext());
                // Cleared only here, after starting as true, so the check cannot pass unless the
                // steps got this far.
                anyTristate = false;
                for (QCheckBox *box : w.chk1())
                    if (box->isVisible()) {
                        states.push_back(box->checkState());
                        anyTristate = anyTristate || box->isTristate();
                    }
                QCheckBox *b = visibleCheck(w, QStringLiteral("b"));
                ASSERT_NE(b, nullptr);
                // The number of clicks is odd, so b ends checked, and the text expected at the end
                // relies on that.
                for (int i = 0; i < 3; ++i) {
                    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
                    clicks << b->checkState();
                }
                for (QWidget *t : w.txt1())
                    if (t && t->isVisible())
                        if (auto *label = t->findChild<QLabel *>(QStringLiteral("lbl1")))
                            choiceCaption << label->text();
                ASSERT_TRUE(w.VScroll1()->isVisible());
                QCheckBox *c = visibleCheck(w, QStringLiteral("c"));
                ASSERT_NE(c, nullptr);
                // An angle delta of -120 is one notch of the wheel towards the user, which scrolls
                // down. The event goes to a check box and not to the scroll bar, yet the bar has
                // to move.
                QWheelEvent wheel(QPointF(6, 6), c->mapToGlobal(QPointF(6, 6)), QPoint(),
                                  QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                  false);
                QApplication::sendEvent(c, &wheel);
                scrolled = w.VScroll1()->value();
                panelTop = w.picClient()->y();
                w.grab().save(grabFolder + QStringLiteral("/wizard-checks.png"));
                typeInto(visibleInput(w, QStringLiteral("columns")), QStringLiteral("Name"));
                click(w.cmdNext());
                result = commandShown(w);
                discard(w);
            });
    EXPECT_EQ(states, std::vector<Qt::CheckState>(14, Qt::Unchecked));
    EXPECT_FALSE(anyTristate);
    EXPECT_EQ(clicks, (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked}));
    EXPECT_EQ(choiceCaption,
              (QStringList{QStringLiteral("columns"), QStringLiteral("ASC / DESC")}));
    EXPECT_GT(scrolled, 0);
    // The panel moves up by as much as the bar's value, so its top is the negative of that value.
    EXPECT_EQ(panelTop, -scrolled);
    // The part b was kept together with the blank inside its brackets, and the thirteen others are
    // gone. The choice was not answered, so it stays for the next step.
    EXPECT_EQ(result, QStringLiteral("SELECT b Name {ASC|DESC}"));
}

} // namespace
