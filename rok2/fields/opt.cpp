/*
 * Offers a list of entries, each with a text and a value, as option buttons, a list box or an
 * editable combo box, depending on the control's height. The texts, their shown forms and the
 * values lie in three vectors of one length, and m_value holds the chosen value. ArrangeChoices
 * picks the mode, refills its widget from the vectors and has setValue select the entry again. A
 * choice by the user comes back through optionClicked, listSelected or comboSelected, which update
 * m_value and raise Change. Before the first layout the entries live in the vectors alone.
 */
#include "rok2/fields/opt.h"

#include "platform/com/classfactory.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/olecolor.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/fields/ppt.h"
#include "rok2/foundation/optionslist.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/foundation/variantcompare.h"
#include "rok2/server.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace CorvaneVm2 {

namespace {

const rok2::ClassRegistrar registrar{ProgIdOpt, ClsidOpt,
                                     []() -> com::ObjectPtr { return forms::makeControl<opt>(); }};

// Runs one step with its errors ignored; nothing stays pending.
template <class F> void step(F &&f) {
    // A throw ends only the rest of f; what f did before it stays done. Work that must go on after
    // a failure therefore needs a step of its own.
    try {
        std::forward<F>(f)();
    } catch (...) {
    }
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double value) {
    return int(std::nearbyint(value));
}

// A value that CStr refuses gives an empty text, so filling a widget never stops at one bad entry.
QString textOf(const vb::Variant &v) {
    QString text;
    step([&] { text = vb::CStr(v); });
    return text;
}

void fillWith(QWidget *widget, std::int32_t color, QPalette::ColorRole role = QPalette::Window) {
    QPalette palette = widget->palette();
    palette.setColor(role, forms::fromOleColor(color, palette));
    widget->setPalette(palette);
    // A plain child widget does not paint its Window colour unless this is on; the Base colour of
    // lists and edits is painted by the widgets themselves.
    if (role == QPalette::Window)
        widget->setAutoFillBackground(true);
}

} // namespace

opt::opt(QWidget *parent) : forms::UserControl(parent) {
    setObjectName(QStringLiteral("opt"));
    setScaleMode(forms::vbPixels);
    // Stacking as designed: the label under the covers, the windowed parts
    // above both.
    m_label = new QLabel(QStringLiteral("Caption"), this);
    m_label->setObjectName(QStringLiteral("lbl1"));
    m_label->resize(m_label->width(), forms::twipsToPixelsY(210));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->hide();
    auto cover = [this](const char *name) {
        auto *shape = new QFrame(this);
        shape->setObjectName(QLatin1String(name));
        shape->setFrameShape(QFrame::NoFrame);
        fillWith(shape, m_labelBackColor);
        shape->hide();
        return shape;
    };
    m_coverBottom = cover("shpCoverBottom");
    m_coverLeft = cover("shpCoverLeft");
    m_frame = new QGroupBox(this);
    m_frame->setObjectName(QStringLiteral("WLFrame1"));
    m_frame->hide();
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lst1"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->hide();
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int) { listSelected(); });
    watch(m_list);
    // Mouse events of an item view arrive at its viewport, not at the list, so both need the
    // filter.
    watch(m_list->viewport());
    // Button 0 exists from here on in every mode: ArrangeChoices reads the option height from it,
    // and setListCount takes the place and size of new buttons from it.
    createOptionButton(0);
    m_buttons[0]->hide();
    fillWith(m_label, m_labelBackColor);
    fillWith(this, m_labelBackColor);
    resizeEntries(1);
    setAppearance(1);
    applyEditColors();
}

opt::~opt() {
    // The overlay is held by a reference and is a child widget of this control as well; the
    // reference goes before QWidget deletes its children.
    m_overlay.reset();
}

// --- entries ---------------------------------------------------------------

