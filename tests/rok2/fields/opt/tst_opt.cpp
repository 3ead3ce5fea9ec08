// The choice list: its display modes by room, values through each mode, the
// combo box's typing and leave check, labels, borders and the overlay,
// events from real input, entries and stored properties.
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "rok2/fields/opt.h"
#include "rok2/fields/ppt.h"
#include "tests/support/tablefixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// Holds at the 96 dpi that SetUp sets, where a pixel is 15 twips: 255 / 15 = 17 here and 210 / 15
// = 14 for the label. At another dpi the expected rectangles below would no longer match.
constexpr int optionHeight = 17; // 255 twips
constexpr int labelHeight = 14;  // 210 twips

// A choice list on a shown form, with its events counted.
struct ChoiceOnForm {
    // Declared first so that it is destroyed last. The line edit is a child of the form but held
    // by value, so it must be gone before the form deletes its remaining children; the control's
    // pointer is released before the form too.
    QWidget form;
    QLineEdit elsewhere{&form}; // somewhere else to put the focus
    std::shared_ptr<opt> choice = forms::makeControl<opt>(&form);
    int changes = 0;
    int doubleClicks = 0;

    // The handlers capture this, so the struct has to stay where it was built. Its QWidget member
    // already prevents copying.
    ChoiceOnForm() {
        form.resize(500, 400);
        elsewhere.setGeometry(400, 350, 80, 20);
        choice->Change.connect([this] { ++changes; });
        choice->DblClick.connect([this] { ++doubleClicks; });
    }

    // Fills the control through its indexed properties. The count goes first, since an index
    // beyond it raises error 9. An entry without a given value gets its position plus one, so with
    // the default values the second entry, index 1, has value 2.
    void entries(const QStringList &texts, const std::vector<Variant> &values = {}) {
        choice->setListCount(std::int16_t(texts.size()));
        for (int i = 0; i < texts.size(); ++i) {
            choice->setList(std::int16_t(i), texts[i]);
            choice->setItemData(std::int16_t(i),
                                i < int(values.size()) ? values[std::size_t(i)] : Variant(i + 1));
        }
    }

    // The size is set before the form is shown, so a test can set its properties first and have
    // them all in place when the window appears. A window that isn't exposed in time is recorded
    // as a failure, but the test goes on, because EXPECT_TRUE doesn't leave the function.
    void show(int width, int height) {
        choice->setGeometry(10, 10, width, height);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // May be null, for example after runTerminate. Tests that can be in another display mode check
    // it before use.
    QComboBox *combo() const { return choice->comboBox(); }
};

class OptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to run before a control is made or sized, because the tests give label widths in
        // twips and expect pixels: 900 twips become 60 pixels.
        forms::setLogicalDpiOverride(96, 96); // 15 twips a pixel
        testsupport::useServersIn(SERVER_FOLDER);
    }
    // Undoes the setting of SetUp, which would otherwise outlast this fixture and reach tests that
    // run later in the same process.
    void TearDown() override { forms::setLogicalDpiOverride(0, 0); }
};

// The limits are tried from both sides. Two entries beside a label need 2 × 17 + 4 = 38 pixels for
// option buttons, so 37 gives the list box and 38 the buttons. Under a label they need 2 × 17 + 16
// + 4 = 54, so 53 still gives the list box. The list box itself starts at 30 + 14 = 44 there, and
// 43 falls back to the combo box.
TEST_F(OptTest, TheRoomChoosesTheDisplayMode) {
    struct Case {
        const char *what;
        std::int32_t labelAlign;
        // A width of 0 means that no label is shown, so the control needs no room above the
        // entries: with two entries 38 pixels are enough for the buttons, although the label
        // alignment is 1.
        std::int32_t labelWidth;
        int entries;
        // Free editing rules out option buttons, which offer no place to type: even 300 pixels for
        // two entries give a list box. The limit of 44 between combo box and list box stays the
        // same.
        bool free;
        int height;
        opt::DisplayMode mode;
    };
    // Label at the left: entries × 17 + 4 for option buttons, 30 for a
    // list box. Label above: 16 more for the buttons, 14 more for the list.
    const Case cases[] = {
        {"left, one entry fits", 3, 600, 1, false, 21, opt::OptionButtons},
        {"left, two entries too low for a list", 3, 600, 2, false, 21, opt::ComboBox},
        {"left, two entries list", 3, 600, 2, false, 37, opt::ListBox},
        {"left, two entries fit", 3, 600, 2, false, 38, opt::OptionButtons},
        {"above, below 44", 1, 600, 2, false, 43, opt::ComboBox},
        {"above, from 44", 1, 600, 2, false, 44, opt::ListBox},
        {"above, one short", 1, 600, 2, false, 2 * optionHeight + 16 + 4 - 1, opt::ListBox},
        {"above, all buttons", 1, 600, 2, false, 2 * optionHeight + 16 + 4, opt::OptionButtons},
        {"above without label", 1, 0, 2, false, 38, opt::OptionButtons},
        {"free, tall", 1, 600, 2, true, 300, opt::ListBox},
        {"free, low", 1, 600, 2, true, 40, opt::ComboBox},
    };
    for (const Case &c : cases) {
        ChoiceOnForm f;
        // Takes the first one or two texts, as the case asks; with default values they are worth 1
        // and 2.
        f.entries(QStringList{QStringLiteral("one"), QStringLiteral("two")}.mid(0, c.entries));
        f.choice->setLabelAlign(c.labelAlign);
        f.choice->setLabelWidth(c.labelWidth);
        f.choice->setFreeEditable(c.free);
        f.show(200, c.height);
        EXPECT_EQ(f.choice->displayMode(), c.mode) << c.what;
        const bool buttons = c.mode == opt::OptionButtons;
        // The first option button is there in the other modes too, merely hidden, so it can be
        // asked without a null check.
        EXPECT_EQ(f.choice->optionButton(0)->isVisible(), buttons) << c.what;
        EXPECT_EQ(f.choice->listBox()->isVisible(), c.mode == opt::ListBox) << c.what;
        // Unlike the button and the list box, the combo box may not exist in the other modes.
        // Missing and hidden count as the same here.
        EXPECT_EQ(f.combo() && f.combo()->isVisible(), c.mode == opt::ComboBox) << c.what;
    }
}

