// Table > Export as a user drives it: a table window opened from the tree,
// the menu item chosen, the destination picked in the tree or typed, the
// designer's OK and the copy window's buttons pressed; the destination's
// rows then read with the engine's own tools and compared with the source.
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/general/exportstate.h"
#include "tessary/model/scribble/scribblenodes.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/chinookshaped.h"
#include "tests/support/choiceclick.h"
#include "tests/support/filebytes.h"
#include "tests/tessary/designer/designeruser.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/recordcopyuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>

#include <charconv>
#include <set>

namespace {

using tablewindowtest::sqliteRows;
using tessary::frmExport;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

using recordcopytest::connectionRows;
using recordcopytest::RecordCopyUser;
using recordcopytest::teaColumns;
using recordcopytest::teaRows;
using recordcopytest::teaStatements;

// Whether the user can see and click the widget of a child window: inside
// the main window's area for child windows, and under no child window that
// stands above its own.
bool inSight(QWidget *widget) {
    QWidget *up = widget;
    while (up && !qobject_cast<QMdiSubWindow *>(up))
        up = up->parentWidget();
    auto *frame = qobject_cast<QMdiSubWindow *>(up);
    QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    if (!area || !widget->isVisible())
        return false;
    const QRect at(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    if (!area->viewport()->rect().contains(at))
        return false;
    const QList<QMdiSubWindow *> stacked = area->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = stacked.indexOf(frame) + 1; i < stacked.size(); ++i)
        if (stacked[i]->isVisible() && stacked[i]->geometry().intersects(at))
            return false;
    return true;
}

TEST(RecordCopy, CopiesEveryRecordIntoANewTableWhoseNameNeedsQuoting) {
    RecordCopyUser u;
    ASSERT_TRUE(u.window);
    const QString source = u.table(QStringLiteral("Tea"));
    ASSERT_TRUE(u.exportFrom(source));
    EXPECT_EQ(u.copyWindow()->windowTitle(), QStringLiteral("Export from Tea"));
    EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);
    // Table > Export proposes a new table at the source's own place: its
    // connection is selected in the tree and the user names the table.
    ASSERT_TRUE(u.tree->SelectedItem());
    EXPECT_EQ(u.tree->SelectedItem()->Key(), u.connection);
    EXPECT_EQ(u.boxText("txtCon"), u.node(u.connection)->Text());
    EXPECT_NE(u.boxText("txtCon"), QStringLiteral("Scribbling-block"));
    EXPECT_EQ(u.boxText("txtTbl"), QString());
    EXPECT_TRUE(tessary::ScribbleBlockKey().isEmpty());
    u.grab("recordcopy_proposed");
    MessageBoxSeen noName;
    u.user.answerMessage(forms::vbOK, readMessageBox(noName));
    u.pressButton("optStart");
    EXPECT_EQ(noName.text, QStringLiteral("Please type in a name for the destination table."));
    EXPECT_EQ(noName.icon, QMessageBox::Warning);
    EXPECT_TRUE(u.button("optStop")->isChecked());

    // A quote, a blank, a dot and non-ASCII letters: one name.
    const QString name = QStringLiteral("Tea \"copy\".Öl's");
    u.typeTableName(name);
    u.pressButton("optStart");
    EXPECT_EQ(u.copyWindow()->state(), frmExport::Blocked);
    EXPECT_FALSE(u.copyWindow()->isEnabled());
    EXPECT_EQ(u.info(),
              QStringLiteral("This window is blocked while you are defining the destination."));
    ASSERT_TRUE(u.designer());
    EXPECT_EQ(u.designer()->windowTitle(), QStringLiteral("Export to new table ") + name);
    u.grab("recordcopy_designer");

    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    EXPECT_TRUE(u.copyWindow()->isEnabled());
    EXPECT_EQ(u.button("optStart")->text(), QStringLiteral("> &Commit"));
    EXPECT_EQ(u.button("optStop")->text(), frmExport::stopMark() + QStringLiteral(" Roll&back"));
    EXPECT_EQ(u.progress()->value(), u.progress()->maximum());
    EXPECT_EQ(u.progress()->maximum(), 450);
    // The main window's caption is its own again.
    EXPECT_FALSE(u.window->windowTitle().contains(QStringLiteral("Export")));
    u.grab("recordcopy_transferred");

    MessageBoxSeen done;
    u.user.answerMessage(forms::vbNo, readMessageBox(done));
    u.pressButton("optStart");
    EXPECT_EQ(done.text, QStringLiteral("Export completed: 450 records written.\n\nDo you want to "
                                        "exit export?"));
    EXPECT_EQ(u.status(),
              QStringLiteral("Export completed: 450 records written. Ready to start new export."));
    EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);

    const QList<QStringList> copied = teaRows(u.file, name);
    EXPECT_EQ(copied.size(), 450);
    EXPECT_EQ(copied, teaRows(u.file));
    // Nothing else was made of the name's parts.
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name "
                                                "LIKE '%copy%'")),
              (QList<QStringList>{{QStringLiteral("1")}}));
}

// Appending to a table with more columns than the source: the designer's
// Import-from column reads "(No import)" on the rows that take nothing, and
// those columns stay empty in the copied records.
TEST(RecordCopy, AppendModeShowsNoImportOnTheColumnsBeyondTheSource) {
    RecordCopyUser u(teaStatements(20) +
                     QStringList{QStringLiteral(
                         "CREATE TABLE Shelf (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Price "
                         "DOUBLE, Stock INTEGER, Origin VARCHAR(30), Note VARCHAR(60), Aisle "
                         "INTEGER, Bin VARCHAR(5))")});
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.click(u.table(QStringLiteral("Shelf")));
    u.pressButton("optStart");
    ASSERT_TRUE(u.designer());
    EXPECT_EQ(u.designer()->windowTitle(), QStringLiteral("Append to Shelf"));
    tessary::grd &grid = *u.designer()->grd1();
    QStringList imports;
    for (int r = 1; r <= grid.Rows(); ++r)
        imports << grid.Text(r, 9);
    EXPECT_EQ(imports, (QStringList{"Id", "Name", "Price", "Stock", "Origin", "Note", "(No import)",
                                    "(No import)"}));
    // The window opens with its OK and Cancel in sight, above the copy window.
    auto *ok = u.designer()->findChild<QPushButton *>(QStringLiteral("cmdCreateTable"));
    auto *cancel = u.designer()->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(inSight(ok));
    EXPECT_TRUE(inSight(cancel));
    u.grab("recordcopy_append_noimport");
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    u.user.answerMessage(forms::vbNo);
    u.pressButton("optStart");
    EXPECT_EQ(teaRows(u.file, QStringLiteral("Shelf")), teaRows(u.file));
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT count(*) FROM Shelf WHERE Aisle IS NULL "
                                                "AND Bin IS NULL")),
              (QList<QStringList>{{QStringLiteral("20")}}));
}

// While the copy is paused, the user filters another table of the same
// connection, slowly, and resumes the copy: the copy waits between two
// steps while that open holds the connection, says so in its status bar,
// and goes on once Escape has stopped the open; every record arrives, none
// is taken for a bad one. (A step of the copy is work on the connection
// too: what another window starts while one runs is refused as busy.)
TEST(RecordCopy, WaitsWhileAnotherWindowsOpenHoldsTheConnection) {
    RecordCopyUser u(teaStatements(60000));
    ASSERT_TRUE(u.window);
    tessary::frmTab *category = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(category);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.select(u.connection);
    u.typeTableName(QStringLiteral("Tea copy"));
    u.pressButton("optStart");
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Running));
    u.pressButton("optPause");
    ASSERT_TRUE(u.waitForState(frmExport::Paused));
    const int pausedAt = u.progress()->value();
    ASSERT_LT(pausedAt, 60000);

    u.user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *dialog = prompt.dialog;
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->objectName(), QStringLiteral("frmFilterOrder"));
        dialog->show();
        sqlwindowtest::typeInto(dialog->findChild<QWidget *>(QStringLiteral("txtFilter")),
                                QStringLiteral("(SELECT count(*) FROM Tea a, Tea b, Tea c) < 0"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOk"));
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    tablewindowtest::ErrorBoxSeen stopped;
    tablewindowtest::answerErrorBoxWithOk(u.user, stopped);
    // The Filter dialog again, with its text: the user leaves it.
    u.user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *cancel = prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        ASSERT_TRUE(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    const ado::ConnectionPtr connection =
        tessary::gConnections()[std::size_t(tessary::ConnectionUsingFile(u.file))];
    // While the filtered open runs: Resume, and the copy waits for it; nothing
    // goes meanwhile. Escape then stops the open.
    QString waiting;
    int writtenWhileWaiting = -1;
    int phase = 0;
    QElapsedTimer sinceWaiting;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (phase == 0 && connection->runsInBackground()) {
            phase = 1;
            EXPECT_TRUE(copysteps::click(u.copyWindow(), "optStart"));
        } else if (phase == 1 && u.status().startsWith(QStringLiteral("Waiting"))) {
            phase = 2;
            waiting = u.status();
            writtenWhileWaiting = u.progress()->value();
            EXPECT_EQ(u.copyWindow()->state(), frmExport::Resumed);
            u.grab("recordcopy_waiting");
            sinceWaiting.start();
        } else if (phase == 2 && sinceWaiting.elapsed() > 200) {
            phase = 3;
            EXPECT_EQ(u.progress()->value(), writtenWhileWaiting);
            category->activateWindow();
            tablewindowtest::bringToFront(category);
            QTest::keyClick(tablewindowtest::gridOf(category), Qt::Key_Escape);
        }
    });
    watch.start();
    tablewindowtest::bringToFront(category);
    QWidget *filter = tablewindowtest::toolButtonOf(category, QStringLiteral("Filter"));
    ASSERT_TRUE(filter);
    QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
    // The filter's open runs as the table's work: the user waits until it
    // has been stopped and the Filter dialog has come back and been left.
    const QDeadlineTimer limit(120000);
    while (u.user.remaining() > 0 && !limit.hasExpired())
        QTest::qWait(20);
    watch.stop();
    EXPECT_EQ(phase, 3);
    EXPECT_EQ(waiting, QStringLiteral("Waiting: work of another window runs on the connection."));
    EXPECT_EQ(writtenWhileWaiting, pausedAt);
    ASSERT_TRUE(u.waitForState(frmExport::Transferred, 60000));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_TRUE(stopped.text.contains(QStringLiteral("Cancelled"))) << stopped.text.toStdString();
    EXPECT_FALSE(u.status().startsWith(QStringLiteral("Waiting")));
    u.user.answerMessage(forms::vbNo);
    u.pressButton("optStart");
    EXPECT_EQ(
        u.status(),
        QStringLiteral("Export completed: 60000 records written. Ready to start new export."));
    EXPECT_EQ(teaRows(u.file, QStringLiteral("Tea copy")), teaRows(u.file));
}

// A destination that refuses some records: the user skips them all or
// takes the whole copy back; the source stays as it was either way.
struct RefusalCase {
    const char *name;
    bool commit;
};

class RecordCopyRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(RecordCopyRefusals, CountsEachRefusedRecordAndKeepsOrTakesBackTheRest) {
    // Stock must be there (NOT NULL): every 7th record has none; and the
    // name short (CHECK): "Tea 10" and on are too long.
    RecordCopyUser u(teaStatements(60) +
                     QStringList{QStringLiteral(
                         "CREATE TABLE Shelf (Id INTEGER PRIMARY KEY, Name VARCHAR(40) CHECK "
                         "(length(Name) <= 5), Price DOUBLE, Stock INTEGER NOT NULL, Origin "
                         "VARCHAR(30), Note VARCHAR(60))")});
    ASSERT_TRUE(u.window);
    const QList<QStringList> sourceRows = teaRows(u.file);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.click(u.table(QStringLiteral("Shelf")));
    EXPECT_EQ(u.boxText("txtTbl"), QStringLiteral("Shelf"));
    u.pressButton("optStart");
    ASSERT_TRUE(u.designer());
    EXPECT_EQ(u.designer()->windowTitle(), QStringLiteral("Append to Shelf"));

    // The first refusal: "Tea 7" has no stock.
    MessageBoxSeen refused;
    u.user.answerMessage(forms::vbOK, readMessageBox(refused));
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::PausedOnBadRecord));
    EXPECT_EQ(refused.icon, QMessageBox::Critical);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("NOT NULL"), Qt::CaseInsensitive))
        << refused.text.toStdString();
    EXPECT_EQ(refused.title, QStringLiteral("Error exporting 'Stock' to 'Stock'"));
    EXPECT_EQ(u.status(), QStringLiteral("1 bad record during export"));
    EXPECT_EQ(u.button("optStart")->text(), QStringLiteral("> Re&sume"));
    u.grab("recordcopy_badrecord");

    // Retrying the same record counts it once.
    u.user.answerMessage(forms::vbOK);
    u.pressButton("optStart");
    ASSERT_TRUE(u.waitForState(frmExport::PausedOnBadRecord));
    EXPECT_EQ(u.status(), QStringLiteral("1 bad record during export"));

    u.chooseErrorAction(QStringLiteral("Skip all bad records"));
    u.pressButton("optStart");
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    // Ids 7 to 56 by sevens have no stock (8), and names longer than five
    // characters fail the check: ids 10 to 60 (51), of which 14 to 56 by
    // sevens (7) are among the first already.
    const int refusedCount = 8 + 51 - 7;
    EXPECT_EQ(u.status(),
              QString::number(refusedCount) + QStringLiteral(" bad records during export"));

    if (GetParam().commit) {
        MessageBoxSeen done;
        u.user.answerMessage(forms::vbNo, readMessageBox(done));
        u.pressButton("optStart");
        // The records written and those the user chose to skip.
        EXPECT_EQ(done.text, QStringLiteral("Export completed: %1 records written, %2 skipped.\n\n"
                                            "Do you want to exit export?")
                                 .arg(60 - refusedCount)
                                 .arg(refusedCount));
        QList<QStringList> kept;
        for (const QStringList &row : sourceRows)
            if (!row.at(3).isEmpty() && row.at(1).size() <= 5)
                kept << row;
        EXPECT_EQ(teaRows(u.file, QStringLiteral("Shelf")), kept);
        EXPECT_EQ(kept.size(), 60 - refusedCount);
    } else {
        MessageBoxSeen cancelled;
        u.user.answerMessage(forms::vbNo, readMessageBox(cancelled));
        u.pressButton("optStop");
        EXPECT_EQ(cancelled.text,
                  QStringLiteral("Export cancelled\n\nDo you want to exit export?"));
        EXPECT_EQ(u.status(), QStringLiteral("Export cancelled. Ready to start new export."));
        EXPECT_TRUE(teaRows(u.file, QStringLiteral("Shelf")).isEmpty());
    }
    EXPECT_EQ(teaRows(u.file), sourceRows);
}