QString opt::StripAccelerators(const QString &text) {
    // "&Open && Close" becomes "Open & Close": a single & is dropped, a doubled one leaves one. An
    // & at the very end is dropped too.
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                shown += u'&';
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

// The only place that sizes the three vectors, so one index fits all of them. Entries below count
// keep their contents. count must not be negative, since the cast would turn it into a huge size.
void opt::resizeEntries(int count) {
    m_texts.resize(std::size_t(count));
    m_shown.resize(std::size_t(count));
    m_items.resize(std::size_t(count));
}

std::int16_t opt::FindItemIndex(const vb::Variant &value) const {
    return basZebGrid::FindValueIndex(value, m_items);
}

// With the values 5, 7, 7 and row 2 current, the value 7 gives 2 again, so setValue leaves the
// user's row alone instead of searching for another 7.
std::int16_t opt::EntryOfValue(const vb::Variant &value) const {
    // Entries may share a value (a list of names, several for one number):
    // the entry chosen stays while it stands for the value.
    int current = -1;
    switch (m_mode) {
    case OptionButtons:
        for (int i = 0; i < m_listCount && i < int(m_buttons.size()); ++i)
            if (m_buttons[std::size_t(i)]->isChecked())
                current = i;
        break;
    case ListBox:
        current = m_list->currentRow();
        break;
    case ComboBox:
        current = m_combo ? m_combo->currentIndex() : -1;
        break;
    case NotLaidOut:
        break;
    }
    // Both bounds are tested because setListCount resizes m_items before it updates m_listCount,
    // so the two can differ while widgets are being removed.
    if (current >= 0 && current < m_listCount && std::size_t(current) < m_items.size() &&
        basZebGrid::VariantsEqual(m_items[std::size_t(current)], value))
        return std::int16_t(current);
    return FindItemIndex(value);
}

// Gives null for an index without a button, which lets setValue pass on the -1 of a value that
// matches no entry.
QRadioButton *opt::optionButton(int index) const {
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[std::size_t(index)] : nullptr;
}

// A new button is appended, and its handler captures index, so index must be the next free
// position; setListCount therefore creates buttons in ascending order.
void opt::createOptionButton(int index) {
    if (index < int(m_buttons.size())) {
        m_buttons[std::size_t(index)]->show(); // element 0 is never destroyed
        return;
    }
    auto *button = new QRadioButton(this);
    button->setObjectName(QStringLiteral("aopt"));
    button->setProperty("Index", index);
    button->resize(button->width(), forms::twipsToPixelsY(255));
    // A change of choice toggles two buttons, one off and one on; only the one going on is a
    // click.
    connect(button, &QRadioButton::toggled, this, [this, index](bool on) {
        if (on)
            optionClicked(index);
    });
    watch(button);
    m_buttons.push_back(button);
}

void opt::switchOff(QRadioButton *button) {
    // A checked button of an exclusive set cannot be cleared directly.
    if (!button->isChecked())
        return;
    // The toggled signal this sends carries false, which the handler from createOptionButton
    // ignores, so clearing a button never changes m_value.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

// Brings the widget of the current mode to count entries and keeps the contents of those that
// stay. Negative counts are ignored. m_listCount changes only at the end, so handlers that run
// meanwhile still see the old count.
void opt::setListCount(std::int16_t count) {
    if (count < 0)
        return;
    step([&] {
        resizeEntries(count);
        if (m_mode == OptionButtons) {
            const int optionHeight = m_buttons[0]->height();
            const int firstTop = m_buttons[0]->y();
            // m_highestButton is the index of the last button in use. Going from 2 entries to 4 it
            // is 1, so buttons 2 and 3 are made; with a height of 17 and a first top of 16, button
            // 2 stands at 2 * 17 + 16 = 50.
            for (int i = m_highestButton + 1; i < count; ++i) {
                createOptionButton(i);
                QRadioButton *button = m_buttons[std::size_t(i)];
                button->setGeometry(m_buttons[0]->x(), i * optionHeight + firstTop,
                                    m_buttons[0]->width(), optionHeight);
                fillWith(button, m_labelBackColor);
                button->setText(QString());
                button->show();
                button->raise();
            }
            // New buttons have no tip yet, and one of them may stand for a value that the tip text
            // names.
            if (m_highestButton + 1 < count)
                ApplyOptionTips(m_toolTipText);
            // Runs downwards because only the last element can be popped. From 4 entries to 0 it
            // deletes buttons 3, 2 and 1 and merely clears and hides button 0.
            for (int i = m_highestButton; i >= count && i >= 0; --i) {
                if (i == 0) {
                    switchOff(m_buttons[0]);
                    m_buttons[0]->hide();
                } else if (i < int(m_buttons.size())) {
                    delete m_buttons.back();
                    m_buttons.pop_back();
                }
            }
            m_highestButton = count - 1;
        } else if (m_mode == ListBox) {
            // Items come and go without a selection report: an entry that
            // goes takes its selection with it, and none moves elsewhere.
            const QSignalBlocker quiet(m_list);
            const int row = m_list->currentRow();
            while (m_list->count() < count)
                m_list->addItem(QString());
            while (m_list->count() > count)
                delete m_list->takeItem(m_list->count() - 1);
            if (row >= count)
                m_list->setCurrentRow(-1);
        } else if (m_mode == ComboBox && m_combo) {
            const QSignalBlocker quiet(m_combo.data());
            const int index = m_combo->currentIndex();
            while (m_combo->count() < count)
                m_combo->addItem(QString());
            while (m_combo->count() > count)
                m_combo->removeItem(m_combo->count() - 1);
            // Adding the first item to an empty combo box makes Qt select it; an index that was
            // below 0 before is therefore set back to -1.
            if (index < 0 || index >= count)
                m_combo->setCurrentIndex(-1);
        }
    });
    m_listCount = count;
    PropertyChanged(QStringLiteral("List"));
    PropertyChanged(QStringLiteral("ItemData"));
    PropertyChanged(QStringLiteral("ListCount"));
}

// A negative index returns all entries as an array of strings, while a single entry comes back as
// it was stored. Indexes from m_listCount on raise 9.
vb::Variant opt::List(std::int16_t index) const {
    if (index < 0) {
        std::vector<vb::Variant> all;
        for (const vb::Variant &text : m_texts)
            all.emplace_back(textOf(text));
        return vb::Variant::array(std::move(all));
    }
    if (index >= m_listCount || std::size_t(index) >= m_texts.size())
        vb::raiseError(9);
    return m_texts[std::size_t(index)];
}

void opt::setList(std::int16_t index, const vb::Variant &text) {
    if (index < 0) {
        if (!text.isArray())
            return;
        // The array fills the entries from 0 whatever its lower bound: one from 1 to 3 sets
        // entries 0 to 2. Surplus elements are dropped one by one by the inner call, and entries
        // beyond the array keep their texts.
        step([&] {
            const std::int32_t lower = text.lBound();
            for (std::int32_t k = lower; k <= text.uBound(); ++k)
                setList(std::int16_t(k - lower), text.at(k));
        });
        return;
    }
    // An entry that does not exist ends the assignment quietly.
    bool done = false;
    step([&] {
        if (index >= m_listCount)
            vb::raiseError(9);
        const auto i = std::size_t(index);
        // m_texts keeps the text with its accelerator marks, since ArrangeChoices needs them again
        // when it goes back to option buttons; m_shown gets the stripped form.
        m_texts[i] = text;
        const QString caption = vb::CStr(text);
        m_shown[i] = StripAccelerators(caption);
        if (m_mode == OptionButtons) {
            // A radio button turns & into an underlined access key itself, so it gets the full
            // caption; list and combo items would show the mark as a character.
            if (QRadioButton *button = optionButton(index))
                button->setText(caption);
        } else if (m_mode == ListBox) {
            if (QListWidgetItem *item = m_list->item(index))
                item->setText(m_shown[i].stringRef());
        } else if (m_mode == ComboBox && m_combo) {
            m_combo->setItemText(index, m_shown[i].stringRef());
        }
        done = true;
    });
    if (done)
        PropertyChanged(QStringLiteral("List"));
}

vb::Variant opt::ItemData(std::int16_t index) const {
    if (index < 0)
        return vb::Variant::array(m_items);
    if (index >= m_listCount || std::size_t(index) >= m_items.size())
        vb::raiseError(9);
    return m_items[std::size_t(index)];
}

// An array longer than the list fills the entries there are and then stops. The return for a
// non-array leaves only the lambda, so the property change is reported even then, unlike in
// setList. The selection is not adjusted here.
void opt::setItemData(std::int16_t index, const vb::Variant &value) {
    step([&] {
        if (index < 0) {
            if (!value.isArray())
                return;
            const std::int32_t lower = value.lBound();
            for (std::int32_t k = lower; k <= value.uBound(); ++k) {
                if (k - lower >= m_listCount)
                    vb::raiseError(9);
                m_items[std::size_t(k - lower)] = value.at(k);
            }
        } else {
            if (index >= m_listCount)
                vb::raiseError(9);
            m_items[std::size_t(index)] = value;
        }
    });
    PropertyChanged(QStringLiteral("ItemData"));
}

// --- value and selection ---------------------------------------------------

void opt::setValue(const vb::Variant &value) {
    // Must come before the widget is touched: selecting a combo entry runs comboSelected, which
    // compares the item with m_value and stays silent only when they are equal already.
    m_value = value;
    const std::int16_t match = EntryOfValue(value);
    step([&] {
        switch (m_mode) {
        case OptionButtons:
            // Clearing the others by hand matters when nothing matches: with match -1 no button is
            // checked afterwards to push the old one out.
            for (int i = 0; i < m_listCount && i < int(m_buttons.size()); ++i)
                if (i != match)
                    switchOff(m_buttons[std::size_t(i)]);
            if (QRadioButton *button = optionButton(match))
                button->setChecked(true);
            break;
        case ListBox:
            if (match >= 0) {
                // A row that really changes runs listSelected, which stores the row's item and
                // raises Change; setting the row that is already current reports nothing.
                m_list->setCurrentRow(match);
            } else if (!m_freeEditable) {
                m_list->setCurrentRow(-1);
                m_list->clearSelection();
            }
            break;
        case ComboBox:
            // With free text, a value that is no entry leaves the box as it is, so the text typed
            // there is not wiped.
            if (match >= 0 || !m_freeEditable)
                selectComboEntry(match);
            break;
        case NotLaidOut:
            break;
        }
    });
    // Must follow the selection above, because comboSelected sets the flag. A value set by code
    // needs no check when the focus leaves.
    m_comboTouched = false;
    PropertyChanged(QStringLiteral("Value"));
}

// Takes a click only while the control has the focus and is not locked. Otherwise the button is
// undone: with the values 1 and 2 and m_value 1, a click on the second button checks the first
// again.
void opt::optionClicked(int index) {
    if (m_inOptionClick)
        return;
    // setValue toggles buttons itself, and each of those signals comes back here; without the flag
    // it would start another round.
    m_inOptionClick = true;
    step([&] {
        if (m_hasFocus && !m_locked) {
            setValue(m_items.at(std::size_t(index)));
            Change.raise();
        } else {
            // Falls back to the entry of the current value.
            setValue(m_value);
        }
    });
    m_inOptionClick = false;
}

// Runs for each change of the current row, by the user or by code, unless the list's signals are
// blocked. Change is raised even when the new row has the same value as the old one.
void opt::listSelected() {
    step([&] {
        const int row = m_list->currentRow();
        if (row >= 0 && row < m_listCount) {
            m_value = m_items[std::size_t(row)];
            PropertyChanged(QStringLiteral("Value"));
            // Without a row, a value that is Empty stays so without a report, while anything else
            // turns into Null.
            Change.raise();
        } else if (!m_value.isEmpty()) {
            m_value = vb::Null;
            PropertyChanged(QStringLiteral("Value"));
            Change.raise();
        }
    });
}

// Asks the widget of the current mode rather than m_value. Before the first layout there is no
// filled widget, so the entry is searched by value.
std::int16_t opt::ListIndex() const {
    switch (m_mode) {
    case OptionButtons:
        for (int i = 0; i < m_listCount && i < int(m_buttons.size()); ++i)
            if (m_buttons[std::size_t(i)]->isChecked())
                return std::int16_t(i);
        return -1;
    case ListBox:
        // In a list the current row and the selection are separate things; a current row that is
        // not selected counts as no choice.
        return std::int16_t(m_list->currentItem() && m_list->currentItem()->isSelected()
                                ? m_list->currentRow()
                                : -1);
    case ComboBox:
        // Searches the text in the box, not the current index, so a text typed in full counts as
        // its entry.
        return m_combo ? basZebGrid::FindValueIndex(m_combo->currentText(), m_shown) : -1;
    case NotLaidOut:
        break;
    }
    return FindItemIndex(m_value);
}

// An index past the end raises 9 with option buttons and before the first layout, while a combo
// box just drops its choice.
void opt::setListIndex(std::int16_t index) {
    switch (m_mode) {
    case OptionButtons:
        if (index < 0) {
            for (QRadioButton *button : m_buttons)
                switchOff(button);
            return;
        }
        if (index >= m_listCount)
            vb::raiseError(9);
        setValue(m_items[std::size_t(index)]);
        Change.raise();
        // setValue may have landed on another entry with the same value; this checks the very one
        // that was asked for.
        if (QRadioButton *button = optionButton(index)) {
            // The value is set already: the button's own report would
            // raise Change a second time.
            m_inOptionClick = true;
            button->setChecked(true);
            m_inOptionClick = false;
        }
        return;
    case ListBox:
        m_list->setCurrentRow(index);
        if (index < 0)
            m_list->clearSelection();
        return;
    case ComboBox:
        if (m_combo)
            m_combo->setCurrentIndex(index < m_combo->count() ? index : -1);
        return;
    case NotLaidOut:
        if (index >= m_listCount)
            vb::raiseError(9);
        // A negative index stores an Empty value, which stands for no choice made.
        setValue(index < 0 ? vb::Variant() : m_items[std::size_t(index)]);
        Change.raise();
        return;
    }
}

// With free text the text comes from m_value, and Null shows as nothing; otherwise it is the shown
// form of the chosen entry, or empty without one.
QString opt::Text() const {
    if (m_freeEditable)
        return m_value.isNull() ? QString() : textOf(m_value);
    const std::int16_t index = ListIndex();
    if (index < 0 || std::size_t(index) >= m_shown.size())
        return QString();
    return textOf(m_shown[std::size_t(index)]);
}

// Without free text this can only choose among the entries, compared in their shown form. With
// free text m_value takes the text first, and a matching entry in the widget may then replace it
// with its own value.
void opt::setText(const QString &text) {
    if (!m_freeEditable) {
        setListIndex(basZebGrid::FindValueIndex(text, m_shown));
        return;
    }
    m_value = text;
    PropertyChanged(QStringLiteral("Value"));
    if (m_mode == ListBox) {
        const auto found = m_list->findItems(text, Qt::MatchExactly);
        if (!found.isEmpty())
            m_list->setCurrentItem(found.first());
    } else if (m_mode == ComboBox && m_combo) {
        // setEditText does not send textEdited, so the search for a matching entry has to be
        // started by hand.
        m_combo->setEditText(text);
        comboTyped(text);
    }
    Change.raise();
}

// --- combo box -------------------------------------------------------------

namespace {
// A drop-down box whose list opens wide enough for its longest entry, also
// when the box itself is as narrow as a grid's cell.
class WideListComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        QAbstractItemView *list = view();
        // A list opened anew searches afresh: letters typed into it before
        // it was last closed are no part of the next search.
        const QModelIndex current = list->currentIndex();
        // Besides dropping the old letters, an empty search can move the current row, hence the
        // saved index is put back right after it.
        list->keyboardSearch(QString());
        list->setCurrentIndex(current);
        const int scrollBar = list->verticalScrollBar()->sizeHint().width();
        const int frame = 2 * list->frameWidth() + 4;
        // A box 60 wide with a longest entry of 140, a scroll bar of 17 and a frame width of 1
        // opens at 140 + 17 + 6 = 163 pixels; a box wider than that sets the width itself.
        list->setMinimumWidth(std::max(width(), list->sizeHintForColumn(0) + scrollBar + frame));
        QComboBox::showPopup();
    }
};
} // namespace

