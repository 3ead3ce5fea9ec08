// What the user's own SQL leaves behind, on each engine: a transaction it
// began and did not end is shown (the main window's status bar, the SQL
// window) and asked about before the connection closes (Quit, File > Close:
// commit, roll back or cancel), and a record saved in a grid meanwhile says
// that it joins it. Refresh of a script's result reads its rows again
// without running its writes again, and asks before it runs again a
// statement that writes. Every case reads the engine through a connection
// of its own, as another program would.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/model/connection/usertransaction.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/messageboxseen.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace tessary;
using namespace sqlwindowtest;
using tablewindowtest::MainWindowUser;
using tablewindowtest::storedRows;

namespace {

const QString transactionGrabs = QStringLiteral(SQLWINDOW_GRAB_FOLDER);

class CommandTransactions : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        db.execute(QStringLiteral("CREATE TABLE item (id INT PRIMARY KEY, name VARCHAR(20))"));
        db.execute(QStringLiteral("INSERT INTO item VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
        watcher = std::make_shared<ado::Connection>();
        watcher->Open(db.connectionString());
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
    }
    void TearDown() override { delete frmSqlCommand::instance(); }
    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }
    QString begin() const {
        return is("MariaDB") ? QStringLiteral("START TRANSACTION") : QStringLiteral("BEGIN");
    }

    // Open Command/SQL on the item table's node, the text typed and run
    // with F5. A statement without rows says what it did in a box, read
    // into `reported` and closed. Gives what the window's error pane says
    // when the text did not run (the window is then put away).
    QString runSql(const QString &sql, QString *reported = nullptr) {
        testsupport::MessageBoxSeen seen;
        if (reported)
            u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
        QString said;
        bool ran = false;
        u->select(u->table(QStringLiteral("item")));
        whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            ASSERT_TRUE(makeActive(w));
            typeCommand(w, sql);
            pressF5(&w);
            ran = true;
        });
        QTimer again;
        again.setInterval(10);
        QObject::connect(&again, &QTimer::timeout, [&] {
            frmSqlCommand *w = frmSqlCommand::instance();
            if (!ran || !w->isVisible())
                return;
            again.stop();
            said = w->txtError()->isVisible() ? w->txtError()->toPlainText() : QString();
            sqlStatus = statusLabelOf(w);
            w->grab().save(
                transactionGrabs +
                QStringLiteral("/commandtransaction-%1.png").arg(QLatin1String(GetParam().name)));
            discard(*w);
        });
        again.start();
        openCommandAndWait(u->window);
        if (reported)
            *reported = seen.text;
        return said;
    }

    static QString statusLabelOf(QWidget *window) {
        auto *bar =
            window ? window->findChild<QStatusBar *>(QStringLiteral("StatusBar1")) : nullptr;
        auto *label = bar ? bar->findChild<QLabel *>(QStringLiteral("lblTransaction")) : nullptr;
        return label && label->isVisibleTo(bar) ? label->text() : QString();
    }
    QString mainStatus() const { return statusLabelOf(u->window); }
    QString connectionName() const { return u->node(u->connection)->Text(); }

    QStringList ids() {
        return firstColumn(watcher, QStringLiteral("SELECT id FROM item ORDER BY id"));
    }
    // A transaction begun in the SQL window, and a row added in it.
    void beginAndInsert(int id) {
        QString reported;
        EXPECT_EQ(runSql(begin(), &reported), QString());
        EXPECT_EQ(runSql(QStringLiteral("INSERT INTO item VALUES (%1, 'new')").arg(id), &reported),
                  QString());
        EXPECT_EQ(reported, QStringLiteral("Command executed: 1 row affected"));
    }

    enginetest::EngineConnection db{GetParam()};
    ado::ConnectionPtr watcher;
    std::unique_ptr<MainWindowUser> u;
    QString sqlStatus;
};

const QString transactionQuestion =
    QStringLiteral("The connection %1 has a transaction open that your SQL began: what it "
                   "changed, and every record saved on the connection since, is kept only when it "
                   "is committed.\n\nDo you want to commit it? No rolls it back.");