// In design mode the control corrects the height its site gives it, and the site reports the
// corrected height back. The form asks for 3000 twips, 200 pixels; two buttons under a label need
// 54, so the control ends at 54 pixels and the site at 54 × 15 = 810 twips.
TEST_F(OptTest, ADesignedControlTakesItsStandardHeight) {
    QWidget window;
    window.resize(500, 400);
    auto form = std::make_shared<forms::Form>(&window);
    // Set before the control is sited, so that it is in design mode from its first layout.
    form->setUserMode(false);
    auto choice = forms::makeControl<opt>();
    forms::ExtenderPtr site = form->Controls().Site(choice, QStringLiteral("optSize"));
    EXPECT_EQ(choice->Caption(), QStringLiteral("optSize")) << "a new control shows its name";
    choice->setListCount(2);
    site->Move(150, 150, 3000, 3000); // 200 by 200 pixels
    site->setVisible(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(choice->displayMode(), opt::OptionButtons);
    EXPECT_EQ(choice->height(), 2 * optionHeight + 16 + 4);
    EXPECT_EQ(site->Height(), (2 * optionHeight + 16 + 4) * 15) << "in the form's twips";

    site->setHeight(600); // 40 pixels: too low for a list box under the label
    ASSERT_EQ(choice->displayMode(), opt::ComboBox);
    // The combo box reaches 2 pixels beyond the edit area at the top and at the bottom, hence the
    // 4 taken off before the label's 14 are added. Its own height depends on style and font, so it
    // is read from the widget instead of being written as a number.
    EXPECT_EQ(choice->height(), choice->comboBox()->height() - 4 + labelHeight);

    // Without the standard size the control keeps the height it is given.
    choice->setStandardSize(false);
    // 50 lies between 44, where the list box starts, and 54, where two option buttons would fit,
    // so the list box is expected.
    site->setHeight(750); // 50 pixels
    EXPECT_EQ(choice->displayMode(), opt::ListBox);
    EXPECT_EQ(choice->height(), 50);
}

// Three entries under the label need 3 × 17 + 16 + 4 = 71 pixels for buttons. So 200 gives
// buttons, 50 the list box and 30, below 44, the combo box. The mode follows from the resize
// alone, with no call to Refresh.
TEST_F(OptTest, ResizingChoosesAgain) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // With default values 2 belongs to the second entry, so row 1 and the text "b" are expected
    // after the changes of mode.
    f.choice->setValue(2);
    f.show(200, 200);
    ASSERT_EQ(f.choice->displayMode(), opt::OptionButtons);
    f.choice->resize(200, 50);
    EXPECT_EQ(f.choice->displayMode(), opt::ListBox);
    EXPECT_EQ(f.choice->listBox()->currentRow(), 1) << "the value's entry is selected again";
    f.choice->resize(200, 30);
    EXPECT_EQ(f.choice->displayMode(), opt::ComboBox);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("b"));
}

// The entry keeps its text as set, with its ampersands. What is stripped is the copy put into a
// list box or combo box, and what Text returns; an option button gets the raw text because
// QRadioButton reads the ampersands itself.
TEST_F(OptTest, AccessKeysAreStrippedFromShownTexts) {
    EXPECT_EQ(opt::StripAccelerators(QStringLiteral("&Fish && &Chips")),
              QStringLiteral("Fish & Chips"));
    // Read from the left: the first two ampersands make one literal one, the third marks the b and
    // goes, and the last one, with nothing after it, is dropped.
    EXPECT_EQ(opt::StripAccelerators(QStringLiteral("a&&&b&")), QStringLiteral("a&b"));
    // For two entries under a label these heights give option buttons (54 or more), the list box
    // (44 to 53) and the combo box (below 44).
    for (int height : {200, 50, 30}) {
        ChoiceOnForm f;
        f.entries({QStringLiteral("&Apple"), QStringLiteral("Fish && &Chips")});
        f.show(200, height);
        switch (f.choice->displayMode()) {
        case opt::OptionButtons:
            EXPECT_EQ(f.choice->optionButton(1)->text(), QStringLiteral("Fish && &Chips"))
                << "buttons keep their access keys";
            break;
        case opt::ListBox:
            EXPECT_EQ(f.choice->listBox()->item(0)->text(), QStringLiteral("Apple"));
            EXPECT_EQ(f.choice->listBox()->item(1)->text(), QStringLiteral("Fish & Chips"));
            break;
        case opt::ComboBox:
            EXPECT_EQ(f.combo()->itemText(1), QStringLiteral("Fish & Chips"));
            break;
        // Without this branch a height that led to an unexpected mode would skip the checks above
        // and pass unnoticed.
        default:
            ADD_FAILURE() << height;
        }
        // List gives the text back as it was set, whatever the mode, while Text below gives the
        // readable form.
        EXPECT_EQ(f.choice->List(1).stringRef(), QStringLiteral("Fish && &Chips"));
        f.choice->setListIndex(1);
        EXPECT_EQ(f.choice->Text(), QStringLiteral("Fish & Chips")) << height;
    }
}

// The modes agree on which entry a value selects, but differ in what Value reports afterwards and
// in whether Change is raised. Code that sets Value and then reads it back depends on these
// differences, so they are fixed here mode by mode.
TEST_F(OptTest, ValueSelectsItsEntryInEveryMode) {
    struct Case {
        int height;
        opt::DisplayMode mode;
    };
    for (const Case c :
         {Case{200, opt::OptionButtons}, Case{50, opt::ListBox}, Case{30, opt::ComboBox}}) {
        ChoiceOnForm f;
        f.entries({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")},
                  {Variant(1), Variant(2), Variant(3)});
        f.show(200, c.height);
        ASSERT_EQ(f.choice->displayMode(), c.mode);

        // A text finds the number; without the focus the buttons keep the
        // text as set, the list and combo box report the entry's value.
        f.choice->setValue(QStringLiteral("2"));
        EXPECT_EQ(f.choice->ListIndex(), 1) << c.mode;
        if (c.mode == opt::OptionButtons) {
            EXPECT_TRUE(f.choice->optionButton(1)->isChecked());
            EXPECT_EQ(f.choice->Value(), Variant(QStringLiteral("2")));
            EXPECT_EQ(f.changes, 0);
        } else {
            EXPECT_EQ(f.choice->Value(), Variant(2)) << c.mode;
            EXPECT_EQ(f.changes, 1) << c.mode;
        }
        EXPECT_EQ(f.choice->Text(), QStringLiteral("two"));

        // A value in no entry clears the selection; the list box then
        // reports Null.
        f.changes = 0;
        // No entry has the value 9. The option buttons and the combo box keep it as the control's
        // value without a Change; the list box replaces it with Null and raises one.
        f.choice->setValue(9);
        EXPECT_EQ(f.choice->ListIndex(), -1) << c.mode;
        EXPECT_EQ(f.choice->Text(), QString());
        if (c.mode == opt::ListBox) {
            EXPECT_TRUE(f.choice->Value().isNull());
            EXPECT_EQ(f.changes, 1);
        } else {
            EXPECT_EQ(f.choice->Value(), Variant(9)) << c.mode;
            EXPECT_EQ(f.changes, 0) << c.mode;
        }
        // Searches the whole form, so in list box and combo box mode this also covers hidden
        // buttons.
        for (QRadioButton *b : f.form.findChildren<QRadioButton *>())
            EXPECT_FALSE(b->isChecked());

        // By index: the entry's value and Change.
        f.changes = 0;
        // Unlike setting Value, setting the index raises Change and takes over the entry's own
        // value in option button mode too, even without the focus.
        f.choice->setListIndex(2);
        EXPECT_EQ(f.choice->Value(), Variant(3)) << c.mode;
        EXPECT_EQ(f.changes, 1) << c.mode;
        EXPECT_EQ(f.choice->Text(), QStringLiteral("three"));
    }
}

// The counterpart of the previous test for option buttons. With the focus on a button, setting the
// text "2" makes Value the entry's number 2 and raises Change; without the focus the text stays
// and nothing is raised.
TEST_F(OptTest, WithTheFocusTheButtonsReportTheEntrysValue) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("one"), QStringLiteral("two")}, {Variant(1), Variant(2)});
    f.show(200, 200);
    f.choice->optionButton(0)->setFocus();
    // Lets the focus change be handled before the value is set, because the outcome depends on
    // where the focus is.
    QCoreApplication::processEvents();
    f.choice->setValue(QStringLiteral("2"));
    EXPECT_EQ(f.choice->Value(), Variant(2));
    EXPECT_EQ(f.changes, 1);
    // An index of -1 is allowed and means no selection; it doesn't raise error 9 as an index
    // beyond the last entry does.
    f.choice->setListIndex(-1);
    EXPECT_EQ(f.choice->ListIndex(), -1) << "no button is on";
}