// Creates the combo box at the first layout that needs one. Until then m_combo is null, and the
// setters skip it.
void opt::ensureCombo() {
    if (m_combo)
        return;
    auto *combo = new WideListComboBox(this);
    combo->setObjectName(QStringLiteral("cbo1"));
    // The line edit exists only once the box is editable, so this has to come before each use of
    // lineEdit().
    combo->setEditable(true);
    // Enter would otherwise add the typed text as an item, and the item indexes would no longer
    // match the three vectors.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr); // the control completes typed text itself
    combo->resize(combo->width(), combo->sizeHint().height());
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int) { comboSelected(); });
    // textEdited reports the user's edits but not setText, so the texts that comboTyped puts into
    // the box do not call it again.
    connect(combo->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { comboTyped(text); });
    watch(combo);
    watch(combo->lineEdit());
    // Set before the calls below, which test m_combo. They make up for the lock, colours and tips
    // that were set while there was no box.
    m_combo = combo;
    combo->lineEdit()->setReadOnly(m_locked);
    applyEditColors();
    ApplyOptionTips(m_toolTipText);
}

void opt::selectComboEntry(int index) {
    if (!m_combo)
        return;
    // An entry shown already keeps its text, and the selection in it.
    if (m_combo->currentIndex() != index)
        m_combo->setCurrentIndex(index);
    else if (index >= 0 && m_combo->lineEdit()->text() != m_combo->itemText(index))
        m_combo->lineEdit()->setText(m_combo->itemText(index));
}

