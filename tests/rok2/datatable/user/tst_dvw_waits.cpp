// The data table while the engine keeps it waiting: a record saved or
// deleted while another connection holds the file, a sorted open running
// while the user works elsewhere, a Refresh started while the keys of the
// open before still arrive. The window repaints and answers all the while
// (its thread never stalls for a second), says that it waits, and Escape in
// its own window, and only there, stops the wait.

#include "platform/forms/screen.h"
#include "platform/forms/scriptedanswerer.h"
#include "rok2/foundation/frmerror.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "tests/support/dvwuserfixture.h"
#include "tests/support/stallwatch.h"

using namespace CorvaneVm2;
using testsupport::DvwUser;

namespace {

// An order the engine computes row by row, megabytes each, before it can
// give a first row: a sort that takes seconds on a few thousand rows.
const QString SlowWaitOrder = QStringLiteral("length(hex(zeroblob(500000 + Id % 2))), Id");

// Another program's connection to the file that holds it for writing
// until it ends its transaction.
class FileHolder {
public:
    explicit FileHolder(const QString &file) {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~FileHolder() {
        release();
        sqlite3_close_v2(m_db);
    }
    bool hold() {
        return sqlite3_exec(m_db, "BEGIN IMMEDIATE; UPDATE T SET City = City WHERE Id = 1;",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void release() {
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3 *m_db = nullptr;
};

class DvwWaits : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useServersIn(SERVER_FOLDER); }

    // The connection waits for a held file as long as a server waits for a
    // held row: far longer than the test.
    static void waitLong(DvwUser &u) {
        u.con->Properties()
            ->Item(QStringLiteral("Busy Timeout"))
            ->setValue(vb::Variant(std::int32_t(600000)));
    }
    // Presses a key as the user does, without waiting for what it starts.
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, k, modifiers);
    }
    // The cell texts of a grid row.
    static QStringList rowShown(DvwUser &u, int row) {
        QStringList cells;
        for (int c = u.grid().FixedCols(); c < u.grid().Cols(); ++c)
            cells << u.grid().TextMatrix(row, c);
        return cells;
    }

    QTemporaryDir dir;
    forms::ScriptedAnswerer answers;
};

// Row 1 edited and Down pressed while another connection holds the file:
// the window says it saves and keeps answering; Escape ends the wait with
// the edit as typed and nothing written. Once the other connection lets go,
// Down saves the record, and the table holds that one change.
TEST_F(DvwWaits, ASaveMeetingAHeldFileWaitsAndEscapeKeepsTheEdit) {
    DvwUser u(dir.path(), 20);
    ASSERT_TRUE(u.open());
    waitLong(u);
    const QList<QStringList> before = u.databaseRows();
    FileHolder other(u.file);
    ASSERT_TRUE(other.hold());

    u.clickCell(1, 2);
    u.press(Qt::Key_A, Qt::ControlModifier);
    u.type(QStringLiteral("Held"));
    testsupport::StallWatch stall;
    stall.start();
    key(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([] { return testsupport::tableWaitNote() != nullptr; }, 10000));
    QLabel *note = testsupport::tableWaitNote(&u.table());
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Saving"))) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains(QStringLiteral("Esc")));
    EXPECT_EQ(u.table().WaitText(), note->text());
    u.grab(QStringLiteral(OUTPUT_FOLDER), QStringLiteral("saving-held-row"));
    // Still waiting a while later, the window answering meanwhile; the
    // cursor stays on the record being saved.
    QTest::qWait(400);
    EXPECT_TRUE(u.table().Saving());
    EXPECT_EQ(u.cursorId(), 1);
    EXPECT_LT(stall.longest(), 1000);

    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !u.table().Saving(); }, 30000));
    EXPECT_FALSE(testsupport::tableWaitNote());
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(u.grid().TextMatrix(1, 2), QStringLiteral("Held")) << "the edit as typed";
    EXPECT_TRUE(u.table().Dirty());
    EXPECT_EQ(u.cursorId(), 1);
    EXPECT_EQ(u.databaseRows(), before) << "nothing written";

    other.release();
    u.press(Qt::Key_Down);
    EXPECT_FALSE(u.table().Dirty());
    EXPECT_EQ(u.cursorId(), 2) << "the move followed the save";
    QList<QStringList> after = before;
    after[0][1] = QStringLiteral("Held");
    EXPECT_EQ(u.databaseRows(), after);
    EXPECT_EQ(rowShown(u, 1).mid(0, 3), after[0]);
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
}

