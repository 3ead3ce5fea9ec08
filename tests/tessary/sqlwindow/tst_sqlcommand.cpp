// The SQL command window driven as a user drives it: typing a command into
// the real window, pressing its buttons, reading what it shows and what the
// result's table shows, and comparing with the database's own answer.
#include "platform/ado/adoconstants.h"
#include "platform/ado/command.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/controls.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/scripts/scriptfiles.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tessary/sqlwindow/opencommand.h"
#include "tessary/sqlwindow/split.h"
#include "tests/support/messageboxseen.h"
#include "tests/tessary/model/enginetree.h"
#include "tests/tessary/model/treefixture.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessary;
using namespace sqlwindowtest;

namespace {

// The macro must expand to a string literal, as QStringLiteral accepts nothing else. The save of a
// grab goes unchecked in these tests, except in the one for the Temp Commands order, which fails
// when the picture cannot be written.
const QString grabFolder = QStringLiteral(SQLWINDOW_GRAB_FOLDER);

// The table window that shows a command's result: a data table of the
// control library on a form, as the tree's table window hosts it.
struct ResultWindow {
    // The handler installed here captures this, so the object must stay where it is, and must
    // outlive the commands whose results it is to catch. The handler found before is kept first,
    // for the destructor to put back.
    ResultWindow() : previous(OpenCommandResult()) {
        window.resize(600, 300);
        OpenCommandResult() = [this](const CTable &table, const ado::RecordsetPtr &rec) {
            // A table without a node leaves the name empty, which reads the same as nothing having
            // been opened.
            opened = table.Node ? table.Node->Text() : QString();
            // Each result adds a control under the same fixed name; the tests here expect at most
            // one result per ResultWindow.
            forms::ExtenderPtr site =
                form->Controls().Add(QStringLiteral("CorvaneVm2.dvw"), QStringLiteral("dvw1"));
            site->widget()->resize(580, 280);
            site->widget()->show();
            window.show();
            // The table window's data table shows every field of its source.
            com::callByName(site->object(), u"DisplayAll", com::InvokePropertyPut,
                            {vb::Variant(true)});
            // The recordset is an object, so it is put by reference, as Set does in VB, where
            // DisplayAll above is put as a plain value.
            com::callByName(site->object(), u"Recordset", com::InvokePropertyPutRef,
                            {vb::Variant(rec)});
            // Pending events are worked off before the grid is looked up, so that what the new
            // recordset set going can finish first. The search goes through all depths of the
            // control's children, and a grid not found leaves a null pointer, which rows() allows
            // for.
            QApplication::processEvents();
            grid = site->widget()->findChild<forms::FlexGrid *>();
        };
    }
    // Without this the global handler would go on pointing at a window that is gone, and the next
    // command would call into it.
    ~ResultWindow() { OpenCommandResult() = previous; }
    OpenTblWithRecordset previous;
    // The data rows the user sees, from the first data column.
    QList<QStringList> rows() const {
        // With no grid the list is empty, so a comparison with expected rows fails instead of
        // crashing.
        QList<QStringList> shown;
        if (!grid)
            return shown;
        // Reading starts after the fixed rows and columns, so headings and row markers do not
        // count as data.
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            QStringList row;
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
                row << grid->TextMatrix(r, c);
            // Emptiness is judged by the cells' joined text: a data row holding nothing but empty
            // cells would be dropped as well, so test data needs some text in every row.
            if (row.join(QString()).isEmpty())
                continue; // the new-record row
            shown << row;
        }
        return shown;
    }
    // Stands before form because members are set up in the order of their declaration and form
    // takes this window's address. On the way out the form goes first, then the window with its
    // child widgets.
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    forms::FlexGrid *grid = nullptr;
    QString opened;
};