// Runs for selections by the user and by code. The flag makes comboMayLeave check the text later;
// setValue clears it again after its own selection.
void opt::comboSelected() {
    m_comboTouched = true;
    step([&] {
        const int index = m_combo->currentIndex();
        if (index >= 0 && index < m_listCount) {
            const vb::Variant &item = m_items[std::size_t(index)];
            // Moving between entries that share a value, or selecting the entry of a value just
            // set, is no change and stays silent.
            if (!basZebGrid::VariantsEqual(item, m_value)) {
                m_value = item;
                PropertyChanged(QStringLiteral("Value"));
                Change.raise();
            }
        } else if (index < 0 && m_locked) {
            m_combo->lineEdit()->setReadOnly(false);
            m_combo->lineEdit()->clear();
            m_combo->lineEdit()->setReadOnly(true);
        }
    });
}

// Completes the typed text to an entry, keeps it as free text or takes it back. The comparison
// ignores case and uses the shown texts. An empty text begins every entry, so the first one is
// chosen unless an entry is itself empty.
void opt::comboTyped(const QString &text) {
    step([&] {
        // An entry that is the text typed wins over the first one that
        // begins with it: "Date" must be reachable beside "DateTime".
        int match = -1;
        for (std::size_t k = 0; k < m_shown.size() && int(k) < m_listCount; ++k) {
            const QString entry = textOf(m_shown[k]);
            if (entry.compare(text, Qt::CaseInsensitive) == 0) {
                match = int(k);
                break;
            }
            // Only the first entry that begins with the text is remembered, but the loop goes on,
            // as an exact one may still follow.
            if (match < 0 && entry.startsWith(text, Qt::CaseInsensitive))
                match = int(k);
        }
        // The state from before the key serves once. Edits without a key, such as a paste by
        // mouse, find none and fall back to the entry of m_value.
        const std::optional<KeyState> before = std::exchange(m_beforeKey, std::nullopt);
        if (match >= 0) {
            selectComboEntry(match);
            // The completed rest stays marked, so that typing goes on over it.
            QLineEdit *edit = m_combo->lineEdit();
            // After "da" the box shows "Date" with "te" marked; the next letter replaces the mark.
            // The length only has to reach past the end, where Qt cuts it off.
            edit->setSelection(int(text.size()), 32767);
        } else if (m_freeEditable) {
            m_value = text;
        } else if (before && m_combo->currentIndex() >= 0) {
            // A key that begins no entry is refused: the box shows what it
            // showed before it, never another entry.
            QLineEdit *edit = m_combo->lineEdit();
            edit->setText(before->text);
            // A selection has a direction, which must survive as well. Start 2, length 3 and caret
            // 2 become setSelection(5, -3), which marks the same three characters and leaves the
            // caret at 2.
            if (before->selectionLength == 0)
                edit->setCursorPosition(before->cursor);
            else if (before->cursor == before->selectionStart)
                edit->setSelection(before->selectionStart + before->selectionLength,
                                   -before->selectionLength);
            else
                edit->setSelection(before->selectionStart, before->selectionLength);
            forms::Beep();
        } else {
            selectComboEntry(EntryOfValue(m_value));
            forms::Beep();
        }
    });
}

// Tells whether the focus may leave the combo box. A box nobody touched, or one whose text is that
// of its current entry, may be left at once; otherwise the text gets one more try at completion.
bool opt::comboMayLeave() {
    auto selected = [this] {
        const int index = m_combo->currentIndex();
        return index >= 0 && m_combo->itemText(index) == m_combo->currentText();
    };
    if (!m_comboTouched || selected())
        return true;
    comboTyped(m_combo->currentText());
    if (m_freeEditable || selected())
        return true;
    // The first two refusals counted beep and hold the focus. m_refusedLeaves outlives the call,
    // so the third one ends the matter.
    if (++m_refusedLeaves < 3) {
        forms::Beep();
        return false;
    }
    // Give up on the third try: back to the entry of the value.
    m_refusedLeaves = 0;
    setValue(m_value);
    return true;
}

// --- layout ----------------------------------------------------------------

std::int32_t opt::BorderThickness() const {
    // With border style 1 the width is 2 pixels for appearance 1 and 1 pixel for the flat look;
    // any other border style has none.
    if (m_borderStyle != 1)
        return 0;
    return m_appearance == 1 ? 2 : 1;
}

void opt::setControlHeight(int pixels) {
    // With a site the height goes through the container, in the container's units, so that the
    // form knows of it; without one the widget is resized directly in pixels.
    if (auto site = Extender())
        site->setHeight(ScaleY(pixels, forms::vbPixels, forms::vbContainerSize));
    else
        resize(width(), pixels);
}

