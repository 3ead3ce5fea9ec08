#pragma once

// A data table as a user meets it: shown on a real form over a SQLite file
// that the test made, driven only by mouse clicks and keys on its visible
// widgets, and read back as the user sees it, next to the database read
// straight from the file.

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/toolbar.h"
#include "platform/vb/conversions.h"
#include "rok2/datatable/data/dvw.h"
#include "tests/support/dvwfixture.h"
#include "tests/support/sqliterows.h"
#include "tests/support/tablefixture.h"
#include "tests/support/tablewaits.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

// Rows of a query on a SQLite file, each field as text (NULL as empty).
inline QList<QStringList> sqliteRows(const QString &file, const QString &sql) {
    const std::optional<QList<QStringList>> rows = sqliteQuery(file, sql, sqliteText);
    if (!rows)
        ADD_FAILURE() << "cannot open " << file.toStdString();
    return rows.value_or(QList<QStringList>());
}

// A table T (Id, Name, City) of the given number of records, shown by a
// data table on a form, ordered by Id.
class DvwUser {
public:
    DvwUser(const QString &folder, int records, QSize tableSize = QSize(560, 300))
        : file(QDir(folder).filePath(QStringLiteral("user.sqlite"))),
          host(QStringLiteral("frmUser"), tableSize + QSize(20, 20), tableSize) {
        con = openNewDatabase(file);
        con->Execute(
            QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT)"));
        if (records > 0)
            con->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < %1) INSERT INTO T SELECT i, "
                                        "'Name ' || i, 'City ' || (i % 7) FROM n")
                             .arg(records));
        host.table->move(10, 10);
    }

    // Shows the form and opens the table (or another source with an Id
    // column); false when it never showed.
    bool open(const QString &from = QStringLiteral("T")) {
        if (!showAndOpen(host, con, from, QStringLiteral("Id")))
            return false;
        host.window.activateWindow();
        if (!QTest::qWaitForWindowActive(&host.window))
            return false;
        settle();
        grid().setFocus();
        QApplication::processEvents();
        return true;
    }
    // Waits until the recordset has every row.
    void settle() {
        refreshed();
        (void)QTest::qWaitFor(
            [&] {
                const RecordsetPtr rs = table().Recordset();
                return !rs || !(rs->State() & ado::adStateFetching);
            },
            120000);
        QApplication::processEvents();
    }

    CorvaneVm2::dvw &table() const { return *host.table; }
    forms::FlexGrid &grid() const { return table().GridControl(); }
    QScrollBar &scrollBar() const { return table().RecordScrollBar(); }
    using RecordsetPtr = CorvaneVm2::RecordsetPtr;

    // --- What the user does.

    // A click on a cell; row 1 is the grid's first record row.
    void clickCell(int row, int col = 1) {
        const QRect r = grid().cellRect(row, col);
        ASSERT_FALSE(r.isNull()) << "row " << row << " col " << col << " is not shown";
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
        untilTablesSaved();
    }
    // A key on whatever has the focus (the grid, or the cell editor on it).
    // As a keyboard does it: the modifier goes down first, then the key goes
    // to whatever has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        backToTheForm();
        auto focus = [&]() -> QWidget * {
            QWidget *w = QApplication::focusWidget();
            return w ? w : &grid();
        };
        if (modifiers & Qt::ControlModifier) {
            QTest::keyPress(focus(), Qt::Key_Control, Qt::ControlModifier);
            QApplication::processEvents();
        }
        QTest::keyClick(focus(), key, modifiers);
        if (modifiers & Qt::ControlModifier)
            QTest::keyRelease(focus(), Qt::Key_Control);
        QApplication::processEvents();
        // What the key started (a save before the move, a delete) has
        // ended.
        untilTablesSaved();
    }
    void type(const QString &text) {
        backToTheForm();
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : &grid(), text);
        QApplication::processEvents();
    }
    // A click on a button of the table's toolbar, by its key; by default
    // until the refresh it started (the open of the Filter dialog's texts
    // too) has ended.
    void clickToolButton(const QString &key, bool untilRefreshed = true) {
        forms::Toolbar &bar = table().ToolBar();
        QWidget *button = bar.widgetForAction(bar.Buttons().Item(vb::Variant(key))->action());
        ASSERT_TRUE(button && button->isVisible()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QApplication::processEvents();
        untilTablesSaved();
        if (untilRefreshed)
            refreshed();
    }
    // Waits until a refresh from the record source that runs in the
    // background has ended (its end's questions answered).
    void refreshed() {
        (void)QTest::qWaitFor([&] { return !table().Refreshing(); }, 120000);
        QApplication::processEvents();
    }
    // A click on a part of the record scroll bar: its arrows, or the track
    // above or below the thumb.
    void clickScrollBar(QStyle::SubControl part) {
        QScrollBar &bar = scrollBar();
        ASSERT_TRUE(bar.isVisible());
        const QRect r = scrollBarPart(part);
        ASSERT_FALSE(r.isEmpty());
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    }
    // Where a part of the record scroll bar (an arrow, the thumb, the room
    // above or below it) is drawn, in the bar's own coordinates.
    QRect scrollBarPart(QStyle::SubControl part) const {
        QScrollBar &bar = scrollBar();
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.singleStep = bar.singleStep();
        option.pageStep = bar.pageStep();
        option.upsideDown = bar.invertedAppearance();
        return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
    }

    // A closed dialog gives the activation back to the form, as the window
    // manager of a desktop does; the offscreen platform leaves no window
    // active.
    void backToTheForm() {
        if (QApplication::activeWindow())
            return;
        host.window.activateWindow();
        (void)QTest::qWaitForWindowActive(&host.window);
        QApplication::processEvents();
    }

    // --- What the user sees.

    // Every data row of the grid, its cells' texts from the first column.
    QList<QStringList> shownRows() const {
        QList<QStringList> rows;
        for (int r = grid().FixedRows(); r < grid().Rows(); ++r) {
            QStringList row;
            for (int c = grid().FixedCols(); c < grid().Cols(); ++c)
                row << grid().TextMatrix(r, c);
            rows << row;
        }
        return rows;
    }
    // The grid's rows without the new-record line, the last row when it is
    // all empty.
    QList<QStringList> recordRows() const {
        QList<QStringList> shown = shownRows();
        if (!shown.isEmpty() && shown.last().join(QString()).isEmpty())
            shown.removeLast();
        return shown;
    }
    // The visible boxes of the form view, from the top.
    QList<QLineEdit *> formBoxes() const {
        QList<QLineEdit *> boxes;
        for (QLineEdit *e : table().findChildren<QLineEdit *>())
            if (e->isVisible())
                boxes << e;
        std::sort(boxes.begin(), boxes.end(), [&](QLineEdit *a, QLineEdit *b) {
            return a->mapTo(&table(), QPoint()).y() < b->mapTo(&table(), QPoint()).y();
        });
        return boxes;
    }
    // The Id the user sees in the grid's cursor row; 0 when none.
    int cursorId() const {
        const int row = grid().Row();
        if (row < grid().FixedRows() || row >= grid().Rows())
            return 0;
        return grid().TextMatrix(row, 1).toInt();
    }
    // The record edits go to: the bound recordset's current Id; 0 on a new
    // record.
    int currentId() const {
        const RecordsetPtr rs = table().Recordset();
        if (!rs || rs->EOF_() || rs->BOF())
            return 0;
        // A new record has no Id yet.
        const vb::Variant id = rs->Fields()->Item(vb::Variant(QStringLiteral("Id")))->Value();
        return id.isNull() || id.isEmpty() ? 0 : vb::CLng(id);
    }
    // The database's rows in the order the table shows them.
    QList<QStringList> databaseRows(const QString &where = QString()) const {
        return sqliteRows(file,
                          QStringLiteral("SELECT Id, Name, City FROM T %1 ORDER BY Id")
                              .arg(where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where));
    }

    // The grid shows a run of the database's rows without gap, the scroll
    // bar stands on the first of them, and the cursor is on the current
    // record when that is in the window. A last row that is all empty is the
    // new-record line.
    ::testing::AssertionResult showsDatabase(const QString &where = QString()) const {
        const QList<QStringList> db = databaseRows(where);
        const QList<QStringList> shown = recordRows();
        if (shown.isEmpty())
            return db.isEmpty() ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "the grid shows no record";
        qsizetype first = -1;
        for (qsizetype i = 0; i < db.size(); ++i)
            if (db[i].first() == shown.first().first())
                first = i;
        if (first < 0)
            return ::testing::AssertionFailure()
                   << "row 1 shows " << shown.first().join(u'|').toStdString()
                   << ", no record of the database";
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (first + i >= db.size() || shown[i] != db[first + i])
                return ::testing::AssertionFailure()
                       << "row " << i + 1 << " shows " << shown[i].join(u'|').toStdString()
                       << " where the database has "
                       << (first + i < db.size() ? db[first + i].join(u'|').toStdString()
                                                 : std::string("no more records"));
        }
        if (scrollBar().value() != first + 1)
            return ::testing::AssertionFailure()
                   << "the scroll bar stands on " << scrollBar().value() << ", the window on "
                   << first + 1;
        const int current = currentId();
        const bool currentShown =
            std::any_of(shown.begin(), shown.end(),
                        [&](const QStringList &r) { return r.first().toInt() == current; });
        if (currentShown && table().CurrentGridRow() > 0 && cursorId() != current)
            return ::testing::AssertionFailure()
                   << "the cursor shows record " << cursorId() << ", the current is " << current;
        return ::testing::AssertionSuccess();
    }

    // A picture of the whole form, as a PNG file in the given folder.
    void grab(const QString &folder, const QString &name) {
        QDir().mkpath(folder);
        EXPECT_TRUE(host.window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    QString file;
    ado::ConnectionPtr con;
    HostForm host;
};

} // namespace testsupport
