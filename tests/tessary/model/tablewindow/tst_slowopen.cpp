// A table window filtered through its data table's Filter dialog, on each
// engine, with a filter the engine takes minutes to answer: the program
// goes on while the engine works (a timer fires), Escape cancels the open
// on the engine (which then runs nothing for us any more, as another
// connection sees), the report says it was cancelled, and the table holds
// what it held.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/forms/screen.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/stallwatch.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

class SlowOpen : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        db.execute(QStringLiteral("CREATE TABLE slow (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        db.execute(QStringLiteral("INSERT INTO slow VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
        // Known to the tree from its start.
        db.execute(QStringLiteral("CREATE VIEW slowview AS SELECT id, name FROM slow WHERE ") +
                   slowFilter());
        watcher = std::make_shared<ado::Connection>();
        watcher->Open(db.connectionString());
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
    }
    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }
    // The statements of our connection that the engine runs now.
    int activeStatements() {
        return enginetest::activeStatements(GetParam(), watcher, db.database());
    }
    // A filter that keeps the engine busy for minutes.
    QString slowFilter() const {
        if (is("PostgreSQL"))
            return QStringLiteral("id > (SELECT 0 FROM pg_sleep(600))");
        if (is("MariaDB"))
            return QStringLiteral("SLEEP(id * 0 + 600) = 0");
        return QStringLiteral("(SELECT count(*) FROM slow a, slow b, slow c, slow d, slow e, "
                              "slow f, slow g, slow h, slow i, slow j, slow k, slow l, slow m, "
                              "slow n, slow o, slow p) < 0");
    }

    bool filterAndStop(frmTab *w, const std::function<void()> &stop);
    // The Filter dialog shown: the slow filter typed into its box, then OK.
    void typeFilterAndOk(QDialog *dialog) {
        dialog->show();
        sqlwindowtest::typeInto(dialog->findChild<QWidget *>(QStringLiteral("txtFilter")),
                                slowFilter());
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOk"));
        ASSERT_TRUE(ok && ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    enginetest::EngineConnection db{GetParam()};
    ado::ConnectionPtr watcher;
    std::unique_ptr<MainWindowUser> u;
};

// The filter typed into the Filter dialog and OK clicked: the dialog goes
// off screen, and nothing is held modal while the engine works: the pointer
// says it works, and a click on the main window's File menu opens it.
// Escape in the table's window then cancels the open on the engine; the
// report says so once, the grid shows its rows as before, and the dialog
// comes back with the text typed and OK to try it again. Cancelled, the
// table's filter is the one before: Refresh opens the rows at once, and no
// later Refresh fails.
TEST_P(SlowOpen, EscapeCancelsASlowFilterAndTheWindowStaysAsBefore) {
    frmTab *w = u->open(u->table(QStringLiteral("slow")));
    ASSERT_TRUE(w);
    MainWindowUser::settle(w);
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("slow"));
    const Shown shownBefore = shownBy(w);
    ASSERT_EQ(shownBefore.rows.size(), 3);
    int ticks = 0;
    bool stopped = false;
    bool busyPointer = false;
    bool dialogGone = false;
    bool modal = false;
    bool menuOpened = false;
    QString typedAgain;
    bool okAgain = false;
    QPointer<QDialog> filterDialog;
    u->user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *dialog = prompt.dialog;
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->objectName(), QStringLiteral("frmFilterOrder"));
        filterDialog = dialog;
        typeFilterAndOk(dialog);
    });
    ErrorBoxSeen report;
    answerErrorBoxWithOk(u->user, report);
    // The dialog again, with the text as typed.
    u->user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *dialog = prompt.dialog;
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->objectName(), QStringLiteral("frmFilterOrder"));
        dialog->show();
        QWidget *edit =
            sqlwindowtest::editOf(dialog->findChild<QWidget *>(QStringLiteral("txtFilter")));
        ASSERT_TRUE(edit);
        if (auto *line = qobject_cast<QLineEdit *>(edit))
            typedAgain = line->text();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(edit))
            typedAgain = plain->toPlainText();
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOk"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        ASSERT_TRUE(ok && cancel);
        okAgain = ok->isEnabled();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QMenu *file = u->window->menu(QStringLiteral("mnuFile"));
    ASSERT_TRUE(file);
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Once OK was clicked, until the report.
        if (stopped || !filterDialog || filterDialog->isVisible() || u->user.remaining() != 2)
            return;
        ++ticks;
        busyPointer = busyPointer || forms::Screen().MousePointer() == 11;
        // The engine runs it (SQLite: some turns of the timer went by).
        if (is("SQLite") ? ticks < 5 : activeStatements() == 0)
            return;
        if (!menuOpened) {
            dialogGone = !filterDialog->isVisible();
            modal = QApplication::activeModalWidget() != nullptr;
            QMenuBar *bar = u->window->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(file->menuAction()).center());
            menuOpened = QTest::qWaitFor([&] { return file->isVisible(); }, 5000);
            file->close();
            return;
        }
        stopped = true;
        w->activateWindow();
        QTest::keyClick(gridOf(w), Qt::Key_Escape);
    });
    watch.start();
    QWidget *filter = toolButtonOf(w, QStringLiteral("Filter"));
    ASSERT_TRUE(filter && filter->isVisible());
    QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(MainWindowUser::untilOpened(w));
    watch.stop();
    EXPECT_TRUE(stopped) << "the open ended before it could be stopped";
    EXPECT_TRUE(busyPointer);
    EXPECT_TRUE(dialogGone);
    EXPECT_FALSE(modal) << "a window was held modal while the engine worked";
    EXPECT_TRUE(menuOpened) << "the File menu did not open while the engine worked";
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(report.text.contains(QStringLiteral("Cancelled"))) << report.text.toStdString();
    EXPECT_EQ(typedAgain.trimmed(), slowFilter());
    EXPECT_TRUE(okAgain);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeStatements() == 0; }, 60000))
        << "the engine still runs the open";
    EXPECT_EQ(storedRows(watcher, QStringLiteral("slow")), before);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(shownBy(w).rows, shownBefore.rows);
    // The table's filter is the one before: Refresh opens every row at once,
    // without a word, and so does the next one.
    for (int i = 0; i < 2; ++i) {
        QWidget *refresh = toolButtonOf(w, QStringLiteral("Refresh"));
        ASSERT_TRUE(refresh);
        QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
        MainWindowUser::settle(w);
        EXPECT_EQ(shownBy(w).rows, shownBefore.rows);
    }
    EXPECT_EQ(u->user.remaining(), 0u);
}