void opt::ensureOverlay() {
    if (m_overlay)
        return;
    // A real control of its own, made by the class factory.
    m_overlay = com::query<ppt>(com::CreateObject(QString::fromLatin1(ProgIdPpt)));
    // Raised inside a step of ArrangeChoices, so a failed creation only leaves the combo box
    // without its overlay.
    if (!m_overlay)
        vb::raiseError(13);
    m_overlay->setParent(this);
    m_overlay->setObjectName(QStringLiteral("ppt1"));
}

// Chooses the mode by height and lays out its parts. Four options of 17 pixels without border or
// label need 4 * 17 + 4 = 72: a height of 80 shows buttons, 50 the list and 20 the combo box. Each
// branch first switches the mode if needed, then places its widget and hides those of the other
// modes.
void opt::ArrangeChoices() {
    if (m_arranging)
        return;
    // Setting the control's own height below can bring Resize back here; the flag ends that call
    // at once. Failures within a step do not skip its reset at the end.
    m_arranging = true;
    const int W = width();
    const int H = height();
    const int optionHeight = m_buttons[0]->height();
    const int labelHeight = m_label->height();
    bool showLabel = m_labelWidth > 0;
    bool showCovers = false;
    int x = 0, y = 0, w = W, h = H;

    step([&] {
        if (m_labelAlign == 1) {
            m_label->resize(W, labelHeight);
            y = showLabel ? labelHeight : 0;
            h = H - y;
        } else {
            if (showLabel) {
                m_label->resize(
                    roundEven(ScaleX(m_labelWidth, forms::vbContainerSize, forms::vbPixels)),
                    labelHeight);
                // Three pixels stay free between label and choices: a control of 200 with a label
                // of 40 leaves 157 from x = 43. If less than 100 twips would be left, the label
                // gives way and the choices get the whole width.
                w = W - m_label->width() - 3;
                if (w < forms::twipsToPixelsX(100)) {
                    showLabel = false;
                    w = W;
                }
            }
            x = showLabel ? m_label->width() + 3 : 0;
            y = 0;
            h = H;
        }
    });
    // The first 16 pixels are kept for the title of the frame or for the label above the options.
    const int firstTop = (m_borderStyle == 1 || (m_labelAlign == 1 && showLabel)) ? 16 : 0;
    // setListCount measures new buttons from button 0, so its top has to be right before the mode
    // is switched.
    step([&] { m_buttons[0]->move(m_buttons[0]->x(), firstTop); });
    // Free text needs a box to type in, so the limit is put out of reach and option buttons are
    // never chosen for it.
    const int needed = m_freeEditable ? INT_MAX : m_listCount * optionHeight + firstTop + 4;
    const bool designing = !Ambient().UserMode();

    if (H >= needed) {
        step([&] {
            if (m_mode != OptionButtons) {
                // The mode is set first because setListCount and setValue act on the widget of
                // m_mode. In the other modes the buttons were left as they were, so their number,
                // texts and check mark are all brought up to date here.
                m_mode = OptionButtons;
                setFocusProxy(nullptr);
                setListCount(m_listCount);
                for (int i = 0; i < m_listCount && i < int(m_buttons.size()); ++i)
                    m_buttons[std::size_t(i)]->setText(textOf(m_texts[std::size_t(i)]));
                setValue(m_value);
            }
        });
        step([&] {
            if (designing && m_standardSize)
                setControlHeight(needed);
        });
        step([&] { m_frame->setGeometry(0, 0, W, m_standardSize ? needed : H); });
        step([&] {
            // Inside the frame the buttons keep 8 pixels on both sides: a width of 200 gives
            // buttons 184 wide. Without a frame they start beside the label.
            const int left = m_borderStyle == 0 ? x : 8;
            for (int i = 0; i < m_listCount && i < int(m_buttons.size()); ++i) {
                QRadioButton *button = m_buttons[std::size_t(i)];
                button->setGeometry(left, firstTop + i * optionHeight, m_frame->width() - 2 * left,
                                    optionHeight);
                button->show();
                button->raise();
            }
        });
        step([&] {
            if (m_combo)
                m_combo->hide();
            m_list->hide();
            if (m_overlay)
                m_overlay->hide();
        });
        step([&] {
            if (m_borderStyle == 1) {
                // The frame shows the caption as its title, so the separate label is switched off,
                // and lower() puts the frame behind the buttons it surrounds.
                m_frame->setFlat(m_appearance == 0);
                fillWith(m_frame, m_labelBackColor);
                m_frame->show();
                m_frame->lower();
                showLabel = false;
            } else {
                m_frame->hide();
            }
        });
    } else if (H < y + 30) {
        step([&] {
            if (m_mode != ComboBox) {
                m_mode = ComboBox;
                ensureCombo();
                // The focus given to the control goes on to the box, so
                // that typing chooses from the list.
                setFocusProxy(m_combo);
                {
                    // Without the block, the first item added would become current and
                    // comboSelected would overwrite m_value with it, losing the value that
                    // setValue is to restore below.
                    const QSignalBlocker quiet(m_combo.data());
                    m_combo->clear();
                    for (int i = 0; i < m_listCount; ++i)
                        m_combo->addItem(textOf(m_shown[std::size_t(i)]));
                    m_combo->setCurrentIndex(-1);
                }
                setValue(m_value);
            }
        });
        // The combo box brings a frame of its own, taken as 2 pixels. The part that is not wanted
        // is pushed outside the area: 2 pixels without a border, 1 with a flat one and 0 with the
        // sunken one.
        const int inset = 2 - BorderThickness();
        int comboHeight = 0;
        step([&] {
            comboHeight = m_combo->height();
            // A box too tall for its area is centred on it: height 24, inset 2 and an area of 16
            // give (24 - 4 - 16) / 2 = 2 pixels upwards. A box that fits stays at the top.
            const int shift = std::max(0, roundEven((comboHeight - 2 * inset - h) / 2.0));
            m_combo->setGeometry(x - inset, y - inset - shift, w + 2 * inset, comboHeight);
        });
        step([&] { m_combo->lineEdit()->deselect(); });
        step([&] {
            // At the control's edges the surplus frame is cut off by the control itself. Beside or
            // below a label, or in a control of free height, it would be seen, so the overlay is
            // laid over it.
            if (inset > 0 && (showLabel || !m_standardSize)) {
                ensureOverlay();
                m_overlay->setGeometry(x - 2, y - 2, w + 2, h + 2);
                m_overlay->setBorderStyle(m_borderStyle);
                m_overlay->Box(float(x), float(y), float(w), float(comboHeight - 2 * inset));
                m_overlay->setBackColor(m_labelBackColor);
                m_overlay->show();
                m_overlay->raise();
            } else if (m_overlay) {
                m_overlay->hide();
            }
        });
        step([&] {
            // In the designer the control shrinks or grows to the visible part of the box: 24 - 4
            // plus 14 for a label above gives 34.
            if (designing && m_standardSize)
                setControlHeight(comboHeight - 2 * inset + y);
        });
        step([&] {
            m_list->hide();
            m_frame->hide();
            for (QRadioButton *button : m_buttons)
                button->hide();
            m_combo->show();
        });
    } else {
        step([&] {
            if (m_mode != ListBox) {
                m_mode = ListBox;
                setFocusProxy(m_list);
                {
                    // No report may reach listSelected during the refill: one for row -1 would
                    // turn m_value into Null before setValue can select its entry again.
                    const QSignalBlocker quiet(m_list);
                    m_list->clear();
                    for (int i = 0; i < m_listCount; ++i)
                        m_list->addItem(textOf(m_shown[std::size_t(i)]));
                    m_list->setCurrentRow(-1);
                }
                setValue(m_value);
            }
        });
        int inset = 0;
        // Without a border the list's own frame, 2 pixels or 1 when flat, is moved out of the area
        // on all sides, so the entries fill it completely.
        if (m_borderStyle == 0) {
            inset = m_appearance == 1 ? 2 : 1;
            showCovers = true;
        }
        step([&] { m_list->setGeometry(x - inset, y - inset, w + 2 * inset, h + 2 * inset); });
        step([&] {
            if (designing && m_standardSize)
                setControlHeight(m_list->height() + y);
        });
        step([&] {
            if (showCovers) {
                m_coverLeft->setGeometry(0, 0, x + inset, H);
                m_coverBottom->setGeometry(0, y + m_list->height() - 2 * inset, W + 1, H);
                m_coverLeft->stackUnder(m_list);
                m_coverBottom->stackUnder(m_list);
            }
        });
        step([&] {
            if (m_combo)
                m_combo->hide();
            m_frame->hide();
            for (QRadioButton *button : m_buttons)
                button->hide();
            if (m_overlay)
                m_overlay->hide();
            m_list->show();
        });
    }
    m_coverLeft->setVisible(showCovers);
    m_coverBottom->setVisible(showCovers);
    // Decided only here, because the branches above may have dropped the label for lack of room or
    // in favour of the frame's title.
    m_label->setVisible(showLabel);
    // From now on changes to the label and to the standard size lay the control out anew; before
    // this they are only stored.
    m_layoutActive = true;
    m_arranging = false;
}

