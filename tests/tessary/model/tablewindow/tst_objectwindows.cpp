// Objects that are not tables, opened by the program as recordsets: a
// PostgreSQL function whose arguments the user gives, a procedure that
// returns no rows.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/ado/parameter.h"
#include "platform/vb/conversions.h"
#include "tessary/model/tablewindow/parameterinput.h"
#include "tessary/model/tree/tablewindows.h"
#include "tests/platform/ado/providers/engines.h"

namespace {

using namespace tablewindowtest;

// Opens routines of a live database through the program's main window and checks what the user is
// asked, what is shown and what is left open. A test first connects to an engine and creates its
// routine there, then sets the tree branch from which node keys are built. ParameterUser has to
// exist before the routine is opened, because it installs the global hook that supplies the
// arguments during that call. Without a reachable engine the tests are skipped rather than failed.
const enginetest::Engine &postgres() {
    return enginetest::engines[1];
}

// Answers the parameter input as a user who types the values of the input
// arguments and chooses whether they are written out.
struct ParameterUser {
    // The hook captures this, so the object must stay at its address and alive while a routine may
    // be opened. The hook is one global, so a second ParameterUser would replace the first.
    explicit ParameterUser(std::int32_t answer, std::vector<vb::Variant> values)
        : values(std::move(values)) {
        tessary::Global::InputCmdParameters = [this, answer](const ado::ParametersPtr &ps) {
            std::size_t i = 0;
            for (const ado::ParameterPtr &p : *ps) {
                asked << QStringLiteral("%1 %2").arg(p->Name()).arg(p->Direction());
                // Output parameters are recorded but take no value and do not advance i. With the
                // values 3 and 2.5, qty gets 3, unit gets 2.5, and total and note are left alone.
                if (p->Direction() == ado::adParamInput && i < this->values.size())
                    p->setValue(this->values[i++]);
            }
            return answer;
        };
    }
    // Clears the hook so that no later call reaches the destroyed object.
    ~ParameterUser() { tessary::Global::InputCmdParameters = nullptr; }
    std::vector<vb::Variant> values;
    QStringList asked;
};

class PostgresObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here returns before u is made, and GoogleTest then does not run the test body,
        // which would dereference it.
        if (!db.open())
            GTEST_SKIP() << "no " << postgres().environment
                         << " in the environment; run under scripts/servers.sh";
        // There is no OR REPLACE, so each test needs a database that does not yet hold this
        // function.
        db.execute(QStringLiteral(
            "CREATE FUNCTION price_of(qty integer, unit double precision, OUT total double "
            "precision, OUT note text) LANGUAGE sql AS $$ SELECT qty * unit, 'for ' || qty $$"));
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->branch = keyOf({u->connection, db.database(), QStringLiteral("public")});
    }
    QString routine(const char *folder, const char *name) const {
        return keyOf({u->branch, QLatin1String(folder), QLatin1String(name)});
    }

    // Declared before u, so the window user is destroyed while the connection object still exists.
    enginetest::EngineConnection db{postgres()};
    std::unique_ptr<MainWindowUser> u;
};

TEST_F(PostgresObjects, AFunctionAsksItsArgumentsAndShowsWhatItGives) {
    ParameterUser user(2, {vb::Variant(std::int32_t(3)), vb::Variant(2.5)});
    const QString key = routine("Functions", "price_of");
    tessary::frmTab *w = u->open(key);
    // Each entry is a name and a direction, 1 for input and 2 for output, in declaration order.
    EXPECT_EQ(user.asked, (QStringList{QStringLiteral("qty 1"), QStringLiteral("unit 1"),
                                       QStringLiteral("total 2"), QStringLiteral("note 2")}));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->frame()->windowTitle(), QStringLiteral("price_of"));
    const Shown shown = shownBy(w);
    // The two OUT arguments come back as the columns of one row: 3 * 2.5 gives 7.5, and 'for ' ||
    // 3 gives the note.
    EXPECT_EQ(shown.rows, (QList<QStringList>{{QStringLiteral("7.5"), QStringLiteral("for 3")}}));
    EXPECT_TRUE(u->nodeShows(key, tessary::imgFunctionOpen));
    // The window's icon is the function's open picture.
    EXPECT_EQ(w->frame()->windowIcon().pixmap(16, 16).toImage(),
              u->tree->ImageList()
                  ->icon(std::int16_t(tessary::imgFunctionOpen))
                  .pixmap(16, 16)
                  .toImage());
}

TEST_F(PostgresObjects, ClosingTheParameterInputOpensNothing) {
    ParameterUser user(0, {});
    const QString key = routine("Functions", "price_of");
    EXPECT_EQ(u->open(key), nullptr);
    // Shows that the input was really reached, so the null window is not the result of an earlier
    // failure.
    EXPECT_FALSE(user.asked.isEmpty());
    EXPECT_TRUE(tessary::TableWindows::loaded().empty());
    EXPECT_TRUE(u->nodeShows(key, tessary::imgFunctionClosed));
}

// A procedure that gives no rows, on MariaDB, whose driver runs procedures
// through the call escape.
TEST(MariaDbObjects, AProcedureWithoutRowsSaysItRanAndLeavesNoWindow) {
    enginetest::EngineConnection db{enginetest::engines[2]};
    if (!db.open())
        GTEST_SKIP() << "no " << enginetest::engines[2].environment
                     << " in the environment; run under scripts/servers.sh";
    db.execute(QStringLiteral("CREATE TABLE log (line varchar(20))"));
    db.execute(QStringLiteral("CREATE PROCEDURE write_log() INSERT INTO log VALUES ('written')"));
    MainWindowUser u(db.connection);
    ASSERT_TRUE(u.window);
    // The branch here is connection and database only, without the schema level that the
    // PostgreSQL keys have.
    u.branch = keyOf({u.connection, db.database()});
    ParameterUser user(1, {});
    testsupport::MessageBoxSeen seen;
    // The answer is set up before the open, since the message appears in the course of that call.
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    EXPECT_EQ(u.open(keyOf({u.branch, QStringLiteral("Procedures"), QStringLiteral("write_log")})),
              nullptr);
    EXPECT_EQ(seen.text, QStringLiteral("Command executed"));
    EXPECT_EQ(seen.title, QStringLiteral("write_log"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_TRUE(tessary::TableWindows::loaded().empty());
    // One row means the procedure ran exactly once; a second execution would give 2.
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT COUNT(*) FROM log"))), QStringLiteral("1"));
}

} // namespace
