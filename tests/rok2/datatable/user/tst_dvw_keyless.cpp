// A data table over a large result without a key of its own (a view) on a
// SQLite file. Its records are read by their places: a record the statement
// has passed, or one far ahead of it, is reached only by running the view
// again, and this view costs the engine some microseconds a row, so that
// running it to its middle takes a second or more. Such a move says that it
// reads and the window answers meanwhile; then it shows the rows the engine
// has at that place. Moves to rows at hand show them at once, with no note.
// Escape stops the wait with the window where it was, and the window closed
// during the read goes at once.

#include "platform/forms/scriptedanswerer.h"
#include "rok2/datatable/view/frmvscpos.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "tests/support/dvwuserfixture.h"
#include "tests/support/stallwatch.h"

using namespace CorvaneVm2;
using testsupport::DvwUser;

namespace {

constexpr int ViewRecords = 200000;

// Each row hexes some kilobytes: the whole view takes the engine over two
// seconds on the machines the suite runs on, half of it a second.
const QString CostlyView = QStringLiteral("CREATE VIEW V AS SELECT Id, Name, City, "
                                          "length(hex(zeroblob(9000 + Id % 2))) AS Digits FROM T");

// Every note a table shows while the watch lives, with its text: a note
// that shows and goes within one move is seen too.
class NotesSeen : public QObject {
public:
    NotesSeen() { qApp->installEventFilter(this); }
    ~NotesSeen() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("lblWait"))
            if (auto *note = qobject_cast<QLabel *>(watched))
                texts << note->text();
        return false;
    }
};

