// A filtered open that the engine takes long to answer, as the user starts
// it from the data table's Filter dialog: the program goes on meanwhile (a
// timer fires, the pointer shows the wait), Escape cancels the open, the
// report says so, and the table holds what it held; the window's close box
// pressed meanwhile cancels the open and closes the window once it ended.

#include "platform/forms/screen.h"
#include "platform/forms/scriptedanswerer.h"
#include "rok2/datatable/view/frmfilterorder.h"
#include "rok2/fields/txt.h"
#include "rok2/fields/txtedit.h"
#include "rok2/foundation/frmerror.h"
#include "rok2/foundation/tbt.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/support/dvwuserfixture.h"

using namespace CorvaneVm2;
using testsupport::DvwUser;

namespace {

// Every row is compared with the whole table twice over before it is left
// out: the engine scans for seconds and finds no row.
const QString SlowFilter = QStringLiteral("(SELECT count(*) FROM T a, T b WHERE a.Id < T.Id) < 0");

class DvwBackgroundOpen : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useServersIn(SERVER_FOLDER); }

    // The Filter dialog opened from the toolbar, the slow filter typed and
    // OK clicked: the dialog goes off screen while the table opens. Once the
    // open has run for a few turns of a timer, `stop` is done. With a report
    // expected, its first button is clicked, and the dialog that comes back
    // with the text is cancelled. Returns once the Filter button's work did.
    void filterAndStop(DvwUser &u, const std::function<void()> &stop, bool reportExpected) {
        QPointer<QDialog> shown;
        answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *dialog = qobject_cast<frmFilterOrder *>(prompt.dialog);
            ASSERT_NE(dialog, nullptr);
            shown = dialog;
            dialog->show();
            QTest::mouseClick(&dialog->tbtFilter(), Qt::LeftButton);
            QTest::keyClicks(dialog->txtFilter().editBox()->editor(), SlowFilter);
            QTest::mouseClick(&dialog->cmdOk(), Qt::LeftButton);
        });
        if (reportExpected) {
            expectReport();
            answers.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
                auto *dialog = qobject_cast<frmFilterOrder *>(prompt.dialog);
                ASSERT_NE(dialog, nullptr);
                dialog->show();
                shownAgain = dialog->txtFilter().Text();
                okAgain = dialog->cmdOk().isEnabled();
                dialog->cmdCancel().click();
            });
        }
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (stopped || !shown || shown->isVisible() || forms::Screen().MousePointer() != 11)
                return;
            ++ticks;
            busyPointer = true;
            modal = modal || QApplication::activeModalWidget();
            if (ticks < 5)
                return;
            stopped = true;
            stop();
        });
        watch.start();
        u.clickToolButton(QStringLiteral("Filter"));
        watch.stop();
    }
    // Refresh with the toolbar's button, and Escape as the user presses it
    // once the wait pointer has shown a few ticks.
    void refreshAndEscapeWhileItWaits(DvwUser &u) {
        ticks = 0;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (stopped || forms::Screen().MousePointer() != 11)
                return;
            if (++ticks < 5)
                return;
            stopped = true;
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &u.grid(), Qt::Key_Escape);
        });
        watch.start();
        u.clickToolButton(QStringLiteral("Refresh"));
        watch.stop();
    }
    // Answers the report of the failed open with its first button.
    void expectReport() {
        answers.act(forms::PromptKind::Form, [this](forms::Prompt &prompt) {
            auto *report = qobject_cast<rok2::frmError *>(prompt.dialog);
            ASSERT_NE(report, nullptr);
            reported = report->txtDescription()->toPlainText();
            report->cmdCmd(1)->click();
        });
    }

    // The cancel was reported and every question answered, the pointer is
    // back, the table holds what it held, and without the filter it opens
    // again on every row.
    void expectCancelledAndTheTableAsItWas(DvwUser &u, const QList<QStringList> &before) {
        EXPECT_EQ(answers.remaining(), 0u);
        EXPECT_TRUE(reported.contains(QStringLiteral("cancelled"), Qt::CaseInsensitive))
            << reported.toStdString();
        EXPECT_EQ(forms::Screen().MousePointer(), 0);
        EXPECT_EQ(testsupport::sqliteRows(u.file, QStringLiteral("SELECT * FROM T ORDER BY Id")),
                  before);
        u.table().setFilter(QString());
        u.clickToolButton(QStringLiteral("Refresh"));
        u.settle();
        ASSERT_TRUE(u.table().Recordset());
        EXPECT_EQ(u.table().Recordset()->RecordCount(), 2000);
    }

    QTemporaryDir dir;
    forms::ScriptedAnswerer answers;
    int ticks = 0;
    bool stopped = false;
    bool busyPointer = false;
    bool modal = false;
    QString reported;
    QString shownAgain;
    bool okAgain = false;
};