// Each test gets a new SQLite file with three customers and three orders, Bob being the customer
// without an order. The usual course is to hand over the user's steps, open the command, wait
// until it is done, and only then check what the steps noted in local variables.
class SqlCommandWindow : public testing::Test {
protected:
    void SetUp() override {
        file = dir.filePath(QStringLiteral("shop.db"));
        db = modeltest::TreeFixture::registerSqlite(
            file, {QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT)"),
                   QStringLiteral("INSERT INTO Customers VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cy')"),
                   QStringLiteral("CREATE TABLE Orders (Id INTEGER PRIMARY KEY, Customer "
                                  "INTEGER, Amount INTEGER)"),
                   QStringLiteral("INSERT INTO Orders VALUES (10, 1, 5), (11, 1, 7), (12, 3, 9)")});
        // OpenCommandSql is given no connection by the tests, so the node must be selected before
        // a test body starts. Z1 is also the key under which the Temp Commands folder is looked up
        // further down.
        tree.click(QStringLiteral("Z1"));
    }
    void TearDown() override {
        // The shared window carries its text, title and dirty mark from one use to the next, so it
        // is deleted here and the next test begins with a new one. Tests that make a window of
        // their own with new delete it themselves.
        if (frmSqlCommand *w = frmSqlCommand::instance()) {
            w->hide();
            delete w;
        }
    }
    // Reads through the fixture's connection, so a check rests on what the database holds and not
    // on what the window shows.
    QStringList column(const QString &sql) { return firstColumn(db, sql); }

    // Declared first and so destroyed last: the connection and the tree let go of the database
    // file before the folder is removed.
    QTemporaryDir dir;
    QString file;
    modeltest::TreeFixture tree;
    ado::ConnectionPtr db;
};

// Orders 10, 11 and 12 belong to customers 1, 1 and 3, so the rows are Ann 5, Ann 7 and Cy 9 in
// order of o.Id; the inner join leaves Bob out.
TEST_F(SqlCommandWindow, AJoinTypedAndAcceptedOpensItsRows) {
    ResultWindow result;
    const QString join = QStringLiteral("SELECT c.Name, o.Amount FROM Customers c JOIN Orders o ON "
                                        "o.Customer = c.Id ORDER BY o.Id");
    QString seenTitle;
    // The steps are registered before the window opens and write to locals by reference, so the
    // wait below has to end before the test body does.
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        seenTitle = w.windowTitle();
        typeCommand(w, join);
        w.grab().save(grabFolder + QStringLiteral("/sqlcommand-mode0.png"));
        click(w.cmdOk());
    });
    OpenCommandSql();
    waitUntilCommandDone();
    EXPECT_EQ(seenTitle, QStringLiteral("Command Untitled1"));
    // The accepted window is only hidden, not deleted, so the shared instance can still be asked.
    EXPECT_FALSE(frmSqlCommand::instance()->isVisible());
    EXPECT_EQ(result.opened, QStringLiteral("Untitled1"));
    EXPECT_EQ(result.rows(), (QList<QStringList>{{QStringLiteral("Ann"), QStringLiteral("5")},
                                                 {QStringLiteral("Ann"), QStringLiteral("7")},
                                                 {QStringLiteral("Cy"), QStringLiteral("9")}}));
    result.window.grab().save(grabFolder + QStringLiteral("/sqlcommand-result.png"));
}

TEST_F(SqlCommandWindow, AFailingStatementComesBackWithItsErrorUntilCancelled) {
    ResultWindow result;
    QString errorShown, textKept;
    bool errorVisible = false;
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        typeCommand(w, QStringLiteral("SELECT * FROM NoSuchTable"));
        click(w.cmdOk());
        // Registered after the click on OK and not up front: it is the same window both times, and
        // an earlier registration could be met by the first showing, before the statement was
        // sent.
        whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &again) {
            // The window stays while its statement runs; on a loaded
            // machine this step may come before the engine's answer.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !again.running(); }, 60000));
            errorShown = again.txtError()->toPlainText();
            errorVisible = again.txtError()->isVisible() && again.split1()->isVisible();
            textKept = again.txtSql()->toPlainText();
            again.grab().save(grabFolder + QStringLiteral("/sqlcommand-error.png"));
            // No scripted answer stands ready in this test, so it also relies on Cancel asking
            // nothing after a failed run, unlike Cancel on an edited text that was never run.
            click(again.cmdCancel());
        });
    });
    OpenCommandSql();
    waitUntilCommandDone();
    // The wording belongs to the engine and may come wrapped in other text, so only the telling
    // part is looked for, in either case.
    EXPECT_TRUE(errorShown.contains(QStringLiteral("no such table"), Qt::CaseInsensitive))
        << errorShown.toStdString();
    EXPECT_TRUE(errorVisible);
    EXPECT_EQ(textKept, QStringLiteral("SELECT * FROM NoSuchTable"));
    EXPECT_TRUE(result.opened.isEmpty()) << "nothing opened after Cancel";
}

