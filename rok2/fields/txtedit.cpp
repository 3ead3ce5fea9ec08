/*
 * Gives a bound text field one interface over two Qt editors. The constructor creates either a
 * QLineEdit or a QPlainTextEdit, and the choice holds for the life of the box: one of the two
 * pointers stays null, and the methods branch on m_line to find the editor in use. Both editors
 * report edits through a handler that compares the text with m_last before it calls changed.
 */
#include "rok2/fields/txtedit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <limits>

namespace CorvaneVm2 {

txtEditBox::txtEditBox(bool multiLine, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("txt1"));
    if (multiLine) {
        m_plain = new QPlainTextEdit(this);
        m_plain->setObjectName(QStringLiteral("Text1"));
        m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab moves on to the next widget, as in the single-line box, instead of being typed into
        // the text.
        m_plain->setTabChangesFocus(true);
        QObject::connect(m_plain, &QPlainTextEdit::textChanged, this, [this] {
            const QString now = m_plain->toPlainText();
            // QPlainTextEdit also signals textChanged when formatting is applied, so the text
            // itself is compared. m_last is updated before changed runs, so a handler that sets
            // the same text again does not set off another round.
            if (now == m_last)
                return;
            m_last = now;
            if (changed)
                changed();
        });
    } else {
        m_line = new QLineEdit(this);
        m_line->setObjectName(QStringLiteral("Text1"));
        // The box takes any length its field holds: a text cut to the
        // line edit's default cap would be saved cut.
        m_line->setMaxLength(std::numeric_limits<int>::max());
        QObject::connect(m_line, &QLineEdit::textChanged, this, [this](const QString &now) {
            if (now == m_last)
                return;
            m_last = now;
            if (changed)
                changed();
        });
    }
    // There is no layout: the editor is sized here and again in resizeEvent.
    editor()->setGeometry(rect());
    setFocusProxy(editor());
    setFocusPolicy(Qt::StrongFocus);
}

QWidget *txtEditBox::editor() const {
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_plain);
}

void txtEditBox::resizeEvent(QResizeEvent *) {
    editor()->setGeometry(rect());
}

QString txtEditBox::text() const {
    return m_line ? m_line->text() : m_plain->toPlainText();
}

void txtEditBox::setText(const QString &text) {
    if (m_line) {
        m_line->setText(text);
        // A text given to the box shows from its start, as a new text in a
        // text box does (typing does not come this way).
        m_line->setCursorPosition(0);
    } else {
        m_plain->setPlainText(text);
    }
}

std::int32_t txtEditBox::selStart() const {
    // Without a selection a QLineEdit reports a selection start of -1, so the caret position
    // stands in for it.
    if (m_line)
        return m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
    return m_plain->textCursor().selectionStart();
}

std::int32_t txtEditBox::selLength() const {
    if (m_line)
        return std::int32_t(m_line->selectedText().size());
    const QTextCursor cursor = m_plain->textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void txtEditBox::setSelection(std::int32_t start, std::int32_t length) {
    const std::int32_t size = std::int32_t(text().size());
    // The start is cut first because the room left for the length depends on it: in a text of 5,
    // start 3 and length 10 become 3 and 2.
    start = std::clamp(start, 0, size);
    length = std::clamp(length, 0, size - start);
    // A negative length selects backwards: start 2 and length 3 become setSelection(5, -3), which
    // marks 2 to 5.
    if (m_line) {
        // The caret stays at the start, as the field's own box keeps it.
        m_line->setSelection(start + length, -length);
        if (length == 0)
            m_line->setCursorPosition(start);
        return;
    }
    QTextCursor cursor = m_plain->textCursor();
    cursor.setPosition(start);
    // Keeping the anchor at start is what makes this second move a selection; here the caret ends
    // up after the selected text.
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    m_plain->setTextCursor(cursor);
}

QString txtEditBox::selText() const {
    if (m_line)
        return m_line->selectedText();
    // Qt puts U+2029 between the lines of a selection, while text() has line feeds; the
    // replacement makes the two agree.
    return m_plain->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

void txtEditBox::setSelText(const QString &text) {
    if (m_line) {
        m_line->insert(text);
        return;
    }
    // The cursor is a copy but edits the shared document, and insertText replaces what is
    // selected.
    m_plain->textCursor().insertText(text);
}

void txtEditBox::setReadOnly(bool readOnly) {
    if (m_line)
        m_line->setReadOnly(readOnly);
    else
        m_plain->setReadOnly(readOnly);
}

void txtEditBox::setAlignment(std::int32_t alignment) {
    // Values other than 1 and 2 fall back to left.
    const Qt::Alignment a = alignment == 1   ? Qt::AlignRight
                            : alignment == 2 ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
    if (m_line) {
        m_line->setAlignment(a | Qt::AlignVCenter);
        return;
    }
    QTextOption option = m_plain->document()->defaultTextOption();
    option.setAlignment(a);
    m_plain->document()->setDefaultTextOption(option);
}

void txtEditBox::setPasswordChar(const QString &passwordChar) {
    // The multi-line editor has no echo mode, so the setting has no effect there.
    if (m_line)
        m_line->setEchoMode(passwordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

void txtEditBox::setBorder(bool border) {
    if (m_line)
        m_line->setFrame(border);
    else
        m_plain->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

} // namespace CorvaneVm2
