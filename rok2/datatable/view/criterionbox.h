#pragma once

#include "platform/com/event.h"
#include "platform/vb/variant.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace CorvaneVm2 {

// The multi-line text box with a caption label that the find and filter
// dialogs write their criteria in. It carries only what those dialogs use of
// the library's bound text box, under the same member names, so that the
// bound text box can take its place: the caption beside (LabelAlign 3) or
// above (LabelAlign 1) the edit part, Value and Text, the selection, the
// focus, and the events GotFocus, LostFocus and KeyDown (key code, shift).
// Geometry is the whole box, label included; sizes are pixels.
class CriterionBox : public QWidget {
    Q_OBJECT
public:
    explicit CriterionBox(QWidget *parent = nullptr);

    QString Caption() const;
    void setCaption(const QString &caption);
    // 1 the label on top, 3 the label at the left; others raise 380.
    int LabelAlign() const { return m_labelAlign; }
    void setLabelAlign(int align);
    // The label's width in twips (it stands at the left, or it is the width
    // of the label line on top); below zero raises 380.
    float LabelWidth() const { return m_labelWidth; }
    void setLabelWidth(float twips);

    // Null after a Null was set and until the text is edited; else the text.
    vb::Variant Value() const;
    void setValue(const vb::Variant &value);
    QString Text() const;
    void setText(const QString &text);
    // Positions count characters from 0.
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;
    void setSelText(const QString &text);
    void SetFocus();
    bool HasFocus() const;

    QPlainTextEdit *editor() const { return m_edit; }
    QLabel *label() const { return m_label; }

    com::Event<> GotFocus;
    com::Event<> LostFocus;
    com::Event<int &, int &> KeyDown; // KeyCode, Shift (1 Shift, 2 Ctrl, 4 Alt)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QLabel *m_label;
    QPlainTextEdit *m_edit;
    int m_labelAlign = 3;
    float m_labelWidth = 1000;
    bool m_null = false;
    bool m_settingText = false;
};

} // namespace CorvaneVm2