// The same save, waited for until the other connection lets go: the move
// the user asked for follows by itself, and nothing else changed.
TEST_F(DvwWaits, TheMoveFollowsOnceTheHeldFileIsLetGo) {
    DvwUser u(dir.path(), 20);
    ASSERT_TRUE(u.open());
    waitLong(u);
    const QList<QStringList> before = u.databaseRows();
    FileHolder other(u.file);
    ASSERT_TRUE(other.hold());
    u.clickCell(3, 3);
    u.press(Qt::Key_A, Qt::ControlModifier);
    u.type(QStringLiteral("Waited"));
    testsupport::StallWatch stall;
    stall.start();
    key(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.table().Saving(); }, 10000));
    // Keys and clicks meanwhile change nothing of the record being saved.
    key(Qt::Key_X);
    key(Qt::Key_Down);
    EXPECT_TRUE(u.table().Saving());
    other.release();
    ASSERT_TRUE(testsupport::untilTablesSaved());
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(u.cursorId(), 4);
    QList<QStringList> after = before;
    after[2][2] = QStringLiteral("Waited");
    EXPECT_EQ(u.databaseRows(), after);
    EXPECT_TRUE(u.showsDatabase());
}

// The two-step delete of a record while another connection holds the file:
// the row stays marked and the window says it deletes; Escape ends the wait
// with the record kept. Once the file is let go, the delete goes through.
TEST_F(DvwWaits, ADeleteMeetingAHeldFileWaitsAndEscapeKeepsTheRecord) {
    DvwUser u(dir.path(), 20);
    ASSERT_TRUE(u.open());
    waitLong(u);
    const QList<QStringList> before = u.databaseRows();
    FileHolder other(u.file);
    ASSERT_TRUE(other.hold());
    u.clickCell(2, 1);
    testsupport::StallWatch stall;
    stall.start();
    u.press(Qt::Key_Minus, Qt::ControlModifier); // marks the record
    key(Qt::Key_Minus, Qt::ControlModifier);     // deletes it
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(&u.table()); }, 10000));
    EXPECT_TRUE(testsupport::tableWaitNote()->text().startsWith(QStringLiteral("Deleting")));
    QTest::qWait(300);
    key(Qt::Key_Escape);
    ASSERT_TRUE(testsupport::untilTablesSaved(30000));
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(u.databaseRows(), before);
    EXPECT_TRUE(u.showsDatabase());

    other.release();
    u.clickCell(2, 1);
    u.press(Qt::Key_Minus, Qt::ControlModifier);
    u.press(Qt::Key_Minus, Qt::ControlModifier);
    stall.stop();
    QList<QStringList> after = before;
    after.removeAt(1);
    EXPECT_EQ(u.databaseRows(), after);
    EXPECT_TRUE(u.showsDatabase());
}

// An Escape that only closes a menu of the table's window, and one pressed
// in another window, leave the sorted open running: it ends with the rows
// in their new order and nothing said.
TEST_F(DvwWaits, EscapeInAMenuOrAnotherWindowLeavesTheSortedOpenRunning) {
    DvwUser u(dir.path(), 2000);
    ASSERT_TRUE(u.open());
    const QList<QStringList> before = u.databaseRows();
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    u.host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&u.host.window));
    u.table().setOrderBy(SlowWaitOrder);
    testsupport::StallWatch stall;
    stall.start();
    u.clickToolButton(QStringLiteral("Refresh"), false);
    ASSERT_TRUE(u.table().Refreshing()) << "the sort ended too fast for this test";

    QMenu menu(&u.host.window);
    menu.addAction(QStringLiteral("One"));
    menu.addAction(QStringLiteral("Two"));
    menu.popup(u.host.window.mapToGlobal(QPoint(30, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }));
    EXPECT_TRUE(u.table().Refreshing()) << "the menu's Escape stopped the open";

    other.activateWindow();
    (void)QTest::qWaitForWindowActive(&other);
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_TRUE(u.table().Refreshing()) << "another window's Escape stopped the open";

    u.refreshed();
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(answers.remaining(), 0u) << "nothing to say";
    EXPECT_EQ(u.table().OrderBy(), SlowWaitOrder);
    u.settle();
    ASSERT_TRUE(u.table().Recordset());
    EXPECT_EQ(u.table().Recordset()->RecordCount(), 2000);
    const QList<QStringList> sorted = testsupport::sqliteRows(
        u.file, QStringLiteral("SELECT Id, Name, City FROM T ORDER BY ") + SlowWaitOrder);
    const QList<QStringList> shown = u.recordRows();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, sorted.mid(0, shown.size()));
    EXPECT_EQ(u.databaseRows(), before);
}

