// Editing a record with more than one field changed, in the grid of a table
// window, with keys and clicks: what Escape and Undo take back, what a
// refused value does to the keys that follow, and that the cell editor
// always writes the column it stands in. Every case ends with the file's
// rows, which hold only what the user left in a cell and saved.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/forms/promptservice.h"
#include "tessary/model/connection/connections.h"

#include <QCalendarWidget>
#include <QLabel>

namespace {

using namespace tablewindowtest;

const QString productDump = QStringLiteral(
    "SELECT ProductId, Name, CategoryId, Price, Qty, Made, Note FROM Product ORDER BY ProductId");

// The shop with a price, a count, a date and a note on each product.
class EditState : public ::testing::Test {
protected:
    void SetUp() override {
        u = std::make_unique<MainWindowUser>(QStringList{
            QStringLiteral("ALTER TABLE Product ADD COLUMN Price NUMERIC(10,2)"),
            QStringLiteral("ALTER TABLE Product ADD COLUMN Qty INTEGER"),
            QStringLiteral("ALTER TABLE Product ADD COLUMN Made DATETIME"),
            QStringLiteral("ALTER TABLE Product ADD COLUMN Note VARCHAR(40)"),
            QStringLiteral("UPDATE Product SET Price = 2.5, Qty = ProductId * 10, "
                           "Made = '2024-03-15 14:05:00.500', Note = 'n' || ProductId")});
        ASSERT_TRUE(u->window);
        w = u->open(u->table(QStringLiteral("Product")));
        ASSERT_TRUE(w);
        // Every column in sight, as the user sees it in a maximized window.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            frame->showMaximized();
        MainWindowUser::settle(w);
        before = sqliteRows(u->file, productDump);
        ASSERT_EQ(before.size(), 4);
        const Shown shown = shownBy(w);
        for (const char *name : {"Name", "CategoryId", "Price", "Qty", "Made", "Note"})
            col[QLatin1String(name)] = int(shown.captions.indexOf(QLatin1String(name))) + 1;
        ASSERT_GT(col[QStringLiteral("Note")], 0) << shown.captions.join(u',').toStdString();
    }
    void TearDown() override {
        if (w && u) {
            vb::resumeNext(
                [&] { com::callByName(w->dvw1(), u"Dirty", com::InvokePropertyPut, {false}); });
            vb::Err().Clear();
            w->Unload();
        }
    }

    // A click on the cell, then the keys typed into its editor.
    void typeInto(int row, const char *column, const QString &text, bool atEnd = false) {
        // The user goes on once what the window reads (a Refresh) is in.
        for (const ado::ConnectionPtr &c : tessary::gConnections())
            EXPECT_TRUE(untilConnectionFree(c));
        u->clickCell(w, row, col[QLatin1String(column)]);
        EXPECT_TRUE(untilInCellEditor(w));
        if (atEnd)
            press(Qt::Key_End);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClicks(focus, text);
        QApplication::processEvents();
    }
    // The editor shown over the current cell and the text it shows.
    QString editorText() const {
        auto *editor = w->findChild<QWidget *>(QStringLiteral("txtEdi"));
        if (!editor || !editor->isVisible())
            return QStringLiteral("<no editor>");
        auto *box = editor->findChild<QLineEdit *>();
        return box ? box->text() : QStringLiteral("<no box>");
    }
    QString cellText(int row, const char *column) const {
        return gridOf(w)->TextMatrix(row, col[QLatin1String(column)]);
    }
    int gridCol() const { return gridOf(w)->Col(); }
    QString stored(int row, int field) const {
        return sqliteRows(u->file, productDump).value(row - 1).value(field);
    }
    // Answers the refusal that comes next with its OK, and counts it.
    void expectRefusal() {
        u->user.cancel([this](const forms::Prompt &) { ++refusals; });
    }
    // A key pressed where the keyboard is. A box answered meanwhile gives
    // the keyboard back to where it was, as it does for the user once it
    // goes (the scripted answer leaves the window without one).
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        const QPointer<QWidget> before = QApplication::focusWidget();
        u->press(key, modifiers);
        if (!QApplication::focusWidget() && before && before->isVisible()) {
            w->activateWindow();
            (void)QTest::qWaitForWindowActive(w->window());
            before->setFocus();
            QApplication::processEvents();
        }
    }

    std::unique_ptr<MainWindowUser> u;
    QPointer<frmTab> w;
    QHash<QString, int> col;
    QList<QStringList> before;
    int refusals = 0;
};

