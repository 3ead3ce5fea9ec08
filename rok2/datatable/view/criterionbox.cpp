/*
 * Joins a label and a plain text edit into one control whose value is either text or Null. The
 * text lives in the edit alone; the flag m_null beside it marks Null, and setValue, setText and
 * the edit's textChanged signal keep the two in step. An event filter on the edit turns its focus
 * changes and key presses into the box's own events before the edit handles them. Changes of label
 * alignment, label width or box size end in layOut, which places both parts anew.
 */
#include "rok2/datatable/view/criterionbox.h"

#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace CorvaneVm2 {

namespace {

// The key codes of the letters, digits and the keys the dialogs care about,
// as key events of the library report them.
int keyCodeOf(const QKeyEvent &event) {
    // Qt numbers these keys by their ASCII codes, so they pass unchanged: A gives 65 with or
    // without Shift.
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    default:
        return key & 0xFFFF;
    }
}

// Packs the modifiers into bits that add up: Ctrl+Shift gives 3.
int shiftOf(Qt::KeyboardModifiers modifiers) {
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::ControlModifier)
        shift |= 2;
    if (modifiers & Qt::AltModifier)
        shift |= 4;
    return shift;
}

// The height of the label line above the box.
constexpr int LabelLineHeight = 16;

} // namespace

CriterionBox::CriterionBox(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_edit(new QPlainTextEdit(this)) {
    m_label->setObjectName(QStringLiteral("lbl"));
    m_edit->setObjectName(QStringLiteral("txt"));
    // Tab leaves the box instead of writing a tab character; the filter below still sees the press
    // first, as code 9.
    m_edit->setTabChangesFocus(true);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    // Typing, or an insertion through setSelText, ends a Null. Changes made by setText are passed
    // over here, as it settles the flag itself.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            m_null = false;
    });
    layOut();
}

QString CriterionBox::Caption() const {
    return m_label->text();
}

void CriterionBox::setCaption(const QString &caption) {
    m_label->setText(caption);
}

void CriterionBox::setLabelAlign(int align) {
    if (align != 1 && align != 3)
        vb::raiseError(380);
    m_labelAlign = align;
    layOut();
}

void CriterionBox::setLabelWidth(float twips) {
    if (twips < 0)
        vb::raiseError(380);
    m_labelWidth = twips;
    layOut();
}

vb::Variant CriterionBox::Value() const {
    if (m_null)
        return vb::Null;
    return Text();
}

void CriterionBox::setValue(const vb::Variant &value) {
    if (value.isNull()) {
        // setText clears the Null flag, so the flag is set only after it.
        setText(QString());
        m_null = true;
        return;
    }
    // Empty becomes an empty text, which Value then returns as text and not as Null.
    setText(value.isEmpty() ? QString() : vb::CStr(value));
}

QString CriterionBox::Text() const {
    return m_edit->toPlainText();
}

void CriterionBox::setText(const QString &text) {
    m_settingText = true;
    m_edit->setPlainText(text);
    m_settingText = false;
    m_null = false;
}

int CriterionBox::SelStart() const {
    return m_edit->textCursor().selectionStart();
}

void CriterionBox::setSelStart(int start) {
    if (start < 0)
        vb::raiseError(380);
    QTextCursor cursor = m_edit->textCursor();
    // A start past the end is cut to the end (9 in a text of 5 gives 5), since the cursor refuses
    // a position outside the document. Moving without KeepAnchor also drops the selection.
    cursor.setPosition(qMin(start, int(Text().size())));
    m_edit->setTextCursor(cursor);
}

int CriterionBox::SelLength() const {
    const QTextCursor cursor = m_edit->textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void CriterionBox::setSelLength(int length) {
    if (length < 0)
        vb::raiseError(380);
    QTextCursor cursor = m_edit->textCursor();
    const int start = cursor.selectionStart();
    // The anchor is put at the selection's start first, then the caret moves on from it. In
    // "abcdef" with start 2, a length of 10 stops at 6 and selects "cdef".
    cursor.setPosition(start);
    cursor.setPosition(qMin(start + length, int(Text().size())), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
}

QString CriterionBox::SelText() const {
    // The document's paragraph separators read back as line feeds.
    return m_edit->textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                       QLatin1Char('\n'));
}

void CriterionBox::setSelText(const QString &text) {
    // Replaces the selection, or inserts at the caret when nothing is selected.
    m_edit->textCursor().insertText(text);
}

void CriterionBox::SetFocus() {
    m_edit->setFocus(Qt::OtherFocusReason);
}

bool CriterionBox::HasFocus() const {
    return m_edit->hasFocus();
}

bool CriterionBox::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit) {
        switch (event->type()) {
        // A menu opening or the window losing its activation leaves the box
        // the focused control of its form: no focus change for the form.
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
                break;
            if (event->type() == QEvent::FocusIn)
                GotFocus.raise();
            else
                LostFocus.raise();
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            int code = keyCodeOf(*key);
            int shift = shiftOf(key->modifiers());
            // Both numbers go out by reference, but only the code is read back. Set to 0, it keeps
            // the press from the edit; another value does not change which key the edit receives.
            KeyDown.raise(code, shift);
            if (code == 0)
                return true; // a handler swallowed the key
            break;
        }
        default:
            break;
        }
    }
    // Events not swallowed above go on to the edit, which still does its own focus and key
    // handling.
    return QWidget::eventFilter(watched, event);
}

void CriterionBox::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut();
}

void CriterionBox::layOut() {
    // On top, the label takes 16 pixels and the edit the rest: 24 in a box 40 high, and 0, not a
    // negative height, in one lower than 16.
    if (m_labelAlign == 1) {
        m_label->setGeometry(0, 0, qMin(forms::twipsToPixelsX(m_labelWidth), width()),
                             LabelLineHeight);
        m_edit->setGeometry(0, LabelLineHeight, width(), qMax(0, height() - LabelLineHeight));
    } else {
        // Capping the label at the box's width keeps the edit's width from going below zero in a
        // narrow box.
        const int labelWidth = qMin(forms::twipsToPixelsX(m_labelWidth), width());
        m_label->setGeometry(0, 0, labelWidth, qMin(height(), LabelLineHeight + 5));
        m_edit->setGeometry(labelWidth, 0, width() - labelWidth, height());
    }
}

} // namespace CorvaneVm2