TEST_F(OptTest, TheEndReleasesTheComboBoxAndTheOverlay) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("a"), QStringLiteral("b")});
    // 40 pixels are below the 44 a list box needs under the label, so the control makes its combo
    // box and, with its default border, the overlay.
    f.show(200, 40);
    ASSERT_TRUE(f.choice->comboBox());
    ASSERT_TRUE(f.choice->overlay());
    // A QPointer becomes null when its widget is deleted. It shows that the overlay itself is
    // gone, not just that the control has dropped its pointer to it.
    QPointer<QWidget> overlay = f.choice->overlay();
    f.choice->runTerminate();
    EXPECT_FALSE(f.choice->comboBox());
    EXPECT_FALSE(f.choice->overlay());
    EXPECT_FALSE(overlay);
}

// Error 9 is Visual Basic's "subscript out of range". It has to come both before and after the
// first layout, and a refused index must leave value and selection alone.
TEST_F(OptTest, ListIndexBeyondTheEntriesRaises9) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("one"), QStringLiteral("two")});
    try {
        f.choice->setListIndex(5); // before the first layout
        // FAIL returns from the test instead of throwing, so the handler below doesn't swallow it.
        FAIL();
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 9);
    }
    f.show(200, 200);
    // With two entries the valid positions are 0 and 1, so 2 is the first one beyond them.
    EXPECT_THROW(f.choice->setListIndex(2), vb::VbError);
    // No value was ever set here, so Value is still Empty, which is different from the Null a list
    // box reports when nothing is selected.
    EXPECT_TRUE(f.choice->Value().isEmpty()) << "nothing changed";
    EXPECT_THROW(f.choice->ItemData(2), vb::VbError);
    EXPECT_EQ(f.changes, 0);
}

// A locked control leaves its buttons clickable and puts the old choice back afterwards. So the
// check looks at the first button as well as the second: after a locked click exactly the old one
// must be on.
TEST_F(OptTest, ClickingAnOptionButtonChangesTheValueUnlessLocked) {
    for (bool locked : {false, true}) {
        ChoiceOnForm f;
        f.entries({QStringLiteral("one"), QStringLiteral("two")},
                  {Variant(QStringLiteral("A")), Variant(QStringLiteral("B"))});
        f.choice->setValue(QStringLiteral("A"));
        f.choice->setLocked(locked);
        f.show(200, 100);
        ASSERT_EQ(f.choice->displayMode(), opt::OptionButtons);
        QRadioButton *second = f.choice->optionButton(1);
        // Clicks near the left edge at half height, where the button's round mark is, because the
        // rest of the wide button may not react to the mouse.
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(6, second->height() / 2));
        if (locked) {
            EXPECT_EQ(f.choice->Value(), Variant(QStringLiteral("A")));
            EXPECT_TRUE(f.choice->optionButton(0)->isChecked()) << "springs back";
            EXPECT_FALSE(second->isChecked());
            EXPECT_EQ(f.changes, 0);
        } else {
            EXPECT_EQ(f.choice->Value(), Variant(QStringLiteral("B")));
            EXPECT_EQ(f.changes, 1);
        }
        // The double click reaches the owner in both runs: locking protects the value but doesn't
        // silence the event.
        QTest::mouseDClick(second, Qt::LeftButton, {}, QPoint(6, second->height() / 2));
        EXPECT_EQ(f.doubleClicks, 1);
    }
}

TEST_F(OptTest, ListBoxClicksAndDoubleClicks) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    f.show(200, 50);
    ASSERT_EQ(f.choice->displayMode(), opt::ListBox);
    QListWidget *list = f.choice->listBox();
    // The item's rectangle is in the coordinates of the viewport, which is why the clicks below
    // are sent to the viewport and not to the list itself.
    const QRect third = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(f.choice->Value(), Variant(3));
    EXPECT_EQ(f.changes, 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(f.doubleClicks, 1);

    f.choice->setLocked(true);
    // Locking a list box disables the widget, whereas option buttons spring back and a combo box
    // ignores the keys.
    EXPECT_FALSE(list->isEnabled());
}

// Typing looks for the first entry that begins with the text so far, ignoring case: "b" finds
// "Banana" before "berry". The added part is selected, so the next letter replaces it and the
// search goes on from what was really typed.
TEST_F(OptTest, TypingCompletesTheEntryAndBackspaceTakesTheRest) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("berry")});
    f.show(200, 30);
    ASSERT_EQ(f.choice->displayMode(), opt::ComboBox);
    f.combo()->setFocus();
    QTest::keyClick(f.combo(), Qt::Key_B);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("Banana"));
    EXPECT_EQ(f.combo()->lineEdit()->selectedText(), QStringLiteral("anana"));
    EXPECT_EQ(f.choice->Value(), Variant(2));
    EXPECT_EQ(f.changes, 1);

    // Only "B" was typed, so taking it away leaves nothing to search for. The first entry then
    // matches, wholly selected, and its value 1 is reported with a second Change.
    QTest::keyClick(f.combo(), Qt::Key_Backspace);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("apple"));
    EXPECT_EQ(f.combo()->lineEdit()->selectedText(), QStringLiteral("apple"));
    EXPECT_EQ(f.choice->Value(), Variant(1));
    EXPECT_EQ(f.changes, 2);

    // A text that begins no entry goes back to the value's entry.
    f.combo()->lineEdit()->selectAll();
    // With the whole text selected, "z" becomes the entire search text. No entry begins with it,
    // so "apple" comes back, and since the value stays the same there is no Change.
    QTest::keyClick(f.combo(), Qt::Key_Z);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("apple"));
    EXPECT_EQ(f.choice->Value(), Variant(1));
    EXPECT_EQ(f.changes, 2);
}