// The slow filter typed into the Filter dialog of the table's window and
// OK clicked; once the engine runs the open, the user does `stop`. Returns
// whether the stop came while the open ran.
bool SlowOpen::filterAndStop(frmTab *w, const std::function<void()> &stop) {
    u->user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *dialog = prompt.dialog;
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->objectName(), QStringLiteral("frmFilterOrder"));
        typeFilterAndOk(dialog);
    });
    const std::size_t asked = u->user.remaining();
    int ticks = 0;
    bool stopped = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Once OK was clicked.
        if (stopped || u->user.remaining() != asked - 1)
            return;
        ++ticks;
        if (is("SQLite") ? ticks < 5 : activeStatements() == 0)
            return;
        stopped = true;
        stop();
    });
    watch.start();
    const QPointer<frmTab> window(w);
    QWidget *filter = toolButtonOf(w, QStringLiteral("Filter"));
    EXPECT_TRUE(filter && filter->isVisible());
    if (filter)
        QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(MainWindowUser::untilOpened(window));
    return stopped;
}

// Escape belongs to the window it is pressed in: pressed in the tree, or to
// close the File menu, while the filtered open runs, it leaves the open
// running on the engine; Escape in the table's window then stops it.
TEST_P(SlowOpen, EscapeInTheTreeOrAMenuLeavesTheOpenRunning) {
    frmTab *w = u->open(u->table(QStringLiteral("slow")));
    ASSERT_TRUE(w);
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("slow"));
    bool keptAfterTree = false;
    bool keptAfterMenu = false;
    ErrorBoxSeen report;
    EXPECT_TRUE(filterAndStop(w, [&] {
        u->tree->setFocus();
        QTest::keyClick(u->tree, Qt::Key_Escape);
        keptAfterTree = MainWindowUser::refreshing(w) && (is("SQLite") || activeStatements() > 0);
        QMenu *file = u->window->menu(QStringLiteral("mnuFile"));
        ASSERT_TRUE(file);
        file->popup(u->window->mapToGlobal(QPoint(10, 30)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 5000));
        QTest::keyClick(file, Qt::Key_Escape);
        keptAfterMenu = !file->isVisible() && MainWindowUser::refreshing(w) &&
                        (is("SQLite") || activeStatements() > 0);
        // The table's own Escape stops it: said once, and the Filter dialog
        // comes back with the text, cancelled here.
        answerErrorBoxWithOk(u->user, report);
        u->user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            QDialog *dialog = prompt.dialog;
            ASSERT_TRUE(dialog);
            dialog->show();
            auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
            ASSERT_TRUE(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        w->activateWindow();
        QTest::keyClick(gridOf(w), Qt::Key_Escape);
    })) << "the open ended before the user could act";
    EXPECT_TRUE(keptAfterTree) << "Escape in the tree stopped the table's open";
    EXPECT_TRUE(keptAfterMenu) << "the menu's Escape stopped the table's open";
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(report.text.contains(QStringLiteral("Cancelled"))) << report.text.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeStatements() == 0; }, 60000))
        << "the engine still runs the open";
    EXPECT_EQ(storedRows(watcher, QStringLiteral("slow")), before);
}