// Escape after a refused lookup value in a record whose other field was
// typed: the program goes on, the cell editor stays on its column, and the
// record comes back as it was.
TEST_F(EditState, EscapeAfterARefusedLookupValueTakesBackTheFieldThenTheRecord) {
    typeInto(2, "Name", QStringLiteral(" X"), true);
    typeInto(2, "CategoryId", QStringLiteral("199"));
    expectRefusal();
    press(Qt::Key_Down);
    ASSERT_EQ(refusals, 1) << "the value not in the list is said";
    EXPECT_EQ(editorText(), QStringLiteral("199")) << "the refused value stays in its cell";
    press(Qt::Key_Escape);
    EXPECT_EQ(gridCol(), col[QStringLiteral("CategoryId")]);
    EXPECT_EQ(editorText(), QStringLiteral("Coffee")) << "the first Escape takes back the field";
    EXPECT_EQ(cellText(2, "Name"), QStringLiteral("Java X")) << "and leaves the record's edit";
    EXPECT_TRUE(w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/editstate-escape.png")));
    press(Qt::Key_Escape);
    EXPECT_EQ(cellText(2, "Name"), QStringLiteral("Java")) << "the second takes back the record";
    EXPECT_EQ(editorText(), QStringLiteral("Coffee"));
    // The list gone, the keyboard is back in the cell.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 10000));
    press(Qt::Key_Down);
    EXPECT_EQ(sqliteRows(u->file, productDump), before);
}

// A name picked from the lookup's list replaces a text the lookup refused,
// also the name the record holds already: the cell shows it, nothing more
// is said, and the record saved holds the rest of what was typed.
TEST_F(EditState, ANamePickedFromTheListReplacesARefusedText) {
    typeInto(2, "Name", QStringLiteral(" X"), true);
    typeInto(2, "CategoryId", QStringLiteral("Zz"));
    expectRefusal();
    press(Qt::Key_Down);
    ASSERT_EQ(refusals, 1);
    ASSERT_EQ(editorText(), QStringLiteral("Zz"));
    QWidget *button = nullptr;
    for (QWidget *c : w->findChildren<QWidget *>(QStringLiteral("cmdButton")))
        if (c->isVisible())
            button = c;
    ASSERT_TRUE(button) << "the list button beside the lookup";
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QListWidget *list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (list = openListPopup()) != nullptr; }, 10000));
    const QList<QListWidgetItem *> coffee =
        list->findItems(QStringLiteral("Coffee"), Qt::MatchExactly);
    ASSERT_EQ(coffee.size(), 1) << linesOf(list).join(u',').toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(coffee.front()).center());
    if (QListWidget *still = openListPopup())
        QTest::keyClick(still, Qt::Key_Return);
    QApplication::processEvents();
    if (!QApplication::activeWindow()) {
        u->window->activateWindow();
        (void)QTest::qWaitForWindowActive(u->window);
    }
    EXPECT_EQ(editorText(), QStringLiteral("Coffee"));
    // The list gone, the keyboard is back in the cell.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 10000));
    press(Qt::Key_Down);
    EXPECT_EQ(refusals, 1) << "the refused text went with the pick";
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(stored(2, 1), QStringLiteral("Java X"));
    EXPECT_EQ(stored(2, 2), before.value(1).value(2));
}