INSTANTIATE_TEST_SUITE_P(Choices, RecordCopyRefusals,
                         testing::Values(RefusalCase{"SkipAllAndCommit", true},
                                         RefusalCase{"SkipAllAndRollBack", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The records of a step go to the destination together; one refused in the
// middle of a step is still the one the copy stops at and shows, the records
// before it are kept and those after it follow when the copy goes on.
TEST(RecordCopy, ARefusedRecordInTheMiddleOfAStepIsTheOneTheCopyStopsAtAndShows) {
    RecordCopyUser u(teaStatements() +
                     QStringList{QStringLiteral(
                         "CREATE TABLE Shelf (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Price "
                         "DOUBLE, Stock INTEGER, Origin VARCHAR(30), Note VARCHAR(60), CHECK (Id "
                         "<> 300))")});
    ASSERT_TRUE(u.window);
    const QList<QStringList> sourceRows = teaRows(u.file);
    tessary::frmTab *source = u.exportFrom(u.table(QStringLiteral("Tea")));
    ASSERT_TRUE(source);
    u.click(u.table(QStringLiteral("Shelf")));
    u.pressButton("optStart");
    ASSERT_NO_FATAL_FAILURE(u.acceptAndWaitOnACheckRefusal());
    // The first step of 201 records is done; the source window shows the
    // refused record.
    EXPECT_EQ(u.progress()->value(), 201);
    forms::FlexGrid *grid = tablewindowtest::gridOf(source);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->TextMatrix(grid->Row(), grid->FixedCols()), QStringLiteral("300"));
    u.grab("recordcopy_badrecord_midstep");

    u.skipTheBadRecordAndCommit();
    QList<QStringList> expected = sourceRows;
    expected.removeAt(299);
    EXPECT_EQ(teaRows(u.file, QStringLiteral("Shelf")), expected);
    EXPECT_EQ(teaRows(u.file), sourceRows);
}

TEST(RecordCopy, PauseTakesEffectAtTheNextStepAndTheWindowStaysOpenUntilTheCopyEnds) {
    RecordCopyUser u;
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.copyIntoNewTable(QStringLiteral("Paused"));
    // Pause pressed right after the start: the step under way ends, and
    // no other begins.
    ASSERT_TRUE(u.waitForState(frmExport::Running, 5000));
    const int pressedAt = u.progress()->value();
    u.pressButton("optPause");
    ASSERT_TRUE(u.waitForState(frmExport::Paused));
    EXPECT_EQ(u.progress()->value(), pressedAt + 201);
    EXPECT_EQ(u.button("optStart")->text(), QStringLiteral("> Re&sume"));

    // Closing is refused while the copy waits.
    MessageBoxSeen refused;
    u.user.answerMessage(forms::vbOK, readMessageBox(refused));
    u.copyWindow()->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(refused.text, QStringLiteral("The export is not finished."));
    ASSERT_TRUE(u.copyWindow());
    EXPECT_TRUE(u.copyWindow()->isVisible());

    u.pressButton("optStart");
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    u.user.answerMessage(forms::vbYes);
    u.pressButton("optStart");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.copyWindow(); }));
    EXPECT_EQ(tessary::Global::ExportState(), 0);
    EXPECT_EQ(teaRows(u.file, QStringLiteral("Paused")), teaRows(u.file));
}

// Closing the source window of a paused copy asks whether to commit the
// records written so far: Cancel keeps the window and the copy as they
// were; No takes everything back, the new table too.
TEST(RecordCopy, ClosingTheSourceWindowOfAPausedCopyAsksAndNoTakesEverythingBack) {
    RecordCopyUser u(teaStatements(3000));
    ASSERT_TRUE(u.window);
    const QString key = u.table(QStringLiteral("Tea"));
    tessary::frmTab *source = u.exportFrom(key);
    ASSERT_TRUE(source);
    u.copyIntoNewTable(QStringLiteral("Orphan"));
    ASSERT_TRUE(u.waitForState(frmExport::Running, 5000));
    u.pressButton("optPause");
    ASSERT_TRUE(u.waitForState(frmExport::Paused));
    const int written = u.progress()->value();
    const auto closeSource = [&] {
        // Table > Close on the source's node.
        tessary::gTree()->SelectNode(vb::Variant(key));
        testsupport::chooseMenu(u.window,
                                {QStringLiteral("mnuTable"), QStringLiteral("mnuTClose")});
        QApplication::processEvents();
    };
    MessageBoxSeen asked;
    u.user.answerMessage(forms::vbCancel, readMessageBox(asked));
    closeSource();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(asked.text,
              QStringLiteral("The export is not finished: the %1 records written so far are not "
                             "committed.\n\nDo you want to commit them? No rolls the export back.")
                  .arg(written));
    EXPECT_EQ(asked.title, QStringLiteral("Export from Tea"));
    EXPECT_EQ(asked.buttons,
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_TRUE(tessary::FindTabForm(u.node(key))) << "the source window stays";
    ASSERT_TRUE(u.copyWindow());
    EXPECT_EQ(u.copyWindow()->state(), frmExport::Paused);
    EXPECT_EQ(u.progress()->value(), written);

    u.user.answerMessage(forms::vbNo);
    closeSource();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.copyWindow(); }));
    EXPECT_EQ(tessary::Global::ExportState(), 0);
    EXPECT_FALSE(tessary::FindTabForm(u.node(key)));
    // Nothing of the copy was kept, not even its new table.
    EXPECT_TRUE(sqliteRows(u.file, QStringLiteral("SELECT name FROM sqlite_master WHERE name = "
                                                  "'Orphan'"))
                    .isEmpty());
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT count(*) FROM Tea")),
              (QList<QStringList>{{QStringLiteral("3000")}}));
}

// File > Quit while a copy runs into a new table: the copy pauses at its
// step and Quit asks about the records written. Cancel keeps the program,
// and the copy goes on to its end; asked again once it waits for Commit,
// Yes commits every record before the program ends. Quit during a pause
// answered No leaves no table, and Yes keeps the records written so far.
TEST(RecordCopy, QuitAsksAboutACopyNotCommittedAndDoesWhatTheAnswerSays) {
    for (const int answer : {forms::vbCancel, forms::vbNo, forms::vbYes}) {
        SCOPED_TRACE(answer == forms::vbCancel ? "Cancel" : answer == forms::vbNo ? "No" : "Yes");
        RecordCopyUser u(teaStatements(3000));
        ASSERT_TRUE(u.window);
        ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
        u.copyIntoNewTable(QStringLiteral("Kept"));
        ASSERT_TRUE(u.waitForState(frmExport::Running, 5000));
        if (answer != forms::vbCancel) {
            u.pressButton("optPause");
            ASSERT_TRUE(u.waitForState(frmExport::Paused));
        }
        MessageBoxSeen asked;
        int stateAsked = 0;
        int written = 0;
        u.user.answerMessage(answer, [&](const forms::Prompt &prompt) {
            readMessageBox(asked)(prompt);
            stateAsked = u.copyWindow()->state();
            written = u.progress()->value();
            // Nothing is closed while the user decides.
            EXPECT_TRUE(u.window->isVisible());
            EXPECT_TRUE(tessary::FindTabForm(u.node(u.table(QStringLiteral("Tea")))));
        });
        testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
        QApplication::processEvents();
        EXPECT_EQ(u.user.remaining(), 0u);
        EXPECT_EQ(stateAsked, frmExport::Paused) << "the copy paused while the user decided";
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("The export is not finished: ")))
            << asked.text.toStdString();
        // A copy under way writes its step's records before it pauses:
        // their number is the least the commit takes.
        EXPECT_EQ(asked.text.contains(QLatin1String("at least")), answer == forms::vbCancel)
            << asked.text.toStdString();
        if (answer == forms::vbCancel) {
            EXPECT_TRUE(u.window->isVisible());
            // The copy goes on, to its end.
            ASSERT_TRUE(u.waitForState(frmExport::Transferred));
            MessageBoxSeen finished;
            u.user.answerMessage(forms::vbYes, readMessageBox(finished));
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
            EXPECT_EQ(finished.text,
                      QStringLiteral("The records have been transferred but not committed.\n\n"
                                     "Do you want to commit them? No rolls the export back."));
            // The program ends once the commit is made.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 15000));
            EXPECT_EQ(teaRows(u.file, QStringLiteral("Kept")), teaRows(u.file));
            continue;
        }
        // The program ends once the commit or rollback answered is made.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 15000))
            << "the program ended";
        const QList<QStringList> tables = sqliteRows(
            u.file, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'Kept'"));
        if (answer == forms::vbNo) {
            EXPECT_TRUE(tables.isEmpty());
        } else {
            ASSERT_EQ(tables.size(), 1);
            EXPECT_EQ(teaRows(u.file, QStringLiteral("Kept")), teaRows(u.file).mid(0, written));
        }
        EXPECT_EQ(teaRows(u.file).size(), 3000);
    }
}

TEST(RecordCopy, TheDesignerGoingAwayNeverLeavesTheWindowBlocked) {
    RecordCopyUser u;
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.click(u.table(QStringLiteral("Product")));

    // Closed by the user.
    u.pressButton("optStart");
    ASSERT_TRUE(u.designer());
    EXPECT_FALSE(u.copyWindow()->isEnabled());
    u.designer()->parentWidget()->close();
    ASSERT_TRUE(u.waitForState(frmExport::DefiningDestination, 5000));
    EXPECT_TRUE(u.copyWindow()->isEnabled());
    EXPECT_TRUE(u.button("optStop")->isChecked());

    // Loaded again for designing the table itself, as Alter Table does.
    u.pressButton("optStart");
    ASSERT_TRUE(u.designer());
    tessary::frmStruct *designer = u.designer();
    designer->Pop(tessary::gTree()->ActiveTable(), QString(), nullptr);
    ASSERT_TRUE(u.waitForState(frmExport::DefiningDestination, 5000));
    EXPECT_TRUE(u.copyWindow()->isEnabled());
    designer->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);
}

// Values the table window shows converted (dates in several forms, Boolean
// words, digits beyond a currency's four, bytes, texts where numbers are
// declared) reach an existing table of the same columns as the engine
// stored them: the same kind and the same bytes, as sqlite3 tells them.
TEST(RecordCopy, EveryValueArrivesWithTheKindAndBytesItWasStoredWith) {
    const QString columns = QStringLiteral(
        "Id INTEGER PRIMARY KEY, Born DATE, Stamp DATETIME, Flag BOOLEAN, Price CURRENCY, Data "
        "BLOB, Memo TEXT, Big BIGINT");
    RecordCopyUser u(
        {QStringLiteral("CREATE TABLE Odd (%1)").arg(columns),
         QStringLiteral("CREATE TABLE Twin (%1)").arg(columns),
         QStringLiteral(
             "INSERT INTO Odd VALUES (1, '2020-01-02', '2020-01-02T03:04:05.678Z', 'yes', "
             "1.23456789, x'00ff00', '', 9223372036854775807), (2, 'not a date', '2020-01-02 "
             "03:04', 1, NULL, x'', NULL, -9223372036854775808), (3, NULL, 0.5, 'no', -0.0001, "
             "'text in bytes', 'Grüße 𝄞 ' || char(10) || 'a' || char(0) || 'b', 12.5)"),
         // Enough records for several steps.
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        "450) INSERT INTO Odd SELECT i, '2021-03-' || (10 + i % 19), "
                        "'2021-03-04 05:06:' || (10 + i % 50), i % 2, i / 7.0, randomblob(i % "
                        "5), 'memo ' || i, i * 1000003 FROM n")});
    ASSERT_TRUE(u.window);
    const QString kinds = QStringLiteral(
        "SELECT Id, typeof(Born), hex(Born), typeof(Stamp), hex(Stamp), typeof(Flag), hex(Flag), "
        "typeof(Price), hex(Price), typeof(Data), hex(Data), typeof(Memo), hex(Memo), "
        "typeof(Big), hex(Big) FROM %1 ORDER BY Id");
    const QList<QStringList> source = sqliteRows(u.file, kinds.arg(QStringLiteral("Odd")));
    ASSERT_EQ(source.size(), 450);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Odd"))));
    u.click(u.table(QStringLiteral("Twin")));
    u.pressButton("optStart");
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    EXPECT_EQ(u.progress()->value(), 450);
    u.user.answerMessage(forms::vbNo);
    u.pressButton("optStart");
    EXPECT_EQ(u.status(),
              QStringLiteral("Export completed: 450 records written. Ready to start new export."));
    EXPECT_EQ(sqliteRows(u.file, kinds.arg(QStringLiteral("Twin"))), source);
    EXPECT_EQ(sqliteRows(u.file, kinds.arg(QStringLiteral("Odd"))), source);
}

// The scribbling block cannot take a copy: chosen in the tree, Start says
// where to choose instead; nothing opens and nothing is written anywhere.
TEST(RecordCopy, TheScribblingBlockIsRefusedAsDestination) {
    RecordCopyUser u;
    ASSERT_TRUE(u.window);
    const QString everything = QStringLiteral("SELECT * FROM Tea");
    const QString tables = QStringLiteral("SELECT name FROM sqlite_master ORDER BY name");
    const QList<QStringList> rowsBefore = sqliteRows(u.file, everything);
    const QList<QStringList> tablesBefore = sqliteRows(u.file, tables);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    tessary::NewConScribble();
    u.select(tessary::ScribbleBlockKey());
    ASSERT_EQ(u.boxText("txtCon"), QStringLiteral("Scribbling-block"));
    MessageBoxSeen refused;
    u.user.answerMessage(forms::vbOK, readMessageBox(refused));
    u.pressButton("optStart");
    EXPECT_EQ(refused.text,
              QStringLiteral("The records can only go to a table of a database connection. "
                             "Please select a connection, catalog or schema in the tree for a "
                             "new table, or the table to add them to."));
    EXPECT_EQ(refused.title, QStringLiteral("Export from Tea"));
    EXPECT_FALSE(u.designer());
    EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);
    EXPECT_TRUE(u.button("optStop")->isChecked());
    EXPECT_EQ(sqliteRows(u.file, everything), rowsBefore);
    EXPECT_EQ(sqliteRows(u.file, tables), tablesBefore);
}

TEST(RecordCopy, AnEmptySourceReturnsToChoosingTheDestination) {
    RecordCopyUser u({QStringLiteral("CREATE TABLE Tea (Id INTEGER PRIMARY KEY, Name TEXT)")});
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.copyIntoNewTable(QStringLiteral("Empty copy"));
    ASSERT_TRUE(u.waitForState(frmExport::DefiningDestination, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.designer(); }));
    // The new table stays: its transaction is committed as a job.
    ASSERT_TRUE(u.waitSettled());
    EXPECT_TRUE(sqliteRows(u.file, QStringLiteral("SELECT * FROM \"Empty copy\"")).isEmpty());
}

// The designer of a new table for a copy has a Cancel beside its OK: it
// abandons the copy, creates nothing, and the copy window is back at
// choosing a destination; the same copy then goes through when asked again.
TEST(RecordCopy, TheDesignersCancelAbandonsTheCopyAndCreatesNothing) {
    RecordCopyUser u(teaStatements(60));
    ASSERT_TRUE(u.window);
    const QString schema = QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name");
    const QList<QStringList> schemaBefore = sqliteRows(u.file, schema);
    const QList<QStringList> teaBefore = teaRows(u.file);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    const QString name = QStringLiteral("Tea later");
    u.select(u.connection);
    u.typeTableName(name);
    u.pressButton("optStart");
    ASSERT_TRUE(u.designer());
    auto *cancel = u.designer()->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(inSight(cancel));
    EXPECT_TRUE(inSight(u.designer()->findChild<QPushButton *>(QStringLiteral("cmdCreateTable"))));
    u.grab("recordcopy_designer_cancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.designer(); }));
    ASSERT_TRUE(u.waitForState(frmExport::DefiningDestination, 5000));
    EXPECT_TRUE(u.copyWindow()->isEnabled());
    EXPECT_TRUE(u.button("optStop")->isChecked());
    EXPECT_EQ(sqliteRows(u.file, schema), schemaBefore);
    EXPECT_FALSE(u.node(u.table(name)));

    // Asked again, the copy goes through.
    u.copyIntoNewTable(name);
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    u.user.answerMessage(forms::vbYes);
    u.pressButton("optStart");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.copyWindow(); }));
    EXPECT_EQ(teaRows(u.file, name), teaBefore);
    EXPECT_EQ(teaRows(u.file), teaBefore);
}

