/*
 * Shows a drop-down list of records under a table cell and hands the key of the chosen one to the
 * table. Init clones the foreign recordset, finds the current value, fills up to eight lines
 * around it and places the window; choosing a line, a closing key or a press outside ends in Done.
 * The list widget holds only the lines on view, with m_bookmarks and m_keys in step with its rows,
 * and ScrollLines fetches further records by walking the clone from the top or bottom line. While
 * m_filling is set, row changes are not taken for a choice. The clone outlives Done and is closed
 * by the next Init or by Unload.
 */
#include "rok2/datatable/view/frmlstpopup.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/popuppresses.h"
#include "rok2/foundation/bassubclassing.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/variantcompare.h"
#include "rok2/foundation/windowmessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace CorvaneVm2 {

namespace {

// Steps of an opening run under the library's convention: a failure is
// reported titled with the window the list opens from; Retry runs the step
// again, Ignore goes on with the next one, anything else leaves the opening
// where it stands.
class InitSteps {
public:
    explicit InitSteps(QString window) : m_window(std::move(window)) {}
    // After a step has ended in Leave, every later call returns at once without running its step,
    // so the caller can list its steps one after another and ask left() only at the end.
    bool operator()(const std::function<void()> &step) {
        if (m_left)
            return false;
        const vb::StepResult result = vb::runStep(step, [this] {
            const std::int32_t answer = basZebGrid::ReportError(vb::Variant(m_window));
            if (answer == 4)
                return vb::ErrorAnswer::Retry;
            return answer == 5 ? vb::ErrorAnswer::GoOn : vb::ErrorAnswer::Leave;
        });
        m_left = result == vb::StepResult::Leave;
        return !m_left;
    }
    bool left() const { return m_left; }

private:
    QString m_window;
    bool m_left = false;
};

// Sets a flag for the life of a scope.
class Raised {
public:
    // Keeps the earlier value instead of simply lowering the flag at the end. Scopes do nest:
    // ScrollLines can set the bar, whose signal enters ScrollLines again, and the inner end must
    // not lower the flag for the outer one.
    explicit Raised(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Raised() { m_flag = m_was; }

private:
    bool &m_flag;
    bool m_was;
};

// The largest 16-bit signed value; bar positions are cast to std::int16_t when stored in
// m_scrollPos.
constexpr int MaxScrollValue = 32767;

} // namespace

frmLstPopup::frmLstPopup(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmLstPopup"));
    setWindowTitle(QStringLiteral("zebGrid lst Popup"));
    setAutoFillBackground(true);
    // The window takes the colour of the list's background, so that any strip the list does not
    // cover looks like part of it.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);
    resize(forms::twipsToPixelsX(3225), forms::twipsToPixelsY(1800));

    lst1 = new QListWidget(this);
    lst1->setObjectName(QStringLiteral("lst1"));
    lst1->setFrameShape(QFrame::NoFrame);
    // The window shows whole records by its own scroll bar; the list itself
    // never scrolls.
    lst1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lst1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lst1->setUniformItemSizes(true);
    lst1->setGeometry(0, 0, forms::twipsToPixelsX(1935), forms::twipsToPixelsY(1395));
    lst1->installEventFilter(this);
    // Two signals lead to a choice: a row change, which an arrow key causes too, and a click,
    // needed because clicking the line that is already current changes no row. When one click
    // raises both, the first has hidden the window and chosen ignores the second.
    connect(lst1, &QListWidget::currentRowChanged, this, [this](int row) { chosen(row); });
    connect(lst1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chosen(lst1->row(item)); });

    vsc = new QScrollBar(Qt::Vertical, this);
    vsc->setObjectName(QStringLiteral("vsc"));
    vsc->setGeometry(forms::twipsToPixelsX(2040), 0, forms::twipsToPixelsX(255),
                     forms::twipsToPixelsY(1695));
    vsc->setRange(1, 1);
    vsc->setValue(1);
    vsc->installEventFilter(this);
    connect(vsc, &QScrollBar::valueChanged, this, [this](int value) { scrollBarChanged(value); });
    // The window filters its own events as well, so that a key pressed on the window itself is
    // treated like one on the list or the bar.
    installEventFilter(this);
}

frmLstPopup::~frmLstPopup() {
    watchPresses(false);
    // The hook is removed only if it is on this list; another popup's hook stays.
    if (rok2::basSubclassing::PopupHandle() == rok2::hwndOf(lst1))
        rok2::basSubclassing::UnhookLstPopup();
    Unload();
}