// BEGIN, then an INSERT: the status bar says a transaction is open on the
// connection, and Quit asks about it before anything closes. Cancel keeps
// the program, its connection and the transaction; Yes commits it and the
// program ends, the row kept.
TEST_P(CommandTransactions, QuitAsksAboutTheOpenTransactionAndYesCommitsIt) {
    EXPECT_EQ(mainStatus(), QString());
    beginAndInsert(56);
    EXPECT_EQ(mainStatus(), QStringLiteral("Transaction open: ") + connectionName());
    EXPECT_TRUE(db.connection->userTransactionOpen());
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3"})) << "another program sees nothing uncommitted";

    testsupport::MessageBoxSeen asked;
    u->user.answerMessage(forms::vbCancel, testsupport::readMessageBox(asked));
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(asked.text, transactionQuestion.arg(connectionName()));
    EXPECT_EQ(asked.buttons, (QStringList{"Cancel", "No", "Yes"}));
    ASSERT_TRUE(u->window->isVisible()) << "Cancel keeps the program";
    EXPECT_TRUE(db.connection->userTransactionOpen());
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3"}));

    u->user.answerMessage(forms::vbYes);
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u->window->isVisible(); }, 60000));
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "56"}));
}

// File > Close of the connection asks too; No rolls the transaction back,
// and the connection goes with nothing of it kept.
TEST_P(CommandTransactions, FileCloseAsksAndNoRollsTheTransactionBack) {
    beginAndInsert(57);
    const QString name = connectionName();
    u->select(u->connection);
    testsupport::MessageBoxSeen asked;
    u->user.answerMessage(forms::vbNo, testsupport::readMessageBox(asked));
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(asked.text, transactionQuestion.arg(name));
    EXPECT_FALSE(u->node(u->connection)) << "the connection closed";
    EXPECT_EQ(mainStatus(), QString());
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(u->window->isVisible());
}

// COMMIT run in the window ends it: the status bar says so no more, and
// Quit asks nothing about it.
TEST_P(CommandTransactions, CommitInTheWindowEndsIt) {
    beginAndInsert(58);
    QString reported;
    EXPECT_EQ(runSql(QStringLiteral("COMMIT"), &reported), QString());
    EXPECT_FALSE(db.connection->userTransactionOpen());
    EXPECT_EQ(mainStatus(), QString());
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "58"}));
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u->window->isVisible(); }, 60000));
    EXPECT_EQ(u->user.remaining(), 0u) << "nothing was asked";
}

// A record saved in a table window while the transaction is open says,
// before the first save, that it joins it; a rollback at Quit takes it
// back with the rest.
TEST_P(CommandTransactions, AGridSaveSaysItJoinsTheOpenTransaction) {
    frmTab *w = u->open(u->table(QStringLiteral("item")));
    ASSERT_TRUE(w);
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("item"));
    beginAndInsert(59);
    testsupport::MessageBoxSeen joins;
    u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(joins));
    u->clickCell(w, 1, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));
    u->press(Qt::Key_Down);
    ASSERT_EQ(u->user.remaining(), 0u) << "the save said nothing";
    EXPECT_TRUE(joins.text.contains(QStringLiteral("this record joins it")))
        << joins.text.toStdString();
    EXPECT_EQ(joins.buttons, (QStringList{"Cancel", "OK"}));
    // The second save of the same transaction goes without a word.
    u->clickCell(w, 2, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("again"));
    u->press(Qt::Key_Down);
    EXPECT_EQ(storedRows(watcher, QStringLiteral("item")), before) << "nothing committed yet";
    u->user.answerMessage(forms::vbNo);
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u->window->isVisible(); }, 60000));
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(storedRows(watcher, QStringLiteral("item")), before);
}