// A long copy shows that the program works: the busy pointer over the main
// window and the copy window while records go (Pause and Stop still take
// clicks), and a bar that moves with them; the ordinary pointer once the
// records are in, and after Commit.
TEST(RecordCopy, ALongCopyShowsTheBusyPointerAndAMovingBar) {
    RecordCopyUser u(teaStatements(6000));
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    EXPECT_EQ(u.window->cursor().shape(), Qt::ArrowCursor);
    u.copyIntoNewTable(QStringLiteral("Long copy"));
    int running = 0;
    bool busy = true;
    std::set<int> bar;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!u.copyWindow())
                return false;
            const int state = u.copyWindow()->state();
            if (state == frmExport::Running || state == frmExport::Resumed) {
                ++running;
                busy = busy && u.window->cursor().shape() == Qt::BusyCursor &&
                       u.copyWindow()->cursor().shape() == Qt::BusyCursor;
                bar.insert(u.progress()->value());
            }
            return state == frmExport::Transferred;
        },
        60000));
    EXPECT_GT(running, 0);
    EXPECT_TRUE(busy);
    EXPECT_GE(bar.size(), 3u) << "the bar moves while records go";
    EXPECT_EQ(u.progress()->value(), 6000);
    EXPECT_EQ(u.window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(u.copyWindow()->cursor().shape(), Qt::ArrowCursor);
    u.user.answerMessage(forms::vbYes);
    u.pressButton("optStart");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.copyWindow(); }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(teaRows(u.file, QStringLiteral("Long copy")), teaRows(u.file));
}

// A name for the new table that the destination already holds, written in
// any case: the designer says that the table exists, nothing is created or
// changed, and closing the designer returns to choosing the destination.
TEST(RecordCopy, ANewTableNameThatExistsIsToldAsSuch) {
    RecordCopyUser u;
    ASSERT_TRUE(u.window);
    const QString schema = QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name");
    const QString products = QStringLiteral("SELECT * FROM Product ORDER BY 1");
    const QList<QStringList> schemaBefore = sqliteRows(u.file, schema);
    const QList<QStringList> productsBefore = sqliteRows(u.file, products);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    for (const QString &name : {QStringLiteral("Product"), QStringLiteral("PRODUCT")}) {
        SCOPED_TRACE(name.toStdString());
        u.select(u.connection);
        u.typeTableName(name);
        // The tree's reading of the node clicked is the connection's work
        // too: the designer would say the connection is busy.
        ASSERT_TRUE(u.waitSettled());
        u.pressButton("optStart");
        MessageBoxSeen exists;
        u.user.answerMessage(forms::vbOK, readMessageBox(exists));
        u.acceptDesigner();
        EXPECT_EQ(exists.text, QStringLiteral("The table \"Product\" already exists."));
        EXPECT_TRUE(exists.title.endsWith(name)) << exists.title.toStdString();
        // The designer stays for the user to close.
        ASSERT_TRUE(u.designer());
        if (name == QLatin1String("Product"))
            u.grab("recordcopy_table_exists");
        u.designer()->parentWidget()->close();
        QApplication::processEvents();
        EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);
        EXPECT_TRUE(u.copyWindow()->isEnabled());
    }
    EXPECT_EQ(sqliteRows(u.file, schema), schemaBefore);
    EXPECT_EQ(sqliteRows(u.file, products), productsBefore);
}

// Rollback after the records are in, or Stop while the copy waits on a
// pause: a copy into a new table leaves no table behind, in the file or in
// the tree; the source stays as it was.
TEST(RecordCopy, RollbackAndStopLeaveNoNewTable) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "Stop while paused" : "Rollback");
        RecordCopyUser u(teaStatements(paused ? 3000 : 450));
        ASSERT_TRUE(u.window);
        // The engine's table of key counters, made with the new table's
        // AutoNumber, goes with it.
        const QString tables = QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name");
        const QString systemFolder =
            tablewindowtest::keyOf({u.branch, QStringLiteral("System Tables")});
        const QList<QStringList> tablesBefore = sqliteRows(u.file, tables);
        const QList<QStringList> teaBefore = teaRows(u.file);
        ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
        const QString name = QStringLiteral("Tea 'new'");
        u.copyIntoNewTable(name);
        if (paused) {
            ASSERT_TRUE(u.waitForState(frmExport::Running, 5000));
            u.pressButton("optPause");
            ASSERT_TRUE(u.waitForState(frmExport::Paused));
        } else {
            ASSERT_TRUE(u.waitForState(frmExport::Transferred));
        }
        EXPECT_TRUE(u.node(u.table(name))) << "the new table is shown while it is copied into";
        EXPECT_TRUE(u.node(systemFolder)) << "the table's key counters are shown";
        // Made in the copy's transaction: no other session sees the table yet.
        EXPECT_EQ(sqliteRows(u.file, tables), tablesBefore);
        MessageBoxSeen done;
        u.user.answerMessage(forms::vbNo, readMessageBox(done));
        u.pressButton("optStop");
        EXPECT_EQ(done.text, QStringLiteral("Export cancelled\n\nDo you want to exit export?"));
        EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);
        EXPECT_EQ(sqliteRows(u.file, tables), tablesBefore);
        EXPECT_EQ(teaRows(u.file), teaBefore);
        EXPECT_FALSE(u.node(u.table(name)));
        EXPECT_FALSE(u.node(systemFolder));
        // The destination stays the one chosen: a new table of that name at
        // the connection, never another table the tree would select.
        EXPECT_EQ(u.tree->SelectedItem()->Key(), u.connection);
        EXPECT_EQ(u.boxText("txtTbl"), name);
        u.pressButton("optStart");
        ASSERT_TRUE(QTest::qWaitFor([&] { return u.designer(); }));
        EXPECT_EQ(u.designer()->windowTitle(), QStringLiteral("Export to new table ") + name);
        u.designer()->parentWidget()->close();
        ASSERT_TRUE(u.waitForState(frmExport::DefiningDestination, 5000));
        EXPECT_EQ(sqliteRows(u.file, tables), tablesBefore);
    }
}

// The destination's connection cannot begin a transaction (a statement
// typed into it began one of its own): the user is told so before anything
// is made. No makes nothing; Yes copies, and Stop says what became of the
// records: a new table is dropped, records added to a table stay.
TEST(RecordCopy, ADestinationWithoutATransactionIsToldBeforeAnythingIsMade) {
    RecordCopyUser u(teaStatements(60) +
                     QStringList{QStringLiteral(
                         "CREATE TABLE Shelf (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Price "
                         "DOUBLE, Stock INTEGER, Origin VARCHAR(30), Note VARCHAR(60))")});
    ASSERT_TRUE(u.window);
    // (Without a transaction the engine's table of key counters, made with
    // the new table's AutoNumber, stays.)
    const QString tables = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name <> "
                                          "'sqlite_sequence' ORDER BY name");
    const QList<QStringList> tablesBefore = sqliteRows(u.file, tables);
    const QList<QStringList> teaBefore = teaRows(u.file);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    const ado::ConnectionPtr program = tessary::gTree()->Connection(1).AdoConnection();
    program->Execute(QStringLiteral("BEGIN"));

    // At the designer's OK, before anything is made. No: nothing is made,
    // the designer stays open; closed, the window waits for a destination.
    u.select(u.connection);
    u.typeTableName(QStringLiteral("Tea raw"));
    u.pressButton("optStart");
    MessageBoxSeen told;
    u.user.answerMessage(forms::vbNo, readMessageBox(told));
    u.acceptDesigner();
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("The destination cannot begin a transaction:")))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.endsWith(QStringLiteral("Do you want to copy all the same?")));
    EXPECT_EQ(told.icon, QMessageBox::Warning);
    ASSERT_TRUE(u.designer());
    EXPECT_EQ(u.copyWindow()->state(), frmExport::Blocked);
    EXPECT_FALSE(u.node(u.table(QStringLiteral("Tea raw"))));
    u.designer()->parentWidget()->close();
    ASSERT_TRUE(u.waitForState(frmExport::DefiningDestination, 5000));

    // Yes: the copy goes; Stop drops the new table it made.
    u.typeTableName(QStringLiteral("Tea raw"));
    u.pressButton("optStart");
    u.user.answerMessage(forms::vbYes);
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    MessageBoxSeen stopped;
    u.user.answerMessage(forms::vbNo, readMessageBox(stopped));
    u.pressButton("optStop");
    EXPECT_EQ(stopped.text, QStringLiteral("Export cancelled without a transaction: the new table "
                                           "was dropped\n\nDo you want to exit export?"));
    EXPECT_FALSE(u.node(u.table(QStringLiteral("Tea raw"))));

    // Into an existing table, the records written stay.
    u.click(u.table(QStringLiteral("Shelf")));
    u.pressButton("optStart");
    u.user.answerMessage(forms::vbYes);
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    u.user.answerMessage(forms::vbNo, readMessageBox(stopped));
    u.pressButton("optStop");
    EXPECT_EQ(stopped.text, QStringLiteral("Export stopped without a transaction: the 60 records "
                                           "written stay in the table\n\nDo you want to exit "
                                           "export?"));
    program->Execute(QStringLiteral("COMMIT"));
    EXPECT_EQ(sqliteRows(u.file, tables), tablesBefore);
    EXPECT_EQ(teaRows(u.file, QStringLiteral("Shelf")), teaBefore);
    EXPECT_EQ(teaRows(u.file), teaBefore);
}

// A finished copy waiting for Commit or Roll back, and its source window
// closed (Table > Close), the program quit, or the copy window's own close
// box: each asks the same question. Yes commits, No rolls back, Cancel keeps
// the window and the copy waiting; the destination is read before and after.
TEST(RecordCopy, ClosingAfterAFinishedCopyAsksToCommitOrRollBack) {
    enum class Closer { SourceWindow, Quit, CopyWindow };
    struct Case {
        const char *name;
        Closer closer;
        int answer;
    };
    const Case cases[] = {
        {"source window, Cancel", Closer::SourceWindow, forms::vbCancel},
        {"source window, Yes", Closer::SourceWindow, forms::vbYes},
        {"source window, No", Closer::SourceWindow, forms::vbNo},
        {"Quit, Cancel", Closer::Quit, forms::vbCancel},
        {"Quit, Yes", Closer::Quit, forms::vbYes},
        {"Quit, No", Closer::Quit, forms::vbNo},
        {"copy window, Yes", Closer::CopyWindow, forms::vbYes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordCopyUser u(teaStatements(300));
        ASSERT_TRUE(u.window);
        const QString key = u.table(QStringLiteral("Tea"));
        const QList<QStringList> teaBefore = teaRows(u.file);
        const QString name = QStringLiteral("Tea kept");
        const QString tables = QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                              "'table' AND name <> 'sqlite_sequence' ORDER BY "
                                              "name");
        const QList<QStringList> tablesBefore = sqliteRows(u.file, tables);
        tessary::frmTab *source = u.exportFrom(key);
        ASSERT_TRUE(source);
        const QPointer<tessary::frmTab> sourceAlive(source);
        u.copyIntoNewTable(name);
        ASSERT_TRUE(u.waitForState(frmExport::Transferred));

        MessageBoxSeen asked;
        u.user.answerMessage(c.answer, readMessageBox(asked));
        switch (c.closer) {
        case Closer::SourceWindow:
            tessary::gTree()->SelectNode(vb::Variant(key));
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuTable"), QStringLiteral("mnuTClose")});
            break;
        case Closer::Quit:
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
            break;
        case Closer::CopyWindow:
            u.copyWindow()->parentWidget()->close();
            break;
        }
        QApplication::processEvents();
        // The answer's commit or rollback is made as a job.
        ASSERT_TRUE(u.waitSettled());
        EXPECT_EQ(asked.text, QStringLiteral("The records have been transferred but not "
                                             "committed.\n\nDo you want to commit them? No "
                                             "rolls the export back."));
        EXPECT_EQ(asked.title, QStringLiteral("Export from Tea"));
        if (c.answer == forms::vbCancel) {
            // Nothing closed; the copy still waits, its records not committed.
            EXPECT_TRUE(sourceAlive && sourceAlive->isVisible());
            EXPECT_TRUE(u.window->isVisible());
            ASSERT_TRUE(u.copyWindow());
            EXPECT_EQ(u.copyWindow()->state(), frmExport::Transferred);
            EXPECT_EQ(sqliteRows(u.file, tables), tablesBefore) << "others see no new table yet";
            MessageBoxSeen done;
            u.user.answerMessage(forms::vbNo, readMessageBox(done));
            u.pressButton("optStart");
            EXPECT_EQ(done.text, QStringLiteral("Export completed: 300 records written.\n\nDo "
                                                "you want to exit export?"));
            EXPECT_EQ(teaRows(u.file, name), teaBefore);
        } else if (c.answer == forms::vbYes) {
            EXPECT_EQ(teaRows(u.file, name), teaBefore);
        } else {
            EXPECT_EQ(sqliteRows(u.file, tables), tablesBefore);
        }
        if (c.answer != forms::vbCancel && c.closer == Closer::SourceWindow) {
            EXPECT_FALSE(sourceAlive);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !u.copyWindow(); }));
        }
        if (c.answer != forms::vbCancel && c.closer == Closer::Quit) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }))
                << "the program asked and stayed";
        }
        EXPECT_EQ(teaRows(u.file), teaBefore);
    }
}

// The user clicks the source's node once more (which starts editing its
// name once the double click's time is over), leaves the name as it is and
// copies the table: Table > Export selects the connection, which ends the
// edit. The name typed nowhere changes no parameter of the connection, so
// File > Quit asks nothing, and no connection file is written.
TEST(RecordCopy, ACopyChangesNoConnectionParameterAndQuitAsksNothing) {
    RecordCopyUser u;
    ASSERT_TRUE(u.window);
    const QString source = u.table(QStringLiteral("Tea"));
    const QString title = u.node(u.connection)->Text();
    ASSERT_TRUE(u.open(source));
    u.click(source);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return edit && u.tree->isAncestorOf(edit);
    })) << "no edit of the name started";
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTExport")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.copyWindow() && u.copyWindow()->isVisible(); }));
    EXPECT_EQ(u.copyWindow()->windowTitle(), QStringLiteral("Export from Tea"));
    EXPECT_EQ(u.tree->SelectedItem()->Key(), u.connection);
    EXPECT_EQ(u.node(u.connection)->Text(), title);
    EXPECT_TRUE(u.node(source));

    u.copyIntoNewTable(QStringLiteral("Tea copy"));
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    MessageBoxSeen done;
    u.user.answerMessage(forms::vbYes, readMessageBox(done));
    u.pressButton("optStart");
    EXPECT_EQ(done.text, QStringLiteral("Export completed: 450 records written.\n\nDo you want to "
                                        "exit export?"));
    EXPECT_EQ(teaRows(u.file, QStringLiteral("Tea copy")), teaRows(u.file));
    EXPECT_EQ(u.node(u.connection)->Text(), title);

    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }))
        << "the program asked and stayed";
    EXPECT_EQ(QDir(QFileInfo(u.file).path()).entryList({QStringLiteral("*.conn")}, QDir::Files),
              QStringList());
}

