#pragma once

#include "platform/com/event.h"
#include "platform/vb/variant.h"

#include <QWidget>

class QLineEdit;

namespace CorvaneVm2 {

// The small box beside the record scroll bar's thumb: shows the record
// number under the thumb and takes a typed one. Enter on a number accepts
// it; Escape, Ctrl+G and the loss of the focus only ask to be closed.
class frmVscPos : public QWidget {
public:
    explicit frmVscPos(QWidget *parent = nullptr);
    ~frmVscPos() override;

    // True when the box was closed by Enter on a number.
    bool Accepted = false;

    // The typed text when it is a number, else Empty.
    vb::Variant Value() const;
    void setValue(const vb::Variant &value);

    // Removes the focus hook and unloads the box (later: it may be running
    // one of its own handlers).
    void Unload();

    // The box wants to be closed.
    com::Event<> Done;

    QLineEdit *txtVscPos = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    vb::Variant m_value;
    bool m_unloaded = false;
};

} // namespace CorvaneVm2