// Escape twice takes back every field of the record, whatever the field
// last typed was: a number, a lookup completed from the list's text.
TEST_F(EditState, EscapeTwiceTakesBackTheWholeRecord) {
    struct Case {
        const char *column;
        QString typed;
    } cases[] = {{"Price", QStringLiteral("9.99")},
                 {"CategoryId", QStringLiteral("Co")},
                 {"Qty", QStringLiteral("77")},
                 {"Note", QStringLiteral("changed")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        typeInto(3, "Name", QStringLiteral(" X"), true);
        typeInto(3, c.column, c.typed);
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        EXPECT_EQ(cellText(3, "Name"), QStringLiteral("Darjeeling"));
        press(Qt::Key_Down);
        press(Qt::Key_Up);
        EXPECT_EQ(sqliteRows(u->file, productDump), before);
    }
}

// After a refused lookup value the window's Undo takes back that value: the
// editor stays on the lookup and shows the lookup's value, and the record
// saved with the next Down holds the name typed and the category as it was.
TEST_F(EditState, UndoAfterARefusedValueKeepsTheEditorOnItsColumn) {
    typeInto(3, "Name", QStringLiteral(" Z"), true);
    typeInto(3, "CategoryId", QStringLiteral("199"));
    expectRefusal();
    press(Qt::Key_Down);
    ASSERT_EQ(refusals, 1);
    QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(gridCol(), col[QStringLiteral("CategoryId")]);
    EXPECT_EQ(editorText(), QStringLiteral("Tea"));
    press(Qt::Key_Down);
    EXPECT_EQ(stored(3, 1), QStringLiteral("Darjeeling Z"));
    EXPECT_EQ(stored(3, 2), QStringLiteral("1"));
    EXPECT_EQ(gridCol(), col[QStringLiteral("CategoryId")]);
    EXPECT_EQ(editorText(), QStringLiteral("Cocoa")) << "the next row's editor shows its own value";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Te"));
    press(Qt::Key_Up);
    EXPECT_EQ(stored(4, 1), QStringLiteral("Criollo"));
    EXPECT_EQ(stored(4, 2), QStringLiteral("1")) << "Tea, completed from Te";
}

// The window's Undo clicked while the cell holds a value the field will
// refuse takes it back without a word: the click on the tool bar is no try
// to leave the cell, and the keyboard stays in it.
TEST_F(EditState, UndoTakesBackARefusedValueNotYetSaid) {
    typeInto(2, "Note", QStringLiteral(" kept"), true);
    typeInto(2, "Qty", QStringLiteral("9223372036854775808"));
    QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    ASSERT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(u->user.asked().empty()) << u->user.asked().front().text.toStdString();
    EXPECT_EQ(gridCol(), col[QStringLiteral("Qty")]);
    EXPECT_EQ(editorText(), QStringLiteral("20"));
    EXPECT_TRUE(untilInCellEditor(w)) << "the keyboard stays in the cell";
    press(Qt::Key_Down);
    EXPECT_EQ(stored(2, 6), QStringLiteral("n2 kept"));
    EXPECT_EQ(stored(2, 4), QStringLiteral("20"));
}

// A value the field refuses is said each time the user tries to leave it,
// and nothing of the record is saved meanwhile; Escape takes it back and the
// rest of the record is saved with the next Down.
TEST_F(EditState, ARefusedValueIsSaidEachTimeTheUserTriesToLeave) {
    struct Case {
        const char *column;
        QString typed;
        int field;
    } cases[] = {{"Qty", QStringLiteral("9223372036854775808"), 4},
                 {"Made", QStringLiteral("13/45/2024"), 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        refusals = 0;
        const QList<QStringList> now = sqliteRows(u->file, productDump);
        typeInto(1, "Note", QStringLiteral(" edit"), true);
        typeInto(1, c.column, c.typed);
        expectRefusal();
        press(Qt::Key_Down);
        expectRefusal();
        press(Qt::Key_Down);
        // The third try asks whether the value should go back: No keeps it.
        u->user.answerMessage(forms::vbNo, [this](const forms::Prompt &) { ++refusals; });
        press(Qt::Key_Tab);
        EXPECT_EQ(refusals, 3);
        EXPECT_EQ(editorText(), c.typed);
        EXPECT_EQ(sqliteRows(u->file, productDump), now) << "nothing saved meanwhile";
        press(Qt::Key_Escape);
        press(Qt::Key_Down);
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_EQ(stored(1, 6), now.value(0).value(6) + QStringLiteral(" edit"));
        EXPECT_EQ(stored(1, c.field), now.value(0).value(c.field));
        press(Qt::Key_Up);
    }
}

} // namespace

namespace {

// A table opened from the tree with a double click, its new record filled in
// with Tab between the fields: each value lands in the column after the one
// the cursor stood on.
TEST(EditStateNewTable, TabGoesOnToTheNextColumnFromWhereTheCursorStands) {
    MainWindowUser u({QStringLiteral("CREATE TABLE t (id INTEGER, name VARCHAR(20), d DATETIME)")});
    ASSERT_TRUE(u.window);
    u.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(u.window));
    const QString key = u.table(QStringLiteral("t"));
    u.select(key);
    const forms::NodePtr node = u.node(key);
    ASSERT_TRUE(node);
    QTest::mouseDClick(u.tree->viewport(), Qt::LeftButton, {},
                       u.tree->visualRect(node->index()).center());
    frmTab *w = tessary::FindTabForm(node);
    ASSERT_TRUE(w);
    MainWindowUser::settle(w);
    u.clickCell(w, 1, 1);
    const auto type = [&](const QString &text) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClicks(focus, text);
    };
    type(QStringLiteral("1"));
    u.press(Qt::Key_Tab);
    type(QStringLiteral("alpha"));
    u.press(Qt::Key_Tab);
    type(QStringLiteral("2024-03-15 14:05:00.123"));
    u.press(Qt::Key_Down);
    EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT id, name, d FROM t")),
              (QList<QStringList>{{"1", "alpha", "2024-03-15 14:05:00.123"}}));
    w->Unload();
}

// Escape on the new record of an empty table takes back what was typed and
// then the record, without a word; nothing reaches the file.
TEST(EditStateNewTable, EscapeOnTheNewRecordOfAnEmptyTableTakesItBackQuietly) {
    MainWindowUser u({QStringLiteral("CREATE TABLE t (id INTEGER, name VARCHAR(20), d DATETIME)")});
    ASSERT_TRUE(u.window);
    frmTab *w = u.open(u.table(QStringLiteral("t")));
    ASSERT_TRUE(w);
    u.clickCell(w, 1, 2);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClicks(focus, QStringLiteral("beta"));
    u.press(Qt::Key_Escape);
    u.press(Qt::Key_Escape);
    u.press(Qt::Key_Escape);
    EXPECT_TRUE(u.user.asked().empty()) << "no box: " << u.user.asked().front().text.toStdString();
    EXPECT_EQ(gridOf(w)->TextMatrix(1, 2), QString());
    u.press(Qt::Key_Down);
    EXPECT_TRUE(sqliteRows(u.file, QStringLiteral("SELECT * FROM t")).isEmpty());
    w->Unload();
}

} // namespace

