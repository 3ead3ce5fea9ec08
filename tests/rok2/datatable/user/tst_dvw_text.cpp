// Texts as the user types them into the data table: letters beyond ASCII
// from any keyboard layout, dead key or input method, and texts far longer
// than a line edit holds by default; in the grid's cell editor and in the
// form view's boxes, saved and compared with the database.

#include "platform/forms/scriptedanswerer.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmtxtzoom.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/tbt.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>

#include "tests/support/dvwuserfixture.h"

using namespace CorvaneVm2;
using testsupport::DvwUser;

namespace {

const QString TextPictures = QStringLiteral(OUTPUT_FOLDER);

// How the letters reach the box.
enum class Way {
    LayoutKeys,  // keys of a layout that has them (é on a French keyboard)
    AltGr,       // the third level of a key, with AltGr held
    DeadKeys,    // a dead accent, then the letter it makes
    InputMethod, // the input method commits them
};

const char *nameOf(Way way) {
    switch (way) {
    case Way::LayoutKeys:
        return "layout keys";
    case Way::AltGr:
        return "AltGr";
    case Way::DeadKeys:
        return "dead keys";
    case Way::InputMethod:
        return "input method";
    }
    return "";
}

// A key as the window system hands it over: the key's code (the upper case
// letter, as for every letter key) and the text it makes.
void sendKey(QWidget *to, QEvent::Type type, int key, const QString &text,
             Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(to, &event);
}

// Types the text into the focus widget; ASCII comes from plain keys, every
// other letter the given way.
void typeLetters(const QString &text, Way way) {
    for (const QChar c : text) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (c.unicode() < 128) {
            QTest::keyClick(focus, c.toLatin1());
            continue;
        }
        const int key = c.toUpper().unicode();
        switch (way) {
        case Way::LayoutKeys:
            sendKey(focus, QEvent::KeyPress, key, QString(c), Qt::NoModifier);
            sendKey(focus, QEvent::KeyRelease, key, QString(c), Qt::NoModifier);
            break;
        case Way::AltGr:
            sendKey(focus, QEvent::KeyPress, Qt::Key_AltGr, QString(), Qt::NoModifier);
            sendKey(focus, QEvent::KeyPress, key, QString(c), Qt::GroupSwitchModifier);
            sendKey(focus, QEvent::KeyRelease, key, QString(c), Qt::GroupSwitchModifier);
            sendKey(focus, QEvent::KeyRelease, Qt::Key_AltGr, QString(), Qt::GroupSwitchModifier);
            break;
        case Way::DeadKeys:
            sendKey(focus, QEvent::KeyPress, Qt::Key_Dead_Acute, QString(), Qt::NoModifier);
            sendKey(focus, QEvent::KeyRelease, Qt::Key_Dead_Acute, QString(), Qt::NoModifier);
            sendKey(focus, QEvent::KeyPress, key, QString(c), Qt::NoModifier);
            sendKey(focus, QEvent::KeyRelease, key, QString(c), Qt::NoModifier);
            break;
        case Way::InputMethod: {
            QInputMethodEvent preedit(QString(c), {});
            QApplication::sendEvent(focus, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(focus, &commit);
            break;
        }
        }
    }
    QApplication::processEvents();
}

void clickRecordMark(DvwUser &user) {
    rok2::tbt &mark = user.table().RecordMark();
    ASSERT_TRUE(mark.isVisible());
    QTest::mouseClick(&mark, Qt::LeftButton, {}, mark.rect().center());
    QApplication::processEvents();
    // The save the click started has ended.
    testsupport::untilTablesSaved();
}

// Where the user edits record 2's Name: its grid cell, or its box in the
// form view.
enum class View { Grid, Form };

// Puts the focus into record 2's Name and returns its box.
QLineEdit *enterName(DvwUser &user, View view) {
    if (view == View::Grid) {
        user.clickCell(2, 2);
        txt *editor = user.table().CellEditor();
        if (!editor || !editor->isVisible())
            return nullptr;
        return editor->findChild<QLineEdit *>();
    }
    user.clickCell(2, 2);
    user.clickToolButton(QStringLiteral("Form"));
    const QList<QLineEdit *> boxes = user.formBoxes();
    if (boxes.size() < 3)
        return nullptr;
    QTest::mouseClick(boxes[1], Qt::LeftButton);
    QApplication::processEvents();
    return boxes[1]->hasFocus() ? boxes[1] : nullptr;
}

// Saves the record as the user does: leaving the row in the grid, the
// record mark in the form view.
void saveRecord(DvwUser &user, View view) {
    if (view == View::Grid)
        user.press(Qt::Key_Down);
    else
        clickRecordMark(user);
}

// Record 2 named as given (a text without quotes), then the table opened.
bool openWithName(DvwUser &user, const QString &name) {
    user.con->Execute(QStringLiteral("UPDATE T SET Name = '%1' WHERE Id = 2").arg(name));
    return user.open();
}

class DvwTextTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useServersIn(SERVER_FOLDER); }
};

} // namespace