class DvwKeyless : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        u = std::make_unique<DvwUser>(dir.path(), ViewRecords);
        u->con->Execute(CostlyView);
        ASSERT_TRUE(u->open(QStringLiteral("V")));
        ASSERT_TRUE(u->table().Recordset());
        ASSERT_EQ(u->table().Recordset()->RecordCount(), ViewRecords);
    }

    // The engine's rows of the view from a place on (from 1).
    QList<QStringList> engineRows(int place, int count) const {
        return testsupport::sqliteRows(
            u->file, QStringLiteral("SELECT Id, Name, City, Digits FROM V ORDER BY Id "
                                    "LIMIT %1 OFFSET %2")
                         .arg(count)
                         .arg(place - 1));
    }
    // The grid shows the engine's rows from where its scroll bar stands.
    ::testing::AssertionResult gridShowsEngine() const {
        const QList<QStringList> shown = u->recordRows();
        const int top = u->scrollBar().value();
        const QList<QStringList> engine = engineRows(top, int(shown.size()));
        if (shown.isEmpty() || shown != engine)
            return ::testing::AssertionFailure()
                   << "from " << top << " the grid shows "
                   << (shown.isEmpty() ? std::string("nothing")
                                       : shown.first().join(u'|').toStdString())
                   << " where the engine has "
                   << (engine.isEmpty() ? std::string("nothing")
                                        : engine.first().join(u'|').toStdString());
        return ::testing::AssertionSuccess();
    }
    // The form shows the engine's row where the scroll bar stands.
    ::testing::AssertionResult formShowsEngine() const {
        QStringList shown;
        for (QLineEdit *box : u->formBoxes())
            shown << box->text();
        const int at = u->scrollBar().value();
        const QList<QStringList> engine = engineRows(at, 1);
        if (engine.size() != 1 || shown != engine.first())
            return ::testing::AssertionFailure()
                   << "at " << at << " the form shows " << shown.join(u'|').toStdString()
                   << " where the engine has "
                   << (engine.isEmpty() ? std::string("nothing")
                                        : engine.first().join(u'|').toStdString());
        return ::testing::AssertionSuccess();
    }

    // The scroll bar's thumb drawn to a share of its track and let go.
    void dragThumbTo(double share) {
        QScrollBar &bar = u->scrollBar();
        const QRect thumb = u->scrollBarPart(QStyle::SC_ScrollBarSlider);
        const QRect groove = u->scrollBarPart(QStyle::SC_ScrollBarGroove);
        ASSERT_FALSE(thumb.isEmpty());
        const QPoint from = thumb.center();
        const QPoint to(from.x(), groove.top() + int(groove.height() * share));
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = from + (to - from) * i / 4;
            QMouseEvent move(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&bar, &move);
        }
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    }
    // A key as DvwUser::press gives it, without waiting for what it starts.
    void pressWithoutWaiting(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (modifiers & Qt::ControlModifier)
            QTest::keyPress(focus, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(focus, key, modifiers);
        if (modifiers & Qt::ControlModifier)
            QTest::keyRelease(focus, Qt::Key_Control);
    }
    // Ctrl+G, the number typed into the record-number box, Enter; the box
    // gets its Enter without waiting for what it starts.
    void goToNumber(int n) {
        u->press(Qt::Key_G, Qt::ControlModifier);
        // Right after a scroll the first Ctrl+G hands the focus on, as a
        // click on the scroll bar does; the next one opens the box.
        if (!u->table().RecordNumberBox())
            u->press(Qt::Key_G, Qt::ControlModifier);
        auto *box = static_cast<frmVscPos *>(u->table().RecordNumberBox());
        ASSERT_TRUE(box && box->txtVscPos->hasFocus());
        u->type(QString::number(n));
        QTest::keyClick(box->txtVscPos, Qt::Key_Return);
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    forms::ScriptedAnswerer answers;
    std::unique_ptr<DvwUser> u;
};

// One after another, as a user goes through the view: the moves that run
// the view again say that they read, and the ones whose rows are at hand
// show them at once; each shows the engine's rows at its place, and the
// window's thread never stands still for a second.
TEST_F(DvwKeyless, MovesIntoALargeKeylessResultReadAsAJobAndShowTheEnginesRows) {
    struct Move {
        const char *what;
        std::function<void()> make;
        bool reads; // runs the view again, the note saying so
        std::function<bool()> there;
        bool form = false;
    };
    const auto top = [&] { return u->scrollBar().value(); };
    const auto current = [&] { return u->currentId(); };
    int before = 0; // the current record before the move
    const std::vector<Move> moves = {
        {.what = "Ctrl+End from the first record",
         .make = [&] { u->press(Qt::Key_End, Qt::ControlModifier); },
         .reads = true,
         .there = [&] { return current() == ViewRecords; }},
        {.what = "the thumb drawn back to the middle",
         .make = [&] { dragThumbTo(0.5); },
         .reads = true,
         .there = [&] { return top() > ViewRecords / 4 && top() < ViewRecords * 3 / 4; }},
        {.what = "Ctrl+G to an earlier record",
         .make = [&] { goToNumber(ViewRecords / 4); },
         .reads = true,
         .there = [&] { return current() == ViewRecords / 4; }},
        {.what = "Page Down",
         .make = [&] { u->press(Qt::Key_PageDown); },
         .reads = false,
         .there = [&] { return current() > before; }},
        {.what = "Page Up",
         .make = [&] { u->press(Qt::Key_PageUp); },
         .reads = false,
         .there = [&] { return current() < before; }},
        {.what = "Ctrl+Home",
         .make = [&] { u->press(Qt::Key_Home, Qt::ControlModifier); },
         .reads = false,
         .there = [&] { return current() == 1 && top() == 1; }},
        // Rows not read before: the table keeps the rows it read last.
        {.what = "the form view's thumb drawn far ahead",
         .make =
             [&] {
                 u->clickToolButton(QStringLiteral("Form"));
                 const QList<QLineEdit *> boxes = u->formBoxes();
                 ASSERT_FALSE(boxes.isEmpty());
                 QTest::mouseClick(boxes.value(1), Qt::LeftButton);
                 dragThumbTo(0.7);
             },
         .reads = true,
         .there = [&] { return current() > ViewRecords / 2; },
         .form = true},
        {.what = "the form view's thumb drawn back",
         .make = [&] { dragThumbTo(0.35); },
         .reads = true,
         .there = [&] { return current() > ViewRecords / 4 && current() < ViewRecords / 2; },
         .form = true},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(move.what);
        before = current();
        NotesSeen notes;
        testsupport::StallWatch stall;
        stall.start();
        move.make();
        ASSERT_TRUE(testsupport::untilTablesSaved()) << "the read never ended";
        stall.stop();
        EXPECT_LT(stall.longest(), 1000) << "ms the window's thread stood still";
        if (move.reads) {
            EXPECT_FALSE(notes.texts.isEmpty()) << "no note";
            for (const QString &text : notes.texts)
                EXPECT_TRUE(text.startsWith(QStringLiteral("Reading the records")))
                    << text.toStdString();
        } else {
            EXPECT_TRUE(notes.texts.isEmpty()) << notes.texts.join(u'|').toStdString();
        }
        EXPECT_TRUE(QTest::qWaitFor(move.there, 5000))
            << "top " << top() << ", current " << current();
        EXPECT_TRUE(move.form ? formShowsEngine() : gridShowsEngine());
    }
    EXPECT_EQ(answers.remaining(), 0u);
}

// Escape while the view runs again for the middle: the wait ends, no error
// is said, and the window and its scroll bar stay at the end where they
// were. The user goes on from there.
TEST_F(DvwKeyless, EscapeStopsTheReadAndTheWindowStaysWhereItWas) {
    u->press(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(u->currentId(), ViewRecords);
    const QList<QStringList> shownBefore = u->recordRows();
    const int topBefore = u->scrollBar().value();
    testsupport::StallWatch stall;
    stall.start();
    dragThumbTo(0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(&u->host.window); }))
        << "no note";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !testsupport::tableWaitNote(); }))
        << "Escape did not end the wait";
    stall.stop();
    EXPECT_LT(stall.longest(), 1000) << "ms the window's thread stood still";
    EXPECT_EQ(u->recordRows(), shownBefore);
    EXPECT_EQ(u->scrollBar().value(), topBefore) << "the bar stays where the window is";
    EXPECT_EQ(u->currentId(), ViewRecords);
    EXPECT_FALSE(u->table().RecordNumberBox()) << "the drag's record-number box stays open";
    EXPECT_EQ(answers.remaining(), 0u);
    u->clickCell(2);
    const int clicked = shownBefore.value(1).value(0).toInt();
    EXPECT_EQ(u->currentId(), clicked);
    u->press(Qt::Key_Down);
    EXPECT_EQ(u->currentId(), clicked + 1);
    EXPECT_TRUE(gridShowsEngine());
}

// The window closed while the view runs again for its last records: it
// goes at once, and the connection is free for other work after it.
TEST_F(DvwKeyless, AWindowClosedDuringTheReadGoesAtOnce) {
    testsupport::StallWatch stall;
    stall.start();
    pressWithoutWaiting(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::tableWaitNote(&u->host.window); }))
        << "no note";
    // As a host closes its form: the window goes and its controls with it.
    u->host.window.close();
    u->host.form->Unload();
    EXPECT_FALSE(u->host.window.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !testsupport::tableWaitNote(); }));
    stall.stop();
    EXPECT_LT(stall.longest(), 1000) << "ms the window's thread stood still";
    // The read's job let go of the connection: a statement runs on it.
    ado::RecordsetPtr rs;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return vb::resumeNext(
                [&] { rs = u->con->Execute(QStringLiteral("SELECT count(*) FROM T")); });
        },
        60000));
    vb::Err().Clear();
    ASSERT_TRUE(rs);
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(vb::Variant(0))->Value()), ViewRecords);
    EXPECT_EQ(answers.remaining(), 0u);
}

} // namespace