void opt::Refresh() {
    // A hidden control is not laid out, here or in Resize; Show makes up for it.
    if (isVisible())
        ArrangeChoices();
    update();
}

void opt::Show() {
    step([&] {
        auto site = Extender();
        // The container may hold a tip that was set on the site and not through this control, so
        // it is taken over before the layout hands it to the parts.
        setToolTipText(site ? site->ToolTipText() : toolTip());
    });
    ArrangeChoices();
}

void opt::Resize() {
    if (isVisible())
        ArrangeChoices();
}

// --- look and properties ---------------------------------------------------

void opt::applyEditColors() {
    // A locked control shows its fields in the label's colour instead of the edit colour, so a
    // change of either colour or of the lock has to come through here.
    const std::int32_t color = m_locked ? m_labelBackColor : m_backColor;
    fillWith(m_list, color, QPalette::Base);
    if (m_combo) {
        fillWith(m_combo, color, QPalette::Base);
        fillWith(m_combo->lineEdit(), color, QPalette::Base);
    }
}

void opt::setBackColor(std::int32_t color) {
    m_backColor = color;
    step([&] { applyEditColors(); });
    PropertyChanged(QStringLiteral("BackColor"));
}

std::int32_t opt::BackStyle() const {
    // The style has no field of its own; the label's fill flag is the state.
    return m_label->autoFillBackground() ? 1 : 0;
}

void opt::setBackStyle(std::int32_t style) {
    m_label->setAutoFillBackground(style != 0);
    PropertyChanged(QStringLiteral("BackStyle"));
}

QString opt::Caption() const {
    // The frame's title is the stored caption, even while the frame is hidden; the label only
    // shows a copy.
    return m_frame->title();
}

void opt::setCaption(const QString &caption) {
    m_frame->setTitle(caption);
    m_label->setText(caption);
    PropertyChanged(QStringLiteral("Caption"));
}

void opt::setStandardSize(bool standard) {
    m_standardSize = standard;
    PropertyChanged(QStringLiteral("StandardSize"));
    // Switching the standard size off keeps the present height, so only switching it on needs a
    // new layout.
    if (standard && m_layoutActive)
        ArrangeChoices();
}

void opt::setLocked(bool locked) {
    m_locked = locked;
    step([&] {
        if (m_combo)
            m_combo->lineEdit()->setReadOnly(locked);
        // The list is disabled as a whole, while the combo box stays enabled and read-only, so its
        // text can still be marked. Its stepping keys and the wheel are held back in handleKey and
        // eventFilter, and clicks on options in optionClicked.
        m_list->setEnabled(!locked);
        applyEditColors();
    });
    PropertyChanged(QStringLiteral("Locked"));
}

// The width counts in the container's units and matters beside the choices; at 0 or below the
// label is not shown in either alignment.
void opt::setLabelWidth(std::int32_t width) {
    if (width == m_labelWidth)
        return;
    m_labelWidth = width;
    PropertyChanged(QStringLiteral("LabelWidth"));
    if (m_layoutActive)
        ArrangeChoices();
}

