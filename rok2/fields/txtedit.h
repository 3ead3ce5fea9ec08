#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace CorvaneVm2 {

// The text box of a bound text field: a single-line edit, or a multi-line
// one with a vertical scroll bar. Either way the field talks to it through
// the same members, and `changed` runs for every change of the text, typed
// or set, as long as the text really differs.
class txtEditBox final : public QWidget {
public:
    txtEditBox(bool multiLine, QWidget *parent);

    bool multiLine() const { return m_plain != nullptr; }
    // The widget that takes the focus and the keys.
    QWidget *editor() const;

    QString text() const;
    void setText(const QString &text);
    std::int32_t selStart() const;
    std::int32_t selLength() const;
    // A start or length past the text is cut to it.
    void setSelection(std::int32_t start, std::int32_t length);
    QString selText() const;
    void setSelText(const QString &text);
    void setReadOnly(bool readOnly);
    void setAlignment(std::int32_t alignment); // 0 left, 1 right, 2 centre
    void setPasswordChar(const QString &passwordChar);
    void setBorder(bool border);

    std::function<void()> changed;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    QString m_last;
};

} // namespace CorvaneVm2