// The focus given to the control goes on to its box, where typed letters
// choose an entry: an entry that is the text typed before a longer one that
// begins with it, and letters beyond ASCII (keys without a code of their
// own) as well as any other.
TEST_F(OptTest, TypedLettersChooseTheirEntry) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("DateTime"), QStringLiteral("Date"), QStringLiteral("Éclair"),
               QStringLiteral("Crème")});
    f.show(200, 30);
    ASSERT_EQ(f.choice->displayMode(), opt::ComboBox);
    // Moves the focus away first, so that giving it to the control is a real change of focus that
    // the control has to pass on.
    QTest::mouseClick(&f.elsewhere, Qt::LeftButton);
    f.choice->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.combo()->hasFocus()) << "the box has the focus given to the control";
    // "d" takes the first entry that begins with it, but "date" must pick "Date" although
    // "DateTime" stands before it: an exact match goes ahead of the order in the list. One more
    // letter, "datet", leads back to "DateTime".
    const struct {
        const char *typed;
        const char *entry;
        int value;
    } cases[] = {
        {"d", "DateTime", 1}, {"date", "Date", 2}, {"datet", "DateTime", 1},
        {"éc", "Éclair", 3},  {"crè", "Crème", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Selects what the previous case left, so the first letter replaces it. Otherwise the
        // letters would be added to the old entry and match nothing.
        f.combo()->lineEdit()->selectAll();
        for (const QChar letter : QString::fromUtf8(c.typed)) {
            // A letter's key as the window system hands it over: its upper
            // case as the key, the letter as the text.
            const int key = letter.toUpper().unicode();
            // The events are built by hand because key and text are given separately here: for "é"
            // the key is the code of "É" while the text stays lower case.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(letter));
            QCoreApplication::sendEvent(f.combo(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(letter));
            QCoreApplication::sendEvent(f.combo(), &release);
        }
        EXPECT_EQ(f.combo()->currentText(), QString::fromUtf8(c.entry));
        EXPECT_EQ(f.choice->Value(), Variant(c.value));
    }
}

// Entries may share a value, as a list of type names does: the entry typed
// is the one shown, also when its value is set again from outside (as the
// text box that holds the list does after each change), and a key that
// begins no entry leaves the box as it was.
TEST_F(OptTest, AnEntryTypedStaysBesideAnEarlierOneOfTheSameValue) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("Text"), QStringLiteral("Boolean"), QStringLiteral("_bit"),
               QStringLiteral("_varchar")},
              {Variant(200), Variant(11), Variant(11), Variant(200)});
    f.choice->setValue(200);
    f.show(200, 30);
    ASSERT_EQ(f.choice->displayMode(), opt::ComboBox);
    f.combo()->setFocus();
    f.combo()->lineEdit()->selectAll();
    // "_bit" is the first entry that begins with an underscore. Its value 11 also belongs to
    // "Boolean" higher up, so looking the entry up again by value would show the wrong one.
    QTest::keyClick(f.combo(), Qt::Key_Underscore, Qt::NoModifier);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("_bit"));
    EXPECT_EQ(f.choice->Value(), Variant(11));
    // The value is the one the shown entry already has, so the selection must not jump to
    // "Boolean", the first entry with 11.
    f.choice->setValue(11);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("_bit"));
    EXPECT_EQ(f.choice->Text(), QStringLiteral("_bit"));

    // Replaces the selected "bit", which makes the search text "_v" and leads to "_varchar".
    // Setting 200 afterwards must neither move to "Text", which shares that value, nor undo the
    // selection of "archar".
    QTest::keyClicks(f.combo(), QStringLiteral("v"));
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("_varchar"));
    f.choice->setValue(200);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("_varchar"));
    EXPECT_EQ(f.combo()->lineEdit()->selectedText(), QStringLiteral("archar"));

    // "_vx" begins no entry. Both text and selection stay as they were, so the next key still
    // continues from "_v".
    QTest::keyClicks(f.combo(), QStringLiteral("x"));
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("_varchar"));
    EXPECT_EQ(f.combo()->lineEdit()->selectedText(), QStringLiteral("archar"));
    EXPECT_EQ(f.choice->Value(), Variant(200));
    // Set from outside to a value of another entry, the first of its value.
    f.choice->setValue(11);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("Boolean"));
}

// With free editing the typed text itself is the value, and no entry needs to match. Two ways of
// setting it from code differ: Value leaves the box alone while the user is in it, but Text writes
// to both the value and the box.
TEST_F(OptTest, FreeEditingKeepsTypedText) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("apple"), QStringLiteral("Banana")});
    f.choice->setFreeEditable(true);
    f.show(200, 30);
    ASSERT_EQ(f.choice->displayMode(), opt::ComboBox);
    f.combo()->setFocus();
    QTest::keyClicks(f.combo(), QStringLiteral("kiwi"));
    EXPECT_EQ(f.choice->Value(), Variant(QStringLiteral("kiwi")));
    EXPECT_EQ(f.choice->Text(), QStringLiteral("kiwi"));
    EXPECT_EQ(f.changes, 0) << "typing free text raises no Change";

    f.choice->setValue(QStringLiteral("melon"));
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("kiwi")) << "the box keeps its text";
    EXPECT_EQ(f.choice->Value(), Variant(QStringLiteral("melon")));

    // The entries hold no "kiwi". In a box without free editing such a text would hold the focus
    // back, as LeavingWithoutAnEntryIsRefusedTwice shows.
    f.elsewhere.setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.elsewhere.hasFocus()) << "free text may leave";

    f.choice->setText(QStringLiteral("Pear"));
    EXPECT_EQ(f.choice->Value(), Variant(QStringLiteral("Pear")));
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("Pear"));
    // Counts everything since the control was shown, so typing, setting Value, leaving and setting
    // Text have together raised a single Change.
    EXPECT_EQ(f.changes, 1);

    // Without free editing, Text picks the entry with that text.
    f.choice->setFreeEditable(false);
    // The text is now looked up among the entries and Value becomes the entry's value 2, not the
    // text "Banana" as it would have been with free editing.
    f.choice->setText(QStringLiteral("Banana"));
    EXPECT_EQ(f.choice->Value(), Variant(2));
    EXPECT_EQ(f.choice->Text(), QStringLiteral("Banana"));
}

// The whole text selected, as a cell editor selects it: a text wider than
// the narrow box shows its beginning, with the caret at the start.
TEST_F(OptTest, ASelectedLongEntryShowsItsBeginning) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("AutoNumber of the table"), QStringLiteral("Text")});
    f.show(60, 21);
    ASSERT_EQ(f.choice->displayMode(), opt::ComboBox);
    f.choice->setValue(Variant(1));
    f.choice->setSelStart(0);
    // A length beyond the end is cut to what is there: SelLength then reports 23, the length of
    // "AutoNumber of the table".
    f.choice->setSelLength(32767);
    QLineEdit *edit = f.combo()->lineEdit();
    ASSERT_TRUE(edit);
    EXPECT_EQ(f.choice->SelLength(), std::int32_t(edit->text().size()));
    EXPECT_EQ(edit->selectedText(), edit->text());
    // QLineEdit scrolls to keep its caret visible. A caret at the end would show the tail of the
    // text in this 60 pixel box, so the selection has to end with the caret at the start.
    EXPECT_EQ(edit->cursorPosition(), 0);
    // Part of it selected from a place inside.
    f.choice->setSelStart(4);
    f.choice->setSelLength(6);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Number"));
    EXPECT_EQ(f.choice->SelStart(), 4);
}