void opt::setLabelAlign(std::int32_t align) {
    if (align != 1 && align != 3)
        vb::raiseError(380);
    if (align == m_labelAlign)
        return;
    // The label's position is set only here, since ArrangeChoices merely resizes it.
    if (align == 1) {
        m_label->move(0, 0);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        m_label->move(0, 3);
        m_label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    m_labelAlign = align;
    PropertyChanged(QStringLiteral("LabelAlign"));
    if (m_layoutActive)
        ArrangeChoices();
}

void opt::setLabelBackColor(std::int32_t color) {
    m_labelBackColor = color;
    step([&] {
        fillWith(m_label, color);
        fillWith(this, color);
        fillWith(m_frame, color);
        // Covers the buttons there are now; those made later get the colour in setListCount.
        for (QRadioButton *button : m_buttons)
            fillWith(button, color);
        fillWith(m_coverLeft, color);
        fillWith(m_coverBottom, color);
        applyEditColors();
    });
}

void opt::setAppearance(std::int32_t appearance) {
    // The list's frame changes at once, but insets and border widths are computed from this field
    // at the next ArrangeChoices.
    m_appearance = appearance;
    if (appearance == 0) {
        m_list->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_list->setLineWidth(1);
    } else {
        m_list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }
}

void opt::setBorderStyle(std::int32_t style) {
    m_borderStyle = style;
}

void opt::setSelStart(std::int32_t start) {
    if (m_mode == ComboBox && m_combo) {
        if (start < 0)
            vb::raiseError(380);
        QLineEdit *edit = m_combo->lineEdit();
        edit->setCursorPosition(start);
        // Read back from the edit, which need not accept the position asked for. In the other
        // modes the number is only kept for EnterFocus to apply.
        m_selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    } else {
        m_selStart = start;
    }
}

void opt::setSelLength(std::int32_t length) {
    if (m_mode == ComboBox && m_combo) {
        if (length < 0)
            vb::raiseError(380);
        QLineEdit *edit = m_combo->lineEdit();
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        // Selected backwards, the caret stays at the start: a text wider
        // than the box shows its beginning, not its end.
        const int reach = std::min<int>(length, int(edit->text().size()) - start);
        // With "DateTime", the caret at 4 and a length of 10, reach is 4: setSelection(8, -4)
        // marks "Time" with the caret at 4, and m_selLength becomes 4.
        if (reach > 0)
            edit->setSelection(start + reach, -reach);
        else
            edit->setCursorPosition(start);
        m_selLength = std::int32_t(edit->selectedText().size());
    } else {
        m_selLength = length;
    }
}

QString opt::SelText() const {
    return m_mode == ComboBox && m_combo ? m_combo->lineEdit()->selectedText() : QString();
}

void opt::setSelText(const QString &text) {
    // Replaces the marked text, or inserts at the caret when nothing is marked; the other modes
    // have no text to change.
    if (m_mode == ComboBox && m_combo)
        m_combo->lineEdit()->insert(text);
}

// --- tooltips --------------------------------------------------------------

void opt::setToolTipText(const QString &text) {
    m_toolTipText = text;
    step([&] {
        // A step of its own, so that a site which refuses the text does not keep the options from
        // getting theirs.
        if (auto site = Extender())
            site->setToolTipText(text);
        else
            setToolTip(text);
    });
    step([&] { ApplyOptionTips(text); });
    PropertyChanged(QStringLiteral("ToolTipText"));
}

// Splits a trailing list in brackets into tips for single options. If any part does not fit the
// pattern, every button gets the whole text.
void opt::ApplyOptionTips(const QString &text) {
    // "Pick one (1: first; 2: second)" gives the options with item values 1
    // and 2 tips of their own and the rest of the control "Pick one".
    QString rest = text;
    bool own = false;
    try {
        const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
        if (text.endsWith(u')') && open >= 0) {
            // In the example above " (" is at 8 of 30 characters, so inner is the 19 characters
            // from 10 on, without the closing bracket.
            const QString inner = text.mid(open + 2, text.size() - open - 3);
            for (const QString &item : inner.split(QStringLiteral("; "))) {
                const qsizetype colon = item.indexOf(QStringLiteral(": "));
                // A text like "Amount (net)" merely ends in a bracket. The error leads to the
                // handler below, which takes back the split, and tips already set on single
                // buttons are then overwritten.
                if (colon < 0)
                    vb::raiseError(5);
                // The part before the colon is looked up among the item values, not the captions;
                // values that are no entry are passed over.
                const std::int16_t index = FindItemIndex(item.left(colon));
                if (index < 0)
                    continue;
                QRadioButton *button = optionButton(index);
                if (!button)
                    vb::raiseError(340); // no such element
                button->setToolTip(item.mid(colon + 2));
                own = true;
            }
            if (own)
                rest = text.left(open);
        }
    } catch (...) {
        own = false;
        rest = text;
    }
    if (!own)
        for (QRadioButton *button : m_buttons)
            button->setToolTip(text);
    m_label->setToolTip(rest);
    if (m_combo)
        m_combo->setToolTip(rest);
    m_list->setToolTip(rest);
    m_frame->setToolTip(rest);
}

// --- focus, keys and mouse -------------------------------------------------

void opt::EnterFocus() {
    // Events already waiting are handled before m_hasFocus is set, so a button they toggle still
    // falls back in optionClicked. Input by the user stays in the queue.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_hasFocus = true;
    // The start goes first, because setSelLength marks from the caret onwards.
    step([&] { setSelStart(m_selStart); });
    step([&] { setSelLength(m_selLength); });
}

void opt::ExitFocus() {
    m_hasFocus = false;
}

void opt::watch(QWidget *widget) {
    widget->installEventFilter(this);
}

// Reports a key through KeyDown, KeyPress and KeyUp and returns true when the watched widget must
// not get it. The handlers receive code and character by reference and take a key away by setting
// them to 0.
bool opt::handleKey(QObject *watched, QKeyEvent *event) {
    std::int16_t code = forms::FlexGrid::keyCodeOf(event);
    std::int16_t shift = forms::FlexGrid::shiftOf(event->modifiers());
    if (event->type() == QEvent::KeyRelease) {
        // The saved state is valid only between press and release; a later edit without a key must
        // not bring back an old text.
        m_beforeKey.reset();
        if (!event->isAutoRepeat())
            KeyUp.raise(code, shift);
        return false;
    }
    // A key with no code of its own (é, a dead key) still types its text:
    // only a handler that takes a key away keeps it from the box.
    const bool coded = code != 0;
    KeyDown.raise(code, shift);
    if (coded && code == 0)
        return true;
    if (m_combo && watched == m_combo.data()) {
        QLineEdit *edit = m_combo->lineEdit();
        // What the box shows before the key, for a key it refuses.
        m_beforeKey = KeyState{edit->text(), edit->selectionStart(),
                               int(edit->selectedText().size()), edit->cursorPosition()};
        if (m_locked) {
            // A locked box keeps its entry: no list, no stepping through it.
            switch (event->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_F4:
                return true;
            default:
                break;
            }
        } else if (code == 8 && edit->hasSelectedText() && edit->selectionStart() >= 1) {
            // The completed rest and the last typed character go together.
            const QString kept = edit->text().left(edit->selectionStart() - 1);
            // With "Date" shown and "te" marked after typing "Da", Backspace leaves "D", which is
            // completed anew. The edit on its own would delete just the mark, and the completion
            // would put it straight back.
            edit->setText(kept);
            comboTyped(kept);
            return true;
        }
    }
    const QString typed = event->text();
    // Characters below 8 raise no KeyPress, and the upper limit keeps the number positive in 16
    // bits. Only 0 has an effect on the box: another character set by the handler does not replace
    // the one typed.
    if (!typed.isEmpty() && typed[0].unicode() >= 8 && typed[0].unicode() < 0x8000) {
        std::int16_t ascii = std::int16_t(typed[0].unicode());
        KeyPress.raise(ascii);
        if (ascii == 0)
            return true;
    }
    return false;
}

bool opt::eventFilter(QObject *watched, QEvent *event) {
    const bool mine = watched != this && qobject_cast<QWidget *>(watched) &&
                      isAncestorOf(static_cast<QWidget *>(watched));
    if (mine) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (m_combo && watched == m_combo->lineEdit())
                break; // the combo box hands its keys on itself
            return handleKey(watched, static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonDblClick:
            DblClick.raise();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            // Stops the press that would open the list and the wheel that would step through it;
            // the line edit inside still gets its own clicks.
            if (m_locked && m_combo && watched == m_combo.data())
                return true;
            break;
        case QEvent::FocusOut:
            if (m_combo && watched == m_combo.data()) {
                const auto reason = static_cast<QFocusEvent *>(event)->reason();
                // Opening the drop-down list or switching to another window takes the focus too,
                // but neither leaves the field, so the text is not checked then.
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                    !comboMayLeave() && !m_refocusPending) {
                    // Leaving is refused: the focus comes back once the move
                    // that took it away is over.
                    m_refocusPending = true;
                    // The combo box is the timer's context, so the call is dropped if the box is
                    // deleted first. m_refocusPending keeps a second one from being queued.
                    QTimer::singleShot(0, m_combo.data(), [this] {
                        m_refocusPending = false;
                        if (m_combo)
                            m_combo->setFocus(Qt::OtherFocusReason);
                    });
                }
            }
            break;
        default:
            break;
        }
    }
    return forms::UserControl::eventFilter(watched, event);
}