TEST_F(DvwTextTest, LettersOfEveryKeyboardLandInTheCellAndTheBox) {
    const QString typed = QStringLiteral("Crème brûlée, Señor Müller, Ñandú, Жуков ÆØÅ");
    for (const View view : {View::Grid, View::Form})
        for (const Way way : {Way::LayoutKeys, Way::AltGr, Way::DeadKeys, Way::InputMethod}) {
            SCOPED_TRACE(testing::Message()
                         << (view == View::Grid ? "grid, " : "form, ") << nameOf(way));
            QTemporaryDir folder;
            DvwUser user(folder.path(), 3);
            ASSERT_TRUE(user.open());
            forms::ScriptedAnswerer answers; // no question is expected
            QList<QStringList> expected = user.databaseRows();

            QLineEdit *box = enterName(user, view);
            ASSERT_TRUE(box);
            user.press(Qt::Key_A, Qt::ControlModifier);
            typeLetters(typed, way);
            EXPECT_EQ(box->text(), typed) << "what the box shows while typing";
            saveRecord(user, view);

            expected[1][1] = typed;
            EXPECT_EQ(user.databaseRows(), expected);
            if (view == View::Grid) {
                EXPECT_EQ(user.grid().TextMatrix(2, 2), typed);
                EXPECT_TRUE(user.showsDatabase());
            } else {
                EXPECT_EQ(user.formBoxes().value(1)->text(), typed);
            }
            if (view == View::Form && way == Way::DeadKeys)
                user.grab(TextPictures, QStringLiteral("form-letters"));
        }
}

// A text of 100,000 characters edited by one character is saved whole,
// changed by that character only.
TEST_F(DvwTextTest, ALongTextEditedByOneCharacterKeepsEveryOther) {
    QString stored;
    for (int i = 0; i < 100000; ++i)
        stored += QChar(u'a' + i % 26);
    stored.replace(99990, 10, QStringLiteral("0123456789"));
    struct Edit {
        const char *what;
        std::function<void(DvwUser &)> keys;
        QString expected;
    };
    const Edit edits[] = {
        {"a character added at the end",
         [](DvwUser &u) {
             u.press(Qt::Key_End);
             u.type(QStringLiteral("!"));
         },
         stored + u'!'},
        {"the last character deleted",
         [](DvwUser &u) {
             u.press(Qt::Key_End);
             u.press(Qt::Key_Backspace);
         },
         stored.chopped(1)},
    };
    for (const View view : {View::Grid, View::Form})
        for (const Edit &edit : edits) {
            SCOPED_TRACE(testing::Message()
                         << (view == View::Grid ? "grid, " : "form, ") << edit.what);
            QTemporaryDir folder;
            DvwUser user(folder.path(), 3);
            ASSERT_TRUE(openWithName(user, stored));
            forms::ScriptedAnswerer answers;
            QList<QStringList> expected = user.databaseRows();
            ASSERT_EQ(expected[1][1].size(), 100000);

            QLineEdit *box = enterName(user, view);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), stored) << "the box shows the whole text";
            if (view == View::Grid) {
                EXPECT_EQ(box->selectedText().size(), stored.size())
                    << "the cell's editor selects all of it";
            }
            edit.keys(user);
            EXPECT_EQ(box->text(), edit.expected);
            saveRecord(user, view);

            expected[1][1] = edit.expected;
            const QList<QStringList> after = user.databaseRows();
            EXPECT_EQ(after.value(1).value(1).size(), edit.expected.size());
            EXPECT_TRUE(after == expected) << "the file holds exactly that change";
        }
}