// The list of a narrow drop-down box opens wide enough to read its longest
// entry whole.
TEST_F(OptTest, TheListOfANarrowBoxShowsItsLongestEntryWhole) {
    ChoiceOnForm f;
    const QString longest = QStringLiteral("AutoNumber of the table");
    f.entries({QStringLiteral("Text"), longest});
    f.show(60, 21);
    ASSERT_EQ(f.choice->displayMode(), opt::ComboBox);
    // The popup is opened by a real click and then looked up through the application, so the
    // window is made active first.
    f.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    QComboBox *box = f.combo();
    // Five pixels from the right edge lies the arrow; a click further left would land in the line
    // edit and open nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    // Row 1 is the longest entry. The row itself must be at least as wide as its text, since a
    // wide popup with a narrower row could still cut the text off.
    const QRect entry = box->view()->visualRect(box->model()->index(1, 0));
    EXPECT_GE(entry.width(), box->view()->fontMetrics().horizontalAdvance(longest));
    EXPECT_GT(popup->width(), box->width());
    // Closes the popup again, so that it doesn't keep taking the input of later tests.
    QTest::keyClick(popup, Qt::Key_Escape);
}

TEST_F(OptTest, LeavingWithoutAnEntryIsRefusedTwice) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("apple"), QStringLiteral("Banana")});
    f.show(200, 30);
    f.combo()->setFocus();
    QTest::keyClick(f.combo(), Qt::Key_B); // Value 2
    // The entries change under the value, then the selection is cleared:
    // the box now holds text that begins no entry.
    f.choice->setItemData(1, 20);
    f.choice->setListIndex(-1);
    QTest::keyClicks(f.combo(), QStringLiteral("zz"));
    ASSERT_EQ(f.combo()->currentText(), QStringLiteral("zz"));

    // The refusals are counted: attempts 1 and 2 bring the focus back to the box, and the third
    // lets it go, so a user can't be locked in for good.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        f.elsewhere.setFocus();
        QCoreApplication::processEvents();
        // A second round handles events posted during the first, so the focus has settled before
        // it is checked.
        QCoreApplication::processEvents();
        if (attempt < 3)
            EXPECT_TRUE(f.combo()->hasFocus()) << "refused, attempt " << attempt;
        else
            EXPECT_TRUE(f.elsewhere.hasFocus()) << "the third attempt is allowed";
    }
    // Leaving with a text that matches nothing doesn't touch the value; it is still the 2 from
    // typing "b".
    EXPECT_EQ(f.choice->Value(), Variant(2));
}

// A key passes KeyDown, then KeyPress, then the box. The code is handed over by reference, and a
// handler that sets it to 0 stops the key there: no KeyPress is raised and no text appears, but
// KeyUp still comes.
TEST_F(OptTest, KeyDownComesFirstAndCanTakeTheKey) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("apple"), QStringLiteral("Banana")});
    f.choice->setFreeEditable(true);
    f.show(200, 30);
    std::vector<std::pair<int, int>> downs;
    std::vector<int> presses;
    std::vector<int> ups;
    f.choice->KeyDown.connect([&](std::int16_t &code, std::int16_t &shift) {
        // Recorded before the code is cleared, so the list shows what the control passed in.
        downs.emplace_back(code, shift);
        if (code == 'X')
            code = 0;
    });
    f.choice->KeyPress.connect([&](std::int16_t &ascii) { presses.push_back(ascii); });
    f.choice->KeyUp.connect([&](std::int16_t &code, std::int16_t &) { ups.push_back(code); });
    f.combo()->setFocus();
    // QTest presses Shift as a key of its own before the letter, which is where the extra first
    // KeyDown comes from.
    QTest::keyClick(f.combo(), 'K', Qt::ShiftModifier);
    QTest::keyClick(f.combo(), 'x');
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("K")) << "x was taken away";
    // The Shift key itself comes down first, as code 16.
    const std::vector<std::pair<int, int>> expected{{16, 1}, {'K', 1}, {'X', 0}};
    EXPECT_EQ(downs, expected);
    // Shift yields no character and "x" was stopped at KeyDown, so "K" is the single KeyPress.
    EXPECT_EQ(presses, std::vector<int>{'K'});
    // The release of Shift is reported as well, so "K" is looked for anywhere in the list instead
    // of at a fixed place.
    EXPECT_NE(std::find(ups.begin(), ups.end(), 'K'), ups.end());
    EXPECT_EQ(ups.back(), 'X');
}

TEST_F(OptTest, MouseEventsComeFromTheSurface) {
    ChoiceOnForm f;
    f.choice->setLabelAlign(3);
    f.entries({QStringLiteral("a")});
    // One entry beside its label needs 17 + 4 = 21 pixels, so this is exactly enough for an option
    // button.
    f.show(200, 21);
    std::vector<QString> seen;
    // Returns a handler that notes its name, button, shift state and position as one text, so a
    // single comparison checks the arguments and the order of the events. It holds a reference to
    // the list, which must outlive the connections' use.
    auto record = [&](const char *name) {
        return [&seen, name](std::int16_t &button, std::int16_t &shift, float &x, float &y) {
            seen.push_back(QStringLiteral("%1 %2 %3 %4,%5")
                               .arg(QLatin1String(name))
                               .arg(button)
                               .arg(shift)
                               .arg(x)
                               .arg(y));
        };
    };
    f.choice->MouseDown.connect(record("down"));
    f.choice->MouseUp.connect(record("up"));
    // Between the label and the option button lies the bare surface.
    const QPoint gap(f.choice->label()->width() + 1, 5);
    ASSERT_EQ(f.choice->childAt(gap), nullptr);
    QTest::mouseClick(f.choice.get(), Qt::RightButton, Qt::ControlModifier, gap);
    const QString where = QStringLiteral("%1,5").arg(gap.x());
    // Button 2 is the right one and shift state 2 is Ctrl, as Visual Basic numbers them. The
    // position is in pixels from the control's own corner.
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("down 2 2 ") + where,
                                          QStringLiteral("up 2 2 ") + where}));
}