// A destination that refuses the commit (a deferred foreign key is checked
// only then): the refusal is shown, the copy taken back, the destination's
// table as it was and its file free for others again.
TEST(RecordCopy, ACommitTheDestinationRefusesIsReportedAndTakenBack) {
    RecordCopyUser u(teaStatements(60) +
                     QStringList{QStringLiteral("CREATE TABLE Bin (Id INTEGER PRIMARY KEY)"),
                                 QStringLiteral("INSERT INTO Bin VALUES (1), (2), (3)"),
                                 QStringLiteral("CREATE TABLE Shelf (Id INTEGER PRIMARY KEY, Name "
                                                "VARCHAR(40), Stock INTEGER REFERENCES Bin (Id) "
                                                "DEFERRABLE INITIALLY DEFERRED)"),
                                 QStringLiteral("INSERT INTO Shelf VALUES (1000, 'kept', 1)")});
    ASSERT_TRUE(u.window);
    const QString shelf = QStringLiteral("SELECT Id, Name, Stock FROM Shelf ORDER BY Id");
    const QList<QStringList> shelfBefore = sqliteRows(u.file, shelf);
    const QList<QStringList> sourceRows = teaRows(u.file);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.click(u.table(QStringLiteral("Shelf")));
    const MessageBoxSeen refused = u.copyRefusedAtCommit();
    EXPECT_TRUE(refused.text.startsWith(
        QStringLiteral("The destination refused to commit the export:\n\n")))
        << refused.text.toStdString();
    EXPECT_TRUE(refused.text.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive))
        << refused.text.toStdString();
    EXPECT_TRUE(refused.text.endsWith(
        QStringLiteral("Export refused and rolled back.\n\nDo you want to exit export?")))
        << refused.text.toStdString();
    // The status bar shows it whole.
    const QStatusBar *bar = u.copyWindow()->findChild<QStatusBar *>(QStringLiteral("sbr1"));
    EXPECT_LT(bar->fontMetrics().horizontalAdvance(u.status()), bar->contentsRect().width() - 8);
    EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);
    u.grab("recordcopy_commitrefused");

    // Nothing of the copy stays, and the connection is out of its transaction:
    // another writer gets at the file at once.
    EXPECT_EQ(tessary::gTree()->Connection(1).AdoConnection()->transactionLevel(), 0);
    EXPECT_EQ(sqliteRows(u.file, shelf), shelfBefore);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(u.file.toUtf8().constData(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Bin VALUES (99)", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
    EXPECT_EQ(teaRows(u.file), sourceRows);
}

// Into a folder of text files: the new table is a file named after the
// table typed, every record is a line as the folder's Schema.ini describes
// it (texts with quotes, delimiters and line breaks quoted, numbers, dates,
// NULLs left empty), the AutoNumber the designer proposes is a plain number
// there, and nothing of the engine's own becomes a file. The folder opened
// again shows the same rows.
TEST(RecordCopy, IntoAFolderOfTextFilesEveryRecordIsALineOfTheNewFile) {
    RecordCopyUser u({QStringLiteral("CREATE TABLE Mixed (Id INTEGER PRIMARY KEY, Name "
                                     "VARCHAR(40), Price DOUBLE, Born DATE, Note VARCHAR(60))"),
                      QStringLiteral("INSERT INTO Mixed VALUES (1, 'Ann', 1.5, '2001-02-03', "
                                     "'plain'), (2, 'Weber, \"Jo\"', NULL, NULL, 'line one' || "
                                     "char(10) || 'line two'), (3, NULL, -2.25, '1999-12-31', "
                                     "'semi;colon' || char(9) || 'tab')")});
    ASSERT_TRUE(u.window);
    const QString folder = u.program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    u.window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
    const forms::NodePtr text = u.tree->Nodes().find(tessary::RootKey)->Child()->LastSibling();
    ASSERT_TRUE(text && text->Key() != u.connection);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Mixed"))));
    u.select(text->Key());
    u.typeTableName(QStringLiteral("mixed"));
    u.pressButton("optStart");
    EXPECT_EQ(u.boxText("txtTbl"), QStringLiteral("mixed#txt")) << "a bare name is a .txt file";
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    MessageBoxSeen done;
    u.user.answerMessage(forms::vbNo, readMessageBox(done));
    u.pressButton("optStart");
    EXPECT_EQ(
        done.text,
        QStringLiteral("Export completed: 3 records written.\n\nDo you want to exit export?"));

    const QByteArray expected = "Id,Name,Price,Born,Note\n"
                                "1,Ann,1.5,2001-02-03,plain\n"
                                "2,\"Weber, \"\"Jo\"\"\",,,\"line one\nline two\"\n"
                                "3,,-2.25,1999-12-31,semi;colon\ttab\n";
    EXPECT_EQ(testsupport::fileBytes(folder + QStringLiteral("/mixed.txt")), expected);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
              (QStringList{QStringLiteral("mixed.txt"), QStringLiteral("Schema.ini")}));
    const QByteArray ini = testsupport::fileBytes(folder + QStringLiteral("/Schema.ini"));
    // SQLite's INTEGER holds 64 bits: so does the file's column.
    EXPECT_TRUE(ini.contains("Col1=\"Id\" BigInt\n")) << ini.toStdString();

    auto again = std::make_shared<ado::Connection>();
    again->Open(
        QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text").arg(folder));
    // The dates read back are dates, shown as the program shows them.
    const auto day = [](int y, int m, int d) {
        return vb::CStr(vb::Variant(vb::fromQDate(QDate(y, m, d))));
    };
    EXPECT_EQ(connectionRows(again, QStringLiteral("SELECT * FROM [mixed#txt] ORDER BY Id")),
              (QList<QStringList>{{"1", "Ann", "1.5", day(2001, 2, 3), "plain"},
                                  {"2", "Weber, \"Jo\"", "", "", "line one\nline two"},
                                  {"3", "", "-2.25", day(1999, 12, 31), "semi;colon\ttab"}}));
}

// Into an existing table of each kind of text file: the records are
// appended in the file's own form, delimiters, quotes and line breaks
// quoted, numbers and dates as its section says, NULLs empty.
struct TextAppendCase {
    const char *what = "";
    const char *file = "";
    QByteArray before{};
    QByteArray schemaIni{}; // the whole Schema.ini, empty for none
    QByteArray appended{};
};

void PrintTo(const TextAppendCase &c, std::ostream *os) {
    *os << c.what;
}

class RecordCopyIntoTextFiles : public testing::TestWithParam<TextAppendCase> {};

TEST_P(RecordCopyIntoTextFiles, AppendsEveryRecordInTheFilesOwnForm) {
    const TextAppendCase &c = GetParam();
    RecordCopyUser u({QStringLiteral("CREATE TABLE Small (Id INTEGER, Name VARCHAR(40), Price "
                                     "DOUBLE, Day DATE)"),
                      QStringLiteral("INSERT INTO Small VALUES (1, 'Ann, \"A\"', 1.5, "
                                     "'2001-02-03'), (2, NULL, NULL, NULL), (3, 'two' || char(10) "
                                     "|| 'lines;' || char(9) || 'x', -2.25, '1999-12-31')")});
    ASSERT_TRUE(u.window);
    const QString folder = u.program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + u'/' + QLatin1String(c.file);
    ASSERT_TRUE(testsupport::writeFileBytes(file, c.before));
    if (!c.schemaIni.isEmpty()) {
        ASSERT_TRUE(
            testsupport::writeFileBytes(folder + QStringLiteral("/Schema.ini"), c.schemaIni));
    }
    u.window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
    const forms::NodePtr text = u.tree->Nodes().find(tessary::RootKey)->Child()->LastSibling();
    ASSERT_TRUE(text && text->Key() != u.connection);
    const QString table = QString::fromLatin1(c.file).replace(u'.', u'#');
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Small"))));
    u.click(tablewindowtest::keyOf({text->Key(), QStringLiteral("Tables"), table}));
    EXPECT_EQ(u.boxText("txtTbl"), table);
    u.pressButton("optStart");
    ASSERT_TRUE(u.designer());
    EXPECT_EQ(u.designer()->windowTitle(), QStringLiteral("Append to ") + table);
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    u.user.answerMessage(forms::vbNo);
    u.pressButton("optStart");
    EXPECT_EQ(testsupport::fileBytes(file), c.before + c.appended);

    // Read again from the folder, the records are the source's; the dates
    // are dates, shown as the program shows them.
    auto again = std::make_shared<ado::Connection>();
    again->Open(
        QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text").arg(folder));
    const auto day = [](int y, int m, int d) {
        return vb::CStr(vb::Variant(vb::fromQDate(QDate(y, m, d))));
    };
    EXPECT_EQ(connectionRows(again, QStringLiteral("SELECT Id, Name, Price, Day FROM [%1] WHERE "
                                                   "Id > 0 ORDER BY Id")
                                        .arg(table)),
              (QList<QStringList>{{"1", "Ann, \"A\"", "1.5", day(2001, 2, 3)},
                                  {"2", "", "", ""},
                                  {"3", "two\nlines;\tx", "-2.25", day(1999, 12, 31)}}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RecordCopyIntoTextFiles,
    testing::Values(
        TextAppendCase{.what = "CsvWithAHeader",
                       .file = "small.csv",
                       .before = "Id,Name,Price,Day\n0,zero,0.5,2000-01-01\n",
                       .appended = "1,\"Ann, \"\"A\"\"\",1.5,2001-02-03\n2,,,\n"
                                   "3,\"two\nlines;\tx\",-2.25,1999-12-31\n"},
        TextAppendCase{.what = "TabsWithoutASection",
                       .file = "small.txt",
                       .before = "Id\tName\tPrice\tDay\n0\tzero\t0.5\t2000-01-01\n",
                       .appended = "1\t\"Ann, \"\"A\"\"\"\t1.5\t2001-02-03\n2\t\t\t\n"
                                   "3\t\"two\nlines;\tx\"\t-2.25\t1999-12-31\n"},
        TextAppendCase{.what = "TabsWithASection",
                       .file = "small.tab",
                       .before = "Id\tName\tPrice\tDay\r\n",
                       .schemaIni = "[small.tab]\r\nFormat=TabDelimited\r\nColNameHeader=True\r\n"
                                    "Col1=Id Long\r\nCol2=Name Text Width 40\r\n"
                                    "Col3=Price Double\r\nCol4=Day DateTime\r\n",
                       // A DateTime column of a file without dates of its own
                       // writes a day's time too.
                       .appended = "1\t\"Ann, \"\"A\"\"\"\t1.5\t2001-02-03 00:00:00\r\n"
                                   "2\t\t\t\r\n"
                                   "3\t\"two\nlines;\tx\"\t-2.25\t1999-12-31 00:00:00\r\n"},
        TextAppendCase{.what = "DatDelimited",
                       .file = "small.dat",
                       .before = "0;zero;0,5;01.01.00\n",
                       .schemaIni = "[small.dat]\nFormat=Delimited(;)\nColNameHeader=False\n"
                                    "DecimalSymbol=,\nCol1=Id Long\nCol2=Name Text\n"
                                    "Col3=Price Double\nCol4=Day Date(dd.mm.yy)\n",
                       .appended = "1;\"Ann, \"\"A\"\"\";1,5;03.02.01\n2;;;\n"
                                   "3;\"two\nlines;\tx\";-2,25;31.12.99\n"}),
    [](const auto &info) { return std::string(info.param.what); });

// Into an existing fixed-width file: each record is a line of the widths its
// section gives; a record holding a line break or a value wider than its
// column is refused with the column's name, and skipping it leaves the
// others in the file.
TEST(RecordCopy, IntoAFixedWidthFileEveryRecordFitsItsColumnsOrIsRefused) {
    RecordCopyUser u({QStringLiteral("CREATE TABLE Small (Id INTEGER, Name VARCHAR(40))"),
                      QStringLiteral("INSERT INTO Small VALUES (1, 'Ann'), (2, 'two' || char(10) "
                                     "|| 'lines'), (3, NULL), (4, 'Much too long'), (5, 'Eve')")});
    ASSERT_TRUE(u.window);
    const QString folder = u.program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/stock.dat");
    ASSERT_TRUE(testsupport::writeFileBytes(file, "0000Zero      \n"));
    ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/Schema.ini"),
                                            "[stock.dat]\nFormat=FixedLength\nColNameHeader=False\n"
                                            "Col1=Id Long Width 4\nCol2=Name Text Width 10\n"));
    u.window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
    const forms::NodePtr text = u.tree->Nodes().find(tessary::RootKey)->Child()->LastSibling();
    ASSERT_TRUE(text && text->Key() != u.connection);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Small"))));
    u.click(tablewindowtest::keyOf(
        {text->Key(), QStringLiteral("Tables"), QStringLiteral("stock#dat")}));
    // As a user does, once the tree has read what the click showed.
    ASSERT_TRUE(u.waitSettled());
    u.pressButton("optStart");
    ASSERT_TRUE(u.designer());
    MessageBoxSeen refused;
    u.user.answerMessage(forms::vbOK, readMessageBox(refused));
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::PausedOnBadRecord));
    EXPECT_TRUE(refused.text.contains(QStringLiteral("Name holds a line break")))
        << refused.text.toStdString();
    u.chooseErrorAction(QStringLiteral("Skip all bad records"));
    u.pressButton("optStart");
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    EXPECT_EQ(u.status(), QStringLiteral("2 bad records during export"));
    u.user.answerMessage(forms::vbNo);
    u.pressButton("optStart");
    EXPECT_EQ(testsupport::fileBytes(file), QByteArray("0000Zero      \n0001Ann       \n"
                                                       "0003          \n0005Eve       \n"));

    auto again = std::make_shared<ado::Connection>();
    again->Open(
        QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text").arg(folder));
    EXPECT_EQ(connectionRows(again, QStringLiteral("SELECT * FROM [stock#dat] ORDER BY Id")),
              (QList<QStringList>{{"0", "Zero"}, {"1", "Ann"}, {"3", ""}, {"5", "Eve"}}));
}

// Between engines: a SQLite table into a new PostgreSQL table, and a
// PostgreSQL table into an existing MariaDB table.
class RecordCopyServers : public testing::Test {
protected:
    void SetUp() override {
        if (!pg.open())
            GTEST_SKIP() << "no PostgreSQL; run under scripts/servers.sh";
    }
    enginetest::EngineConnection pg{enginetest::engines[1]};
};

// Both servers: PostgreSQL beside MariaDB, one the source, the other the
// destination.
class RecordCopyTwoServers : public RecordCopyServers {
protected:
    void SetUp() override {
        RecordCopyServers::SetUp();
        if (IsSkipped())
            return;
        if (!maria.open())
            GTEST_SKIP() << "no MariaDB; run under scripts/servers.sh";
    }
    // The tree with both connections, PostgreSQL's first, and the record
    // copy opened from its table `table` selected in the tree (the levels
    // above the tables are loaded on the way).
    bool exportFromPostgres(RecordCopyUser &u, const QString &table) {
        tessary::MakeTree(QString(), QString(), QStringLiteral("pg"), pg.connection);
        tessary::MakeTree(QString(), QString(), QStringLiteral("maria"), maria.connection);
        const QString source =
            tablewindowtest::keyOf({QStringLiteral("Z2"), pg.database(), QStringLiteral("public"),
                                    QStringLiteral("Tables"), table});
        tessary::gTree()->SelectNode(vb::Variant(source));
        return u.exportFrom(source);
    }
    enginetest::EngineConnection maria{enginetest::engines[2]};
};

TEST_F(RecordCopyServers, SqliteToANewPostgresTable) {
    RecordCopyUser u(teaStatements(300));
    ASSERT_TRUE(u.window);
    tessary::MakeTree(QString(), QString(), QStringLiteral("pg"), pg.connection);
    const QString pgBranch =
        tablewindowtest::keyOf({QStringLiteral("Z2"), pg.database(), QStringLiteral("public")});
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.expand(tablewindowtest::keyOf({QStringLiteral("Z2"), pg.database()}));
    u.click(pgBranch);
    EXPECT_EQ(u.boxText("txtSchema"), QStringLiteral("public"));
    const QString name = QStringLiteral("Tea \"pg\".Öl");
    u.typeTableName(name);
    u.pressButton("optStart");
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    u.user.answerMessage(forms::vbNo);
    u.pressButton("optStart");
    const QList<QStringList> copied = connectionRows(
        pg.connection, QStringLiteral("SELECT \"Id\", \"Name\", \"Stock\", \"Origin\", \"Note\" "
                                      "FROM public.\"Tea \"\"pg\"\".Öl\" ORDER BY \"Id\""));
    const QList<QStringList> expected = sqliteRows(
        u.file, QStringLiteral("SELECT Id, Name, Stock, Origin, Note FROM Tea ORDER BY Id"));
    EXPECT_EQ(copied.size(), 300);
    EXPECT_EQ(copied, expected);
}

// PostgreSQL checks a deferred unique constraint at the commit and refuses
// it: the copy is reported and taken back, the table holds what it held,
// and the connection commits what is done on it afterwards again.
TEST_F(RecordCopyServers, ACommitPostgresRefusesIsReportedAndTakenBack) {
    pg.connection->Execute(QStringLiteral(
        "CREATE TABLE shelf (\"Id\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(40), \"Origin\" "
        "VARCHAR(30), CONSTRAINT one_origin UNIQUE (\"Origin\") DEFERRABLE INITIALLY DEFERRED)"));
    pg.connection->Execute(QStringLiteral("INSERT INTO shelf VALUES (1000, 'kept', 'Nowhere')"));
    const QString shelf = QStringLiteral("SELECT * FROM shelf ORDER BY \"Id\"");
    const QList<QStringList> before = connectionRows(pg.connection, shelf);
    RecordCopyUser u(teaStatements(30));
    ASSERT_TRUE(u.window);
    tessary::MakeTree(QString(), QString(), QStringLiteral("pg"), pg.connection);
    const QString tables = tablewindowtest::keyOf(
        {QStringLiteral("Z2"), pg.database(), QStringLiteral("public"), QStringLiteral("Tables")});
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    tessary::gTree()->SelectNode(vb::Variant(tables));
    u.click(tablewindowtest::keyOf({tables, QStringLiteral("shelf")}));
    EXPECT_EQ(u.boxText("txtTbl"), QStringLiteral("shelf"));
    const MessageBoxSeen refused = u.copyRefusedAtCommit();
    EXPECT_TRUE(refused.text.contains(QStringLiteral("one_origin"))) << refused.text.toStdString();

    EXPECT_EQ(pg.connection->transactionLevel(), 0);
    EXPECT_EQ(connectionRows(pg.connection, shelf), before);
    // A row added now is committed at once: another session sees it.
    pg.connection->Execute(QStringLiteral("INSERT INTO shelf VALUES (1001, 'later', 'Elsewhere')"));
    auto other = std::make_shared<ado::Connection>();
    other->Open(pg.connectionString());
    EXPECT_EQ(connectionRows(other, QStringLiteral("SELECT \"Name\" FROM shelf ORDER BY \"Id\"")),
              (QList<QStringList>{{QStringLiteral("kept")}, {QStringLiteral("later")}}));
    other->Close();
}

// The same into a new MariaDB table, whose engine ends a transaction at
// CREATE TABLE; the place chosen is the connection itself or its database.
// Rollback and Stop leave no table, and the destination stays the database
// chosen: the catalog box says so, and the next Start makes the table
// there, never in another database of the server.
TEST_F(RecordCopyTwoServers, RollbackLeavesNoNewMariaDbTable) {
    // Another database of the server listed before the test's own, whose
    // branch is not read yet.
    const QString earlier = QStringLiteral("corvane_0_%1").arg(QCoreApplication::applicationPid());
    // The databases a copy could wrongly reach: the test's own, the one
    // listed before it and the server's own. Other tests make and drop
    // tables of their own databases on the same server meanwhile.
    const QString tables =
        QStringLiteral("SELECT table_schema, table_name FROM information_schema.tables WHERE "
                       "table_schema IN ('%1', '%2', 'sys') ORDER BY 1, 2")
            .arg(maria.database(), earlier);
    maria.connection->Execute(QStringLiteral("CREATE DATABASE `%1`").arg(earlier));
    maria.connection->Execute(QStringLiteral("CREATE TABLE `%1`.kept (id INT)").arg(earlier));
    const auto dropEarlier = qScopeGuard(
        [&] { maria.connection->Execute(QStringLiteral("DROP DATABASE `%1`").arg(earlier)); });
    const QList<QStringList> before = connectionRows(maria.connection, tables);
    for (const bool atConnection : {false, true}) {
        SCOPED_TRACE(atConnection ? "the connection chosen" : "its database chosen");
        RecordCopyUser u(teaStatements(300));
        ASSERT_TRUE(u.window);
        tessary::MakeTree(QString(), QString(), QStringLiteral("maria"), maria.connection);
        const QString connection = QStringLiteral("Z2");
        const QString database = tablewindowtest::keyOf({connection, maria.database()});
        ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
        // The user looks into the server's other databases first.
        u.expand(connection);
        for (const char *other : {"sys", "mysql"})
            u.expand(tablewindowtest::keyOf({connection, QLatin1String(other)}));
        u.expand(database);
        u.click(atConnection ? connection : database);
        EXPECT_EQ(u.boxText("txtCat"), maria.database());
        u.typeTableName(QStringLiteral("tea `new`"));
        for (const char *end : {"Rollback", "Stop"}) {
            SCOPED_TRACE(end);
            u.pressButton("optStart");
            u.acceptDesigner();
            if (QLatin1String(end) == QLatin1String("Rollback")) {
                ASSERT_TRUE(u.waitForState(frmExport::Transferred));
            } else {
                ASSERT_TRUE(u.waitForState(frmExport::Running, 5000) ||
                            u.waitForState(frmExport::Transferred));
            }
            u.user.answerMessage(forms::vbNo);
            u.pressButton("optStop");
            EXPECT_EQ(connectionRows(maria.connection, tables), before);
            EXPECT_EQ(u.boxText("txtCat"), maria.database());
            EXPECT_EQ(u.boxText("txtTbl"), QStringLiteral("tea `new`"));
        }
        u.grab(atConnection ? "recordcopy_maria_after_stop_connection"
                            : "recordcopy_maria_after_stop_database");
        // Started again, the copy makes its table in the database chosen.
        u.pressButton("optStart");
        u.acceptDesigner();
        ASSERT_TRUE(u.waitForState(frmExport::Transferred));
        u.user.answerMessage(forms::vbNo);
        u.pressButton("optStart");
        QList<QStringList> expected = before;
        expected << QStringList{maria.database(), QStringLiteral("tea `new`")};
        QList<QStringList> after = connectionRows(maria.connection, tables);
        std::sort(expected.begin(), expected.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, expected);
        for (const QString &db : {maria.database(), QStringLiteral("sys")})
            maria.connection->Execute(
                QStringLiteral("DROP TABLE IF EXISTS `%1`.`tea ``new```").arg(db));
    }
}

// Into another connection than the source's, the records are read and
// sent many steps at a time, the destination taking them while the next
// are read; the steps the user sees stay as they are. The copy waits on a
// record refused in a later step with exactly the records before it in the
// destination, and a pause finds exactly the records of the steps passed
// copied: as stored values to another SQLite file, as Variants to a server
// (PostgreSQL's bulk statement, MariaDB's rows of values under a savepoint).
struct BatchDestination {
    const char *name;
    int engine; // of enginetest::engines; -1: another SQLite file
};

class RecordCopyInBatches : public testing::TestWithParam<BatchDestination> {
protected:
    // MariaDB: databases hold the tables, with no schemas, and names are
    // quoted with backticks.
    bool mariaDb() const { return GetParam().engine == 2; }
    // A name in the destination engine's quotes.
    QString q(const char *name) const {
        const QChar quote = mariaDb() ? u'`' : u'"';
        return quote + QLatin1String(name) + quote;
    }
    QString shelfTable() const {
        return QStringLiteral("CREATE TABLE shelf (%1 INTEGER PRIMARY KEY CHECK (%1 <> 700), %2 "
                              "VARCHAR(40), %3 DOUBLE PRECISION, %4 INTEGER, %5 VARCHAR(30), %6 "
                              "VARCHAR(60))")
            .arg(q("Id"), q("Name"), q("Price"), q("Stock"), q("Origin"), q("Note"));
    }

    void SetUp() override {
        if (GetParam().engine < 0)
            return;
        server =
            std::make_unique<enginetest::EngineConnection>(enginetest::engines[GetParam().engine]);
        if (!server->open())
            GTEST_SKIP() << "no " << GetParam().name << "; run under scripts/servers.sh";
    }
    // Table > Export of the SQLite table Tea, into the existing shelf of the
    // second connection.
    tessary::frmTab *startCopy(RecordCopyUser &u) {
        QString tables;
        if (server) {
            server->connection->Execute(shelfTable());
            tessary::MakeTree(QString(), QString(), QStringLiteral("server"), server->connection);
            tables =
                mariaDb()
                    ? tablewindowtest::keyOf(
                          {QStringLiteral("Z2"), server->database(), QStringLiteral("Tables")})
                    : tablewindowtest::keyOf({QStringLiteral("Z2"), server->database(),
                                              QStringLiteral("public"), QStringLiteral("Tables")});
        } else {
            const QString file = QFileInfo(u.file).dir().filePath(QStringLiteral("shelf.sqlite"));
            sqlite3 *db = nullptr;
            sqlite3_open(file.toUtf8().constData(), &db);
            sqlite3_exec(db, shelfTable().toUtf8(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
            u.window->OpenJet(file, 0);
            tables = tablewindowtest::keyOf({QStringLiteral("Z2"), QStringLiteral("Tables")});
        }
        tessary::frmTab *source = u.exportFrom(u.table(QStringLiteral("Tea")));
        tessary::gTree()->SelectNode(vb::Variant(tables));
        u.click(tablewindowtest::keyOf({tables, QStringLiteral("shelf")}));
        EXPECT_EQ(u.boxText("txtTbl"), QStringLiteral("shelf"));
        u.pressButton("optStart");
        return source;
    }
    // The ids in the destination, as the copy's own transaction sees them.
    QList<QStringList> shelfIds() {
        return connectionRows(tessary::gTree()->Connection(2).AdoConnection(),
                              QStringLiteral("SELECT %1 FROM shelf ORDER BY %1").arg(q("Id")));
    }
    static QList<QStringList> ids(int from, int to, int without = 0) {
        QList<QStringList> rows;
        for (int i = from; i <= to; ++i)
            if (i != without)
                rows << QStringList{QString::number(i)};
        return rows;
    }
    QList<QStringList> shelfRows() {
        return connectionRows(tessary::gTree()->Connection(2).AdoConnection(),
                              QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM shelf ORDER BY %1")
                                  .arg(q("Id"), q("Name"), q("Stock"), q("Origin"), q("Note")));
    }
    static QList<QStringList> teaSource(const QString &file, int without = 0) {
        return sqliteRows(file, QStringLiteral("SELECT Id, Name, Stock, Origin, Note FROM Tea "
                                               "WHERE Id <> %1 ORDER BY Id")
                                    .arg(without));
    }
    std::unique_ptr<enginetest::EngineConnection> server;
};

TEST_P(RecordCopyInBatches, ARecordRefusedInALaterStepIsTheOneTheCopyWaitsOn) {
    RecordCopyUser u(teaStatements(3000));
    ASSERT_TRUE(u.window);
    tessary::frmTab *source = startCopy(u);
    ASSERT_TRUE(source);
    ASSERT_NO_FATAL_FAILURE(u.acceptAndWaitOnACheckRefusal());
    // The records before the refused one are in, none after it, and the
    // bar stands on them.
    EXPECT_EQ(shelfIds(), ids(1, 699));
    EXPECT_EQ(u.progress()->value(), 699);
    // The source window shows the refused record.
    forms::FlexGrid *grid = tablewindowtest::gridOf(source);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->TextMatrix(grid->Row(), grid->FixedCols()), QStringLiteral("700"));
    u.grab((QStringLiteral("recordcopy_batches_badrecord_") + QLatin1String(GetParam().name))
               .toUtf8()
               .constData());

    u.skipTheBadRecordAndCommit();
    EXPECT_EQ(shelfRows(), teaSource(u.file, 700));
}

TEST_P(RecordCopyInBatches, APauseFindsTheRecordsOfTheStepsPassedCopiedAndNoMore) {
    RecordCopyUser u(teaStatements(3000));
    ASSERT_TRUE(u.window);
    startCopy(u);
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Running, 5000));
    const int pressedAt = u.progress()->value();
    u.pressButton("optPause");
    ASSERT_TRUE(u.waitForState(frmExport::Paused));
    const int passed = u.progress()->value();
    EXPECT_EQ(passed, pressedAt + 201);
    ASSERT_LT(passed, 699) << "paused after the refused record";
    EXPECT_EQ(shelfIds(), ids(1, passed));

    u.user.answerMessage(forms::vbOK);
    u.pressButton("optStart");
    ASSERT_TRUE(u.waitForState(frmExport::PausedOnBadRecord));
    EXPECT_EQ(shelfIds(), ids(1, 699));
    u.skipTheBadRecordAndCommit();
    EXPECT_EQ(shelfRows(), teaSource(u.file, 700));
}