// F5 pressed while the keys of the table's sorted open still arrive, and
// Escape at once: the table shows the records it had, its grid takes the
// keys again (not grey and dead), and Refresh works after.
TEST_F(DvwWaits, EscapeOfARefreshWhileTheKeysStillArriveLeavesTheGridAlive) {
    constexpr int Records = 20000;
    DvwUser u(dir.path(), Records);
    ASSERT_TRUE(u.open());
    const QList<QStringList> before = u.databaseRows();
    const QString order = QStringLiteral("length(hex(zeroblob(8000 + Id % 2))), Name DESC");
    u.table().setOpenInBackground(true);
    u.table().setOrderBy(order);
    u.clickToolButton(QStringLiteral("Refresh"));
    const CorvaneVm2::RecordsetPtr rs = u.table().Recordset();
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->State() & ado::adStateFetching) << "the sort ended too fast for this test";
    const QList<QStringList> shownBefore = u.recordRows();
    ASSERT_FALSE(shownBefore.isEmpty());

    u.grid().setFocus();
    key(Qt::Key_F5);
    ASSERT_TRUE(u.table().Refreshing());
    key(Qt::Key_Escape);
    u.refreshed();
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_FALSE(u.table().IsDataLocked()) << "the grid stays grey";
    EXPECT_TRUE(u.grid().isEnabled()) << "the grid takes no keys";
    const QList<QStringList> shown = u.recordRows();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), shownBefore.first());
    u.grab(QStringLiteral(OUTPUT_FOLDER), QStringLiteral("refresh-cancelled-while-fetching"));
    u.grid().setFocus();
    const int first = u.cursorId();
    u.press(Qt::Key_Down);
    EXPECT_NE(u.cursorId(), first) << "Down moved nothing";

    u.clickToolButton(QStringLiteral("Refresh"));
    u.settle();
    ASSERT_TRUE(u.table().Recordset());
    EXPECT_EQ(u.table().Recordset()->RecordCount(), Records);
    EXPECT_EQ(u.databaseRows(), before);
}

// While another table of the same connection opens in the background, the
// user goes to the last record and scrolls to the middle of records not
// read yet: each is refused at once and said once in the table's words
// (the connection is busy), the window stays where it was and usable, and
// once the other open has stopped both moves go through.
TEST_F(DvwWaits, MovesToRecordsNotReadWhileTheConnectionIsBusyAreRefusedAtOnce) {
    constexpr int Records = 5000;
    DvwUser u(dir.path(), Records);
    ASSERT_TRUE(u.open());
    const QList<QStringList> before = u.databaseRows();
    testsupport::HostForm other(QStringLiteral("frmOther"), QSize(420, 260), QSize(400, 240));
    other.window.move(600, 0);
    other.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other.window));
    other.table->setDisplayAll(true);
    other.table->setConnection(u.con);
    other.table->setSqlFrom(QStringLiteral("T"));
    other.table->setOrderBy(SlowWaitOrder);
    other.table->Refresh();
    ASSERT_TRUE(other.table->Refreshing()) << "the other open ended too fast for this test";

    QStringList reports;
    const auto expectReport = [&] {
        answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *report = qobject_cast<rok2::frmError *>(prompt.dialog);
            ASSERT_NE(report, nullptr);
            reports << report->txtDescription()->toPlainText();
            report->cmdCmd(1)->click();
        });
    };
    u.host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&u.host.window));
    u.grid().setFocus();
    const QList<QStringList> shownBefore = u.recordRows();
    testsupport::StallWatch stall;
    stall.start();
    expectReport();
    u.press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(other.table->Refreshing());
    EXPECT_EQ(answers.remaining(), 0u) << "the refused move was not said";
    EXPECT_EQ(u.recordRows(), shownBefore);
    expectReport();
    u.scrollBar().setValue(Records / 2);
    QApplication::processEvents();
    EXPECT_TRUE(other.table->Refreshing());
    EXPECT_EQ(answers.remaining(), 0u) << "the refused scroll was not said";
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    ASSERT_EQ(reports.size(), 2);
    for (const QString &text : reports)
        EXPECT_TRUE(text.contains(QStringLiteral("busy with a statement"))) << text.toStdString();
    EXPECT_TRUE(u.showsDatabase());

    // The other open stopped with Escape in its window: the moves go through.
    other.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other.window));
    QTest::keyClick(&other.window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.table->Refreshing(); }, 60000));
    u.host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&u.host.window));
    u.grid().setFocus();
    u.press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(u.cursorId(), Records);
    EXPECT_TRUE(u.showsDatabase());
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(u.databaseRows(), before);
}