// A script of several statements whose refresh runs only its reading one:
// on SQLite its rows come from the last statement, on PostgreSQL from the
// first. (MariaDB runs one statement a call.)
TEST_P(CommandTransactions, RefreshOfAScriptRunsOnlyItsReadingStatement) {
    if (is("MariaDB"))
        GTEST_SKIP() << "MariaDB refuses a text of several statements";
    const QString sql = is("SQLite") ? QStringLiteral("INSERT INTO item VALUES (78, 'x'); "
                                                      "SELECT * FROM item ORDER BY id")
                                     : QStringLiteral("SELECT * FROM item ORDER BY id; "
                                                      "INSERT INTO item VALUES (77, 'x')");
    // What each statement did is said, the rows shown in their window.
    QString reported;
    EXPECT_EQ(runSql(sql, &reported), QString());
    EXPECT_TRUE(reported.startsWith(QStringLiteral("Command executed, 2 statements:")))
        << reported.toStdString();
    EXPECT_TRUE(reported.contains(QStringLiteral(": 1 row affected"))) << reported.toStdString();
    const forms::NodePtr command = u->tree->SelectedItem();
    frmTab *w = command ? FindTabForm(command) : nullptr;
    ASSERT_TRUE(w);
    MainWindowUser::settle(w);
    const QStringList once = ids();
    ASSERT_EQ(once.size(), 4);
    db.execute(QStringLiteral("INSERT INTO item VALUES (90, 'other')"));
    QWidget *refresh = tablewindowtest::toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh && refresh->isVisible());
    QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
    MainWindowUser::settle(w);
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(ids(), once + QStringList{"90"}) << "the INSERT ran once";
    QStringList shown;
    for (const QStringList &row : tablewindowtest::shownBy(w).rows)
        shown << row.value(0);
    EXPECT_EQ(shown, ids()) << "the rows were read again";
}

// One statement that writes and gives rows: Refresh asks before it runs it
// again, and No keeps the rows shown and the table as it was.
TEST_P(CommandTransactions, RefreshOfAWritingStatementAsksFirst) {
    if (is("MariaDB"))
        GTEST_SKIP() << "MariaDB's INSERT gives no rows";
    EXPECT_EQ(runSql(QStringLiteral("INSERT INTO item VALUES (79, 'r') RETURNING id, name")),
              QString());
    const forms::NodePtr command = u->tree->SelectedItem();
    frmTab *w = command ? FindTabForm(command) : nullptr;
    ASSERT_TRUE(w);
    MainWindowUser::settle(w);
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("item"));
    testsupport::MessageBoxSeen asked;
    u->user.answerMessage(forms::vbNo, testsupport::readMessageBox(asked));
    // The table then says that it shows its records as before.
    QString report;
    u->user.act(forms::PromptKind::Form, [&report](forms::Prompt &prompt) {
        QDialog *box = prompt.dialog;
        ASSERT_TRUE(box);
        auto *text = box->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("cmdCmd1"));
        ASSERT_TRUE(text && ok);
        report = text->toPlainText();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QWidget *refresh = tablewindowtest::toolButtonOf(w, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh && refresh->isVisible());
    QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
    MainWindowUser::settle(w);
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("This command does more than read rows:")))
        << asked.text.toStdString();
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(report.contains(QStringLiteral("as it did before"))) << report.toStdString();
    EXPECT_EQ(storedRows(watcher, QStringLiteral("item")), before);
    EXPECT_EQ(tablewindowtest::shownBy(w).rows.value(0).value(0), QStringLiteral("79"));
}