// Sets the height for n lines and makes the bar's range and both line arrays fit. The arrays must
// have n entries before setLine writes to them; shrinking keeps the first n. With n below 1 the
// bar is hidden and the arrays stay as they are.
void frmLstPopup::setVisibleLines(std::int16_t n) {
    m_visibleLines = n;
    const int height = n * QFontMetrics(font()).height() + 2;
    resize(width(), height);
    lst1->resize(lst1->width(), height);
    if (n < 1) {
        vsc->hide();
        return;
    }
    vsc->setGeometry(vsc->x(), 0, vsc->width(), height);
    vsc->show();
    vsc->setPageStep(n);
    // A negative RecordCount, which ADO gives when the number is unknown, counts as no records.
    const std::int64_t count = m_list ? std::max<std::int32_t>(m_list->RecordCount(), 0) : 0;
    {
        // The range follows the records; only the list's own moves scroll.
        const QSignalBlocker quiet(vsc);
        // Fewer records than lines leave the bar at 1 with nowhere to go.
        vsc->setMaximum(int(std::clamp<std::int64_t>(count - n + 1, 1, MaxScrollValue)));
    }
    m_bookmarks.resize(std::size_t(n));
    m_keys.resize(std::size_t(n));
}

QString frmLstPopup::lineText() const {
    const vb::Variant value = m_display->Value();
    // A Null field gives an empty line and is not passed to CStr, which cannot convert it.
    return value.isNull() ? QString() : vb::CStr(value);
}

// Writes the record m_list stands on into the given line, so the caller positions m_list first. A
// line equal to the row count is appended; text, key and bookmark are set together to keep the
// arrays in step with the rows.
void frmLstPopup::setLine(int line) {
    const QString text = lineText();
    if (line >= lst1->count()) {
        auto *item = new QListWidgetItem(text);
        // The height comes from the window's font, as in setVisibleLines, so that n lines fill the
        // height worked out there.
        item->setSizeHint(QSize(0, QFontMetrics(font()).height()));
        lst1->addItem(item);
    } else {
        lst1->item(line)->setText(text);
    }
    m_keys[std::size_t(line)] = m_key->Value();
    m_bookmarks[std::size_t(line)] = m_list->Bookmark();
    widenFor(text);
}

// The list starts as wide as its cell and grows to show each line's text
// whole, as far as the screen allows; it moves left rather than reach past
// the screen's right edge.
void frmLstPopup::widenFor(const QString &text) {
    const int margin =
        2 * (lst1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lst1) + 1 +
             lst1->frameWidth());
    const QRect room = screen() ? screen()->availableGeometry() : QRect();
    int wanted = lst1->fontMetrics().horizontalAdvance(text) + margin;
    if (room.isValid())
        wanted = std::min(wanted, room.width() - vsc->width());
    // Lines only widen the list; Init sets it back to the cell's width at the next opening.
    if (wanted <= lst1->width())
        return;
    lst1->resize(wanted, lst1->height());
    resize(wanted + vsc->width(), height());
    vsc->move(wanted, vsc->y());
    // QRect::right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919, a window
    // 200 wide at 1800 would end at 2000 and moves to 1920 - 200 = 1720.
    if (room.isValid() && x() + width() > room.right() + 1)
        move(std::max(room.left(), room.right() + 1 - width()), y());
}

void frmLstPopup::fill() {
    const Raised filling(m_filling);
    bool forward = true;
    for (int i = 0; i < 8; ++i) {
        // Past the last record (or at the record being added): the lines go
        // on upwards from the start record.
        if (m_list->EOF_() || m_list->AbsolutePosition() == m_end) {
            m_list->setBookmark(m_start);
            // Selected while the start record is still row 0; the list keeps the same item current
            // as lines are inserted above it.
            if (lst1->count() > 0)
                lst1->setCurrentRow(0);
            forward = false;
            m_list->MovePrevious();
        }
        if (m_list->BOF()) {
            setVisibleLines(std::int16_t(i));
            return;
        }
        int line = i;
        if (!forward) {
            auto *item = new QListWidgetItem();
            item->setSizeHint(QSize(0, QFontMetrics(font()).height()));
            lst1->insertItem(0, item);
            // Makes room at index 0 by moving each entry down one place. It runs from the end,
            // since going the other way would overwrite entries not yet moved.
            for (int k = m_visibleLines - 2; k >= 0; --k) {
                m_bookmarks[std::size_t(k + 1)] = m_bookmarks[std::size_t(k)];
                m_keys[std::size_t(k + 1)] = m_keys[std::size_t(k)];
            }
            line = 0;
        }
        setLine(line);
        forward ? m_list->MoveNext() : m_list->MovePrevious();
    }
}