TEST_F(SqlCommandWindow, AnUpdateChangesTheDatabase) {
    // Not read afterwards; it takes over the result handler for the length of the test, so
    // anything the update might hand over ends up here.
    ResultWindow result;
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        typeCommand(w, QStringLiteral("UPDATE Customers SET Name = 'Bea' WHERE Id = 2"));
        click(w.cmdOk());
    });
    OpenCommandSql();
    waitUntilCommandDone();
    EXPECT_EQ(column(QStringLiteral("SELECT Name FROM Customers WHERE Id = 2")),
              QStringList{QStringLiteral("Bea")});
}

// Cancel on an edited command asks before the text is dropped; No keeps the
// window and the text, Yes closes it and the caller gets nothing.
TEST_F(SqlCommandWindow, CancelOnAChangedTextAsksBeforeDiscarding) {
    forms::ScriptedAnswerer answers;
    testsupport::MessageBoxSeen seen;
    // Answers are used up in the order given, one per box: No for the first Cancel, Yes for the
    // second. Only the first box is read into seen, and remaining() being 0 at the end proves that
    // both questions came.
    answers.answerMessage(forms::vbNo, testsupport::readMessageBox(seen))
        .answerMessage(forms::vbYes);
    bool keptAfterNo = false;
    QString dirtyTitle;
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        // The caret goes to the end first, so that the typing adds to the text given to Pop
        // instead of landing in front of it.
        QTest::keyClick(w.txtSql(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(w.txtSql(), QStringLiteral(" WHERE 1 = 0"));
        dirtyTitle = w.windowTitle();
        click(w.cmdCancel());
        // Noted between the two clicks, because the second Cancel closes the window.
        keptAfterNo = w.isVisible() && w.txtSql()->toPlainText().endsWith(QLatin1String("1 = 0"));
        click(w.cmdCancel());
    });
    // Pop returns only once the window is finished with, which is why the steps are registered
    // before it. An empty answer stands for a cancelled command.
    const QString answer = frmSqlCommand::instance()->Pop(
        QStringLiteral("Orders1"), QStringLiteral("Open Command"),
        QStringLiteral("SELECT * FROM Orders"), QString(), QString(), QString(), -1);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(keptAfterNo);
    EXPECT_EQ(dirtyTitle, QStringLiteral("Command Orders1 *"));
    EXPECT_EQ(seen.text, QStringLiteral("Do you want to discard the changes?"));
    EXPECT_EQ(seen.title, dirtyTitle);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(answers.remaining(), 0u);
}

// A text several lines long comes back with CR LF line breaks, whole, and
// the menu's Execute accepts it as OK does.
TEST_F(SqlCommandWindow, ExecuteFromTheMenuReturnsTheWholeText) {
    // The text has 3041 characters: 40 up to the opening quote, 3000 times x, and the closing
    // quote. With two line breaks growing from LF to CR LF, 3043 come back, so a cut at some
    // shorter length would show.
    const QString longText = QStringLiteral("SELECT Id\nFROM Customers\nWHERE Name <> '") +
                             QString(3000, QLatin1Char('x')) + QStringLiteral("'");
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        QMenu *design = w.menu(QStringLiteral("mnuDesign"));
        EXPECT_EQ(design->title(), QStringLiteral("&Command"));
        // Triggering the action runs it without opening the menu, and ends the Pop call below as a
        // click on OK would.
        w.menuItem(QStringLiteral("mnuDExecute"))->trigger();
    });
    const QString answer =
        frmSqlCommand::instance()->Pop(QStringLiteral("x"), QStringLiteral("Open Command"),
                                       longText, QString(), QString(), QString(), -1);
    QString expected = longText;
    expected.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    EXPECT_EQ(answer, expected);
}

