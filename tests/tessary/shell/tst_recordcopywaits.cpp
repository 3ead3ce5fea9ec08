// A record copy that must wait, as the user meets it: its Commit or Rollback
// pressed while another window's work holds the destination's connection,
// a destination file that another program holds locked. The window keeps
// answering (its thread never stands still for a second), says what the
// copy waits for, and the copy's end is made once the connection is free;
// nothing is lost and nothing is counted as a bad record. The files are
// read afterwards with the engine's own tools, as another program would.
#include "tests/support/stallwatch.h"
#include "tests/tessary/shell/recordcopyuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/model/connection/connections.h"

#include <QStatusBar>

#include <sqlite3.h>

#include <thread>

namespace {

using namespace recordcopytest;
using tablewindowtest::sqliteRows;

// The window's thread may stand still this long at most.
constexpr qint64 WaitStallBound = 1000;

// A filter that keeps the window's open busy until it is stopped.
const QString endlessFilter =
    QStringLiteral("(SELECT count(*) FROM Tea a, Tea b, Tea c, Tea d) < 0");

// The program's own connection to the test's file.
ado::ConnectionPtr programConnection(const QString &file) {
    const int number = tessary::ConnectionUsingFile(file);
    const std::vector<ado::ConnectionPtr> &all = tessary::gConnections();
    return number > 0 && std::size_t(number) < all.size() ? all[std::size_t(number)] : nullptr;
}

QList<QStringList> categoryRows(const QString &file) {
    return sqliteRows(file, QStringLiteral("SELECT CategoryId, Name FROM Category ORDER BY 1"));
}

QList<QStringList> productRows(const QString &file) {
    return sqliteRows(file, QStringLiteral("SELECT ProductId, Name FROM Product ORDER BY 1"));
}

QList<QStringList> teaCopyTables(const QString &file) {
    return sqliteRows(file,
                      QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'TeaCopy'"));
}

// The end of a copy pressed while another user of its connection works.
struct EndCase {
    const char *name;
    const char *button;    // optStop: Rollback; optStart: Commit
    bool windowsOpen;      // the other work: a window's filtered open, or a statement
    const char *waitsWith; // the status the copy shows meanwhile
};

void PrintTo(const EndCase &c, std::ostream *os) {
    *os << c.name;
}

class RecordCopyEndWhileBusy : public testing::TestWithParam<EndCase> {};

// The copy has sent its records and waits for Commit or Rollback; another
// window's open (or a statement) runs on the same connection when the user
// presses the copy's button. The rollback or commit cannot reach the engine
// yet: it changes nothing, the copy says so and is made once that work has
// ended. The engine's file then holds the copy or nothing of it, nothing
// stays inside a transaction, and a record saved afterwards is really saved.
TEST_P(RecordCopyEndWhileBusy, TheEndIsMadeOnceTheConnectionIsFreeAndNoRowIsLost) {
    const EndCase &c = GetParam();
    const bool rollback = QLatin1String(c.button) == QLatin1String("optStop");
    RecordCopyUser u;
    ASSERT_TRUE(u.window);
    const QList<QStringList> tea = teaRows(u.file);
    const QList<QStringList> categories = categoryRows(u.file);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.copyIntoNewTable(QStringLiteral("TeaCopy"));
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    EXPECT_TRUE(teaCopyTables(u.file).isEmpty()) << "another program sees the copy uncommitted";
    const ado::ConnectionPtr connection = programConnection(u.file);
    ASSERT_TRUE(connection);

    tessary::frmTab *category = u.open(u.table(QStringLiteral("Category")));
    ASSERT_TRUE(category);
    testsupport::StallWatch watch;
    MessageBoxSeen done;
    // While the other work runs: the copy's button, what the copy says, and
    // after a while the other work stopped (Escape in its window).
    int phase = 0;
    QElapsedTimer sinceWaiting;
    ado::JobPtr statement;
    QTimer steps;
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (phase == 0 && connection->runsInBackground()) {
            phase = 1;
            watch.start();
            u.user.answerMessage(forms::vbNo, readMessageBox(done));
            EXPECT_TRUE(copysteps::click(u.copyWindow(), c.button));
        } else if (phase == 1 && u.status().startsWith(QLatin1String(c.waitsWith))) {
            // The copy says what it waits for, and changes nothing meanwhile.
            phase = 2;
            sinceWaiting.start();
            EXPECT_TRUE(u.copyWindow()->ending());
            EXPECT_EQ(connection->transactionLevel(), 1);
            EXPECT_TRUE(teaCopyTables(u.file).isEmpty());
            u.grab(rollback ? "recordcopy_rollback_waits" : "recordcopy_commit_waits");
        } else if (phase == 2 && sinceWaiting.elapsed() > 300) {
            phase = 3;
            EXPECT_TRUE(u.copyWindow()->ending()) << "ended while the connection was busy";
            EXPECT_TRUE(teaCopyTables(u.file).isEmpty());
            if (statement) {
                statement->cancel();
            } else {
                tablewindowtest::bringToFront(category);
                QTest::keyClick(tablewindowtest::gridOf(category), Qt::Key_Escape);
            }
        }
    });
    steps.start();
    // The cancelled open's box comes once the open has stopped, long after
    // the steps below are armed: what it said lives as long as the test.
    tablewindowtest::ErrorBoxSeen cancelled;
    if (c.windowsOpen) {
        u.user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            ASSERT_EQ(prompt.dialog->objectName(), QStringLiteral("frmFilterOrder"));
            prompt.dialog->show();
            sqlwindowtest::typeInto(
                prompt.dialog->findChild<QWidget *>(QStringLiteral("txtFilter")), endlessFilter);
            QTest::mouseClick(prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdOk")),
                              Qt::LeftButton);
        });
        tablewindowtest::answerErrorBoxWithOk(u.user, cancelled);
        u.user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            QTest::mouseClick(prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel")),
                              Qt::LeftButton);
        });
        tablewindowtest::bringToFront(category);
        QWidget *filter = tablewindowtest::toolButtonOf(category, QStringLiteral("Filter"));
        ASSERT_TRUE(filter);
        // The filtered open runs until Escape stops it.
        QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
    } else {
        // A statement of another user of the connection (the SQL window's).
        statement = connection->ExecuteJob(
            QStringLiteral("SELECT count(*) FROM Tea a, Tea b, Tea c, Tea d"), {},
            [](std::exception_ptr, ado::RecordsetPtr) {});
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return phase == 3; }, 60000)) << "phase " << phase;
    steps.stop();
    ASSERT_TRUE(copysteps::waitAtRest(60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.user.remaining() == 0; }, 30000));
    watch.stop();
    EXPECT_LT(watch.longest(), WaitStallBound) << "the window's thread stood still";
    EXPECT_EQ(done.text, rollback
                             ? QStringLiteral("Export cancelled\n\nDo you want to exit export?")
                             : QStringLiteral("Export completed: 450 records written.\n\nDo "
                                              "you want to exit export?"));
    EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);

    // Read as another program reads the file: the copy whole or not at all.
    if (rollback)
        EXPECT_TRUE(teaCopyTables(u.file).isEmpty());
    else
        EXPECT_EQ(teaRows(u.file, QStringLiteral("TeaCopy")), tea);
    EXPECT_EQ(teaRows(u.file), tea);
    EXPECT_EQ(categoryRows(u.file), categories);
    // Nothing stays inside a transaction: a record saved now is in the file.
    EXPECT_EQ(connection->transactionLevel(), 0);
    // (The main window active again, as a desktop gives it back after a
    // question; the offscreen platform leaves none active.)
    u.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(u.window));
    const QList<QStringList> products = productRows(u.file);
    tessary::frmTab *product = u.open(u.table(QStringLiteral("Product")));
    ASSERT_TRUE(product);
    u.clickCell(product, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zq"));
    u.press(Qt::Key_Tab); // the value goes into the record, which is now edited
    const QString typed = tablewindowtest::shownBy(product).rows.front().at(1);
    EXPECT_TRUE(typed.endsWith(QStringLiteral("Zq"))) << typed.toStdString();
    u.press(Qt::Key_Down);
    ASSERT_EQ(u.user.remaining(), 0u);
    const QList<QStringList> saved = productRows(u.file);
    ASSERT_EQ(saved.size(), products.size());
    EXPECT_EQ(saved.front().at(1), typed);
    EXPECT_EQ(saved.mid(1), products.mid(1));
    EXPECT_EQ(categoryRows(u.file), categories);
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordCopyEndWhileBusy,
                         testing::Values(EndCase{"RollbackDuringAFilteredOpen", "optStop", true,
                                                 "Could not roll back yet"},
                                         EndCase{"RollbackDuringAStatement", "optStop", false,
                                                 "Could not roll back yet"},
                                         EndCase{"CommitDuringAFilteredOpen", "optStart", true,
                                                 "Not committed yet"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Another program holds the destination file locked (it writes) when the
// copy begins: the copy waits, says so and counts no record as bad; Stop
// ends the wait and takes the copy back, or the other program gives its
// write up and every record arrives.
struct LockCase {
    const char *name;
    bool stop; // the user stops the copy while it waits
};

void PrintTo(const LockCase &c, std::ostream *os) {
    *os << c.name;
}

class RecordCopyIntoALockedFile : public testing::TestWithParam<LockCase> {};

TEST_P(RecordCopyIntoALockedFile, TheCopyWaitsForTheLockAndCountsNoBadRecord) {
    RecordCopyUser u(teaStatements(3000) +
                     QStringList{QStringLiteral(
                         "CREATE TABLE Shelf (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Price "
                         "DOUBLE, Stock INTEGER, Origin VARCHAR(30), Note VARCHAR(60))")});
    ASSERT_TRUE(u.window);
    const QList<QStringList> tea = teaRows(u.file);
    ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
    u.click(u.table(QStringLiteral("Shelf")));
    // The other program begins writing before the copy's first record.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(u.file.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto closeOther = qScopeGuard([&] {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    u.pressButton("optStart");
    testsupport::StallWatch watch;
    watch.start();
    u.acceptDesigner();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return u.status().startsWith(QStringLiteral("Waiting: another program")); }, 30000))
        << u.status().toStdString();
    // It goes on waiting, records neither written nor counted bad.
    QTest::qWait(2500);
    EXPECT_TRUE(u.status().startsWith(QStringLiteral("Waiting: another program")))
        << u.status().toStdString();
    EXPECT_EQ(u.copyWindow()->state(), frmExport::Running);
    EXPECT_EQ(u.progress()->value(), 0);
    u.grab("recordcopy_locked_file");
    if (GetParam().stop) {
        MessageBoxSeen stopped;
        u.user.answerMessage(forms::vbNo, readMessageBox(stopped));
        u.pressButton("optStop");
        watch.stop();
        EXPECT_EQ(stopped.text, QStringLiteral("Export cancelled\n\nDo you want to exit export?"));
    } else {
        // The other program gives its write up (its commit would wait for
        // the copy's read of the file as the copy waits for it).
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_TRUE(u.waitForState(frmExport::Transferred, 60000));
        watch.stop();
        EXPECT_FALSE(u.status().contains(QStringLiteral("bad record"))) << u.status().toStdString();
        MessageBoxSeen done;
        u.user.answerMessage(forms::vbNo, readMessageBox(done));
        u.pressButton("optStart");
        EXPECT_EQ(done.text, QStringLiteral("Export completed: 3000 records written.\n\nDo you "
                                            "want to exit export?"));
    }
    EXPECT_LT(watch.longest(), WaitStallBound) << "the window's thread stood still";
    EXPECT_EQ(teaRows(u.file, QStringLiteral("Shelf")),
              GetParam().stop ? QList<QStringList>{} : tea);
    EXPECT_EQ(teaRows(u.file), tea);
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordCopyIntoALockedFile,
                         testing::Values(LockCase{"LetGo", false}, LockCase{"Stopped", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
