// A record saved in a table window while another session holds its row
// (on SQLite: writes the file), on each engine: the window says it saves
// and keeps answering, Escape ends the wait with the edit as typed and
// nothing written, and once the other session ends, leaving the record
// saves it. The table holds that one change and nothing else.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "tests/platform/ado/providers/engines.h"
#include "tests/support/stallwatch.h"
#include "tests/support/tablewaits.h"

#include <QDir>
#include <QMenu>

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

class HeldRow : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        db.execute(QStringLiteral("CREATE TABLE held (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        db.execute(QStringLiteral("INSERT INTO held VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
        // SQLite waits for a file another connection writes as long as a
        // server waits for a held row: far longer than the test.
        if (QLatin1String(GetParam().name) == QLatin1String("SQLite"))
            db.connection->Properties()
                ->Item(QStringLiteral("Busy Timeout"))
                ->setValue(vb::Variant(std::int32_t(600000)));
        holder = std::make_shared<ado::Connection>();
        holder->Open(db.connectionString());
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
    }
    void TearDown() override {
        if (holder && holder->State() == ado::adStateOpen && holder->transactionLevel() > 0)
            holder->RollbackTrans();
    }
    void hold(int id) {
        holder->BeginTrans();
        holder->Execute(QStringLiteral("UPDATE held SET name = name WHERE id = %1").arg(id));
    }

    enginetest::EngineConnection db{GetParam()};
    ado::ConnectionPtr holder;
    std::unique_ptr<MainWindowUser> u;
};

TEST_P(HeldRow, ASaveOfAHeldRowWaitsAndEscapeKeepsTheEdit) {
    frmTab *w = u->open(u->table(QStringLiteral("held")));
    ASSERT_TRUE(w);
    const QList<QStringList> before = storedRows(holder, QStringLiteral("held"));
    hold(1);
    u->clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mine"));
    testsupport::StallWatch stall;
    stall.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
    const QString note = testsupport::tableWaitNote(w)->text();
    EXPECT_TRUE(note.startsWith(QStringLiteral("Saving"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Esc"))) << note.toStdString();
    QDir().mkpath(QStringLiteral(TESSARY_GRAB_FOLDER));
    w->window()->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/held-row-%1.png")
                                 .arg(QLatin1String(GetParam().name)));
    // The program answers meanwhile: its File menu opens and closes.
    QMenu *file = u->window->menu(QStringLiteral("mnuFile"));
    ASSERT_TRUE(file);
    file->popup(u->window->mapToGlobal(QPoint(10, 30)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 5000));
    QTest::keyClick(file, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, 5000));
    EXPECT_TRUE(testsupport::tableWaitNote(w)) << "the menu's Escape stopped the save";
    EXPECT_LT(stall.longest(), 1000);

    w->activateWindow();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : gridOf(w),
                    Qt::Key_Escape);
    ASSERT_TRUE(testsupport::untilTablesSaved(30000));
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(u->user.remaining(), 0u) << "a stopped wait says nothing";
    EXPECT_EQ(gridOf(w)->TextMatrix(1, 2), QStringLiteral("mine")) << "the edit as typed";
    EXPECT_EQ(storedRows(holder, QStringLiteral("held")), before) << "nothing written";

    holder->RollbackTrans();
    u->clickCell(w, 1, 1);
    u->press(Qt::Key_Down);
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(u->user.remaining(), 0u);
    QList<QStringList> after = before;
    after[0][1] = QStringLiteral("mine");
    EXPECT_EQ(storedRows(holder, QStringLiteral("held")), after);
    EXPECT_EQ(gridOf(w)->TextMatrix(1, 2), QStringLiteral("mine"));
    EXPECT_EQ(gridOf(w)->Row(), 2) << "the move followed the save";
}

// Waited for instead: the other session ends by itself, and the move the
// user asked for follows the save.
TEST_P(HeldRow, TheMoveFollowsOnceTheOtherSessionEnds) {
    frmTab *w = u->open(u->table(QStringLiteral("held")));
    ASSERT_TRUE(w);
    const QList<QStringList> before = storedRows(holder, QStringLiteral("held"));
    hold(2);
    u->clickCell(w, 2, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("waited"));
    testsupport::StallWatch stall;
    stall.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(w) != nullptr; }, 10000));
    QTest::qWait(200);
    EXPECT_TRUE(testsupport::tableWaitNote(w)) << "the save waits for the other session";
    holder->RollbackTrans();
    ASSERT_TRUE(testsupport::untilTablesSaved(60000));
    stall.stop();
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(u->user.remaining(), 0u);
    QList<QStringList> after = before;
    after[1][1] = QStringLiteral("waited");
    EXPECT_EQ(storedRows(holder, QStringLiteral("held")), after);
    EXPECT_EQ(gridOf(w)->Row(), 1) << "the move followed the save";
}

INSTANTIATE_TEST_SUITE_P(Engines, HeldRow, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