// A design window runs its text against the database: a good statement
// creates the object and clears the dirty mark; a bad one keeps the text
// and shows the engine's message in the error pane.
TEST_F(SqlCommandWindow, DesignModeRunsTheTextAndShowsErrorsInThePane) {
    // A window of its own, not the shared instance, so TearDown does not know it and the test
    // deletes it at the end. PopDesign returns while the window is open, so the steps follow in
    // line without whenShown.
    auto *w = new frmSqlCommand;
    w->PopDesign(otView, QStringLiteral("CREATE VIEW BigOrders AS SELECT * FROM Orders"));
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->mode(), 1);
    QTest::keyClick(w->txtSql(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w->txtSql(), QStringLiteral(" WHERE Amount > 6"));
    EXPECT_EQ(w->cmdCancel()->text(), QStringLiteral("Cancel"));
    // F5 arrives as a key press, which needs the active window; the test stops here if the window
    // does not become active.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    pressF5(w);
    EXPECT_FALSE(w->txtError()->isVisible());
    EXPECT_FALSE(w->Dirty());
    // Of the amounts 5, 7 and 9 only the last two are above 6, giving orders 11 and 12. Order 10
    // in the list would mean that the text ran without the typed condition.
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM BigOrders ORDER BY Id")),
              (QStringList{QStringLiteral("11"), QStringLiteral("12")}));

    // A text that names another view than the one made asks first.
    w->txtSql()->selectAll();
    // Typing over the selection replaces the whole text. The new one differs in two ways: its name
    // brings up the question, and SELEC makes the engine refuse it once the question is answered
    // with Yes.
    QTest::keyClicks(w->txtSql(), QStringLiteral("CREATE VIEW Broken AS SELEC * FROM Orders"));
    forms::ScriptedAnswerer answers;
    testsupport::MessageBoxSeen asked;
    answers.answerMessage(forms::vbYes, testsupport::readMessageBox(asked));
    click(w->cmdOk());
    // The text runs as a job while the program goes on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->running(); }, 60000));
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_TRUE(asked.text.startsWith(
        QStringLiteral("The text now names the view \"Broken\", not \"BigOrders\"")))
        << asked.text.toStdString();
    EXPECT_TRUE(w->txtError()->isVisible());
    EXPECT_TRUE(w->txtError()->toPlainText().contains(QStringLiteral("syntax")))
        << w->txtError()->toPlainText().toStdString();
    EXPECT_EQ(w->txtSql()->toPlainText(),
              QStringLiteral("CREATE VIEW Broken AS SELEC * FROM Orders"));
    EXPECT_TRUE(w->Dirty());
    // Nothing is stacked: the text ends above the bar, the pane starts below it.
    EXPECT_LE(w->txtSql()->geometry().bottom(), w->split1()->geometry().top());
    EXPECT_GE(w->txtError()->geometry().top(), w->split1()->geometry().bottom());
    EXPECT_LE(w->txtError()->geometry().bottom(), w->StatusBar1()->geometry().top());
    w->grab().save(grabFolder + QStringLiteral("/sqlcommand-mode1.png"));
    w->hide();
    delete w;
}

// A script larger than one opened here may be (a file of text of 100 MB,
// say), or no plain file at all (a device that never ends), is refused with
// its size before it is read, and the text in the window stays; a script
// of the largest size allowed opens.
TEST_F(SqlCommandWindow, AScriptLargerThanTheLimitIsRefusedWithItsSize) {
    // Named with a message's markers, which the refusal shows as they are.
    const QString large = dir.filePath(QStringLiteral("large%2.sql"));
    const QString largest = dir.filePath(QStringLiteral("largest.sql"));
    // The two sizes lie one byte apart on either side of the limit, 8388609 and 8388608, so an
    // off-by-one in the comparison would show. Inside the loop, file hides the fixture's database
    // path.
    for (const auto &[file, size] : {std::pair{large, tessary::ScriptFiles::MaxBytes + 1},
                                     std::pair{largest, tessary::ScriptFiles::MaxBytes}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray line("-- a line of a script that goes on and on ...........................\n");
        QByteArray body;
        while (body.size() + line.size() <= size)
            body += line;
        // The loop stops before a line would overshoot, so the rest is never negative and is
        // shorter than one line; the spaces bring the file to the exact byte.
        body += QByteArray(size - body.size(), ' ');
        ASSERT_EQ(f.write(body), size);
    }
    forms::ScriptedAnswerer answers;
    testsupport::MessageBoxSeen tooLarge, noFile;
    // Three uses of Open take these five answers in turn: a file and its refusal, a device and its
    // refusal, then the file that is accepted.
    answers.answerFile(large)
        .answerMessage(forms::vbOK, testsupport::readMessageBox(tooLarge))
        .answerFile(QStringLiteral("/dev/zero"))
        .answerMessage(forms::vbOK, testsupport::readMessageBox(noFile))
        .answerFile(largest);
    QString afterRefusals;
    qsizetype opened = 0;
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        typeCommand(w, QStringLiteral("SELECT 2"));
        // The mark left by the typing is cleared by hand, since the script holds no answer for a
        // question about unsaved changes.
        w.setDirty(false);
        w.menuItem(QStringLiteral("mnuDOpen"))->trigger();
        w.menuItem(QStringLiteral("mnuDOpen"))->trigger();
        afterRefusals = w.txtSql()->toPlainText();
        w.menuItem(QStringLiteral("mnuDOpen"))->trigger();
        opened = w.txtSql()->toPlainText().size();
        w.setDirty(false);
        click(w.cmdOk());
    });
    // The answer is not used; OK in the steps serves only to end this call.
    frmSqlCommand::instance()->Pop(QStringLiteral("Untitled1"), QStringLiteral("Open Command"),
                                   QString(), QString(), QString(), QString(), -1);
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(afterRefusals, QStringLiteral("SELECT 2"));
    EXPECT_TRUE(
        tooLarge.text.contains(QStringLiteral("at most 8 MB (8388608 bytes), and this one is "
                                              "8388609 bytes")))
        << tooLarge.text.toStdString();
    // The path holds %2, which a later QString::arg() on the finished text would take for a marker
    // and replace; finding the path whole shows that this did not happen.
    EXPECT_TRUE(tooLarge.text.startsWith(large + QStringLiteral(" is not opened")))
        << tooLarge.text.toStdString();
    EXPECT_TRUE(noFile.text.contains(QStringLiteral("no plain file"))) << noFile.text.toStdString();
    // The file is plain ASCII with LF breaks, so its bytes and the editor's characters are the
    // same in number.
    EXPECT_EQ(opened, tessary::ScriptFiles::MaxBytes);
}