namespace {

// The window's Refresh (F5, its button) asks about an edited record as
// closing the window does: No drops it, Cancel keeps it and reads nothing,
// Yes saves it before the records are read again.
TEST_F(EditState, RefreshAsksAboutTheEditedRecord) {
    struct Case {
        const char *how;
        int answer;
        QString cellAfter;
        QString stored;
    } cases[] = {
        {"F5, No", forms::vbNo, QStringLiteral("Assam"), QStringLiteral("Assam")},
        {"button, Cancel", forms::vbCancel, QStringLiteral("Assam R"), QStringLiteral("Assam")},
        {"F5, Yes", forms::vbYes, QStringLiteral("Assam R"), QStringLiteral("Assam R")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        testsupport::MessageBoxSeen seen;
        typeInto(1, "Name", QStringLiteral(" R"), true);
        u->user.answerMessage(c.answer, testsupport::readMessageBox(seen));
        if (QLatin1String(c.how).startsWith(QLatin1String("F5"))) {
            press(Qt::Key_F5);
        } else {
            QWidget *refresh = toolButtonOf(w, QStringLiteral("Refresh"));
            ASSERT_TRUE(refresh);
            QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
        }
        // The records read again are all in before the user goes on.
        MainWindowUser::settle(w);
        testsupport::untilTablesSaved();
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_TRUE(seen.text.contains(QStringLiteral("Save the changes")))
            << seen.text.toStdString();
        EXPECT_EQ(stored(1, 1), c.stored);
        const QString shown = editorText() != QLatin1String("<no editor>") &&
                                      gridCol() == col[QStringLiteral("Name")] &&
                                      gridOf(w)->Row() == 1
                                  ? editorText()
                                  : cellText(1, "Name");
        EXPECT_EQ(shown, c.cellAfter);
        if (c.answer == forms::vbCancel) {
            // What Cancel kept goes, for the next case.
            u->clickCell(w, 1, col[QStringLiteral("Name")]);
            press(Qt::Key_Escape);
            press(Qt::Key_Escape);
        }
    }
}

} // namespace

namespace {

// The form view of the shop's products, on the first record, and its boxes
// as the user finds them: by the labels beside them.
class FormView : public EditState {
protected:
    void SetUp() override {
        EditState::SetUp();
        if (HasFatalFailure())
            return;
        QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
        ASSERT_TRUE(formButton && formButton->isVisible());
        QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([this] { return made() != nullptr; }, 10000));
    }
    // The form's box labelled so, as the user finds it.
    QWidget *control(const char *label) const {
        for (QLabel *l : w->findChildren<QLabel *>(QStringLiteral("lbl1")))
            if (l->isVisible() && l->text() == QLatin1String(label))
                return l->parentWidget();
        return nullptr;
    }
    QLineEdit *box(const char *label) const {
        QWidget *t = control(label);
        return t ? t->findChild<QLineEdit *>() : nullptr;
    }
    QWidget *madeControl() const { return control("Made"); }
    QLineEdit *made() const { return box("Made"); }
    QString storedMade() const { return stored(1, 5); }
    // A click in the box, its text replaced by the keys typed, then Tab to
    // the next box and Page Down, which leaves the record and saves it.
    void typeMade(const QString &text) {
        QLineEdit *box = made();
        ASSERT_TRUE(box);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        press(Qt::Key_Tab);
        press(Qt::Key_PageDown);
        MainWindowUser::settle(w);
    }
};

// A time typed to the millisecond in the form view is stored as typed, also
// at the last millisecond a date holds; a date past it is refused with a
// message, never dropped without a word.
TEST_F(FormView, TypedMillisecondsAreStoredAsTyped) {
    struct Case {
        QString typed;
        QString stored;
        QString shown; // once the record is read again
    } cases[] = {
        {QStringLiteral("3/16/2024 2:05:00.123 PM"), QStringLiteral("2024-03-16 14:05:00.123"),
         QStringLiteral("3/16/2024 2:05:00.123 PM")},
        {QStringLiteral("1/2/2024 10:00:00.7 AM"), QStringLiteral("2024-01-02 10:00:00.700"),
         QStringLiteral("1/2/2024 10:00:00.700 AM")},
        {QStringLiteral("12/29/9999 11:59:59.999 PM"), QStringLiteral("9999-12-29 23:59:59.999"),
         QStringLiteral("12/29/9999 11:59:59.999 PM")},
        {QStringLiteral("12/31/9999 11:59:59.999 PM"), QStringLiteral("9999-12-31 23:59:59.999"),
         QStringLiteral("12/31/9999 11:59:59.999 PM")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeMade(c.typed);
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_EQ(storedMade(), c.stored);
        press(Qt::Key_PageUp);
        MainWindowUser::settle(w);
        ASSERT_TRUE(made());
        EXPECT_EQ(made()->text(), c.shown);
    }
}

// Typing over only the day of a time with milliseconds keeps them.
TEST_F(FormView, EditingTheDayKeepsTheMilliseconds) {
    QLineEdit *box = made();
    ASSERT_EQ(box->text(), QStringLiteral("3/15/2024 2:05:00.500 PM"));
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(box, QStringLiteral("16"));
    ASSERT_EQ(box->text(), QStringLiteral("3/16/2024 2:05:00.500 PM"));
    press(Qt::Key_Tab);
    press(Qt::Key_PageDown);
    MainWindowUser::settle(w);
    EXPECT_EQ(storedMade(), QStringLiteral("2024-03-16 14:05:00.500"));
}

// The button beside the date box drops a calendar down. Closed with Escape
// it leaves the box's text and the record as they were; a day picked in it
// changes the date and keeps the time to the millisecond.
TEST_F(FormView, TheCalendarKeepsTheTimeAndChangesOnlyAPickedDay) {
    struct Case {
        const char *how;
        bool byKey;          // F4 in the box, else a click on the button
        QList<Qt::Key> keys; // in the calendar
        QString shown;
        QString stored;
    } cases[] = {
        {"Escape",
         false,
         {Qt::Key_Escape},
         QStringLiteral("3/15/2024 2:05:00.500 PM"),
         QStringLiteral("2024-03-15 14:05:00.500")},
        {"the 20th",
         false,
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
          Qt::Key_Return},
         QStringLiteral("3/20/2024 2:05:00.500 PM"),
         QStringLiteral("2024-03-20 14:05:00.500")},
        {"F4, Escape",
         true,
         {Qt::Key_Escape},
         QStringLiteral("3/20/2024 2:05:00.500 PM"),
         QStringLiteral("2024-03-20 14:05:00.500")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        if (c.byKey) {
            QTest::mouseClick(made(), Qt::LeftButton);
            QTest::keyClick(made(), Qt::Key_F4);
        } else {
            QWidget *drop = madeControl()->findChild<QWidget *>(QStringLiteral("tbtDtp"));
            ASSERT_TRUE(drop && drop->isVisible());
            QTest::mouseClick(drop, Qt::LeftButton, {}, drop->rect().center());
        }
        QCalendarWidget *calendar = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    for (QCalendarWidget *cw : top->findChildren<QCalendarWidget *>())
                        if (cw->isVisible())
                            calendar = cw;
                return calendar != nullptr;
            },
            10000))
            << "no calendar";
        EXPECT_EQ(calendar->selectedDate(), storedMade().startsWith(QLatin1String("2024-03-20"))
                                                ? QDate(2024, 3, 20)
                                                : QDate(2024, 3, 15));
        EXPECT_TRUE(w->window()->grab().save(
            QStringLiteral(TESSARY_GRAB_FOLDER "/formdates-calendar.png")));
        for (Qt::Key key : c.keys) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : static_cast<QWidget *>(calendar), key);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return made() && made()->isVisible(); }, 10000));
        EXPECT_EQ(made()->text(), c.shown);
        QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
        ASSERT_TRUE(undo);
        EXPECT_EQ(undo->isEnabled(), QLatin1String(c.how) == QLatin1String("the 20th"))
            << "the record counts as edited only once a day is picked";
        QTest::mouseClick(made(), Qt::LeftButton);
        press(Qt::Key_Tab);
        press(Qt::Key_PageDown);
        MainWindowUser::settle(w);
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_EQ(storedMade(), c.stored);
        press(Qt::Key_PageUp);
        MainWindowUser::settle(w);
        ASSERT_TRUE(made());
    }
}

