// A table window whose database goes away while the user works in it: the
// refresh that fails says so, and the window, its grid and the other
// windows stay usable; nothing is written, nothing is lost.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/vb/conversions.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

QWidget *cellEditorOf(QWidget *window) {
    return window ? window->findChild<QWidget *>(QStringLiteral("txtEdi")) : nullptr;
}

void doubleClickCell(MainWindowUser &u, QWidget *w, int row, int col) {
    u.clickCell(w, row, col);
    forms::FlexGrid *grid = gridOf(w);
    ASSERT_TRUE(grid);
    // The editor stands over the cell once it is clicked; a double click
    // lands on whatever is there, as the user's does.
    const QPoint at = grid->viewport()->mapToGlobal(grid->cellRect(row, col).center());
    QWidget *under = QApplication::widgetAt(at);
    QWidget *target = under ? under : grid->viewport();
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFromGlobal(at));
    QApplication::processEvents();
}

// Reads the library's error box as the user does and clicks its OK.
struct ErrorBoxSeen {
    QString title;
    QString text;
};

void answerErrorBoxWithOk(forms::ScriptedAnswerer &user, ErrorBoxSeen &seen) {
    user.act(forms::PromptKind::Form, [&seen](forms::Prompt &prompt) {
        QDialog *box = prompt.dialog;
        ASSERT_TRUE(box);
        ASSERT_EQ(box->objectName(), QStringLiteral("frmError"));
        auto *text = box->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("cmdCmd1"));
        ASSERT_TRUE(text && ok);
        seen.title = box->windowTitle();
        seen.text = text->toPlainText();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

// What the user meets after the failed refresh: the window is there, a
// click on a cell and keys do what they do, and the window closes.
void expectUsable(MainWindowUser &u, frmTab *w) {
    ASSERT_TRUE(w->frame()->isVisible());
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("lost_t")))), w);
    forms::FlexGrid *grid = gridOf(w);
    ASSERT_TRUE(grid);
    if (grid->Rows() > grid->FixedRows() && grid->Cols() > 2) {
        u.clickCell(w, 1, 2);
        // With no records behind the grid, the cell takes no typing.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Z"));
        if (QWidget *editor = cellEditorOf(w)) {
            for (const QLineEdit *line : editor->findChildren<QLineEdit *>()) {
                EXPECT_NE(line->text(), QStringLiteral("Z"));
            }
        }
        for (const QStringList &row : shownBy(w).rows) {
            EXPECT_FALSE(row.contains(QStringLiteral("Z")));
        }
    }
    u.press(Qt::Key_Down);
    u.press(Qt::Key_Up);
    // The tree answers too.
    u.click(u.connection);
    EXPECT_EQ(u.tree->SelectedItem()->Key(), u.connection);
}

class SpareServer {
public:
    explicit SpareServer(const char *dsnVariable = "CORVANE_TEST_PG_SPARE_DSN",
                         const char *name = "pg-spare")
        : service(QLatin1String(name)) {
        dsn = qEnvironmentVariable(dsnVariable);
        control = qEnvironmentVariable("CORVANE_TEST_SERVER_CONTROL");
    }
    ~SpareServer() {
        if (stopped)
            (void)run("start");
    }
    bool available() const { return !dsn.isEmpty() && !control.isEmpty(); }
    bool run(const char *verb) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(control, {QLatin1String(verb), service});
        const bool done = p.waitForFinished(120000) && p.exitCode() == 0;
        stopped = QLatin1String(verb) == QLatin1String("stop");
        return done;
    }
    ado::ConnectionPtr connect() const {
        auto con = std::make_shared<ado::Connection>();
        con->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
        return con;
    }
    // A connection whose database holds lost_t (id, v) with two records.
    ado::ConnectionPtr connectWithTable() const {
        ado::ConnectionPtr con = connect();
        try {
            con->Execute(QStringLiteral("DROP TABLE lost_t"));
        } catch (const vb::VbError &) {
        }
        con->Execute(QStringLiteral("CREATE TABLE lost_t (id INTEGER PRIMARY KEY, v VARCHAR(20))"));
        con->Execute(QStringLiteral("INSERT INTO lost_t VALUES (1, 'one'), (2, 'two')"));
        return con;
    }

    QString service, dsn, control;
    bool stopped = false;
};

// The journey of the report: a cell editor open with nothing typed, the
// server stopped, Refresh pressed, OK on the error.
// Presses the window's Refresh, which fails: the failure is said in the
// window's words, and the window stays usable.
void refreshAndSeeItFail(MainWindowUser &u, frmTab *w) {
    ErrorBoxSeen seen;
    answerErrorBoxWithOk(u.user, seen);
    QWidget *refresh = toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh && refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(u.user.remaining(), 0u) << "the failure was said";
    EXPECT_EQ(seen.title, QStringLiteral("lost_t - Refresh"));
    EXPECT_TRUE(seen.text.contains(QStringLiteral("lost_t"))) << seen.text.toStdString();
    expectUsable(u, w);
}