// A command saved as a script file (the name given without an extension
// gets ".sql") opens again as it was; a file that is no text is refused with
// a message and leaves the text in the window alone.
TEST_F(SqlCommandWindow, ACommandSavedAsAScriptOpensAgain) {
    const QString join = QStringLiteral(
        "SELECT c.Name, o.Amount\nFROM Customers c JOIN Orders o ON o.Customer = c.Id");
    const QString binary = dir.filePath(QStringLiteral("picture.sql"));
    {
        // The block closes the file, and so flushes it, before the window reads it.
        QFile f(binary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the text contains a zero byte: 8 characters of SELECT 1 and
        // 3 control bytes make 11, where a count by terminator would stop at 8. The name ends in
        // .sql, so it is the content that gets the file refused.
        f.write(QByteArray("SELECT 1\0\x01\x02", 11));
    }
    forms::ScriptedAnswerer answers;
    testsupport::MessageBoxSeen refused;
    // The test only builds these paths and does not make the scripts folder, so saving has to
    // create it.
    answers.answerFile(dir.filePath(QStringLiteral("scripts/orders")))
        .answerFile(dir.filePath(QStringLiteral("scripts/orders.sql")))
        .answerFile(binary)
        .answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    QString titleAfterSave, reopened, titleAfterOpen, afterRefusal;
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        typeCommand(w, join);
        w.menuItem(QStringLiteral("mnuDSaveAs"))->trigger();
        titleAfterSave = w.windowTitle();
        // Another text is put in before opening, so that the text read back cannot be the one left
        // from the saving.
        typeCommand(w, QStringLiteral("SELECT 2"));
        w.setDirty(false);
        w.menuItem(QStringLiteral("mnuDOpen"))->trigger();
        reopened = w.txtSql()->toPlainText();
        titleAfterOpen = w.windowTitle();
        w.menuItem(QStringLiteral("mnuDOpen"))->trigger();
        afterRefusal = w.txtSql()->toPlainText();
        click(w.cmdOk());
    });
    frmSqlCommand::instance()->Pop(QStringLiteral("Untitled1"), QStringLiteral("Open Command"),
                                   QString(), QString(), QString(), QString(), -1);
    const QString saved = dir.filePath(QStringLiteral("scripts/orders.sql"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString expected = join;
    expected.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // On disk each break is CR LF and one more ends the last line. Back in the editor both are LF,
    // so the reopened text is the typed one plus a final line break.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), expected + QStringLiteral("\r\n"));
    EXPECT_EQ(titleAfterSave, QStringLiteral("Command ") + saved);
    EXPECT_EQ(reopened, QString(join + QStringLiteral("\n")));
    EXPECT_EQ(titleAfterOpen, QStringLiteral("Command ") + saved);
    EXPECT_EQ(afterRefusal, reopened);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("not a text file")));
    EXPECT_EQ(answers.remaining(), 0u);
}