TEST_F(OptTest, LockedComboKeepsItsEntry) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("apple"), QStringLiteral("Banana")});
    f.choice->setValue(1);
    f.choice->setLocked(true);
    f.show(200, 30);
    f.combo()->setFocus();
    // Both ways to another entry are tried, the arrow key and typing its first letter; "b" would
    // otherwise choose "Banana".
    QTest::keyClick(f.combo(), Qt::Key_Down);
    QTest::keyClick(f.combo(), Qt::Key_B);
    EXPECT_EQ(f.combo()->currentText(), QStringLiteral("apple"));
    EXPECT_EQ(f.choice->Value(), Variant(1));
    // The count covers the first filling as well, so showing the value's entry in a combo box
    // raises no Change.
    EXPECT_EQ(f.changes, 0);
}

TEST_F(OptTest, ListCountGrowsAndShrinksTheOptionButtons) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("a"), QStringLiteral("b")});
    // 300 pixels hold the largest step, 5 × 17 + 16 + 4 = 105, so the control stays in option
    // button mode throughout.
    f.show(200, 300);
    ASSERT_EQ(f.choice->displayMode(), opt::OptionButtons);
    // Counts the widgets on the form itself, independent of what the control says about its
    // buttons.
    auto visibleButtons = [&] {
        int n = 0;
        for (QRadioButton *b : f.form.findChildren<QRadioButton *>())
            n += b->isVisible() ? 1 : 0;
        return n;
    };
    struct Step {
        std::int16_t count;
        int created;
        int visible;
    };
    // With no entries the first button is kept but hidden, so one is created and none visible. The
    // steps go up, down, to nothing and up again to show that removed buttons can be made anew.
    for (const Step s : {Step{5, 5, 5}, Step{3, 3, 3}, Step{0, 1, 0}, Step{2, 2, 2}}) {
        f.choice->setListCount(s.count);
        EXPECT_EQ(f.choice->ListCount(), s.count);
        EXPECT_EQ(f.choice->optionButtonCount(), s.created) << s.count;
        // No events are processed after the count changes, so surplus buttons must be deleted at
        // once, not left for the event loop.
        EXPECT_EQ(int(f.form.findChildren<QRadioButton *>().size()), s.created) << s.count;
        EXPECT_EQ(visibleButtons(), s.visible) << s.count;
    }
    // New buttons continue the column.
    EXPECT_EQ(f.choice->optionButton(1)->y() - f.choice->optionButton(0)->y(), optionHeight);
    f.choice->setListCount(4);
    // The text of an entry that was just added may be Empty or an empty string, both are accepted;
    // its value has to be Empty.
    EXPECT_TRUE(f.choice->List(3).isEmpty() || f.choice->List(3) == Variant(QString()));
    EXPECT_TRUE(f.choice->ItemData(3).isEmpty());
}