// In the form view Escape takes back the box being typed in, a second one
// the rest of the record: Page Down then saves nothing.
TEST_F(FormView, EscapeTakesBackTheBoxThenTheRecord) {
    QLineEdit *name = box("Name");
    ASSERT_TRUE(name);
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" X"));
    press(Qt::Key_Tab);
    QLineEdit *price = box("Price");
    ASSERT_TRUE(price);
    QTest::mouseClick(price, Qt::LeftButton);
    QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(price, QStringLiteral("9.99"));
    press(Qt::Key_Escape);
    EXPECT_EQ(box("Price")->text(), QStringLiteral("2.50"));
    EXPECT_EQ(box("Name")->text(), QStringLiteral("Assam X"));
    press(Qt::Key_Escape);
    EXPECT_EQ(box("Name")->text(), QStringLiteral("Assam"));
    press(Qt::Key_PageDown);
    MainWindowUser::settle(w);
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(sqliteRows(u->file, productDump), before);
}

} // namespace

namespace {

// A record marked for deleting by the first click of Delete (red, struck
// through) is asked about when its window closes, by its close box or by
// Quit: Yes deletes it, No keeps it, Cancel keeps the window and the mark.
TEST(EditStateMarkedRecord, ClosingAsksAboutARecordMarkedForDeleting) {
    enum class How { CloseBox, Quit };
    struct Case {
        const char *what;
        How how;
        int answer;
        QStringList stored; // the products' names once the close has ended
        bool closed;
    } cases[] = {
        {"close box, Yes", How::CloseBox, forms::vbYes, {"Assam", "Darjeeling", "Criollo"}, true},
        {"close box, No",
         How::CloseBox,
         forms::vbNo,
         {"Assam", "Java", "Darjeeling", "Criollo"},
         true},
        {"close box, Cancel",
         How::CloseBox,
         forms::vbCancel,
         {"Assam", "Java", "Darjeeling", "Criollo"},
         false},
        {"Quit, Yes", How::Quit, forms::vbYes, {"Assam", "Darjeeling", "Criollo"}, true},
        {"Quit, No", How::Quit, forms::vbNo, {"Assam", "Java", "Darjeeling", "Criollo"}, true},
    };
    const QString names = QStringLiteral("SELECT Name FROM Product ORDER BY ProductId");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowUser u;
        ASSERT_TRUE(u.window);
        const QString key = u.table(QStringLiteral("Product"));
        QPointer<frmTab> w = u.open(key);
        ASSERT_TRUE(w);
        const QList<QStringList> before = sqliteRows(u.file, names);
        ASSERT_EQ(before.size(), 4);
        EXPECT_EQ(shownBy(w).rows.value(1).value(1), QStringLiteral("Java"));
        u.clickCell(w, 2, 1);
        QWidget *del = toolButtonOf(w, QStringLiteral("Delete"));
        ASSERT_TRUE(del && del->isEnabled());
        QTest::mouseClick(del, Qt::LeftButton, {}, del->rect().center());
        QApplication::processEvents();
        testsupport::MessageBoxSeen seen;
        u.user.answerMessage(c.answer, testsupport::readMessageBox(seen));
        if (c.how == How::Quit) {
            EXPECT_TRUE(u.program.quit());
        } else {
            w->frame()->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w == c.closed; }, 30000));
        }
        EXPECT_EQ(u.user.remaining(), 0u) << "the close asked";
        EXPECT_EQ(seen.text, QStringLiteral("Delete the record marked for deletion?"));
        QStringList stored;
        for (const QStringList &row : sqliteRows(u.file, names))
            stored << row.value(0);
        EXPECT_EQ(stored, c.stored);
        if (c.closed)
            continue;
        // Cancel keeps the window with the mark: the second click deletes.
        ASSERT_TRUE(w);
        EXPECT_EQ(shownBy(w).rows.size(), 4);
        QTest::mouseClick(del, Qt::LeftButton, {}, del->rect().center());
        testsupport::untilTablesSaved();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sqliteRows(u.file, names).size() == 3; }, 30000));
        w->Unload();
    }
}

} // namespace