TEST_F(DvwBackgroundOpen, EscapeCancelsASlowFilteredOpen) {
    DvwUser u(dir.path(), 2000);
    ASSERT_TRUE(u.open());
    const QList<QStringList> before =
        testsupport::sqliteRows(u.file, QStringLiteral("SELECT * FROM T ORDER BY Id"));
    filterAndStop(
        u,
        [&] {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &u.grid(), Qt::Key_Escape);
        },
        true);
    EXPECT_TRUE(stopped) << "the open ended before it could be stopped";
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(busyPointer);
    EXPECT_FALSE(modal) << "a dialog stayed modal while the table opened";
    // The table shows its rows as before, under no filter, and the dialog
    // came back with the text typed, OK to try it again.
    EXPECT_EQ(u.table().Filter(), QString());
    ASSERT_TRUE(u.table().Recordset());
    EXPECT_EQ(u.table().Recordset()->RecordCount(), 2000);
    EXPECT_EQ(shownAgain, SlowFilter);
    EXPECT_TRUE(okAgain);
    expectCancelledAndTheTableAsItWas(u, before);
}

TEST_F(DvwBackgroundOpen, TheCloseBoxCancelsTheOpenAndClosesTheWindowAfter) {
    DvwUser u(dir.path(), 2000);
    ASSERT_TRUE(u.open());
    QWidget &window = u.host.window;
    filterAndStop(
        u, [&] { window.close(); }, false);
    EXPECT_TRUE(stopped) << "the open ended before it could be stopped";
    // The window closes once the open has ended, without a report.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 60000));
    EXPECT_EQ(answers.remaining(), 0u);
}

// A table whose window is not shown, as a lookup's foreign table window is
// not: Escape in the window the user asked from cancels its slow open, and
// no other window or dialog loses its Escape meanwhile (a dialog shown
// during the open closes on it as usual). Cancelled, the table keeps the
// rows it had, under no filter.
TEST_F(DvwBackgroundOpen, EscapeInTheAskingWindowCancelsTheOpenOfAWindowNotShown) {
    DvwUser u(dir.path(), 2000);
    ASSERT_TRUE(u.open());
    u.host.window.hide();
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QDialog dialog;
    dialog.resize(200, 100);
    bool dialogClosed = false;
    QObject::connect(&dialog, &QDialog::rejected, [&] { dialogClosed = true; });
    u.table().setFilter(SlowFilter);
    bool runningAfterDialog = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stopped || forms::Screen().MousePointer() != 11)
            return;
        ++ticks;
        if (ticks == 5) {
            dialog.show();
            return;
        }
        if (ticks == 10) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return;
        }
        if (ticks < 15)
            return;
        runningAfterDialog = true;
        stopped = true;
        QTest::keyClick(&other, Qt::Key_Escape);
    });
    watch.start();
    QString raised;
    bool ended = false;
    u.table().RefreshThen([&](const vb::ErrInfo &failure) {
        raised = failure.description;
        ended = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 120000));
    watch.stop();
    EXPECT_TRUE(stopped) << "the open ended before it could be stopped";
    EXPECT_TRUE(dialogClosed) << "the dialog did not get its Escape";
    EXPECT_TRUE(runningAfterDialog);
    EXPECT_TRUE(raised.contains(QStringLiteral("cancelled"), Qt::CaseInsensitive))
        << raised.toStdString();
    ASSERT_TRUE(u.table().Recordset());
    EXPECT_EQ(u.table().Recordset()->RecordCount(), 2000);
    EXPECT_EQ(u.table().Filter(), QString());
}

// Refresh of a filtered table whose source is as before queries it again
// in the background too: Escape cancels it, and Refresh works again after.
TEST_F(DvwBackgroundOpen, EscapeCancelsTheRefreshOfAFilteredTable) {
    DvwUser u(dir.path(), 20);
    ASSERT_TRUE(u.open());
    // Quick while the table is small: the filter keeps no row.
    filterAndStop(
        u, [] {}, false);
    ASSERT_FALSE(stopped) << "the small table took long";
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(u.table().Recordset()); }));
    u.settle();
    EXPECT_EQ(u.table().Recordset()->RecordCount(), 0);
    // Another program fills the table: the same filter now takes long.
    u.con->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 21 UNION ALL SELECT i + 1 "
                                  "FROM n WHERE i < 2000) INSERT INTO T SELECT i, 'Name ' || i, "
                                  "'City ' || (i % 7) FROM n"));
    const QList<QStringList> before =
        testsupport::sqliteRows(u.file, QStringLiteral("SELECT * FROM T ORDER BY Id"));
    expectReport();
    refreshAndEscapeWhileItWaits(u);
    EXPECT_TRUE(stopped) << "the refresh ended before it could be stopped";
    expectCancelledAndTheTableAsItWas(u, before);
}