TEST_F(OptTest, ListCountResizesTheListAndComboBoxItems) {
    // With three entries under a label, 50 pixels give the list box and 30 the combo box. The
    // lambda below relies on that to choose which widget to count.
    for (int height : {50, 30}) {
        ChoiceOnForm f;
        f.entries({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        f.choice->setValue(3);
        f.show(200, height);
        f.changes = 0; // the list box reports the value's entry when it is filled
        auto count = [&] {
            return height == 50 ? f.choice->listBox()->count() : f.choice->comboBox()->count();
        };
        f.choice->setListCount(5);
        EXPECT_EQ(count(), 5) << height;
        EXPECT_EQ(f.choice->ListIndex(), 2);
        // Entry 2, the selected one, is cut off. The selection goes with it, but the control's
        // value stays 3, as the last check shows.
        f.choice->setListCount(2);
        EXPECT_EQ(count(), 2) << height;
        EXPECT_EQ(f.choice->Text(), QString()) << "the selected entry went";
        f.choice->setListCount(0);
        // A QComboBox that is filled from empty selects its first item by itself. That must not
        // reach the control, whose value would turn from 3 into something else with a Change
        // nobody asked for.
        f.choice->setListCount(2);
        EXPECT_EQ(f.choice->Value(), Variant(3)) << "no entry was picked by itself";
        EXPECT_EQ(f.changes, 0) << height;
    }
}

TEST_F(OptTest, LabelAboveOrAtTheLeft) {
    struct Case {
        const char *what;
        std::int32_t align;
        std::int32_t labelWidth; // twips
        bool labelShown;
        QRect list; // the list box, 3-D look: 2 pixels outside the edit area
    };
    // Three entries need at least 3 × 17 + 4 = 55 pixels for option buttons, so at 50 the list box
    // appears in all four cases and its rectangle can be compared. 900 twips are 60 pixels, plus a
    // gap of 3 gives the 63 where the entries start; 2900 twips are about 193, which leaves too
    // little beside them, so the label is dropped.
    const int W = 200, H = 50;
    const Case cases[] = {
        {"above", 1, 600, true, QRect(-2, labelHeight - 2, W + 4, H - labelHeight + 4)},
        {"above, no width", 1, 0, false, QRect(-2, -2, W + 4, H + 4)},
        {"left", 3, 900, true, QRect(63 - 2, -2, W - 63 + 4, H + 4)},
        {"left, too wide", 3, 2900, false, QRect(-2, -2, W + 4, H + 4)},
    };
    for (const Case &c : cases) {
        ChoiceOnForm f;
        f.entries({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        f.choice->setLabelAlign(c.align);
        f.choice->setLabelWidth(c.labelWidth);
        f.choice->setCaption(QStringLiteral("Colour"));
        f.show(W, H);
        ASSERT_EQ(f.choice->displayMode(), opt::ListBox) << c.what;
        EXPECT_EQ(f.choice->label()->isVisible(), c.labelShown) << c.what;
        EXPECT_EQ(f.choice->label()->text(), QStringLiteral("Colour"));
        // The widget is larger than the edit area by 2 pixels on each side. Under the label that
        // is y = 14 - 2 = 12 and a height of 50 - 14 + 4 = 40.
        EXPECT_EQ(f.choice->listBox()->geometry(), c.list) << c.what;
        if (c.labelShown && c.align == 3) {
            EXPECT_EQ(f.choice->label()->geometry(), QRect(0, 3, 60, labelHeight));
        }
    }
    ChoiceOnForm f;
    // A refused alignment raises an error and keeps the old one, here the default 1.
    EXPECT_THROW(f.choice->setLabelAlign(2), vb::VbError);
    EXPECT_EQ(f.choice->LabelAlign(), 1);
}

TEST_F(OptTest, ChangingTheLabelLaysOutAgainOnlyWhileActive) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    f.show(200, 60);
    ASSERT_TRUE(f.choice->label()->isVisible());
    // From here on a changed property is stored but not laid out, which lets an owner change
    // several of them and pay for one layout.
    f.choice->NoRefresh();
    f.choice->setLabelWidth(0);
    EXPECT_TRUE(f.choice->label()->isVisible()) << "not laid out after NoRefresh";
    // Does two things: it applies the stored width of 0, and it turns the automatic layout on
    // again, which is why the next change of the width shows without another call.
    f.choice->Refresh();
    EXPECT_FALSE(f.choice->label()->isVisible());
    f.choice->setLabelWidth(600);
    EXPECT_TRUE(f.choice->label()->isVisible());
}

// The combo box brings its own frame, so the control lets it stick out by an inset and hides that
// edge under an overlay. Without a border 2 pixels are hidden, with a flat one 1, and in the 3-D
// look none, so no overlay is shown there.
TEST_F(OptTest, BordersAndTheOverlay) {
    struct Case {
        const char *what;
        std::int32_t borderStyle;
        std::int32_t appearance;
        int inset;
        bool overlay;
    };
    const Case cases[] = {
        {"no border", 0, 1, 2, true},
        {"flat single", 1, 0, 1, true},
        {"3-D single", 1, 1, 0, false},
    };
    const int W = 200, H = 40; // label above: edit area 0,14, 200 × 26
    for (const Case &c : cases) {
        ChoiceOnForm f;
        f.entries({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        f.choice->setBorderStyle(c.borderStyle);
        f.choice->setAppearance(c.appearance);
        f.choice->setLabelBackColor(0x00FFFF);
        f.show(W, H);
        ASSERT_EQ(f.choice->displayMode(), opt::ComboBox) << c.what;
        const int comboHeight = f.combo()->height();
        const int h = H - labelHeight;
        // A combo box taller than the edit area is moved up by half the excess. At a height of 34
        // with inset 2 the excess is 34 - 4 - 26 = 4, so it moves up 2 pixels to y = 14 - 2 - 2 =
        // 10. One that is shorter isn't moved, and halves round to the even number, so an excess
        // of 1 gives 0.
        const int shift = std::max(0, int(std::nearbyint((comboHeight - 2 * c.inset - h) / 2.0)));
        EXPECT_EQ(f.combo()->geometry(),
                  QRect(-c.inset, labelHeight - c.inset - shift, W + 2 * c.inset, comboHeight))
            << c.what;
        ppt *overlay = f.choice->overlay();
        EXPECT_EQ(overlay && overlay->isVisible(), c.overlay) << c.what;
        if (!c.overlay)
            continue;
        ASSERT_TRUE(overlay);
        // Begins 2 pixels outside the edit area at the left and top, and ends at the control's own
        // edges: -2 + 202 = 200 and 12 + 28 = 40.
        EXPECT_EQ(overlay->geometry(), QRect(-2, labelHeight - 2, W + 2, h + 2));
        EXPECT_EQ(overlay->BorderStyle(), c.borderStyle);
        // The covers take the label's background colour, so that they blend with the area around
        // the box.
        EXPECT_EQ(overlay->BackColor(), 0x00FFFF);
        // In the overlay's own coordinates, where the edit area starts at 2,2 because the overlay
        // itself starts 2 pixels further out.
        const QRect box(2, 2, W, comboHeight - 2 * c.inset);
        EXPECT_EQ(overlay->BorderRect(), box) << c.what;
        EXPECT_EQ(overlay->CoverLeft(), QRect(0, 0, 3, h + 2)) << "one pixel into the box";
        EXPECT_EQ(overlay->CoverTop(), QRect(0, 0, W + 2, 2));
        // The open box lets the mouse through to the combo box.
        const QPoint inside = box.center();
        EXPECT_FALSE(overlay->mask().contains(inside));
        EXPECT_TRUE(overlay->mask().contains(QPoint(0, 0)));
        // childAt respects masks, so the hole leads to the line edit below. Without it the overlay
        // would take each click meant for the box.
        EXPECT_EQ(f.choice->childAt(overlay->mapToParent(inside)), f.combo()->lineEdit());
    }
}

TEST_F(OptTest, OptionButtonsWithABorderStandInACaptionedFrame) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("a"), QStringLiteral("b")});
    f.choice->setCaption(QStringLiteral("Size"));
    f.choice->setBorderStyle(1);
    f.show(200, 200);
    ASSERT_EQ(f.choice->displayMode(), opt::OptionButtons);
    EXPECT_TRUE(f.choice->frame()->isVisible());
    EXPECT_EQ(f.choice->frame()->title(), QStringLiteral("Size"));
    EXPECT_FALSE(f.choice->label()->isVisible()) << "the frame's caption takes its place";
    // Inside the frame the buttons are 8 pixels in from both sides and start 16 pixels down, below
    // the caption: 200 - 16 leaves a width of 184.
    EXPECT_EQ(f.choice->optionButton(0)->geometry(), QRect(8, 16, 200 - 16, optionHeight));
    EXPECT_EQ(f.choice->optionButton(1)->y(), 16 + optionHeight);
}

// A list box has no overlay; separate cover widgets hide its edge. In the flat look without a
// border it sticks out by 1 pixel, so with the entries starting at 63 it begins at 62 and is 137 +
// 2 = 139 wide.
TEST_F(OptTest, ListBoxWithoutBorderHasCovers) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    f.choice->setLabelAlign(3);
    f.choice->setLabelWidth(900); // 60 pixels
    f.choice->setAppearance(0);
    f.show(200, 50);
    ASSERT_EQ(f.choice->displayMode(), opt::ListBox);
    EXPECT_EQ(f.choice->listBox()->geometry(), QRect(62, -1, 200 - 63 + 2, 52));
    EXPECT_TRUE(f.choice->coverLeft()->isVisible());
    // Reaches from the control's edge to x = 63, so it lies over the first two columns of the list
    // box at 62.
    EXPECT_EQ(f.choice->coverLeft()->geometry(), QRect(0, 0, 64, 50));
    EXPECT_EQ(f.choice->coverBottom()->geometry(), QRect(0, 50, 201, 50));

    f.choice->setBorderStyle(1);
    // The new height makes the control lay itself out again with the border set above. 51 is still
    // below the 55 that three buttons beside a label need, so the list box stays, now without
    // sticking out.
    f.choice->resize(200, 51);
    EXPECT_FALSE(f.choice->coverLeft()->isVisible());
    EXPECT_EQ(f.choice->listBox()->geometry(), QRect(63, 0, 200 - 63, 51));
}

// A tip that ends in a bracket of "value: text" pairs is split up: an option gets the text whose
// value equals its own, here 1 and 2 from the default values, and the label gets the part before
// the bracket. The property itself still returns the whole tip.
TEST_F(OptTest, TooltipsNameOptionsByTheirValues) {
    ChoiceOnForm f;
    f.entries({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    f.show(200, 200);
    f.choice->setToolTipText(QStringLiteral("Pick one (1: first choice; 2: second choice)"));
    EXPECT_EQ(f.choice->optionButton(0)->toolTip(), QStringLiteral("first choice"));
    EXPECT_EQ(f.choice->optionButton(1)->toolTip(), QStringLiteral("second choice"));
    EXPECT_EQ(f.choice->label()->toolTip(), QStringLiteral("Pick one"));
    EXPECT_EQ(f.choice->ToolTipText(),
              QStringLiteral("Pick one (1: first choice; 2: second choice)"));

    // Two brackets that can't be split: "x" is the value of no entry, and "1 first" has no colon.
    // Ordinary tips with a bracket must come through unchanged on the buttons and the label.
    for (const QString &tip : {QStringLiteral("Tip (x: a)"), QStringLiteral("Tip (1 first)")}) {
        f.choice->setToolTipText(tip);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.choice->optionButton(i)->toolTip(), tip);
        EXPECT_EQ(f.choice->label()->toolTip(), tip) << "stays whole";
    }
}

TEST_F(OptTest, StoredPropertiesRoundTripWithoutDefaults) {
    ChoiceOnForm fresh;
    forms::PropertyBag defaults;
    // A control nobody changed stores none of these properties, so a reader has to supply the same
    // defaults when a key is absent.
    fresh.choice->WriteProperties(defaults);
    for (const char *key :
         {"ListCount", "StandardSize", "Locked", "LabelWidth", "LabelAlign", "FreeEditable"})
        EXPECT_FALSE(defaults.contains(QLatin1String(key))) << key;

    ChoiceOnForm f;
    // A string, a fractional number and Null, to show that each value keeps its type on the way
    // through the bag and isn't turned into text.
    f.entries({QStringLiteral("&Red"), QStringLiteral("Green"), QStringLiteral("Blue")},
              {Variant(QStringLiteral("R")), Variant(2.5), vb::Null});
    f.choice->setCaption(QStringLiteral("Colour"));
    f.choice->setLabelWidth(900);
    f.choice->setLabelAlign(3);
    f.choice->setLocked(true);
    f.choice->setFreeEditable(true);
    f.choice->setStandardSize(false);
    forms::PropertyBag bag;
    f.choice->WriteProperties(bag);

    ChoiceOnForm read;
    read.choice->ReadProperties(bag);
    EXPECT_EQ(read.choice->ListCount(), 3);
    EXPECT_EQ(read.choice->List(-1), f.choice->List(-1));
    EXPECT_EQ(read.choice->ItemData(1), Variant(2.5));
    EXPECT_TRUE(read.choice->ItemData(2).isNull());
    EXPECT_EQ(read.choice->Caption(), QStringLiteral("Colour"));
    EXPECT_EQ(read.choice->LabelWidth(), 900);
    EXPECT_EQ(read.choice->LabelAlign(), 3);
    EXPECT_TRUE(read.choice->Locked());
    EXPECT_TRUE(read.choice->FreeEditable());
    EXPECT_FALSE(read.choice->StandardSize());
    // Free editing was read back too, and it rules out option buttons; at 50 pixels the list box
    // is therefore chosen, and it shows "Red" without the ampersand that the stored text carries.
    read.show(200, 50);
    EXPECT_EQ(read.choice->listBox()->item(0)->text(), QStringLiteral("Red"));
}

// Reaches the control by member names and the default member, as a caller without its type would.
// The count must be put before the indexed members, just as in the typed helper.
TEST_F(OptTest, LateBoundMembersDriveTheControl) {
    // Its owner makes it by its ProgID.
    EXPECT_TRUE(com::query<opt>(com::CreateObject(QString::fromLatin1(ProgIdOpt))));
    ChoiceOnForm f;
    com::ObjectPtr object = f.choice;
    com::callByName(object, u"ListCount", com::InvokePropertyPut, {Variant(2)});
    // For an indexed property the index comes first and the new value last.
    com::callByName(object, u"List", com::InvokePropertyPut, {Variant(1), Variant("&Two")});
    com::callByName(object, u"ItemData", com::InvokePropertyPut, {Variant(1), Variant(22)});
    EXPECT_EQ(com::callByName(object, u"List", com::InvokePropertyGet, {Variant(1)}),
              Variant(QStringLiteral("&Two")));
    com::Arguments value{Variant(22)};
    // Puts the default member, which is Value: 22 is the value of the second entry, so ListIndex
    // becomes 1, as a 16-bit integer and before the control has been shown.
    com::invoke(object, com::DispIdValue, com::InvokePropertyPut, value);
    EXPECT_EQ(com::callByName(object, u"ListIndex", com::InvokePropertyGet),
              Variant(std::int16_t(1)));
    f.show(200, 30);
    EXPECT_EQ(com::callByName(object, u"Text", com::InvokePropertyGet),
              Variant(QStringLiteral("Two")));
}

TEST_F(OptTest, OverlayFramesABoxInItsOwnerUnits) {
    auto made = com::query<ppt>(com::CreateObject(QString::fromLatin1(ProgIdPpt)));
    ASSERT_TRUE(made);
    QWidget host;
    host.resize(200, 100);
    made->setParent(&host);
    made->setGeometry(10, 20, 60, 30);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The box is given in the parent's coordinates. With the overlay at 10,20 the corner 15,25
    // becomes 5,5 inside it.
    made->Box(15, 25, 50, 20);
    EXPECT_EQ(made->BorderRect(), QRect(5, 5, 50, 20));
    // The covers fill what lies between the box and the overlay's edges. The left one is a pixel
    // wider than the 5 it needs and so overlaps the box; at the right 60 - 55 = 5 remain, at the
    // bottom 30 - 25 = 5.
    EXPECT_EQ(made->CoverLeft(), QRect(0, 0, 6, 30));
    EXPECT_EQ(made->CoverTop(), QRect(0, 0, 60, 5));
    EXPECT_EQ(made->CoverRight(), QRect(55, 0, 5, 30));
    EXPECT_EQ(made->CoverBottom(), QRect(0, 25, 60, 5));
    made->setBorderStyle(1);
    made->setBackColor(0x0000FF); // red
    // A known colour under the overlay, so that a white pixel proves the hole and can't come from
    // the overlay's own painting.
    host.setStyleSheet(QStringLiteral("background: white"));
    const QImage shot = host.grab().toImage();
    // Takes a point in the overlay and reads the pixel at that place in the picture of the host.
    auto at = [&](int x, int y) { return shot.pixelColor(made->mapToParent(QPoint(x, y))); };
    EXPECT_EQ(at(2, 2), QColor(Qt::red)) << "cover";
    EXPECT_EQ(at(5, 10), QColor(Qt::red)) << "the left cover lies over the border's left line";
    EXPECT_EQ(at(20, 5), QColor(Qt::black)) << "border";
    EXPECT_EQ(at(30, 15), QColor(Qt::white)) << "the open box shows what lies under it";
    // A style other than those known becomes 0 without an error, unlike a wrong LabelAlign on the
    // choice list.
    made->setBorderStyle(2);
    EXPECT_EQ(made->BorderStyle(), 0);
    // This point lies on the top border line. With no border there is nothing to paint there, so
    // the line becomes part of the hole.
    EXPECT_FALSE(made->mask().contains(QPoint(30, 5)));
    // The covers follow the overlay's new size by themselves; Box isn't called again.
    made->resize(80, 40);
    EXPECT_EQ(made->CoverLeft().height(), 40);
    EXPECT_EQ(made->CoverBottom().width(), 80);
}

} // namespace