void frmLstPopup::Init(dvw *owner, const std::shared_ptr<ado::Recordset> &foreign,
                       const vb::Variant &current, const QString &displayField,
                       const QString &keyField) {
    InitSteps step(owner ? owner->Subject({}).window : QString());
    bool empty = false;
    // The field objects are released before their recordset is closed. m_list is already null when
    // Close runs, so a Retry after a failed Close goes straight on.
    step([&] {
        m_owner = owner;
        if (m_list) {
            std::shared_ptr<ado::Recordset> earlier = std::move(m_list);
            m_display.reset();
            m_key.reset();
            earlier->Close();
        }
    });
    // A clone has its own current record, so walking through the list leaves the position of the
    // foreign recordset alone.
    step([&] { m_list = foreign->Clone(ado::adLockReadOnly); });
    // A record being added to an empty table is not in the clone: the list
    // is empty then too.
    step([&] { empty = (foreign->BOF() && foreign->EOF_()) || (m_list->BOF() && m_list->EOF_()); });
    if (!empty) {
        // With adPosEOF as the end, the position test in fill stops at the same place as its EOF
        // test.
        step([&] {
            m_end = ado::adPosEOF;
            // A record being added ends the list.
            if (!foreign->BOF() && !foreign->EOF_() && foreign->EditMode() == ado::adEditAdd)
                m_end = foreign->AbsolutePosition();
        });
        // Without a current value the list starts at the first record; otherwise the search runs
        // forward from the first record to the matching key.
        step([&] {
            if (basZebGrid::IsEmptyOrNull(current))
                m_list->MoveFirst();
            else
                m_list->Find(basSqlSupport::BuildEqualsCondition(keyField, current, QString()), 0,
                             ado::adSearchForward, vb::Variant(ado::adBookmarkFirst));
        });
        // Kept because fill comes back to this record before it goes upwards, and the selection
        // starts on it.
        step([&] { m_start = m_list->Bookmark(); });
    }
    // The field objects belong to the clone and give the values of whatever record it stands on;
    // lineText and setLine rely on that.
    step([&] {
        m_display = m_list->Fields()->Item(displayField);
        m_key = m_list->Fields()->Item(keyField);
    });
    // Has to come before fill, which writes into the arrays sized here, and after the cloning,
    // since the bar's range is taken from m_list.
    step([&] { setVisibleLines(8); });
    // The cell's measures are in twips and the table's origin on the screen in pixels, so the
    // origin is converted before adding. The window's top lands on the cell's lower edge.
    step([&] {
        const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
        const double top =
            forms::pixelsToTwipsY(origin.y()) + owner->CellTop() + owner->CellHeight();
        const double left = forms::pixelsToTwipsX(origin.x()) + owner->CellLeft();
        move(forms::twipsToPixelsX(left), forms::twipsToPixelsY(top));
    });
    // Done before the filling, because widenFor only grows the list from the width it finds.
    step([&] {
        lst1->resize(forms::twipsToPixelsX(owner->GridControl().CellWidth()), lst1->height());
        resize(lst1->width() + vsc->width(), height());
        vsc->move(lst1->width(), vsc->y());
    });
    step([&] {
        const Raised filling(m_filling);
        lst1->hide();
        lst1->clear();
    });
    if (empty) {
        step([&] { setVisibleLines(1); });
        step([&] { m_scrollPos = 1; });
        step([&] { vsc->setValue(1); });
    } else {
        step([&] { fill(); });
        step([&] { resize(width(), lst1->height()); });
        // Looks for a record above the first line. If there is one, the bar starts at 2 instead of
        // 1, so that it can still be moved up; with a maximum of 1 there is no room for that.
        // m_scrollPos is set before the bar, so that the bar's signal asks for a scroll of zero
        // lines.
        step([&] {
            if (lst1->count() == 0)
                return;
            m_list->setBookmark(m_bookmarks[0]);
            m_list->MovePrevious();
            if (m_list->BOF())
                m_scrollPos = 1;
            else
                m_scrollPos = vsc->maximum() < 2 ? 1 : 2;
            vsc->setValue(m_scrollPos);
            m_list->setBookmark(m_start);
            // No row is current when fill found enough records going downwards; the start record
            // is then in row 0.
            if (lst1->currentRow() < 0) {
                const Raised filling(m_filling);
                lst1->setCurrentRow(0);
            }
        });
    }
    step([&] { lst1->show(); });
    step([&] {
        // The button goes 2 pixels to the right of the cell and 2 below its top, as high as the
        // cell. The place is worked out in the table's coordinates and translated to those of the
        // button's parent.
        rok2::tbt &etc = owner->EtcButton();
        const QPoint place(forms::twipsToPixelsX(owner->CellLeft() + owner->CellWidth() +
                                                 forms::pixelsToTwipsX(2)),
                           forms::twipsToPixelsY(owner->CellTop() + forms::pixelsToTwipsY(2)));
        etc.setGeometry(QRect(etc.parentWidget()->mapFrom(owner, place),
                              QSize(etc.width(), forms::twipsToPixelsY(owner->CellHeight()))));
        etc.show();
        etc.raise();
    });
    // Keys reach the window first from here on (Escape and F4 close it).
    step([&] { m_keyPreview = true; });
    step([&] { rok2::basSubclassing::HookLstPopup(this); });
    // An opening left at a failed step ends here, before the window is shown.
    if (step.left())
        return;
    popupPresses::showActive(this, lst1, m_watching);
}