namespace {

// Typing into a cell of a view, whose records the engine cannot write back,
// is refused with a word that says why, once for the cell; the view and the
// table under it keep what they held.
TEST(EditStateView, TypingIntoAViewSaysWhyItIsRefused) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    QPointer<frmTab> w = u.open(u.view(QStringLiteral("ProductNames")));
    ASSERT_TRUE(w);
    const QString names = QStringLiteral("SELECT Name FROM Product ORDER BY ProductId");
    const QList<QStringList> before = sqliteRows(u.file, names);
    const Shown shown = shownBy(w);
    ASSERT_EQ(shown.rows.value(0), QStringList{QStringLiteral("Assam")});
    u.clickCell(w, 1, 1);
    ASSERT_TRUE(untilInCellEditor(w));
    testsupport::MessageBoxSeen seen;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClicks(focus, QStringLiteral("XY"));
    QApplication::processEvents();
    EXPECT_EQ(u.user.remaining(), 0u) << "the refusal is said";
    EXPECT_EQ(u.user.asked().size(), 1u) << "once for the cell";
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("The records shown here cannot be changed")))
        << seen.text.toStdString();
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    u.press(Qt::Key_Down);
    EXPECT_EQ(shownBy(w).rows, shown.rows);
    EXPECT_EQ(sqliteRows(u.file, names), before);
    w->Unload();
}

} // namespace