// A saved command opened through the window's own Open and run with F5
// runs and shows its rows, as a command typed there does.
TEST_F(SqlCommandWindow, ACommandOpenedFromItsFileRunsWithF5) {
    ResultWindow result;
    const QString script = dir.filePath(QStringLiteral("names.sql"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SELECT Name FROM Customers WHERE Id < 3 ORDER BY Id\r\n");
    }
    forms::ScriptedAnswerer answers;
    answers.answerFile(script);
    QString shownText;
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        chooseMenu(w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDOpen"));
        shownText = w.txtSql()->toPlainText();
        // An ASSERT inside a lambda returns from the lambda only: the remaining steps are left
        // out, but the test body goes on.
        ASSERT_TRUE(makeActive(w));
        // The key goes to the widget with the focus, as a user's would, and to the window itself
        // when none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_F5);
    });
    OpenCommandSql();
    waitUntilCommandDone();
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(shownText, QStringLiteral("SELECT Name FROM Customers WHERE Id < 3 ORDER BY Id\n"));
    EXPECT_FALSE(frmSqlCommand::instance()->isVisible());
    EXPECT_EQ(result.rows(),
              (QList<QStringList>{{QStringLiteral("Ann")}, {QStringLiteral("Bob")}}));
}

// Eleven commands run one after the other stand in the Temp Commands folder
// in the order of their numbers, Untitled2 before Untitled10.
TEST_F(SqlCommandWindow, TemporaryCommandsStandInTheOrderOfTheirNumbers) {
    const OpenTblWithRecordset previous = OpenCommandResult();
    // No result is looked at here, so the handler does nothing. It is put back by hand after the
    // loop, and nothing in between returns early.
    OpenCommandResult() = [](const CTable &, const ado::RecordsetPtr &) {};
    QStringList expected;
    // Numbers of two digits are what tells the orders apart: sorted as text, Untitled10 and
    // Untitled11 would stand before Untitled2. From Id 4 on the statements find no rows, and such
    // commands are expected in the folder too.
    for (int i = 1; i <= 11; ++i) {
        whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            typeCommand(w, QStringLiteral("SELECT Name FROM Customers WHERE Id = %1").arg(i));
            click(w.cmdOk());
        });
        OpenCommandSql();
        waitUntilCommandDone();
        expected << QStringLiteral("Untitled%1").arg(i);
    }
    OpenCommandResult() = previous;
    const QString folder = QStringLiteral("Z1") + KeySeparator + TempCommandsName;
    tree.tv->expand(tree.node(folder)->index());
    EXPECT_EQ(tree.childTexts(folder), expected);
    tree.tv->scrollTo(tree.node(folder)->index(), QAbstractItemView::PositionAtTop);
    EXPECT_TRUE(
        tree.tv->window()->grab().save(grabFolder + QStringLiteral("/tempcommands-order.png")));
}

// --- Parameter input.

ado::ParametersPtr parametersOf(std::initializer_list<std::tuple<const char *, int, int>> list) {
    // The command ends with this function, so the collection handed back has to stand without it.
    // Every parameter gets size 50, whatever its type.
    auto command = std::make_shared<ado::Command>();
    for (const auto &[name, type, direction] : list)
        command->Parameters()->Append(
            command->CreateParameter(QString::fromLatin1(name), type, direction, 50));
    return command->Parameters();
}

// Expected answers: 1 to execute, 2 to execute and write to the scribbling-table, 0 when
// cancelled. The Cancel case ticks the box as well, to show that closing outweighs it.
struct ParameterCase {
    const char *name;
    bool checkDisp;
    bool cancel;
    std::int32_t answer;
};

class ParameterInput : public testing::TestWithParam<ParameterCase> {};