// Ends one showing of the list. The clone and its fields stay open until the next Init or Unload.
void frmLstPopup::Done() {
    // The hook goes before the window hides, so that the focus leaving a
    // hidden list is not taken for the user's leaving it.
    rok2::basSubclassing::UnhookLstPopup();
    m_owner = nullptr;
    watchPresses(false);
    hide();
}

void frmLstPopup::Unload() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { m_key.reset(); });
    vb::resumeNext([&] { m_display.reset(); });
    vb::resumeNext([&] {
        // Taken out of m_list before closing, so that a second Unload, such as the destructor's,
        // finds nothing to close.
        if (std::shared_ptr<ado::Recordset> list = std::move(m_list))
            list->Close();
    });
    vb::Err().set(before);
}

void frmLstPopup::ScrollLines(std::int32_t step) {
    if (!m_list || lst1->count() == 0)
        return;
    // Taking out the current line makes another row current, which chosen would otherwise take for
    // the user's choice.
    const Raised filling(m_filling);
    const int max = vsc->maximum();
    const auto last = [this] { return lst1->count() - 1; };
    // A chosen line that scrolls out takes its selection with it.
    QListWidgetItem *current = lst1->currentItem();
    bool currentGone = false;
    const auto remove = [&](int row) {
        QListWidgetItem *item = lst1->takeItem(row);
        currentGone = currentGone || item == current;
        delete item;
    };
    // Qt moves the current row to a neighbour when its item is taken out; this undoes it, so that
    // no line the user did not pick stays selected.
    const auto settle = [&] {
        if (!currentGone)
            return;
        lst1->setCurrentItem(nullptr);
        lst1->clearSelection();
    };
    for (std::int32_t k = 0; k < step; ++k) {
        m_list->setBookmark(m_bookmarks[std::size_t(last())]);
        m_list->MoveNext();
        if (m_list->EOF_()) {
            settle();
            forms::Beep();
            // Stored before the bar is set: scrollBarChanged works with the difference between the
            // two, which is then zero.
            m_scrollPos = std::int16_t(max);
            vsc->setValue(max);
            return;
        }
        remove(0);
        // The entry of the removed top line moves to the end, where setLine overwrites it with the
        // new record.
        std::rotate(m_bookmarks.begin(), m_bookmarks.begin() + 1, m_bookmarks.end());
        std::rotate(m_keys.begin(), m_keys.begin() + 1, m_keys.end());
        setLine(lst1->count());
    }
    for (std::int32_t k = 0; k < -step; ++k) {
        m_list->setBookmark(m_bookmarks[0]);
        m_list->MovePrevious();
        if (m_list->BOF()) {
            settle();
            forms::Beep();
            m_scrollPos = 1;
            vsc->setValue(1);
            return;
        }
        remove(last());
        auto *item = new QListWidgetItem();
        item->setSizeHint(QSize(0, QFontMetrics(font()).height()));
        lst1->insertItem(0, item);
        // The other way round: the last entry comes to the front and is overwritten by setLine(0).
        std::rotate(m_bookmarks.rbegin(), m_bookmarks.rbegin() + 1, m_bookmarks.rend());
        std::rotate(m_keys.rbegin(), m_keys.rbegin() + 1, m_keys.rend());
        setLine(0);
    }
    settle();
    m_scrollPos = std::int16_t(m_scrollPos + step);
    // The bar stays off its ends while records lie beyond the lines, so that
    // a line step towards them is always possible.
    if (m_scrollPos == 1) {
        // After a move upwards m_list stands on the record of the top line, so one step back tells
        // whether more lie above.
        m_list->MovePrevious();
        if (m_list->BOF() || max < 2)
            return;
        m_scrollPos = 2;
        vsc->setValue(2);
    }
    // The same at the lower end. With a maximum of 13, a step from 12 to 13 with records still
    // below puts the bar back to 12, so the next step down is possible. The bar therefore shows
    // room to move, not an exact record number.
    if (m_scrollPos == max) {
        m_list->setBookmark(m_bookmarks[std::size_t(last())]);
        m_list->MoveNext();
        if (m_list->EOF_())
            return;
        m_scrollPos = std::int16_t(max - 1);
        vsc->setValue(max - 1);
    }
}