// The main window's caption tells, at every step, the part of the records
// done that the bar shows, also when the bar goes back to a refused record
// found in a later step and after the copy goes on.
TEST_P(RecordCopyInBatches, TheCaptionTellsThePercentageTheBarShows) {
    RecordCopyUser u(teaStatements(3000));
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(startCopy(u));
    const QString ownCaption = u.window->windowTitle();
    const QRegularExpression percent(QStringLiteral(" - Export (\\d+)%$"));
    struct Seen {
        int caption;
        int bar;
    };
    std::vector<Seen> seen;
    auto barPercent = [&] {
        const QProgressBar *bar = u.progress();
        return int(std::lround(100.0 * bar->value() / std::max(1, bar->maximum())));
    };
    const QMetaObject::Connection watch =
        QObject::connect(u.window, &QWidget::windowTitleChanged, u.window, [&](const QString &t) {
            const QRegularExpressionMatch m = percent.match(t);
            if (m.hasMatch())
                seen.push_back({m.captured(1).toInt(), barPercent()});
        });
    ASSERT_NO_FATAL_FAILURE(u.acceptAndWaitOnACheckRefusal());
    // Waiting on the refused record, the caption is the window's own.
    EXPECT_EQ(u.window->windowTitle(), ownCaption);
    u.skipTheBadRecordAndCommit();
    QObject::disconnect(watch);
    ASSERT_GE(seen.size(), 3u);
    for (const Seen &s : seen)
        EXPECT_EQ(s.caption, s.bar);
    EXPECT_EQ(u.window->windowTitle(), ownCaption);
}

