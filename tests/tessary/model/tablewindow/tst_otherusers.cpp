// Two users on one record: the table window and another session of the same
// database. A record another user changed since the window read it is not
// written over without a word: the user is asked whether to write their
// values again, to see the stored record, or to keep their edit for now; a
// change of other columns goes through beside the other user's, and a
// deleted record is said.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/vb/conversions.h"
#include "tests/platform/ado/providers/engines.h"

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

QList<QStringList> rows(std::initializer_list<QStringList> r) {
    return QList<QStringList>(r);
}

class OtherUsers : public ::testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        db.execute(QStringLiteral(
            "CREATE TABLE stock (id INTEGER PRIMARY KEY, code VARCHAR(20), qty INTEGER)"));
        other = std::make_shared<ado::Connection>();
        other->Open(db.connectionString());
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
    }
    void TearDown() override {
        u.reset();
        if (other)
            other->Close();
    }
    void reset() {
        other->Execute(QStringLiteral("DELETE FROM stock"));
        other->Execute(QStringLiteral("INSERT INTO stock VALUES (1, 'A1', 5), (2, 'B2', 7)"));
    }

    enginetest::EngineConnection db{GetParam()};
    ado::ConnectionPtr other;
    std::unique_ptr<MainWindowUser> u;
};

// The user types X into the code of the first record; meanwhile the other
// session runs its statement; the user presses Down.
TEST_P(OtherUsers, ASaveOverAnotherUsersChangeIsAskedAbout) {
    const QString changeBoth =
        QStringLiteral("UPDATE stock SET qty = 50, code = 'THEIRS' WHERE id = 1");
    struct Case {
        const char *what;
        QString theirs;
        int answer; // the button of the question, 0 when none is asked
        QList<QStringList> stored;
        QStringList shown; // the first record as the grid shows it then
    } cases[] = {
        {"the same column; the user writes their values again",
         changeBoth,
         forms::vbYes,
         rows({{"1", "X", "50"}, {"2", "B2", "7"}}),
         {"1", "X", "50"}},
        {"the same column; the user sees the stored record",
         changeBoth,
         forms::vbNo,
         rows({{"1", "THEIRS", "50"}, {"2", "B2", "7"}}),
         {"1", "THEIRS", "50"}},
        {"the same column; the user keeps the edit for now",
         changeBoth,
         forms::vbCancel,
         rows({{"1", "THEIRS", "50"}, {"2", "B2", "7"}}),
         {"1", "X", "5"}},
        {"another column: both changes are kept",
         QStringLiteral("UPDATE stock SET qty = 50 WHERE id = 1"),
         0,
         rows({{"1", "X", "50"}, {"2", "B2", "7"}}),
         {"1", "X", "50"}},
        {"the record deleted: said, and not written again",
         QStringLiteral("DELETE FROM stock WHERE id = 1"),
         forms::vbOK,
         rows({{"2", "B2", "7"}}),
         {"1", "X", "5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        frmTab *w = u->open(u->table(QStringLiteral("stock")));
        ASSERT_TRUE(w);
        u->clickCell(w, 1, 2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        other->Execute(c.theirs);
        testsupport::MessageBoxSeen seen;
        if (c.answer)
            u->user.answerMessage(c.answer, testsupport::readMessageBox(seen));
        u->press(Qt::Key_Down);
        ASSERT_EQ(u->user.remaining(), 0u) << "the question was asked";
        if (c.answer) {
            EXPECT_EQ(seen.title, QStringLiteral("stock - Save record"));
            EXPECT_TRUE(seen.text.startsWith(c.answer == forms::vbOK
                                                 ? QStringLiteral("Another user deleted")
                                                 : QStringLiteral("Another user changed")))
                << seen.text.toStdString();
            EXPECT_EQ(seen.icon, QMessageBox::Warning);
        }
        EXPECT_EQ(storedRows(other, QStringLiteral("stock")), c.stored);
        const Shown shown = shownBy(w);
        ASSERT_FALSE(shown.rows.isEmpty());
        EXPECT_EQ(shown.rows.front(), c.shown);
        // What is left of the edit goes, as the user's Escape would.
        vb::resumeNext(
            [&] { com::callByName(w->dvw1(), u"Dirty", com::InvokePropertyPut, {false}); });
        vb::Err().Clear();
        w->Unload();
        QApplication::processEvents();
        EXPECT_EQ(storedRows(other, QStringLiteral("stock")), c.stored) << "nothing written later";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OtherUsers, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