void frmLstPopup::scrollBarChanged(int value) {
    const vb::ErrInfo before = vb::Err().info();
    // m_scrollPos holds the position already on view, so the difference is the number of lines to
    // move.
    vb::resumeNext([&] { ScrollLines(value - m_scrollPos); });
    vb::Err().set(before);
}

// Row changes during filling, while hidden, or to no row (-1) are no choice, and a row needs an
// entry in m_keys.
void frmLstPopup::chosen(int row) {
    if (m_filling || lst1->isHidden() || !isVisible() || row < 0 ||
        std::size_t(row) >= m_keys.size())
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        // Comes before Done, which clears m_owner. The list closes even if the table fails to take
        // the value.
        if (m_owner)
            m_owner->ChooseListValue(m_keys[std::size_t(row)]);
    });
    vb::Err().set(before);
    Done();
}

void frmLstPopup::focusLost() {
    popupPresses::closeAfterFocusLoss(this, m_owner, [this] { Done(); });
}

void frmLstPopup::watchPresses(bool on) {
    popupPresses::watch(this, m_watching, on);
}

bool frmLstPopup::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // Only widgets are considered, since the press is handed on as a QWidget. Returning false lets
    // the press that closes the list also do its usual work where it landed.
    if (type == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // A press anywhere outside the window closes the list, as one on the
        // list outside its own bounds does.
        if (popupPresses::closes(this, lst1, m_watching, static_cast<QWidget *>(watched),
                                 static_cast<QMouseEvent *>(event)))
            Done();
        return false;
    }
    // From here on only the window, the list and the bar count; events of other watched objects
    // pass through.
    if (watched != this && watched != lst1 && watched != vsc)
        return false;
    if (type == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const std::int16_t code = forms::FlexGrid::keyCodeOf(key);
        const std::int16_t shift = forms::FlexGrid::shiftOf(key->modifiers());
        // 27 is Escape and 115 is F4; modifiers are not looked at here. Until Init has set
        // m_keyPreview, only the test below applies: plain Escape on the list.
        if (m_keyPreview && (code == 27 || code == 115)) {
            Done();
            return true;
        }
        if (watched == lst1 && code == 27 && shift == 0) {
            Done();
            return true;
        }
        // The loss of focus arrives here as a key press on the list with FocusLostKey; it is
        // swallowed so that the list does not act on it as a key.
        if (watched == lst1 && shift == 0 &&
            key->key() == rok2::qtKeyFromKeyCode(rok2::basSubclassing::FocusLostKey)) {
            // A menu of the list's own (its context menu) takes the focus
            // only while it is open.
            if (QApplication::activePopupWidget())
                return true;
            focusLost();
            return true;
        }
        return false;
    }
    if (watched == lst1 && type == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // Only the focus going to the window's own scroll bar keeps it shown.
        if (QApplication::focusWidget() != vsc)
            hide();
        return false;
    }
    if (watched == vsc && type == QEvent::FocusIn) {
        // The bar passes the focus straight back, so that keys go on reaching the list after the
        // bar has been used.
        lst1->setFocus();
        return false;
    }
    return false;
}

} // namespace CorvaneVm2