// The zoom of a long text is as large as its text needs, within the screen,
// and what is typed there is saved whole.
TEST_F(DvwTextTest, TheZoomOfALongTextFitsTheScreen) {
    QString lines;
    for (int i = 1; i <= 400; ++i)
        lines += QStringLiteral("Line %1 of a long note that runs on and on\n").arg(i);
    QTemporaryDir folder;
    DvwUser user(folder.path(), 3);
    ASSERT_TRUE(openWithName(user, lines));
    forms::ScriptedAnswerer answers;
    QList<QStringList> expected = user.databaseRows();

    user.clickCell(2, 2);
    ASSERT_TRUE(user.table().ZoomButton() && user.table().ZoomButton()->isVisible())
        << "the cell shows that its text does not fit";
    user.press(Qt::Key_F4);
    auto *zoom = static_cast<frmTxtZoom *>(user.table().TextZoom());
    ASSERT_TRUE(zoom && zoom->isVisible());
    EXPECT_EQ(zoom->txt1->toPlainText(), lines);
    const QRect screen = user.table().screen()->availableGeometry();
    const QRect placed = zoom->frameGeometry();
    EXPECT_TRUE(screen.contains(placed)) << "on the screen: " << testing::PrintToString(placed)
                                         << " in " << testing::PrintToString(screen);
    EXPECT_GT(placed.width(), frmTxtZoom::DesignSize().width()) << "as wide as its lines";
    EXPECT_EQ(zoom->txt1->horizontalScrollBar()->maximum(), 0) << "no line is cut";
    EXPECT_GT(placed.height(), screen.height() * 3 / 4) << "as tall as the screen lets it be";
    EXPECT_GT(zoom->txt1->verticalScrollBar()->maximum(), 0) << "and no taller";
    user.grab(TextPictures, QStringLiteral("zoom-long-text"));
    zoom->grab().save(QDir(TextPictures).filePath(QStringLiteral("zoom-long-text-popup.png")));

    QTest::keyClick(zoom->txt1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(zoom->txt1, QStringLiteral("End."));
    QTest::keyClick(zoom->txt1, Qt::Key_Escape);
    EXPECT_FALSE(zoom->isVisible());
    user.press(Qt::Key_Down);
    expected[1][1] = lines + QStringLiteral("End.");
    EXPECT_EQ(user.databaseRows(), expected);
}

namespace {

// The grid row that shows the record of that Id; 0 when it is not shown.
int rowOf(const DvwUser &user, int id) {
    for (int r = user.grid().FixedRows(); r < user.grid().Rows(); ++r)
        if (user.grid().TextMatrix(r, 1) == QString::number(id))
            return r;
    return 0;
}

} // namespace

// Row after row a click on the Name cell, End, a letter and Down: the letter
// goes at the end of that Name, whether the Name is empty, missing or filled,
// and City, the row's last column, keeps its value. End pressed twice goes
// on to City, and the letter then replaces City's text. Without a cell
// editor, End moves the cursor within the row and typing changes nothing.
TEST_F(DvwTextTest, EndAfterAClickOnACellActsOnThatCellsText) {
    enum class Journey { Once, Twice, NoEditor };
    for (const Journey journey : {Journey::Once, Journey::Twice, Journey::NoEditor}) {
        SCOPED_TRACE(int(journey));
        QTemporaryDir folder;
        DvwUser user(folder.path(), 40);
        user.con->Execute(QStringLiteral("UPDATE T SET Name = CASE Id % 3 WHEN 0 THEN '' "
                                         "WHEN 1 THEN NULL ELSE Name END"));
        if (journey == Journey::NoEditor)
            user.table().BeforeCellEditorEnter.connect([](bool &fCancel) { fCancel = true; });
        ASSERT_TRUE(user.open());
        forms::ScriptedAnswerer answers; // a question nobody expected stops the test
        QList<QStringList> expected = user.databaseRows();
        int done = 0;
        for (int id = 1; id <= 40; ++id) {
            const int row = rowOf(user, id);
            if (row == 0)
                break;
            SCOPED_TRACE(id);
            user.clickCell(row, 2);
            user.press(Qt::Key_End);
            if (journey == Journey::Twice)
                user.press(Qt::Key_End);
            EXPECT_EQ(user.grid().Row(), row) << "End keeps the row";
            EXPECT_EQ(user.grid().Col(), journey == Journey::Once ? 2 : 3);
            user.type(QStringLiteral("x"));
            user.press(Qt::Key_Down);
            if (journey == Journey::Once)
                expected[id - 1][1] += u'x';
            else if (journey == Journey::Twice)
                expected[id - 1][2] = QStringLiteral("x");
            ++done;
        }
        EXPECT_GE(done, 8) << "rows enough to walk through";
        // The last record walked is saved by leaving it.
        user.clickCell(rowOf(user, 1) > 0 ? rowOf(user, 1) : 1, 2);
        EXPECT_EQ(user.databaseRows(), expected);
    }
}