namespace {

// The row's mark beside the grid, as the user sees it.
QImage rowMark(QWidget *window, int row) {
    forms::FlexGrid *grid = gridOf(window);
    QApplication::processEvents();
    grid->viewport()->repaint();
    return grid->viewport()->grab(grid->cellRect(row, 0)).toImage();
}

// The edited-record mark (the pencil) shows at the first key typed into a
// cell, as it shows once the cell is left; Escape takes it back with the
// typing.
TEST_F(EditState, TheEditedMarkShowsAtTheFirstKey) {
    u->clickCell(w, 1, col[QStringLiteral("Name")]);
    ASSERT_TRUE(untilInCellEditor(w));
    const QImage current = rowMark(w, 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
    const QImage typed = rowMark(w, 1);
    EXPECT_NE(typed, current) << "the first key marks the record edited";
    press(Qt::Key_Escape);
    EXPECT_EQ(rowMark(w, 1), current) << "Escape takes the mark back with the key";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Y"));
    EXPECT_EQ(rowMark(w, 1), typed);
    press(Qt::Key_Tab);
    EXPECT_EQ(cellText(1, "Name"), QStringLiteral("Y"));
    EXPECT_EQ(rowMark(w, 1), typed) << "the same mark once the cell is left";
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    EXPECT_EQ(sqliteRows(u->file, productDump), before);
}

} // namespace

namespace {

// A record another user deleted while it was edited here: its save says
// so, and Undo (Escape twice, or the toolbar's button) takes the edit back
// to the record as it was read, never to an empty row; nothing is written.
TEST_F(EditState, UndoOnARecordAnotherUserDeletedShowsItAsRead) {
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "the Undo button" : "Escape twice");
        const int row = byButton ? 3 : 2;
        const QStringList shownBefore = shownBy(w).rows.value(row - 1);
        const QString id = before.value(row - 1).value(0);
        typeInto(row, "Name", QStringLiteral(" X"), true);
        auto other = std::make_shared<ado::Connection>();
        other->Open(QStringLiteral("Provider=SQLite;Data Source=") + u->file);
        other->Execute(QStringLiteral("DELETE FROM Product WHERE ProductId = ") + id);
        other->Close();
        const QList<QStringList> now = sqliteRows(u->file, productDump);
        testsupport::MessageBoxSeen seen;
        u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
        press(Qt::Key_Down);
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Another user deleted")))
            << seen.text.toStdString();
        if (byButton) {
            QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
            ASSERT_TRUE(undo && undo->isEnabled());
            QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
            QApplication::processEvents();
            if (undo->isEnabled())
                QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
            QApplication::processEvents();
        } else {
            press(Qt::Key_Escape);
            press(Qt::Key_Escape);
        }
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_EQ(shownBy(w).rows.value(row - 1), shownBefore) << "the record as it was read";
        EXPECT_EQ(cellText(row, "Name"), shownBefore.value(col[QStringLiteral("Name")] - 1));
        EXPECT_EQ(sqliteRows(u->file, productDump), now) << "nothing written";
        press(Qt::Key_Down);
        EXPECT_EQ(sqliteRows(u->file, productDump), now) << "nor once the row is left";
    }
}

} // namespace

namespace {

// The edge of a column dragged in the grid's heading, as the user widens it.
void dragColumnEdge(forms::FlexGrid *grid, int col, int by) {
    QWidget *port = grid->viewport();
    const QRect heading = grid->cellRect(0, col);
    const QPoint from(heading.right() + 1, heading.center().y());
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(port, from + QPoint(by * step / 4, 0));
    QTest::mouseRelease(port, Qt::LeftButton, {}, from + QPoint(by, 0));
    QApplication::processEvents();
}

// The editor's place over the grid, in the grid's viewport.
QRect editorPlace(QWidget *window) {
    auto *editor = window->findChild<QWidget *>(QStringLiteral("txtEdi"));
    forms::FlexGrid *grid = gridOf(window);
    if (!editor || !editor->isVisible())
        return {};
    return QRect(grid->viewport()->mapFromGlobal(editor->mapToGlobal(QPoint(0, 0))),
                 editor->size());
}

// The cell editor follows its cell when the user widens its column or one
// before it: it stands over the cell, as wide as the cell, and keeps what
// was typed.
TEST_F(EditState, TheEditorFollowsItsCellWhenAColumnIsWidened) {
    forms::FlexGrid *grid = gridOf(w);
    const int name = col[QStringLiteral("Name")];
    struct Case {
        const char *what;
        int dragged;
        int by;
    } cases[] = {{"its own column", name, 60}, {"the column before", name - 1, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(1, "Name", QStringLiteral(" X"), true);
        const int widthBefore = grid->cellRect(1, c.dragged).width();
        dragColumnEdge(grid, c.dragged, c.by);
        ASSERT_EQ(grid->cellRect(1, c.dragged).width(), widthBefore + c.by) << "widened";
        const QRect cell = grid->cellRect(1, name);
        const QRect place = editorPlace(w);
        EXPECT_EQ(place.left(), cell.left());
        EXPECT_EQ(place.top(), cell.top());
        EXPECT_NEAR(place.width(), cell.width(), 3) << "as wide as its cell";
        EXPECT_EQ(editorText(), QStringLiteral("Assam X"));
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
    }
    press(Qt::Key_Down);
    EXPECT_EQ(sqliteRows(u->file, productDump), before);
}

} // namespace

namespace {

// The calendar a date box dropped down, once it shows; null when none does.
QCalendarWidget *shownCalendar() {
    QCalendarWidget *calendar = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (QCalendarWidget *cw : top->findChildren<QCalendarWidget *>())
                    if (cw->isVisible())
                        calendar = cw;
            return calendar != nullptr;
        },
        10000);
    return calendar;
}