// In a folder of text files, a record added while another table of the
// same connection opens in the background: its save is refused as busy and
// said once, the other records of the window stay shown as they were (none
// blanked), and once the other open has stopped the record is saved and
// appended to the file.
TEST_F(DvwWaits, ARecordOfATextFileRefusedAsBusyLeavesTheOtherRowsShown) {
    const QString folder = dir.filePath(QStringLiteral("text"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray csv = "Id,Name\r\n";
    for (int i = 1; i <= 400; ++i)
        csv += QByteArray::number(i) + ",Name " + QByteArray::number(i) + "\r\n";
    QFile file(QDir(folder).filePath(QStringLiteral("people.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    file.close();
    const auto con = std::make_shared<ado::Connection>();
    con->Open(
        QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text").arg(folder));
    // The file's table, its name quoted as the engine quotes it.
    const QString people = QChar(1) + QStringLiteral("people#csv") + QChar(2);
    testsupport::HostForm mine(QStringLiteral("frmText"), QSize(520, 320), QSize(500, 300));
    ASSERT_TRUE(testsupport::showAndOpen(mine, con, people, QStringLiteral("Id")));
    forms::FlexGrid &grid = mine.table->GridControl();
    const auto shownRecords = [&] {
        QList<QStringList> rows;
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
            QStringList row;
            for (int c = grid.FixedCols(); c < grid.Cols(); ++c)
                row << grid.TextMatrix(r, c);
            rows << row;
        }
        return rows;
    };
    // A new record, its Id and Name typed.
    mine.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mine.window));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("401"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Added"));
    const QList<QStringList> before = shownRecords();
    ASSERT_GT(before.size(), 5);

    testsupport::HostForm other(QStringLiteral("frmOther"), QSize(420, 260), QSize(400, 240));
    other.window.move(600, 0);
    other.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other.window));
    other.table->setDisplayAll(true);
    other.table->setConnection(con);
    other.table->setSqlFrom(people);
    other.table->setOrderBy(QStringLiteral("length(hex(zeroblob(3000000 + Id % 2))), Id"));
    other.table->Refresh();
    ASSERT_TRUE(other.table->Refreshing()) << "the other open ended too fast for this test";

    QStringList reports;
    answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *report = qobject_cast<rok2::frmError *>(prompt.dialog);
        ASSERT_NE(report, nullptr);
        reports << report->txtDescription()->toPlainText();
        report->cmdCmd(1)->click();
    });
    mine.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mine.window));
    // Up leaves the new record, which saves it: refused.
    ASSERT_TRUE(mine.table->Dirty() || mine.table->CellEditorActive());
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && mine.table->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Up);
    ASSERT_TRUE(testsupport::untilTablesSaved());
    EXPECT_TRUE(other.table->Refreshing());
    EXPECT_EQ(answers.remaining(), 0u) << "the refused save was not said";
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("busy with a statement")))
        << reports.front().toStdString();
    const QList<QStringList> shown = shownRecords();
    ASSERT_GE(shown.size(), before.size());
    // The other records as they were; the new one with what was typed (its
    // name was still in the cell editor before).
    for (qsizetype i = 0; i + 2 < before.size(); ++i)
        EXPECT_EQ(shown[i], before[i]) << "row " << i + 1 << " blanked";
    EXPECT_EQ(shown[before.size() - 2],
              (QStringList{QStringLiteral("401"), QStringLiteral("Added")}));
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), csv) << "nothing written";
    file.close();

    other.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other.window));
    QTest::keyClick(&other.window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.table->Refreshing(); }, 120000));
    mine.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mine.window));
    grid.setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_TRUE(testsupport::untilTablesSaved());
    EXPECT_EQ(answers.remaining(), 0u);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), csv + "401,Added\r\n");
    file.close();
}

} // namespace