TEST(LostSource, ARefreshThatFailsWithTheCellEditorOpenKeepsTheWindowOnAServer) {
    SpareServer server;
    if (!server.available())
        GTEST_SKIP() << "no CORVANE_TEST_PG_SPARE_DSN in the environment; run under "
                        "scripts/servers.sh";
    ado::ConnectionPtr con = server.connectWithTable();
    const QList<QStringList> before = storedRows(con, QStringLiteral("lost_t"));

    MainWindowUser u(con);
    ASSERT_TRUE(u.window);
    u.setBranchOf("PostgreSQL", con->DefaultDatabase());
    frmTab *w = u.open(u.table(QStringLiteral("lost_t")));
    ASSERT_TRUE(w);
    doubleClickCell(u, w, 1, 2);
    ASSERT_TRUE(cellEditorOf(w) && cellEditorOf(w)->isVisible()) << "the editor is open";

    ASSERT_TRUE(server.run("stop"));
    refreshAndSeeItFail(u, w);

    ASSERT_TRUE(server.run("start"));
    EXPECT_EQ(storedRows(server.connect(), QStringLiteral("lost_t")), before);
    w->Unload();
    QApplication::processEvents();
    EXPECT_EQ(tessary::FindTabForm(u.node(u.table(QStringLiteral("lost_t")))), nullptr);
}

// A record edited while the server goes away: the save that fails says the
// connection was lost and offers to connect again; No keeps the edit in the
// grid, and once the server is back Yes connects again and saves it.
struct SpareEngine {
    const char *name;
    const char *dsnVariable;
    const char *service;
};

class LostServer : public ::testing::TestWithParam<SpareEngine> {};

TEST_P(LostServer, AnEditSavedAfterTheServerCameBackConnectsAgainAndIsSaved) {
    SpareServer server(GetParam().dsnVariable, GetParam().service);
    if (!server.available())
        GTEST_SKIP() << "no " << GetParam().dsnVariable
                     << " in the environment; run under scripts/servers.sh";
    ado::ConnectionPtr con = server.connectWithTable();
    QList<QStringList> expected = storedRows(con, QStringLiteral("lost_t"));

    MainWindowUser u(con);
    ASSERT_TRUE(u.window);
    u.setBranchOf(GetParam().name, con->DefaultDatabase());
    frmTab *w = u.open(u.table(QStringLiteral("lost_t")));
    ASSERT_TRUE(w);
    u.clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));

    ASSERT_TRUE(server.run("stop"));
    QString asked;
    u.user.answerMessage(forms::vbNo, [&](const forms::Prompt &p) { asked = p.text; });
    u.press(Qt::Key_Down);
    ASSERT_EQ(u.user.remaining(), 0u);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("The connection to the database server was lost")))
        << asked.toStdString();
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("edited")) << "the edit stays";

    ASSERT_TRUE(server.run("start"));
    EXPECT_EQ(storedRows(server.connect(), QStringLiteral("lost_t")), expected);
    // Leaving the record saves it again: a click on the next record.
    u.user.answerMessage(forms::vbYes);
    u.clickCell(w, 2, 1);
    ASSERT_EQ(u.user.remaining(), 0u);
    expected[0][1] = QStringLiteral("edited");
    EXPECT_EQ(storedRows(server.connect(), QStringLiteral("lost_t")), expected);
    EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("edited"));
    // The connection works on: a second edit is saved without a question.
    u.clickCell(w, 2, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("again"));
    u.press(Qt::Key_Up);
    expected[1][1] = QStringLiteral("again");
    EXPECT_EQ(storedRows(server.connect(), QStringLiteral("lost_t")), expected);
    w->Unload();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(
    Spares, LostServer,
    ::testing::Values(SpareEngine{"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare"},
                      SpareEngine{"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare"}),
    [](const auto &info) { return std::string(info.param.name); });

// The same on a SQLite file that stops being a database under the window.
TEST(LostSource, ARefreshThatFailsWithTheCellEditorOpenKeepsTheWindowOnSqlite) {
    MainWindowUser u({QStringLiteral("CREATE TABLE lost_t (id INTEGER PRIMARY KEY, v TEXT)"),
                      QStringLiteral("INSERT INTO lost_t VALUES (1, 'one'), (2, 'two')")});
    ASSERT_TRUE(u.window);
    QFile file(u.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    file.close();
    frmTab *w = u.open(u.table(QStringLiteral("lost_t")));
    ASSERT_TRUE(w);
    doubleClickCell(u, w, 1, 2);
    ASSERT_TRUE(cellEditorOf(w) && cellEditorOf(w)->isVisible()) << "the editor is open";

    // Another program writes over the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(int(stored.size()), 'x'));
    file.close();
    refreshAndSeeItFail(u, w);
    w->Unload();
    QApplication::processEvents();
}

} // namespace