// A table sorted by what the engine must sort row by row shows its first
// rows while the engine still sorts the rest; the user edits the first
// record so that it would sort elsewhere and saves it meanwhile, and once
// every row is there each shows once: the edited one where it was, the
// others in the sort's order. The table holds the one edit and nothing else.
TEST_F(DvwBackgroundOpen, AnEditWhileTheEngineSortsTheRestKeepsEveryRowOnce) {
    constexpr int Records = 20000;
    DvwUser u(dir.path(), Records);
    ASSERT_TRUE(u.open());
    const QString order = QStringLiteral("length(hex(zeroblob(8000 + Id % 2))), Name DESC");
    const QList<QStringList> sorted = testsupport::sqliteRows(
        u.file, QStringLiteral("SELECT Id, Name, City FROM T ORDER BY ") + order);
    const QList<QStringList> before = u.databaseRows();
    u.table().setOrderBy(order);
    u.clickToolButton(QStringLiteral("Refresh"));
    const CorvaneVm2::RecordsetPtr rs = u.table().Recordset();
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->State() & ado::adStateFetching) << "the sort ended too fast for this test";
    const QList<QStringList> shown = u.recordRows();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, sorted.mid(0, shown.size())) << "the first rows of the sort";
    u.grab(QStringLiteral(OUTPUT_FOLDER), QStringLiteral("sorted-first-rows"));

    const QString id = shown.first().first();
    u.clickCell(1, 2);
    u.press(Qt::Key_A, Qt::ControlModifier);
    u.type(QStringLiteral("aaa moved"));
    u.press(Qt::Key_Down);
    EXPECT_EQ(testsupport::sqliteRows(u.file, QStringLiteral("SELECT Name FROM T WHERE Id = ") + id)
                  .value(0)
                  .value(0),
              QStringLiteral("aaa moved"));

    u.settle();
    ASSERT_FALSE(rs->State() & ado::adStateFetching);
    EXPECT_EQ(rs->RecordCount(), Records);
    QList<QStringList> expected = sorted;
    expected[0][1] = QStringLiteral("aaa moved");
    QList<QStringList> rows;
    const CorvaneVm2::RecordsetPtr all = rs->Clone();
    for (all->MoveFirst(); !all->EOF_(); all->MoveNext()) {
        QStringList row;
        for (const char *field : {"Id", "Name", "City"})
            row << vb::CStr(all->Fields()->Item(vb::Variant(QString::fromLatin1(field)))->Value());
        rows << row;
    }
    EXPECT_TRUE(rows == expected) << "every row once, the edited one in its place";
    u.press(Qt::Key_End, Qt::ControlModifier);
    ASSERT_FALSE(u.recordRows().isEmpty());
    EXPECT_EQ(u.recordRows().last(), sorted.last()) << "the last row of the sort at the end";

    QList<QStringList> edited = before;
    for (QStringList &row : edited)
        if (row.first() == id)
            row[1] = QStringLiteral("aaa moved");
    EXPECT_EQ(u.databaseRows(), edited) << "a row changed that the user did not change";
}