INSTANTIATE_TEST_SUITE_P(Destinations, RecordCopyInBatches,
                         testing::Values(BatchDestination{"AnotherSqliteFile", -1},
                                         BatchDestination{"PostgreSQL", 1},
                                         BatchDestination{"MariaDB", 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// Values that the source's declared types would read narrower than they
// are stored (digits beyond a currency's four or a Single's, a number in a
// Boolean column, a time to the microsecond) arrive as they are stored.
class RecordCopyExactValues : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        if (!server.open())
            GTEST_SKIP() << "no " << GetParam().name << "; run under scripts/servers.sh";
    }
    enginetest::EngineConnection server{GetParam()};
};

TEST_P(RecordCopyExactValues, StoredValuesArriveAsTheyAreStored) {
    const bool maria = QLatin1String(GetParam().name) == QLatin1String("MariaDB");
    RecordCopyUser u{QStringList{
        QStringLiteral("CREATE TABLE Till (Id INTEGER PRIMARY KEY, Amount MONEY, Ratio SINGLE, "
                       "Flag BOOLEAN, Stamp DATETIME)"),
        QStringLiteral("INSERT INTO Till VALUES (1, 1.23456, 1.00000001, 5, '2020-01-02 "
                       "03:04:05.123456'), (2, 2.5, 0.5, 1, '2020-01-02 03:04:05')")}};
    ASSERT_TRUE(u.window);
    const QChar q = maria ? u'`' : u'"';
    auto n = [&](const char *name) { return q + QLatin1String(name) + q; };
    server.connection->Execute(
        QStringLiteral("CREATE TABLE till (%1 INTEGER PRIMARY KEY, %2 DOUBLE PRECISION, %3 DOUBLE "
                       "PRECISION, %4 INTEGER, %5 %6)")
            .arg(n("Id"), n("Amount"), n("Ratio"), n("Flag"), n("Stamp"),
                 maria ? QStringLiteral("DATETIME(6)") : QStringLiteral("TIMESTAMP(6)")));
    tessary::MakeTree(QString(), QString(), QStringLiteral("server"), server.connection);
    const QString tables =
        maria ? tablewindowtest::keyOf(
                    {QStringLiteral("Z2"), server.database(), QStringLiteral("Tables")})
              : tablewindowtest::keyOf({QStringLiteral("Z2"), server.database(),
                                        QStringLiteral("public"), QStringLiteral("Tables")});
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Till"))));
    tessary::gTree()->SelectNode(vb::Variant(tables));
    u.click(tablewindowtest::keyOf({tables, QStringLiteral("till")}));
    u.pressButton("optStart");
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    u.user.answerMessage(forms::vbNo);
    u.pressButton("optStart");

    const QString stamp = maria ? QStringLiteral("DATE_FORMAT(%1, '%Y-%m-%d %H:%i:%s.%f')")
                                : QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.US')");
    EXPECT_EQ(connectionRows(
                  server.connection,
                  QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM till ORDER BY %1")
                      .arg(n("Id"), n("Amount"), n("Ratio"), n("Flag"), stamp.arg(n("Stamp")))),
              (QList<QStringList>{{"1", "1.23456", "1.00000001", "5", "2020-01-02 03:04:05.123456"},
                                  {"2", "2.5", "0.5", "1", "2020-01-02 03:04:05.000000"}}));
    // The source is as it was.
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT typeof(Amount), Amount, Flag, Stamp FROM "
                                                "Till ORDER BY Id")),
              (QList<QStringList>{{"real", "1.23456", "5", "2020-01-02 03:04:05.123456"},
                                  {"real", "2.5", "1", "2020-01-02 03:04:05"}}));
}

INSTANTIATE_TEST_SUITE_P(Servers, RecordCopyExactValues,
                         testing::Values(enginetest::engines[1], enginetest::engines[2]),
                         enginetest::engineName);

// A value as a text that tells it apart from any other: Null, bytes in hex,
// a date and time in ISO form, a number with the shortest digits that read
// back as it (a decimal and the double it is equal to read alike).
QString exactText(const vb::Variant &v) {
    if (v.isNull() || v.isEmpty())
        return QStringLiteral("NULL");
    if (v.isArray())
        return QStringLiteral("0x") + QString::fromLatin1(v.bytes().toHex().toUpper());
    if (v.varType() == vb::vbDate)
        return vb::FormatText(v, QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    // A whole number beyond a double's 53 bits with all its digits.
    if (v.varType() == vb::vbDecimal && std::abs(vb::CDbl(v)) >= 9007199254740992.0)
        return vb::CStr(v);
    if (v.isNumeric()) {
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, vb::CDbl(v));
        return QString::fromLatin1(buffer, r.ptr - buffer);
    }
    return vb::CStr(v);
}

// The rows of a query, each value as the given text of it.
QList<QStringList> rowsAs(const ado::ConnectionPtr &c, const QString &sql,
                          QString (*textOf)(const vb::Variant &)) {
    QList<QStringList> rows;
    for (ado::RecordsetPtr rs = c->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (std::int32_t i = 0; i < rs->Fields()->Count(); ++i)
            row << textOf(rs->Fields()->Item(i)->Value());
        rows << row;
    }
    return rows;
}

QList<QStringList> exactRows(const ado::ConnectionPtr &c, const QString &sql) {
    return rowsAs(c, sql, exactText);
}

// Every table of a music store into new tables of each engine through
// Table > Export: the designer offers each exact number with the source's
// precision and scale, a precision and scale the user types are the ones
// the new column gets, and every value arrives as it was.
class RecordCopyNewTables : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        if (!server.open())
            GTEST_SKIP() << "no " << GetParam().name << "; run under scripts/servers.sh";
    }
    bool is(const char *engine) const { return QLatin1String(GetParam().name) == engine; }
    QString quoted(const QString &name) const {
        const QChar q = is("MariaDB") ? u'`' : u'"';
        return q + name + q;
    }
    // The precision and scale the engine gave a column of a new table.
    QStringList precisionAndScale(const QString &table, const QString &column) {
        if (is("SQLite")) {
            const QList<QStringList> declared = connectionRows(
                server.connection, QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE "
                                                  "name = '%2'")
                                       .arg(table, column));
            static const QRegularExpression numbers(QStringLiteral("\\((\\d+)\\s*,\\s*(\\d+)\\)"));
            const QRegularExpressionMatch m = declared.isEmpty()
                                                  ? QRegularExpressionMatch()
                                                  : numbers.match(declared.front().value(0));
            return m.hasMatch()
                       ? QStringList{m.captured(1), m.captured(2)}
                       : QStringList{declared.isEmpty() ? QString() : declared.front().value(0)};
        }
        const QList<QStringList> found = connectionRows(
            server.connection,
            QStringLiteral("SELECT numeric_precision, numeric_scale FROM "
                           "information_schema.columns WHERE table_name = '%1' AND column_name = "
                           "'%2'")
                .arg(table, column));
        return found.isEmpty() ? QStringList() : found.front();
    }
    // Where the new tables go: the connection itself on SQLite, its
    // database on MariaDB, the schema public on PostgreSQL.
    QString place() const {
        const QString connection = QStringLiteral("Z2");
        if (is("PostgreSQL"))
            return tablewindowtest::keyOf(
                {connection, server.database(), QStringLiteral("public")});
        if (is("MariaDB"))
            return tablewindowtest::keyOf({connection, server.database()});
        return connection;
    }
    enginetest::EngineConnection server{GetParam()};
};