// Only output parameters: just the scribbling-table box; its state decides
// the answer, and closing answers 0.
TEST_P(ParameterInput, AnswersByTheButtonAndTheScribblingBox) {
    const ParameterCase c = GetParam();
    ado::ParametersPtr prms =
        parametersOf({{"total", ado::adNumeric, ado::adParamOutput},
                      {"RETURN_VALUE", ado::adInteger, ado::adParamReturnValue}});
    auto *w = new frmSqlCommand;
    // Both counts start at -1, so steps that never ran cannot pass for a window showing no inputs.
    int shownBoxes = -1, shownInputs = -1;
    whenShown([w] { return w; },
              [&](frmSqlCommand &win) {
                  shownBoxes = 0;
                  for (QCheckBox *box : win.chk1())
                      shownBoxes += box->isVisible();
                  shownInputs = 0;
                  // The list may hold null entries, which count as not shown.
                  for (QWidget *t : win.txt1())
                      shownInputs += t && t->isVisible();
                  if (c.checkDisp) {
                      QCheckBox *disp =
                          visibleCheck(win, QStringLiteral("Write parameters to scribbling-table"));
                      ASSERT_NE(disp, nullptr);
                      // The click goes near the left edge, onto the check mark: a check box reacts
                      // only over its mark and text, and the middle of a wide one can lie outside
                      // both.
                      QTest::mouseClick(disp, Qt::LeftButton, {}, QPoint(6, disp->height() / 2));
                  }
                  click(c.cancel ? win.cmdCancel() : win.cmdOk());
              });
    EXPECT_EQ(w->InputCmdParameters(prms), c.answer);
    // The one visible box is the scribbling-table's; neither the output parameter nor the return
    // value gets a box or an input.
    EXPECT_EQ(shownBoxes, 1);
    EXPECT_EQ(shownInputs, 0);
    delete w;
}

INSTANTIATE_TEST_SUITE_P(
    SqlCommandWindow, ParameterInput,
    testing::Values(ParameterCase{"Execute", false, false, 1},
                    ParameterCase{"ExecuteWritingToScribbling", true, false, 2},
                    ParameterCase{"Cancel", true, true, 0}),
    [](const testing::TestParamInfo<ParameterCase> &info) { return std::string(info.param.name); });