// A calendar dropped by F4 and closed with Escape leaves the box as it
// was: a day picked with the button next is shown and saved, as without it.
TEST_F(FormView, ADayPickedAfterF4AndEscapeIsSaved) {
    QTest::mouseClick(made(), Qt::LeftButton);
    QTest::keyClick(made(), Qt::Key_F4);
    QCalendarWidget *calendar = shownCalendar();
    ASSERT_TRUE(calendar) << "F4 drops the calendar";
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : calendar,
                    Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made() && made()->isVisible(); }, 10000));
    EXPECT_EQ(made()->text(), QStringLiteral("3/15/2024 2:05:00.500 PM"));
    QWidget *drop = madeControl()->findChild<QWidget *>(QStringLiteral("tbtDtp"));
    ASSERT_TRUE(drop && drop->isVisible());
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->rect().center());
    calendar = shownCalendar();
    ASSERT_TRUE(calendar) << "the button drops it again";
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Return})
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : calendar, key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made() && made()->isVisible(); }, 10000));
    EXPECT_EQ(made()->text(), QStringLiteral("3/16/2024 2:05:00.500 PM"));
    QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    EXPECT_TRUE(undo->isEnabled()) << "the day picked is an edit";
    QTest::mouseClick(made(), Qt::LeftButton);
    press(Qt::Key_Tab);
    press(Qt::Key_PageDown);
    MainWindowUser::settle(w);
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(storedMade(), QStringLiteral("2024-03-16 14:05:00.500"));
}

using namespace tablewindowtest;

// The toolbar's Undo in the form view takes back what Escape does: the box
// typed into, then the record. Typing alone offers it, and the keyboard
// stays in the box the user typed into.
TEST_F(FormView, TheToolbarsUndoTakesBackTheBoxThenTheRecord) {
    QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    QLineEdit *name = box("Name");
    ASSERT_TRUE(name);
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_FALSE(undo->isEnabled());
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral(" X"));
    EXPECT_TRUE(undo->isEnabled()) << "typing is there to take back";
    press(Qt::Key_Tab);
    QLineEdit *price = box("Price");
    ASSERT_TRUE(price);
    QTest::mouseClick(price, Qt::LeftButton);
    QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(price, QStringLiteral("9.99"));
    QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
    EXPECT_EQ(box("Price")->text(), QStringLiteral("2.50"));
    EXPECT_EQ(box("Name")->text(), QStringLiteral("Assam X"));
    EXPECT_EQ(QApplication::focusWidget(), price);
    EXPECT_TRUE(undo->isEnabled()) << "the record is still changed";
    QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
    EXPECT_EQ(box("Name")->text(), QStringLiteral("Assam"));
    EXPECT_EQ(QApplication::focusWidget(), price);
    EXPECT_FALSE(undo->isEnabled());
    // Typed back to what the box showed, nothing is left to take back.
    QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(price, QStringLiteral("2.50"));
    EXPECT_FALSE(undo->isEnabled());
    press(Qt::Key_PageDown);
    MainWindowUser::settle(w);
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(sqliteRows(u->file, productDump), before);
}

// A value a box refuses is said each time the user tries to leave it: a
// click into another box, again, Page Down; the keyboard stays in the box
// and nothing is saved.
TEST_F(FormView, ARefusedValueIsSaidEachTimeTheUserTriesToLeaveTheBox) {
    QLineEdit *qty = box("Qty");
    QLineEdit *note = box("Note");
    ASSERT_TRUE(qty && note);
    QTest::mouseClick(qty, Qt::LeftButton);
    QTest::keyClick(qty, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(qty, QStringLiteral("9223372036854775808"));
    // The box said goes and gives the keyboard back, as it does for the user.
    auto backToQty = [&] {
        if (QApplication::focusWidget() != qty) {
            w->activateWindow();
            (void)QTest::qWaitForWindowActive(w->window());
            qty->setFocus();
            QApplication::processEvents();
        }
    };
    expectRefusal();
    QTest::mouseClick(note, Qt::LeftButton);
    backToQty();
    EXPECT_EQ(refusals, 1);
    expectRefusal();
    QTest::mouseClick(note, Qt::LeftButton);
    backToQty();
    EXPECT_EQ(refusals, 2);
    // The third try asks whether the value should go back: No keeps it.
    u->user.answerMessage(forms::vbNo, [this](const forms::Prompt &) { ++refusals; });
    press(Qt::Key_PageDown);
    backToQty();
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(qty->text(), QStringLiteral("9223372036854775808"));
    EXPECT_EQ(u->user.remaining(), 0u);
    press(Qt::Key_Escape);
    EXPECT_EQ(qty->text(), QStringLiteral("10"));
    press(Qt::Key_PageDown);
    MainWindowUser::settle(w);
    EXPECT_EQ(sqliteRows(u->file, productDump), before);
}

} // namespace