TEST_P(RecordCopyNewTables, EveryTableArrivesValueForValueWithItsPrecisionAndScale) {
    RecordCopyUser u(testsupport::chinookShapedStatements());
    ASSERT_TRUE(u.window);
    tessary::MakeTree(QString(), QString(), QStringLiteral("destination"), server.connection);
    const ado::ConnectionPtr source = tessary::gTree()->Connection(1).AdoConnection();
    for (const QString &name : testsupport::chinookShapedTables()) {
        SCOPED_TRACE(name.toStdString());
        const QString copy = QStringLiteral("copy_") + name;
        ASSERT_TRUE(u.exportFrom(u.table(name)));
        if (is("PostgreSQL"))
            u.expand(tablewindowtest::keyOf({QStringLiteral("Z2"), server.database()}));
        u.click(place());
        u.typeTableName(copy);
        u.pressButton("optStart");
        ASSERT_TRUE(QTest::qWaitFor([&] { return u.designer(); }));
        tessary::frmStruct *designer = u.designer();
        tessary::grd &grid = *designer->grd1();
        auto row = [&](const QString &column) {
            for (int r = 1; r <= grid.Rows(); ++r)
                if (grid.Text(r, 1) == column)
                    return r;
            return 0;
        };
        // Every column's type by the names the designer lists first, never
        // the engine's own spelling nor the data layer's; a key that numbers
        // itself with SQLite's 64 bits by the engine's counter of 64 bits,
        // which no named type is (AutoNumber counts with 32).
        static const QStringList named{"Text",    "Memo",   "Boolean", "Byte",      "Integer",
                                       "Long",    "BigInt", "Single",  "Double",    "Currency",
                                       "Decimal", "Date",   "Binary",  "AutoNumber"};
        const QString counter =
            enginetest::PerEngine<QString>{QStringLiteral("AutoNumber"),
                                           QStringLiteral("_bigserial"),
                                           QStringLiteral("_bigint auto_increment")}
                .of(GetParam());
        for (int r = 1; r <= grid.Rows(); ++r)
            EXPECT_TRUE(named.contains(grid.Text(r, 2)) || grid.Text(r, 2) == counter)
                << grid.Text(r, 1).toStdString() << ": " << grid.Text(r, 2).toStdString();
        if (name == QLatin1String("Track")) {
            // The source's NUMERIC(10,2) and its bytes, as the designer
            // shows them.
            const int price = row(QStringLiteral("UnitPrice"));
            ASSERT_GT(price, 0);
            EXPECT_EQ(grid.Text(price, 2), QStringLiteral("Decimal"));
            EXPECT_EQ(grid.Text(price, 3), QStringLiteral("10"));
            EXPECT_EQ(grid.Text(price, 4), QStringLiteral("2"));
            EXPECT_EQ(grid.Text(row(QStringLiteral("Cover")), 2), QStringLiteral("Binary"));
            // SQLite's INTEGER holds 64 bits: another engine's column too.
            EXPECT_EQ(grid.Text(row(QStringLiteral("Milliseconds")), 2),
                      is("SQLite") ? QStringLiteral("Long") : QStringLiteral("BigInt"));
            u.grab((QStringLiteral("recordcopy_newtable_types_") + QLatin1String(GetParam().name))
                       .toUtf8()
                       .constData());
        }
        if (name == QLatin1String("Invoice")) {
            // The user makes the total wider and finer.
            const int total = row(QStringLiteral("Total"));
            ASSERT_GT(total, 0);
            for (const auto &[col, text] : {std::pair{3, "12"}, std::pair{4, "3"}}) {
                testsupport::clickGridCell(designer, grid, total, col);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), QLatin1String(text));
            }
            testsupport::clickGridCell(designer, grid, total, 1);
            EXPECT_EQ(grid.Text(total, 3), QStringLiteral("12"));
            EXPECT_EQ(grid.Text(total, 4), QStringLiteral("3"));
        }
        u.acceptDesigner();
        ASSERT_TRUE(u.waitForState(frmExport::Transferred));
        u.user.answerMessage(forms::vbYes);
        u.pressButton("optStart");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !u.copyWindow(); }));

        const QString order =
            name == QLatin1String("PlaylistTrack") ? QStringLiteral("1, 2") : QStringLiteral("1");
        const QList<QStringList> expected =
            exactRows(source, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(name, order));
        ASSERT_GE(expected.size(), 40);
        const QList<QStringList> copied =
            exactRows(server.connection,
                      QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(quoted(copy), order));
        ASSERT_EQ(copied.size(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r)
            EXPECT_EQ(copied[r], expected[r]) << "row " << r;
        if (name == QLatin1String("Track")) {
            EXPECT_EQ(precisionAndScale(copy, QStringLiteral("UnitPrice")),
                      (QStringList{"10", "2"}));
        }
        if (name == QLatin1String("Invoice")) {
            EXPECT_EQ(precisionAndScale(copy, QStringLiteral("Total")), (QStringList{"12", "3"}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordCopyNewTables, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

// A PostgreSQL table into a new MariaDB table: each column gets a type that
// holds every value of its source type, the key is made, and every value
// arrives as it was.
TEST_F(RecordCopyTwoServers, PostgresToANewMariaDbTableKeepsEveryValueAndTheKey) {
    pg.connection->Execute(QStringLiteral(
        "CREATE TABLE edges (id INTEGER PRIMARY KEY, t TIME, ts TIMESTAMP, tz TIMESTAMPTZ, "
        "u UUID, j JSON, a TEXT[], long_text TEXT, n NUMERIC(38,10), b BIGINT)"));
    const QString longText = QString(300, u'x');
    pg.connection->Execute(
        QStringLiteral("INSERT INTO edges VALUES (1, '23:59:59.999999', '2020-01-02 "
                       "13:14:15.123456', '2020-01-02 13:14:15.5+00', "
                       "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{\"k\": [1, 2]}', "
                       "'{one,two}', '%1', 1234567890123456789012345678.0123456789, "
                       "-9223372036854775808), (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                       "NULL, NULL)")
            .arg(longText));
    RecordCopyUser u{QStringList()};
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(exportFromPostgres(u, QStringLiteral("edges")));
    ASSERT_NO_FATAL_FAILURE(
        u.copyIntoNewTableAt(tablewindowtest::keyOf({QStringLiteral("Z3"), maria.database()}),
                             QStringLiteral("edges_copy"), "recordcopy_pg_to_maria_types"));

    EXPECT_EQ(connectionRows(maria.connection,
                             QStringLiteral("SELECT column_name, column_type, column_key FROM "
                                            "information_schema.columns WHERE table_name = "
                                            "'edges_copy' ORDER BY ordinal_position")),
              (QList<QStringList>{{"id", "int(11)", "PRI"},
                                  {"t", "time(6)", ""},
                                  {"ts", "datetime(6)", ""},
                                  {"tz", "datetime(6)", ""},
                                  {"u", "varchar(38)", ""},
                                  {"j", "longtext", ""},
                                  {"a", "longtext", ""},
                                  {"long_text", "mediumtext", ""},
                                  {"n", "decimal(38,10)", ""},
                                  {"b", "bigint(20)", ""}}));
    EXPECT_EQ(connectionRows(maria.connection,
                             QStringLiteral("SELECT id, DATE_FORMAT(t, '%H:%i:%s.%f'), "
                                            "DATE_FORMAT(ts, '%Y-%m-%d %H:%i:%s.%f'), u, j, a, "
                                            "length(long_text), n, b FROM edges_copy ORDER BY id")),
              (QList<QStringList>{{"1", "23:59:59.999999", "2020-01-02 13:14:15.123456",
                                   "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "{\"k\": [1, 2]}",
                                   "{one,two}", "300", "1234567890123456789012345678.0123456789",
                                   "-9223372036854775808"},
                                  {"2", "", "", "", "", "", "", "", ""}}));
}

// A MariaDB table into a new PostgreSQL table: the unsigned 64-bit, the
// decimal(65,30), the microseconds and the key arrive as they were.
TEST_F(RecordCopyTwoServers, MariaDbToANewPostgresTableKeepsEveryValueAndTheKey) {
    maria.connection->Execute(QStringLiteral(
        "CREATE TABLE edges (id INTEGER PRIMARY KEY, u BIGINT UNSIGNED, b BIGINT, "
        "d DECIMAL(65,30), ts DATETIME(6), t TIME(6), dt DATE, bin VARBINARY(10), txt LONGTEXT)"));
    maria.connection->Execute(QStringLiteral(
        "INSERT INTO edges VALUES (1, 18446744073709551615, -9223372036854775808, "
        "12345678901234567890123456789012345.123456789012345678901234567890, "
        "'9999-12-31 23:59:59.999999', '23:59:59.999999', '1000-01-01', X'00', REPEAT('y', "
        "70000)), (2, NULL, NULL, NULL, NULL, NULL, NULL, X'', NULL)"));
    RecordCopyUser u{QStringList()};
    ASSERT_TRUE(u.window);
    tessary::MakeTree(QString(), QString(), QStringLiteral("maria"), maria.connection);
    tessary::MakeTree(QString(), QString(), QStringLiteral("pg"), pg.connection);
    const QString source =
        tablewindowtest::keyOf({QStringLiteral("Z2"), maria.database(), QStringLiteral("Tables"),
                                QStringLiteral("edges")});
    tessary::gTree()->SelectNode(vb::Variant(tablewindowtest::keyOf(
        {QStringLiteral("Z2"), maria.database(), QStringLiteral("Tables")})));
    tessary::gTree()->SelectNode(vb::Variant(source));
    ASSERT_TRUE(u.exportFrom(source));
    u.expand(tablewindowtest::keyOf({QStringLiteral("Z3"), pg.database()}));
    ASSERT_NO_FATAL_FAILURE(u.copyIntoNewTableAt(
        tablewindowtest::keyOf({QStringLiteral("Z3"), pg.database(), QStringLiteral("public")}),
        QStringLiteral("edges_copy"), "recordcopy_maria_to_pg_types"));

    EXPECT_EQ(connectionRows(pg.connection,
                             QStringLiteral("SELECT column_name, data_type FROM "
                                            "information_schema.columns WHERE table_name = "
                                            "'edges_copy' ORDER BY ordinal_position")),
              (QList<QStringList>{{"id", "integer"},
                                  {"u", "numeric"},
                                  {"b", "bigint"},
                                  {"d", "numeric"},
                                  {"ts", "timestamp without time zone"},
                                  {"t", "time without time zone"},
                                  {"dt", "timestamp without time zone"},
                                  {"bin", "bytea"},
                                  {"txt", "text"}}));
    EXPECT_EQ(connectionRows(pg.connection,
                             QStringLiteral("SELECT id, u::text, b::text, d::text, ts::text, "
                                            "t::text, dt::text, encode(bin, 'hex'), "
                                            "length(txt) FROM edges_copy ORDER BY id")),
              (QList<QStringList>{{"1", "18446744073709551615", "-9223372036854775808",
                                   "12345678901234567890123456789012345."
                                   "123456789012345678901234567890",
                                   "9999-12-31 23:59:59.999999", "23:59:59.999999",
                                   "1000-01-01 00:00:00", "00", "70000"},
                                  {"2", "", "", "", "", "", "", "", ""}}));
    // The key is the new table's.
    EXPECT_EQ(connectionRows(pg.connection,
                             QStringLiteral("SELECT constraint_type FROM "
                                            "information_schema.table_constraints WHERE "
                                            "table_name = 'edges_copy' AND constraint_type = "
                                            "'PRIMARY KEY'")),
              (QList<QStringList>{{"PRIMARY KEY"}}));
}

TEST_F(RecordCopyTwoServers, PostgresToAnExistingMariaDbTableWithARefusedRecord) {
    pg.connection->Execute(QStringLiteral(
        "CREATE TABLE tea (id INTEGER PRIMARY KEY, name VARCHAR(40), origin VARCHAR(30))"));
    pg.connection->Execute(QStringLiteral(
        "INSERT INTO tea SELECT i, 'Tea ' || i, CASE WHEN i = 5 THEN NULL ELSE 'Jökulsárlón' "
        "END FROM generate_series(1, 40) AS i"));
    maria.connection->Execute(QStringLiteral(
        "CREATE TABLE shelf (id INTEGER PRIMARY KEY, name VARCHAR(40), origin VARCHAR(30) NOT "
        "NULL)"));
    RecordCopyUser u{QStringList()};
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(exportFromPostgres(u, QStringLiteral("tea")));
    // The source's schema is proposed for a new table.
    EXPECT_EQ(u.boxText("txtCon"), QStringLiteral("pg"));
    EXPECT_EQ(u.boxText("txtSchema"), QStringLiteral("public"));
    EXPECT_EQ(u.boxText("txtTbl"), QString());
    const QString shelf =
        tablewindowtest::keyOf({QStringLiteral("Z3"), maria.database(), QStringLiteral("Tables"),
                                QStringLiteral("shelf")});
    tessary::gTree()->SelectNode(vb::Variant(tablewindowtest::keyOf(
        {QStringLiteral("Z3"), maria.database(), QStringLiteral("Tables")})));
    u.click(shelf);
    EXPECT_EQ(u.boxText("txtTbl"), QStringLiteral("shelf"));
    u.pressButton("optStart");
    u.user.answerMessage(forms::vbOK);
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::PausedOnBadRecord));
    u.skipTheBadRecordAndCommit();
    const QList<QStringList> copied = connectionRows(
        maria.connection, QStringLiteral("SELECT id, name, origin FROM shelf ORDER BY id"));
    QList<QStringList> expected = connectionRows(
        pg.connection,
        QStringLiteral("SELECT id, name, origin FROM tea WHERE id <> 5 ORDER BY id"));
    EXPECT_EQ(copied.size(), 39);
    EXPECT_EQ(copied, expected);
}

// ---- Values at the limits of their types, between every two engines.

// A number's digits as written without an exponent, sign and all: a double
// by the shortest digits that read back as it.
QString positionalDigits(double value) {
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QString text = QString::fromLatin1(buffer, r.ptr - buffer);
    const qsizetype e = text.indexOf(u'e');
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(u'-');
    if (negative)
        mantissa.remove(0, 1);
    mantissa.remove(u'.');
    // mantissa is d.ddd times ten to the exponent
    QString digits;
    const int point = 1 + exponent; // digits before the point
    if (point <= 0)
        digits = QStringLiteral("0.") + QString(-point, u'0') + mantissa;
    else if (point >= mantissa.size())
        digits = mantissa + QString(point - mantissa.size(), u'0');
    else
        digits = mantissa.left(point) + u'.' + mantissa.mid(point);
    return (negative ? QStringLiteral("-") : QString()) + digits;
}

// A value as a text that each engine's form of the same value gives alike:
// numbers by all their digits, without zeros after the last decimal that
// counts (a decimal column's scale); a day alone with its midnight; the
// fraction of a second without its trailing zeros; bytes in hex; texts as
// they are.
QString sameValueText(const vb::Variant &v) {
    static const QRegularExpression decimalText(QStringLiteral("^-?\\d+\\.\\d+$"));
    static const QRegularExpression dayText(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression fractionText(
        QStringLiteral("^((?:\\d{4}-\\d{2}-\\d{2} )?\\d{2}:\\d{2}:\\d{2})\\.(\\d+)$"));
    auto trimmed = [](QString digits) {
        if (!digits.contains(u'.'))
            return digits;
        while (digits.endsWith(u'0'))
            digits.chop(1);
        if (digits.endsWith(u'.'))
            digits.chop(1);
        return digits == QLatin1String("-0") ? QStringLiteral("0") : digits;
    };
    if (v.isNull() || v.isEmpty())
        return QStringLiteral("NULL");
    if (v.isArray())
        return QStringLiteral("0x") + QString::fromLatin1(v.bytes().toHex().toUpper());
    switch (v.varType()) {
    case vb::vbDate: {
        const double linear = vb::linearDays(v.date());
        const double whole = std::floor(linear);
        qint64 ms = std::llround((linear - whole) * 86400000.0);
        QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
        if (ms >= 86400000) {
            day = day.addDays(1);
            ms = 0;
        }
        QString text = day.toString(QStringLiteral("yyyy-MM-dd ")) +
                       QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("HH:mm:ss"));
        if (ms % 1000)
            text += trimmed(QStringLiteral("0.%1").arg(ms % 1000, 3, 10, QChar(u'0'))).mid(1);
        // A time of day alone is a date on day 0.
        return whole == 0 ? text.mid(11) : text;
    }
    case vb::vbDecimal:
        return trimmed(v.decimal().toString());
    case vb::vbCurrency:
        return trimmed(vb::Decimal{v.currency().scaled, 4}.toString());
    case vb::vbSingle:
    case vb::vbDouble:
        return trimmed(positionalDigits(v.numericValue()));
    case vb::vbString: {
        const QString &t = v.stringRef();
        if (decimalText.match(t).hasMatch())
            return trimmed(t);
        if (dayText.match(t).hasMatch())
            return t + QStringLiteral(" 00:00:00");
        if (const QRegularExpressionMatch m = fractionText.match(t); m.hasMatch())
            return m.captured(1) + trimmed(QStringLiteral("0.") + m.captured(2)).mid(1);
        return t;
    }
    default:
        return vb::CStr(v);
    }
}

// The source tables: every kind of value each engine keeps, at the limits of
// its type (64-bit limits, unsigned 64-bit, numeric(38,10), decimal(65,30),
// microseconds, years 1 and 9999, intervals and times with their zone,
// uuids, bytes, a text of 100,000 characters), a row of Nulls and a row of
// ordinary values.
QStringList edgeTableStatements(int engine) {
    const QString longText = QStringLiteral("repeat('x', 100000)");
    switch (engine) {
    case 0: // SQLite: what a file holds in its declared types
        return {
            QStringLiteral(
                "CREATE TABLE edges (id INTEGER PRIMARY KEY, big INTEGER, n NUMERIC(38,10), "
                "d NUMERIC(65,30), stamp DATETIME, clock TIME, day DATE, uid GUID, bytes "
                "BLOB, txt TEXT)"),
            QStringLiteral("INSERT INTO edges VALUES (1, -9223372036854775808, "
                           "12345678901234567890.1234567890, 12345678901234567890, "
                           "'0001-01-01 00:00:00', '00:00:00.000001', '0001-01-01', "
                           "'6f1c0000-0e2a-4b7d-9c3e-5a8b7c6d5e4f', x'00ff', "
                           "printf('%.100000c', 'x'))"),
            QStringLiteral("INSERT INTO edges VALUES (2, 9223372036854775807, -0.0000000001, "
                           "-0.000000000000000000000000000001, '9999-12-31 23:59:59.999', "
                           "'23:59:59.999999', '9999-12-31', NULL, x'', '')"),
            QStringLiteral("INSERT INTO edges (id) VALUES (3)"),
            QStringLiteral(
                "INSERT INTO edges VALUES (4, 0, 0.5, 1.25, '2024-03-15 14:05:00.123456', "
                "'12:00:00', '2024-02-29', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
                "x'deadbeef', 'Jökulsárlón 茶 \"quoted\" ' || char(10) || 'line')"),
        };
    case 1: // PostgreSQL
        return {
            QStringLiteral(
                "CREATE TABLE edges (id INTEGER PRIMARY KEY, big BIGINT, n NUMERIC(38,10), "
                "d NUMERIC(65,30), u20 NUMERIC(20,0), stamp TIMESTAMP, zoned TIMESTAMPTZ, "
                "clock TIME, day DATE, span INTERVAL, uid UUID, bytes BYTEA, txt TEXT)"),
            QStringLiteral("INSERT INTO edges VALUES (1, -9223372036854775808, "
                           "12345678901234567890.1234567890, "
                           "12345678901234567890123456789012345.123456789012345678901234567890, "
                           "18446744073709551615, '0001-01-01 00:00:00', '0001-01-01 00:00:00+00', "
                           "'00:00:00.000001', '0001-01-01', '-178000000 years -11 mons "
                           "-2147483648 days -2562047788:00:54.775807', "
                           "'6f1c0000-0e2a-4b7d-9c3e-5a8b7c6d5e4f', '\\x00ff', %1)")
                .arg(longText),
            QStringLiteral("INSERT INTO edges VALUES (2, 9223372036854775807, "
                           "-9999999999999999999999999999.9999999999, "
                           "-0.000000000000000000000000000001, 0, '9999-12-31 23:59:59.999999', "
                           "'2020-01-02 13:14:15.5+02', '23:59:59.999999', '9999-12-31', "
                           "'1 day 00:00:00.000001', NULL, '\\x', '')"),
            QStringLiteral("INSERT INTO edges (id) VALUES (3)"),
            QStringLiteral("INSERT INTO edges VALUES (4, 0, 0.5, 1.25, 7, '2024-03-15 "
                           "14:05:00.123456', '2024-03-15 14:05:00.123456+00', '12:00:00', "
                           "'2024-02-29', '1 year 2 mons', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
                           "'\\xdeadbeef', 'Jökulsárlón 茶 \"quoted\" ' || chr(10) || 'line')"),
        };
    default: // MariaDB
        return {
            QStringLiteral(
                "CREATE TABLE edges (id INT PRIMARY KEY, big BIGINT, u64 BIGINT UNSIGNED, "
                "n DECIMAL(38,10), d DECIMAL(65,30), stamp DATETIME(6), clock TIME(6), "
                "day DATE, uid CHAR(36), bytes LONGBLOB, txt LONGTEXT)"),
            QStringLiteral("INSERT INTO edges VALUES (1, -9223372036854775808, "
                           "18446744073709551615, 12345678901234567890.1234567890, "
                           "12345678901234567890123456789012345.123456789012345678901234567890, "
                           "'0001-01-01 00:00:00', '00:00:00.000001', '0001-01-01', "
                           "'6f1c0000-0e2a-4b7d-9c3e-5a8b7c6d5e4f', X'00FF', REPEAT('y', 100000))"),
            QStringLiteral("INSERT INTO edges VALUES (2, 9223372036854775807, 0, "
                           "-9999999999999999999999999999.9999999999, "
                           "-0.000000000000000000000000000001, '9999-12-31 23:59:59.999999', "
                           "'23:59:59.999999', '9999-12-31', NULL, X'', '')"),
            QStringLiteral("INSERT INTO edges (id) VALUES (3)"),
            QStringLiteral("INSERT INTO edges VALUES (4, 0, 7, 0.5, 1.25, '2024-03-15 "
                           "14:05:00.123456', '12:00:00', '2024-02-29', "
                           "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', X'DEADBEEF', "
                           "CONCAT('Jökulsárlón 茶 \"quoted\" ', CHAR(10), 'line'))"),
        };
    }
}

struct EdgeRoute {
    const char *name;
    int from, to; // of enginetest::engines
    // Columns of the new table with the type the engine gave them (as the
    // engine writes it, in small letters).
    std::vector<std::pair<const char *, const char *>> types;
};

// Each engine's table into a new table of another engine through Table >
// Export, as the designer proposes its columns, and that table into a new
// table back at the source: every value of every row arrives as it was,
// both ways.
// Two engines of a copy in one main window: the SQLite file of the user
// first, then the servers the copy goes between.
class RecordCopyRoute : public testing::Test {
protected:
    RecordCopyRoute(int from, int to) : from(from), to(to) {}
    void SetUp() override {
        for (const int engine : {from, to}) {
            if (engine == 0 || servers.count(engine))
                continue;
            auto server =
                std::make_unique<enginetest::EngineConnection>(enginetest::engines[engine]);
            if (!server->open())
                GTEST_SKIP() << "no " << enginetest::engines[engine].name
                             << "; run under scripts/servers.sh";
            servers[engine] = std::move(server);
        }
    }
    // Connections of the tree: the SQLite file first, then the servers in
    // the order of the route.
    void makeTree() {
        int next = 2;
        for (const int engine : {from, to}) {
            if (engine == 0 || keys.count(engine))
                continue;
            keys[engine] = QStringLiteral("Z%1").arg(next++);
            tessary::MakeTree(QString(), QString(),
                              QString::fromLatin1(enginetest::engines[engine].name),
                              servers[engine]->connection);
        }
        keys[0] = QStringLiteral("Z1");
    }
    ado::ConnectionPtr connectionOf(int engine) const {
        return engine == 0 ? tessary::gTree()->Connection(1).AdoConnection()
                           : servers.at(engine)->connection;
    }
    // Where a new table goes, and the folder of the tables there.
    QString placeOf(int engine) const {
        const QString c = keys.at(engine);
        if (engine == 1)
            return tablewindowtest::keyOf({c, servers.at(1)->database(), QStringLiteral("public")});
        if (engine == 2)
            return tablewindowtest::keyOf({c, servers.at(2)->database()});
        return c;
    }
    QString tablesOf(int engine) const {
        return tablewindowtest::keyOf({placeOf(engine), QStringLiteral("Tables")});
    }
    void reach(RecordCopyUser &u, int engine) {
        if (engine == 1)
            u.expand(tablewindowtest::keyOf({keys.at(1), servers.at(1)->database()}));
        tessary::gTree()->SelectNode(vb::Variant(tablesOf(engine)));
    }
    QString quoted(int engine, const QString &name) const {
        const QChar q = engine == 2 ? u'`' : u'"';
        return q + name + q;
    }
    // The types of a table's columns, as its engine writes them.
    std::map<QString, QString> typesOf(int engine, const QString &table) const {
        const QString sql =
            engine == 0 ? QStringLiteral("SELECT name, type FROM pragma_table_info('%1')")
            : engine == 1
                ? QStringLiteral("SELECT attname, format_type(atttypid, atttypmod) FROM "
                                 "pg_attribute WHERE attrelid = '%1'::regclass AND attnum > 0")
                : QStringLiteral("SELECT column_name, column_type FROM information_schema.columns "
                                 "WHERE table_schema = DATABASE() AND table_name = '%1'");
        std::map<QString, QString> types;
        for (const QStringList &row : connectionRows(connectionOf(engine), sql.arg(table)))
            types[row.value(0)] = row.value(1).toLower();
        return types;
    }
    QList<QStringList> rowsOf(int engine, const QString &table) const {
        return rowsAs(connectionOf(engine),
                      QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(quoted(engine, table)),
                      sameValueText);
    }
    // Table > Export of the table into a new table of that name at the
    // engine's place, the designer accepted as it proposes, and Commit.
    void copy(RecordCopyUser &u, int from, const QString &table, int to, const QString &name,
              const QString &grabName) {
        reach(u, from);
        ASSERT_TRUE(u.exportFrom(tablewindowtest::keyOf({tablesOf(from), table})));
        reach(u, to);
        ASSERT_NO_FATAL_FAILURE(
            u.copyIntoNewTableAt(placeOf(to), name, grabName.toUtf8().constData()));
        EXPECT_EQ(u.status().left(16), QStringLiteral("Export completed"))
            << u.status().toStdString();
    }

    const int from, to; // of enginetest::engines
    std::map<int, std::unique_ptr<enginetest::EngineConnection>> servers;
    std::map<int, QString> keys;
};

class RecordCopyEdgeValues : public RecordCopyRoute, public testing::WithParamInterface<EdgeRoute> {
protected:
    RecordCopyEdgeValues() : RecordCopyRoute(GetParam().from, GetParam().to) {}
};

TEST_P(RecordCopyEdgeValues, EveryValueArrivesAndComesBackAsItWas) {
    const EdgeRoute &route = GetParam();
    const QStringList statements = edgeTableStatements(route.from);
    RecordCopyUser u(route.from == 0 ? statements : QStringList());
    ASSERT_TRUE(u.window);
    if (route.from != 0)
        for (const QString &sql : statements)
            servers[route.from]->connection->Execute(sql);
    makeTree();
    const QList<QStringList> source = rowsOf(route.from, QStringLiteral("edges"));
    ASSERT_EQ(source.size(), 4);
    ASSERT_EQ(source.front().last().size(), 100000);

    const QString name = QLatin1String(route.name);
    ASSERT_NO_FATAL_FAILURE(copy(u, route.from, QStringLiteral("edges"), route.to,
                                 QStringLiteral("edges_copy"),
                                 QStringLiteral("recordcopy_edges_") + name));
    const std::map<QString, QString> types = typesOf(route.to, QStringLiteral("edges_copy"));
    for (const auto &[column, type] : route.types)
        EXPECT_EQ(types.count(QLatin1String(column)) ? types.at(QLatin1String(column)) : QString(),
                  QLatin1String(type))
            << column;
    const QList<QStringList> copied = rowsOf(route.to, QStringLiteral("edges_copy"));
    ASSERT_EQ(copied.size(), source.size());
    for (qsizetype r = 0; r < source.size(); ++r)
        EXPECT_EQ(copied[r], source[r]) << "row " << r + 1 << " there";

    ASSERT_NO_FATAL_FAILURE(copy(u, route.to, QStringLiteral("edges_copy"), route.from,
                                 QStringLiteral("edges_back"),
                                 QStringLiteral("recordcopy_edges_back_") + name));
    const QList<QStringList> back = rowsOf(route.from, QStringLiteral("edges_back"));
    ASSERT_EQ(back.size(), source.size());
    for (qsizetype r = 0; r < source.size(); ++r)
        EXPECT_EQ(back[r], source[r]) << "row " << r + 1 << " back";
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RecordCopyEdgeValues,
    testing::Values(
        EdgeRoute{"SqliteToPostgres", 0, 1, {{"big", "bigint"}, {"d", "numeric(65,30)"}}},
        EdgeRoute{"SqliteToMariaDb", 0, 2, {{"big", "bigint(20)"}, {"d", "decimal(65,30)"}}},
        EdgeRoute{"SqliteToSqlite", 0, 0, {{"n", "decimal_blob(38,10)"}, {"big", "integer"}}},
        EdgeRoute{"PostgresToSqlite",
                  1,
                  0,
                  {{"n", "decimal_blob(38,10)"},
                   {"d", "decimal_blob(65,30)"},
                   {"u20", "decimal_blob(20,0)"},
                   {"span", "text"}}},
        EdgeRoute{"PostgresToMariaDb",
                  1,
                  2,
                  {{"d", "decimal(65,30)"}, {"span", "longtext"}, {"zoned", "datetime(6)"}}},
        EdgeRoute{"PostgresToPostgres",
                  1,
                  1,
                  {{"zoned", "timestamp with time zone"}, {"d", "numeric(65,30)"}}},
        EdgeRoute{
            "MariaDbToSqlite", 2, 0, {{"u64", "decimal_blob(20,0)"}, {"d", "decimal_blob(65,30)"}}},
        EdgeRoute{"MariaDbToPostgres", 2, 1, {{"u64", "numeric(20,0)"}, {"d", "numeric(65,30)"}}},
        EdgeRoute{"MariaDbToMariaDb", 2, 2, {{"d", "decimal(65,30)"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Values the type proposed in another engine cannot hold: the copy stops on
// the record and the box says why, with the value, and with the column
// where the engine names it; the records before it are in, Skip passes it
// and Commit keeps the others.
struct UnheldValue {
    const char *name;
    int from, to;
    const char *create; // the source table t (id, v) ...
    const char *insert; // ... with rows 1 and 3 the destination takes, and 2 it cannot
    const char *said;   // a part of what the box says
    const char *title;  // the box's title
};

class RecordCopyUnheldValues : public RecordCopyRoute,
                               public testing::WithParamInterface<UnheldValue> {
protected:
    RecordCopyUnheldValues() : RecordCopyRoute(GetParam().from, GetParam().to) {}
};

TEST_P(RecordCopyUnheldValues, TheCopyStopsOnTheRecordAndSaysWhy) {
    const UnheldValue &c = GetParam();
    const QStringList statements{QLatin1String(c.create), QLatin1String(c.insert)};
    RecordCopyUser u(from == 0 ? statements : QStringList());
    ASSERT_TRUE(u.window);
    if (from != 0)
        for (const QString &sql : statements)
            servers[from]->connection->Execute(sql);
    makeTree();
    reach(u, from);
    ASSERT_TRUE(u.exportFrom(tablewindowtest::keyOf({tablesOf(from), QStringLiteral("t")})));
    reach(u, to);
    u.select(placeOf(to));
    u.typeTableName(QStringLiteral("t_copy"));
    u.pressButton("optStart");
    MessageBoxSeen refused;
    u.user.answerMessage(forms::vbOK, readMessageBox(refused));
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::PausedOnBadRecord));
    EXPECT_TRUE(refused.text.contains(QLatin1String(c.said))) << refused.text.toStdString();
    EXPECT_EQ(refused.title, QLatin1String(c.title));
    EXPECT_EQ(u.status(), QStringLiteral("1 bad record during export"));
    u.grab((QStringLiteral("recordcopy_unheld_") + QLatin1String(c.name)).toUtf8().constData());
    u.skipTheBadRecordAndCommit();
    const QList<QStringList> source = rowsOf(from, QStringLiteral("t"));
    ASSERT_EQ(source.size(), 3);
    EXPECT_EQ(rowsOf(to, QStringLiteral("t_copy")), (QList<QStringList>{source[0], source[2]}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, RecordCopyUnheldValues,
    testing::Values(
        UnheldValue{"MariaDbTimeBeyondADayIntoPostgres", 2, 1,
                    "CREATE TABLE t (id INT PRIMARY KEY, v TIME(6))",
                    "INSERT INTO t VALUES (1, '12:00:00'), (2, '-838:59:59'), (3, '13:00:00')",
                    "-838:59:59", "Export from t"},
        UnheldValue{"PostgresYearBeforeChristIntoMariaDb", 1, 2,
                    "CREATE TABLE t (id INTEGER PRIMARY KEY, v TIMESTAMP)",
                    "INSERT INTO t VALUES (1, '2024-01-01 12:00:00'), (2, '0044-03-15 BC'), (3, "
                    "'2024-01-01 13:00:00')",
                    "0044-03-15 00:00:00 BC", "Error exporting 'v' to 'v'"},
        UnheldValue{"SqliteRealBeyondItsDecimalIntoMariaDb", 0, 2,
                    "CREATE TABLE t (id INTEGER PRIMARY KEY, v NUMERIC(65,30))",
                    "INSERT INTO t VALUES (1, 0.5), (2, 1e300), (3, 2.5)", "Out of range",
                    "Error exporting 'v' to 'v'"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// Quit during a paused copy into a new table of a server: Yes commits the
// records written so far into it (MariaDB made the table outside the
// transaction; it stays with them), No leaves no table behind.
class RecordCopyQuitOnServer : public testing::TestWithParam<enginetest::Engine> {};

TEST_P(RecordCopyQuitOnServer, QuitDuringAPausedCopyAsksAndKeepsWhatWasAnswered) {
    for (const int answer : {forms::vbYes, forms::vbNo}) {
        SCOPED_TRACE(answer == forms::vbYes ? "Yes" : "No");
        enginetest::EngineConnection db{GetParam()};
        OPEN_ENGINE_OR_SKIP(db);
        const bool maria = QLatin1String(GetParam().name) == QLatin1String("MariaDB");
        // The program's own connection, apart from the one the test reads with.
        auto own = std::make_shared<ado::Connection>();
        own->Open(db.connectionString());
        RecordCopyUser u(teaStatements(20000));
        ASSERT_TRUE(u.window);
        tessary::MakeTree(QString(), QString(), QStringLiteral("server"), own);
        ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
        const QString place = maria ? tablewindowtest::keyOf({QStringLiteral("Z2"), db.database()})
                                    : tablewindowtest::keyOf({QStringLiteral("Z2"), db.database(),
                                                              QStringLiteral("public")});
        if (!maria)
            u.expand(tablewindowtest::keyOf({QStringLiteral("Z2"), db.database()}));
        u.click(place);
        u.typeTableName(QStringLiteral("kept"));
        u.pressButton("optStart");
        u.acceptDesigner();
        ASSERT_TRUE(u.waitForState(frmExport::Running, 10000));
        u.pressButton("optPause");
        ASSERT_TRUE(u.waitForState(frmExport::Paused));
        const int written = u.progress()->value();
        ASSERT_LT(written, 20000) << "paused before the end";
        MessageBoxSeen asked;
        u.user.answerMessage(answer, readMessageBox(asked));
        testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
        QApplication::processEvents();
        EXPECT_EQ(u.user.remaining(), 0u);
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("The export is not finished: the %1 "
                                                         "records written so far")
                                              .arg(written)))
            << asked.text.toStdString();
        // The program ends once the commit or rollback answered is made.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 15000))
            << "the program ended";
        // This test's database alone: other tests on the same server copy
        // into tables of that name too.
        const QList<QStringList> tables = connectionRows(
            db.connection,
            QStringLiteral("SELECT table_name FROM information_schema.tables "
                           "WHERE table_name = 'kept' AND table_schema = %1")
                .arg(maria ? QStringLiteral("DATABASE()") : QStringLiteral("current_schema()")));
        if (answer == forms::vbNo) {
            EXPECT_TRUE(tables.isEmpty());
            continue;
        }
        ASSERT_EQ(tables.size(), 1);
        const QString q = maria ? QStringLiteral("`") : QStringLiteral("\"");
        const QList<QStringList> copied = connectionRows(
            db.connection,
            QStringLiteral("SELECT %1Id%1, %1Name%1 FROM kept ORDER BY %1Id%1").arg(q));
        const QList<QStringList> expected = sqliteRows(
            u.file, QStringLiteral("SELECT Id, Name FROM Tea ORDER BY Id LIMIT %1").arg(written));
        EXPECT_EQ(copied.size(), written);
        EXPECT_EQ(copied, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, RecordCopyQuitOnServer,
                         testing::Values(enginetest::engines[1], enginetest::engines[2]),
                         enginetest::engineName);