// The user sorts or filters the table and presses Refresh, one order after
// another: the grid shows the first rows of the engine's own ORDER BY and
// WHERE, and once the rest has arrived the table holds each of the engine's
// rows once, in its order. Rows that tie on the order may come in another
// order of the tie than the engine's own query gives: their order's values
// follow the engine's. The table's data is left as it was.
TEST_F(DvwBackgroundOpen, ASortedOrFilteredTableHoldsTheEnginesRowsInItsOrder) {
    constexpr int Records = 3000;
    DvwUser u(dir.path(), Records);
    // Every fifth city unknown: Nulls sort first, and last when descending.
    u.con->Execute(QStringLiteral("UPDATE T SET City = NULL WHERE Id % 5 = 0"));
    ASSERT_TRUE(u.open());
    const QList<QStringList> before = u.databaseRows();
    const struct {
        const char *order;
        const char *filter;
        int tiesOn; // the column whose values tie (the order's own), -1 when none do
    } cases[] = {
        {"Name", "", -1},
        // Seven cities and Nulls, hundreds of rows each: the rows shown
        // first end inside a tie, whose rest comes with the later rows.
        {"City", "", 2},
        {"City DESC", "", 2},
        {"City DESC, Name", "", -1},
        {"Name DESC", "City = 'City 3'", -1},
        {"Name", "City = 'nowhere'", -1}, // a filter that keeps no row
        {"", "Id % 2 = 0", -1},
        {"City, Name DESC", "City IS NULL OR Id < 100", -1},
    };
    for (const auto &k : cases) {
        const QString order = QString::fromLatin1(k.order);
        const QString filter = QString::fromLatin1(k.filter);
        SCOPED_TRACE(("ORDER BY " + order + " WHERE " + filter).toStdString());
        const QList<QStringList> engine = testsupport::sqliteRows(
            u.file, QStringLiteral("SELECT Id, Name, City FROM T") +
                        (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter) +
                        (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
        u.table().setOrderBy(order);
        u.table().setFilter(filter);
        u.clickToolButton(QStringLiteral("Refresh"));
        const QList<QStringList> shown = u.recordRows();
        u.settle();
        const CorvaneVm2::RecordsetPtr rs = u.table().Recordset();
        ASSERT_TRUE(rs);
        ASSERT_FALSE(rs->State() & ado::adStateFetching);
        EXPECT_EQ(u.table().OrderBy(), order);
        EXPECT_EQ(rs->RecordCount(), engine.size());
        QList<QStringList> rows;
        if (rs->RecordCount() > 0) {
            const CorvaneVm2::RecordsetPtr all = rs->Clone();
            for (all->MoveFirst(); !all->EOF_(); all->MoveNext()) {
                QStringList row;
                for (const char *field : {"Id", "Name", "City"}) {
                    const vb::Variant v =
                        all->Fields()->Item(vb::Variant(QString::fromLatin1(field)))->Value();
                    row << (v.isNull() ? QString() : vb::CStr(v));
                }
                rows << row;
            }
        }
        // What the order compares, row by row, where rows tie; whole rows
        // where none do.
        const auto ordered = [&](const QList<QStringList> &list) {
            if (k.tiesOn < 0)
                return list;
            QList<QStringList> values;
            for (const QStringList &row : list)
                values << QStringList{row.value(k.tiesOn)};
            return values;
        };
        const auto ids = [](const QList<QStringList> &list) {
            QStringList all;
            for (const QStringList &row : list)
                all << row.first();
            all.sort();
            return all;
        };
        EXPECT_TRUE(ordered(rows) == ordered(engine)) << "every row, in the engine's order";
        EXPECT_EQ(ids(rows), ids(engine)) << "each of the engine's rows once";
        if (engine.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << "a row shown that the filter leaves out";
        } else {
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_TRUE(ordered(shown) == ordered(engine.mid(0, shown.size())))
                << "the first rows of the engine's order";
        }
    }
    EXPECT_EQ(answers.remaining(), 0u) << "nothing to say";
    EXPECT_EQ(u.databaseRows(), before);
}

// Escape while the engine sorts for a new order: the report says the open
// was cancelled, and the table shows the rows it showed, in the order it
// had, with every record there; Refresh under that order works after.
TEST_F(DvwBackgroundOpen, EscapeWhileTheEngineSortsKeepsTheOrderShown) {
    constexpr int Records = 2000;
    DvwUser u(dir.path(), Records);
    ASSERT_TRUE(u.open());
    const QList<QStringList> before = u.databaseRows();
    const QString shownOrder = QStringLiteral("Name DESC");
    u.table().setOrderBy(shownOrder);
    u.clickToolButton(QStringLiteral("Refresh"));
    u.settle();
    const QList<QStringList> shownBefore = u.recordRows();
    ASSERT_FALSE(shownBefore.isEmpty());

    // Computed row by row, megabytes each, before the engine can sort.
    u.table().setOrderBy(QStringLiteral("length(hex(zeroblob(500000 + Id % 2))), Id"));
    expectReport();
    refreshAndEscapeWhileItWaits(u);
    EXPECT_TRUE(stopped) << "the sort ended before it could be stopped";
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_TRUE(reported.contains(QStringLiteral("cancelled"), Qt::CaseInsensitive))
        << reported.toStdString();
    EXPECT_EQ(u.table().OrderBy(), shownOrder);
    EXPECT_EQ(u.recordRows(), shownBefore);
    u.settle();
    ASSERT_TRUE(u.table().Recordset());
    EXPECT_EQ(u.table().Recordset()->RecordCount(), Records);

    u.clickToolButton(QStringLiteral("Refresh"));
    u.settle();
    EXPECT_EQ(u.recordRows(), shownBefore);
    ASSERT_TRUE(u.table().Recordset());
    EXPECT_EQ(u.table().Recordset()->RecordCount(), Records);
    EXPECT_EQ(u.databaseRows(), before);
}

} // namespace