void opt::mousePressEvent(QMouseEvent *event) {
    std::int16_t button = forms::FlexGrid::buttonOf(event->button());
    std::int16_t shift = forms::FlexGrid::shiftOf(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    MouseDown.raise(button, shift, x, y);
}

void opt::mouseReleaseEvent(QMouseEvent *event) {
    std::int16_t button = forms::FlexGrid::buttonOf(event->button());
    std::int16_t shift = forms::FlexGrid::shiftOf(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    MouseUp.raise(button, shift, x, y);
}

void opt::mouseMoveEvent(QMouseEvent *event) {
    // During a move button() names none, so the buttons held down are read from buttons().
    std::int16_t button = forms::FlexGrid::buttonOf(event->buttons());
    std::int16_t shift = forms::FlexGrid::shiftOf(event->modifiers());
    float x = float(event->position().x());
    float y = float(event->position().y());
    MouseMove.raise(button, shift, x, y);
}

// --- stored properties and end -----------------------------------------------

void opt::InitProperties() {
    setListCount(1);
    step([&] {
        auto site = Extender();
        // A control newly placed on a form starts with its own name as caption, or with the
        // ambient display name when it has no site.
        m_frame->setTitle(site ? site->Name() : Ambient().DisplayName());
    });
    m_standardSize = true;
    setLabelWidth(600);
    setLabelAlign(1);
}

// Each property is read in its own step, so one that cannot be converted keeps its former value
// and does not stop the others.
void opt::ReadProperties(forms::PropertyBag &bag) {
    step([&] { setLabelWidth(vb::CLng(bag.ReadProperty(QStringLiteral("LabelWidth"), 600))); });
    step([&] { setLabelAlign(vb::CLng(bag.ReadProperty(QStringLiteral("LabelAlign"), 1))); });
    step([&] { setCaption(vb::CStr(bag.ReadProperty(QStringLiteral("Caption"), QString()))); });
    step([&] {
        const std::int16_t count =
            vb::CInt(bag.ReadProperty(QStringLiteral("ListCount"), std::int16_t(1)));
        if (count >= 0) {
            // The count has to be in place before List and ItemData are read, because their
            // setters refuse indexes from m_listCount on. It is set directly, without touching
            // widgets or reporting a change; ArrangeChoices builds those from the vectors.
            m_listCount = count;
            resizeEntries(count);
        }
    });
    auto readArray = [&](const QString &key, const std::function<void(const vb::Variant &)> &set) {
        step([&] {
            vb::Variant stored = bag.ReadProperty(key, vb::Null);
            set(rok2::valueUtility().ArrayFromStored(stored));
        });
    };
    readArray(QStringLiteral("List"), [this](const vb::Variant &a) { setList(-1, a); });
    readArray(QStringLiteral("ItemData"), [this](const vb::Variant &a) { setItemData(-1, a); });
    step([&] {
        m_standardSize = vb::CBool(bag.ReadProperty(QStringLiteral("StandardSize"), true));
    });
    step([&] { setLocked(vb::CBool(bag.ReadProperty(QStringLiteral("Locked"), false))); });
    step([&] {
        m_freeEditable = vb::CBool(bag.ReadProperty(QStringLiteral("FreeEditable"), false));
    });
}

// Names and defaults pair with those in ReadProperties, so a change on one side needs the same
// change on the other.
void opt::WriteProperties(forms::PropertyBag &bag) {
    step([&] { bag.WriteProperty(QStringLiteral("Caption"), m_frame->title(), QString()); });
    step([&] { bag.WriteProperty(QStringLiteral("ListCount"), m_listCount, std::int16_t(1)); });
    step([&] {
        // Texts are stored as strings, as List(-1) converts them, while the item values go out
        // with the types they have.
        vb::Variant list = List(-1);
        bag.WriteProperty(QStringLiteral("List"), rok2::valueUtility().ArrayToStored(list),
                          vb::Null);
    });
    step([&] {
        vb::Variant items = ItemData(-1);
        bag.WriteProperty(QStringLiteral("ItemData"), rok2::valueUtility().ArrayToStored(items),
                          vb::Null);
    });
    step([&] { bag.WriteProperty(QStringLiteral("StandardSize"), m_standardSize, true); });
    step([&] { bag.WriteProperty(QStringLiteral("Locked"), m_locked, false); });
    step([&] { bag.WriteProperty(QStringLiteral("LabelWidth"), m_labelWidth, 600); });
    step([&] { bag.WriteProperty(QStringLiteral("LabelAlign"), m_labelAlign, 1); });
    step([&] { bag.WriteProperty(QStringLiteral("FreeEditable"), m_freeEditable, false); });
}

void opt::Terminate() {
    if (m_combo) {
        delete m_combo.data();
        // With the pointer null, the setters and the event filter behave as before the box was
        // made, so calls that still arrive do not touch it.
        m_combo = nullptr;
    }
    m_overlay.reset();
}

} // namespace CorvaneVm2