// File > Close of the connection, or the window's close box, while the
// filter typed into the Filter dialog opens: the open stops on the engine,
// and the window (and the connection) go without a crash or a report; the
// table holds what it held. File > Close asks first: a statement runs.
TEST_P(SlowOpen, FileCloseDuringASlowFilterStopsItAndClosesTheWindow) {
    frmTab *w = u->open(u->table(QStringLiteral("slow")));
    ASSERT_TRUE(w);
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("slow"));
    QString asked;
    EXPECT_TRUE(filterAndStop(w, [&] {
        u->user.answerMessage(forms::vbYes,
                              [&](const forms::Prompt &prompt) { asked = prompt.text; });
        u->select(u->connection);
        testsupport::chooseMenu(u->window,
                                {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    })) << "the open ended before the connection could be closed";
    EXPECT_TRUE(asked.contains(QStringLiteral("A statement is running"))) << asked.toStdString();
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return u->shownWindows().isEmpty(); }, 10000));
    EXPECT_FALSE(u->node(u->connection)) << "the connection stays in the tree";
    EXPECT_EQ(forms::Screen().MousePointer(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeStatements() == 0; }, 60000))
        << "the engine still runs the open";
    EXPECT_EQ(storedRows(watcher, QStringLiteral("slow")), before);
}

TEST_P(SlowOpen, TheCloseBoxDuringASlowFilterStopsItAndClosesTheWindow) {
    QPointer<frmTab> w = u->open(u->table(QStringLiteral("slow")));
    ASSERT_TRUE(w);
    const ado::ConnectionPtr con0 = w->Recordset()->activeConnection();
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("slow"));
    EXPECT_TRUE(filterAndStop(w, [&] { w->frame()->close(); }))
        << "the open ended before the window could be closed";
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w && u->shownWindows().isEmpty(); }, 10000));
    EXPECT_EQ(forms::Screen().MousePointer(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeStatements() == 0; }, 60000))
        << "the engine still runs the open";
    EXPECT_EQ(storedRows(watcher, QStringLiteral("slow")), before);
    // The cancelled open has handed its end back: the connection is free.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !con0->refusesCalls() && !con0->runsInBackground(); }, 60000));
    // The connection goes on: the table opens again with its rows.
    frmTab *again = u->open(u->table(QStringLiteral("slow")));
    ASSERT_TRUE(again);
    EXPECT_EQ(shownBy(again).rows.size(), 3);
}

// A view the engine takes minutes to answer, opened from the tree: its
// window shows at once, with the busy pointer, while the engine works (a
// timer fires meanwhile). Escape, or the window's close box, cancels the
// open on the engine; the window goes without a report, and a table of the
// same connection opens afterwards as usual.
struct ViewOpen {
    bool stopped = false;     // the user stopped the open while it ran
    bool shown = false;       // the window showed meanwhile
    bool busyPointer = false; // and the pointer said that the program works
};

