// Saves that meet a row another session holds (on SQLite: another
// connection writing the file), on each engine, where the save is not the
// user leaving the record: closing the connection or the program, and
// writing the values typed over another user's change. The window says that
// it saves and the program answers meanwhile; Escape in the table's window
// stops the wait (and the close), leaving the window, the typed value and
// the connection; once the other session ends, the save is made and what
// waited for it goes on by itself. The table holds the one change, or none.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "tests/platform/ado/providers/engines.h"
#include "tests/support/incaseoffreeze.h"
#include "tests/support/stallwatch.h"
#include "tests/support/tablewaits.h"

#include <QDir>
#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

enum class Closing { FileClose, Quit };
enum class Ending { EscapeStopsIt, TheOtherSessionEnds };

struct ClosingCase {
    Closing closing;
    Ending ending;
    const char *name;
};

const ClosingCase closingCases[] = {
    {Closing::FileClose, Ending::EscapeStopsIt, "File > Close, Escape"},
    {Closing::FileClose, Ending::TheOtherSessionEnds, "File > Close, the row let go"},
    {Closing::Quit, Ending::EscapeStopsIt, "File > Quit, Escape"},
    {Closing::Quit, Ending::TheOtherSessionEnds, "File > Quit, the row let go"},
};

class SavingHeldRows : public testing::TestWithParam<enginetest::Engine> {};

TEST_P(SavingHeldRows, TheCloseGoesOnOnceTheSaveHasEndedAndEscapeStopsBoth) {
    for (const ClosingCase &c : closingCases) {
        SCOPED_TRACE(c.name);
        enginetest::EngineConnection db{GetParam()};
        OPEN_ENGINE_OR_SKIP(db);
        db.execute(QStringLiteral("CREATE TABLE held (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        db.execute(QStringLiteral("INSERT INTO held VALUES (1, 'one'), (2, 'two')"));
        if (QLatin1String(GetParam().name) == QLatin1String("SQLite"))
            db.connection->Properties()
                ->Item(QStringLiteral("Busy Timeout"))
                ->setValue(vb::Variant(std::int32_t(600000)));
        auto holder = std::make_shared<ado::Connection>();
        holder->Open(db.connectionString());
        const auto letGo = [&] {
            if (holder->State() == ado::adStateOpen && holder->transactionLevel() > 0)
                holder->RollbackTrans();
        };
        const auto letGoAtLast = qScopeGuard(letGo);
        MainWindowUser u(db.connection);
        ASSERT_TRUE(u.window);
        u.setBranchOf(GetParam().name, db.database());
        const QString key = u.table(QStringLiteral("held"));
        QPointer<frmTab> w = u.open(key);
        ASSERT_TRUE(w);
        const QList<QStringList> before = storedRows(holder, QStringLiteral("held"));
        QList<QStringList> saved = before;
        saved[0][1] = QStringLiteral("mine");

        holder->BeginTrans();
        holder->Execute(QStringLiteral("UPDATE held SET name = name WHERE id = 1"));
        u.clickCell(w, 1, 2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mine"));
        testsupport::StallWatch stall;
        stall.start();
        // Should the command wait for the save inside itself, the other
        // session lets go after a while, so that the test fails instead of
        // waiting for ever.
        QObject scope;
        bool letGoByTimer = false;
        QTimer::singleShot(20000, &scope, [&] {
            letGoByTimer = true;
            letGo();
        });
        const QStringList path{QStringLiteral("mnuFile"), c.closing == Closing::Quit
                                                              ? QStringLiteral("mnuFQuit")
                                                              : QStringLiteral("mnuFClose")};
        const auto stillThere = [&] {
            return c.closing == Closing::Quit ? u.window->isVisible()
                                              : u.node(u.connection) != nullptr;
        };
        testsupport::MessageBoxSeen asked;
        u.user.answerMessage(forms::vbYes, testsupport::readMessageBox(asked));
        testsupport::chooseMenu(u.window, path);
        EXPECT_FALSE(letGoByTimer) << "the command waited for the save";
        ASSERT_EQ(u.user.remaining(), 0u);
        EXPECT_EQ(asked.text, QStringLiteral("Save the changes of the current record?"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }));
        EXPECT_TRUE(testsupport::tableWaitNote(w)->text().startsWith(QStringLiteral("Saving")));
        QDir().mkpath(QStringLiteral(TESSARY_GRAB_FOLDER));
        u.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/closing-while-saving-%1.png")
                                  .arg(QLatin1String(GetParam().name)));
        EXPECT_TRUE(stillThere()) << "closed before the record was saved";
        EXPECT_TRUE(w);

        if (c.ending == Ending::EscapeStopsIt) {
            w->activateWindow();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : static_cast<QWidget *>(gridOf(w)),
                            Qt::Key_Escape);
            ASSERT_TRUE(testsupport::untilTablesSaved(30000));
            QApplication::processEvents();
            EXPECT_EQ(u.user.remaining(), 0u) << "a stopped wait says nothing";
            EXPECT_TRUE(stillThere()) << "the stopped save closed all the same";
            ASSERT_TRUE(w) << "the window went";
            EXPECT_EQ(tessary::FindTabForm(u.node(key)), w.data());
            EXPECT_EQ(gridOf(w)->TextMatrix(1, 2), QStringLiteral("mine")) << "the edit as typed";
            EXPECT_EQ(storedRows(holder, QStringLiteral("held")), before) << "nothing written";
            // Asked again once the other session has ended: saved and closed.
            letGo();
            u.user.answerMessage(forms::vbYes);
            testsupport::chooseMenu(u.window, path);
        } else {
            letGo();
        }
        ASSERT_TRUE(testsupport::untilTablesSaved(60000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !stillThere(); }, 30000))
            << "the close did not go on once the record was saved";
        stall.stop();
        EXPECT_LT(stall.longest(), 1000);
        EXPECT_EQ(u.user.remaining(), 0u);
        // Quit hides the main window first; its table windows go once the
        // event loop turns again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w; }, 30000)) << "the window stayed";
        EXPECT_EQ(storedRows(holder, QStringLiteral("held")), saved);
    }
}