// A script that fails in its middle says what of it the database kept, and
// keeps just that: on SQLite what ran outside a transaction or was committed,
// nothing of a script run as one transaction; on PostgreSQL, which runs a
// text as one transaction, only what a COMMIT of its own committed. MariaDB
// runs none of it.
TEST_P(CommandTransactions, AFailingScriptSaysWhatWasKept) {
    struct Case {
        const char *name;
        QString sql;
        enginetest::PerEngine<QStringList> kept;
        enginetest::PerEngine<QStringList> says;
    };
    const QString refused = QStringLiteral("MariaDB runs one statement at a time");
    const QList<Case> cases{
        {"OwnTransactions",
         QStringLiteral("BEGIN; INSERT INTO item VALUES (20, 'a'); COMMIT; INSERT INTO item VALUES "
                        "(21, 'b'); INSERT INTO item VALUES (1, 'dup'); INSERT INTO item VALUES "
                        "(23, 'c');"),
         {{"20", "21"}, {"20"}, {}},
         {{QStringLiteral("These statements before it ran and stay done:\nBEGIN;\nINSERT INTO "
                          "item VALUES (20, 'a');\nCOMMIT;\nINSERT INTO item VALUES (21, 'b');")},
          {QStringLiteral("Of the script, only what a COMMIT of its own committed before the "
                          "failing statement was kept; what ran since was undone.")},
          {refused}}},
        {"OneTransaction",
         QStringLiteral("INSERT INTO item VALUES (20, 'a'); INSERT INTO item VALUES (1, 'dup'); "
                        "INSERT INTO item VALUES (23, 'c');"),
         {{}, {}, {}},
         {{QStringLiteral("Nothing of the script was kept: the database undid the statement "
                          "before it.")},
          {QStringLiteral("Nothing of the script was kept: the database runs its statements as "
                          "one transaction and undid it whole.")},
          {refused}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString said = runSql(c.sql);
        for (const QString &words : c.says.of(GetParam()))
            EXPECT_TRUE(said.contains(words)) << said.toStdString();
        EXPECT_FALSE(said.contains(frmSqlCommand::openTransactionText())) << said.toStdString();
        EXPECT_EQ(ids(), QStringList({"1", "2", "3"}) + c.kept.of(GetParam()));
        EXPECT_FALSE(db.connection->userTransactionOpen());
        db.execute(QStringLiteral("DELETE FROM item WHERE id > 3"));
    }
}

// A text that failed stays in the window with its history: Ctrl+Z takes
// back what was typed, Ctrl+Y brings it again, and F5 runs it then.
TEST_P(CommandTransactions, UndoAndRedoOutliveAFailedRun) {
    const QString typed = QStringLiteral("SELECT * FROM no_such_table");
    QString afterUndo, afterRedo, errorShown;
    u->select(u->table(QStringLiteral("item")));
    whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        ASSERT_TRUE(makeActive(w));
        typeCommand(w, typed);
        pressF5(&w);
        ASSERT_TRUE(w.isVisible());
        errorShown = w.txtError()->toPlainText();
        w.txtSql()->setFocus();
        QTest::keyClick(w.txtSql(), Qt::Key_Z, Qt::ControlModifier);
        afterUndo = w.txtSql()->toPlainText();
        QTest::keyClick(w.txtSql(), Qt::Key_Y, Qt::ControlModifier);
        afterRedo = w.txtSql()->toPlainText();
        discard(w);
    });
    openCommandAndWait(u->window);
    EXPECT_FALSE(errorShown.isEmpty());
    EXPECT_NE(afterUndo, typed) << "Ctrl+Z took nothing back";
    EXPECT_EQ(afterRedo, typed);
}

INSTANTIATE_TEST_SUITE_P(Engines, CommandTransactions, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

// SQLite keeps a transaction open after a statement of it fails: the pane
// says so beside the engine's words, the window's status bar shows it, and
// another program does not see the rows done before the failure.
class FailedScriptTransaction : public CommandTransactions {};

TEST_P(FailedScriptTransaction, AFailureInsideTheTransactionSaysItStaysOpen) {
    const QString said = runSql(QStringLiteral("BEGIN; INSERT INTO item VALUES (30, 'a'); "
                                               "INSERT INTO item VALUES (1, 'dup'); "
                                               "INSERT INTO item VALUES (31, 'b');"));
    EXPECT_TRUE(said.contains(QStringLiteral("UNIQUE constraint failed"))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(frmSqlCommand::openTransactionText())) << said.toStdString();
    EXPECT_EQ(sqlStatus, QStringLiteral("Transaction open"));
    EXPECT_EQ(mainStatus(), QStringLiteral("Transaction open: ") + connectionName());
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3"}));
    u->user.answerMessage(forms::vbYes);
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u->window->isVisible(); }, 60000));
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "30"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, FailedScriptTransaction, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);

} // namespace