class SlowViewOpen : public SlowOpen {
protected:
    // Table > Open on the slow view's node; once its window shows and the
    // engine runs the open, the user does `stop`. Returns once the open did.
    ViewOpen openAndStop(const std::function<void(frmTab &)> &stop) {
        ViewOpen seen;
        const QString key = u->view(QStringLiteral("slowview"));
        u->select(key);
        EXPECT_TRUE(u->node(key));
        int ticks = 0;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (seen.stopped)
                return;
            ++ticks;
            frmTab *w = tessary::FindTabForm(u->node(key));
            seen.shown = seen.shown || (w && w->isVisible() && w->frame()->isVisible());
            seen.busyPointer = seen.busyPointer || forms::Screen().MousePointer() == 11;
            // The engine runs it (SQLite: some turns of the timer went by).
            if (!seen.shown || (is("SQLite") ? ticks < 5 : activeStatements() == 0))
                return;
            seen.stopped = true;
            stop(*w);
        });
        watch.start();
        tessary::gTree()->OpenTbl();
        // The window shows at once; the open goes on until it has ended.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QPointer<frmTab> w = tessary::FindTabForm(u->node(key));
                return !MainWindowUser::refreshing(w);
            },
            120000));
        QApplication::processEvents();
        watch.stop();
        return seen;
    }
    // The view's window gone, nothing left running, the table opens.
    void expectNothingLeft() {
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_FALSE(tessary::FindTabForm(u->node(u->view(QStringLiteral("slowview")))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return u->shownWindows().isEmpty(); }, 10000));
        EXPECT_EQ(forms::Screen().MousePointer(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeStatements() == 0; }, 60000))
            << "the engine still runs the open";
        // The stopped open hands its end back once its thread has left the
        // engine; until then the connection is busy, and the user opens the
        // table once it is free.
        EXPECT_TRUE(untilConnectionFree(db.connection));
        frmTab *table = u->open(u->table(QStringLiteral("slow")));
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->frame()->isVisible());
        const ado::RecordsetPtr rs = table->Recordset();
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->RecordCount(), 3);
    }
};

TEST_P(SlowViewOpen, EscapeCancelsTheOpenOfASlowViewWhoseWindowShowsAtOnce) {
    const ViewOpen seen = openAndStop([](frmTab &) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Escape);
    });
    EXPECT_TRUE(seen.stopped) << "the open ended before it could be stopped";
    EXPECT_TRUE(seen.shown) << "the window did not show while the view opened";
    EXPECT_TRUE(seen.busyPointer);
    EXPECT_TRUE(u->window->StatusBar1()->currentMessage().contains(QStringLiteral("cancelled")))
        << u->window->StatusBar1()->currentMessage().toStdString();
    expectNothingLeft();
}

TEST_P(SlowViewOpen, TheCloseBoxCancelsTheOpenOfASlowView) {
    const ViewOpen seen = openAndStop([](frmTab &w) { w.frame()->close(); });
    EXPECT_TRUE(seen.stopped) << "the open ended before it could be stopped";
    EXPECT_TRUE(seen.shown);
    expectNothingLeft();
}

// Another table of the connection opened while the view's open runs: the
// open is refused at once in the connection's busy words (it would only
// wait behind the view's statement, which may run for minutes), the program
// answering meanwhile, and nothing is left queued: once the view's open is
// stopped, the table opens when the user asks again.
TEST_P(SlowViewOpen, ASecondOpenWhileTheViewOpensIsRefusedAtOnceInTheBusyWords) {
    const QString table = u->table(QStringLiteral("slow"));
    QString told;
    bool secondShown = true;
    testsupport::StallWatch stall;
    const ViewOpen seen = openAndStop([&](frmTab &w) {
        u->user.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { told = p.text; });
        stall.start();
        u->select(table);
        tessary::gTree()->OpenTbl();
        QApplication::processEvents();
        secondShown = tessary::FindTabForm(u->node(table)) != nullptr;
        stall.stop();
        w.frame()->close();
    });
    EXPECT_TRUE(seen.stopped) << "the open ended before the second was asked for";
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_TRUE(told.contains(QStringLiteral("busy with a running statement")))
        << told.toStdString();
    EXPECT_FALSE(secondShown) << "the second open went on behind the first";
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Engines, SlowViewOpen, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

INSTANTIATE_TEST_SUITE_P(Engines, SlowOpen, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