// Another user changed the record since the window read it, and holds it
// when the user answers Yes (write the values typed over theirs): the values
// go over theirs as a save does. Escape stops the wait with the edit kept
// and theirs stored; once they let go, leaving the record saves it without
// asking again.
TEST_P(SavingHeldRows, WritingOverAnotherUsersChangeWaitsForTheirRowAndEscapeStopsIt) {
    enginetest::EngineConnection db{GetParam()};
    OPEN_ENGINE_OR_SKIP(db);
    db.execute(QStringLiteral("CREATE TABLE held (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
    db.execute(QStringLiteral("INSERT INTO held VALUES (1, 'one'), (2, 'two')"));
    if (QLatin1String(GetParam().name) == QLatin1String("SQLite"))
        db.connection->Properties()
            ->Item(QStringLiteral("Busy Timeout"))
            ->setValue(vb::Variant(std::int32_t(600000)));
    auto other = std::make_shared<ado::Connection>();
    other->Open(db.connectionString());
    const auto letGo = [&] {
        if (other->State() == ado::adStateOpen && other->transactionLevel() > 0)
            other->RollbackTrans();
    };
    MainWindowUser u(db.connection);
    ASSERT_TRUE(u.window);
    u.setBranchOf(GetParam().name, db.database());
    QPointer<frmTab> w = u.open(u.table(QStringLiteral("held")));
    ASSERT_TRUE(w);
    other->Execute(QStringLiteral("UPDATE held SET name = 'theirs' WHERE id = 1"));
    const QList<QStringList> theirs = storedRows(other, QStringLiteral("held"));

    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mine"));
    testsupport::StallWatch stall;
    stall.start();
    // The other user takes the row while the question is on the screen.
    testsupport::MessageBoxSeen asked;
    u.user.answerMessage(forms::vbYes, [&](const forms::Prompt &p) {
        asked.text = p.text;
        other->BeginTrans();
        other->Execute(QStringLiteral("UPDATE held SET name = name WHERE id = 1"));
    });
    {
        // Should the values be written on the window's thread, the other
        // user lets go after a while.
        testsupport::InCaseOfFreeze freeze(std::chrono::seconds(20), letGo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Asked once the save's first try has met their change.
        ASSERT_TRUE(QTest::qWaitFor([&] { return u.user.remaining() == 0; }, 30000));
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Another user changed this record")))
            << asked.text.toStdString();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
        EXPECT_TRUE(testsupport::tableWaitNote(w)->text().startsWith(QStringLiteral("Saving")));
        QTest::qWait(200);
        EXPECT_TRUE(testsupport::tableWaitNote(w)) << "the values wait for the held row";
        w->activateWindow();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(gridOf(w)),
                        Qt::Key_Escape);
        ASSERT_TRUE(testsupport::untilTablesSaved(30000));
        EXPECT_FALSE(freeze.callOff()) << "the window's thread waited for the held row";
    }
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(u.user.remaining(), 0u) << "a stopped wait says nothing";
    EXPECT_EQ(gridOf(w)->TextMatrix(1, 2), QStringLiteral("mine")) << "the edit as typed";
    letGo();
    EXPECT_EQ(storedRows(other, QStringLiteral("held")), theirs) << "theirs stays";

    // Once they have let go, leaving the record saves it: their change was
    // read with the answer, so nothing is asked again.
    u.clickCell(w, 2, 1);
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(u.user.remaining(), 0u);
    QList<QStringList> mine = theirs;
    mine[0][1] = QStringLiteral("mine");
    EXPECT_EQ(storedRows(other, QStringLiteral("held")), mine);
    EXPECT_EQ(gridOf(w)->TextMatrix(1, 2), QStringLiteral("mine"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SavingHeldRows, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