// A Boolean parameter is a check box that starts unchecked, not grey: left
// so it leaves the parameter alone, clicked it sets True, clicked again
// False; a value typed into a text input arrives typed, text typed for a
// byte parameter arrives as its bytes, an input left empty gives Null.
TEST(SqlCommandParameters, CheckBoxesAndInputsWriteTheirParameters) {
    ado::ParametersPtr prms = parametersOf({{"round_up", ado::adBoolean, ado::adParamInput},
                                            {"keep", ado::adBoolean, ado::adParamInput},
                                            {"off", ado::adBoolean, ado::adParamInput},
                                            {"rate", ado::adInteger, ado::adParamInputOutput},
                                            {"note", ado::adVarWChar, ado::adParamInput},
                                            {"data", ado::adLongVarBinary, ado::adParamInput},
                                            {"total", ado::adNumeric, ado::adParamOutput}});
    // A text in a Boolean parameter makes any write by the window visible; had it been False from
    // the start, an untouched box and one writing False would look the same.
    prms->Item(vb::Variant(QStringLiteral("keep")))->setValue(QStringLiteral("as it was"));
    auto *w = new frmSqlCommand;
    QList<Qt::CheckState> first;
    bool noOutputInput = false;
    whenShown([w] { return w; },
              [&](frmSqlCommand &win) {
                  for (const char *name : {"round_up", "keep", "off"}) {
                      QCheckBox *box = visibleCheck(win, QString::fromLatin1(name));
                      ASSERT_NE(box, nullptr) << name;
                      first << box->checkState();
                  }
                  QCheckBox *roundUp = visibleCheck(win, QStringLiteral("round_up"));
                  QTest::mouseClick(roundUp, Qt::LeftButton, {}, QPoint(6, roundUp->height() / 2));
                  QCheckBox *off = visibleCheck(win, QStringLiteral("off"));
                  // Two clicks bring the box back to the look it started with, yet False is
                  // expected in the parameter: what counts is that it was touched, not only how it
                  // looks.
                  for (int i = 0; i < 2; ++i)
                      QTest::mouseClick(off, Qt::LeftButton, {}, QPoint(6, off->height() / 2));
                  typeInto(visibleInput(win, QStringLiteral("rate")), QStringLiteral("12"));
                  typeInto(visibleInput(win, QStringLiteral("data")), QStringLiteral("abc"));
                  // Direction decides: rate is input and output and has its input field, total is
                  // output only and has none.
                  noOutputInput = visibleInput(win, QStringLiteral("total")) == nullptr;
                  win.grab().save(grabFolder + QStringLiteral("/sqlcommand-mode2.png"));
                  click(win.cmdOk());
              });
    EXPECT_EQ(w->InputCmdParameters(prms), 1);
    delete w;
    EXPECT_EQ(first, (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
    EXPECT_TRUE(noOutputInput);
    EXPECT_EQ(prms->Item(vb::Variant(QStringLiteral("round_up")))->Value(), vb::Variant(true));
    EXPECT_EQ(prms->Item(vb::Variant(QStringLiteral("keep")))->Value(),
              vb::Variant(QStringLiteral("as it was")));
    EXPECT_EQ(prms->Item(vb::Variant(QStringLiteral("off")))->Value(), vb::Variant(false));
    // Compared after a conversion, so the check does not depend on which integer type the value
    // carries.
    EXPECT_EQ(vb::CLng(prms->Item(vb::Variant(QStringLiteral("rate")))->Value()), 12);
    EXPECT_TRUE(prms->Item(vb::Variant(QStringLiteral("note")))->Value().isNull());
    EXPECT_EQ(prms->Item(vb::Variant(QStringLiteral("data")))->Value().bytes(), QByteArray("abc"));
}

// A function with IN arguments and an OUT argument on each server engine:
// the user types the IN values, executes, and the
// command's result carries the OUT value the engine computes itself.
class ParameterInputOnEngine : public modeltest::EngineTree {};

TEST_P(ParameterInputOnEngine, InValuesTypedGiveTheOutValue) {
    // SQLite is left out before any routine is made, as GTEST_SKIP returns from the test body.
    if (is("SQLite"))
        GTEST_SKIP() << "SQLite has no stored routines";
    if (is("PostgreSQL")) {
        db.connection->Execute(QStringLiteral(
            "CREATE OR REPLACE FUNCTION add_tax(amount numeric, rate integer, OUT total numeric) "
            "AS $$ SELECT amount * (100 + rate) / 100.0 $$ LANGUAGE sql"));
    } else {
        // A procedure left by an earlier run would make the CREATE fail; IF EXISTS covers the run
        // that finds none.
        db.connection->Execute(QStringLiteral("DROP PROCEDURE IF EXISTS add_tax"));
        // Here the value comes back as a column named total of a result row, on PostgreSQL through
        // the OUT argument of that name. Either way the result has a total column, so one reading
        // below serves both.
        db.connection->Execute(
            QStringLiteral("CREATE PROCEDURE add_tax(IN amount DECIMAL(10,2), IN rate INT) "
                           "SELECT amount * (100 + rate) / 100 AS total"));
    }
    auto command = std::make_shared<ado::Command>();
    command->setActiveConnection(db.connection);
    command->setCommandText(QStringLiteral("add_tax"));
    command->setCommandType(ado::adCmdStoredProc);
    // Refresh fetches the parameter list from the server, so connection, name and command type
    // have to be set before it. The names found there are the ones the inputs are looked up by.
    command->Parameters()->Refresh();

    auto *w = new frmSqlCommand;
    QString title;
    bool textHidden = false;
    whenShown([w] { return w; },
              [&](frmSqlCommand &win) {
                  title = win.windowTitle();
                  textHidden = !win.txtSql()->isVisible() &&
                               !win.menu(QStringLiteral("mnuDesign"))->menuAction()->isVisible();
                  typeInto(visibleInput(win, QStringLiteral("amount")), QStringLiteral("41"));
                  typeInto(visibleInput(win, QStringLiteral("rate")), QStringLiteral("10"));
                  // The engine's name is part of the file name, so the runs do not overwrite each
                  // other's picture.
                  win.grab().save(grabFolder + QStringLiteral("/sqlcommand-mode2-") +
                                  QLatin1String(engine()) + QStringLiteral(".png"));
                  click(win.cmdOk());
              });
    EXPECT_EQ(w->InputCmdParameters(command->Parameters()), 1);
    delete w;
    EXPECT_EQ(title, QStringLiteral("Input Command Parameters"));
    EXPECT_TRUE(textHidden);

    // The same command is run, with the values the window wrote into its own Parameters
    // collection: 41 * (100 + 10) / 100 gives 45.1.
    ado::RecordsetPtr rs = command->Execute();
    ASSERT_TRUE(rs && !rs->EOF_());
    const double out = vb::CDbl(rs->Fields()->Item(QStringLiteral("total"))->Value());
    // Closed before the same connection is given its next statement.
    rs->Close();
    // The engine's own answer to the same arguments.
    ado::RecordsetPtr own = db.connection->Execute(QStringLiteral("SELECT 41 * 110 / 100.0"));
    // Read by position, as the expression was given no column name. An exact comparison works
    // because both sides are the engine's 45.1 turned into a double in the same way.
    EXPECT_EQ(out, vb::CDbl(own->Fields()->Item(std::int32_t(0))->Value()));
}

INSTANTIATE_TEST_SUITE_P(Engines, ParameterInputOnEngine, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
