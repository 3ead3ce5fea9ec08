#pragma once

#include <QComboBox>

namespace CorvaneVm2 {

class cbo;

// The inner list-only box of a cbo. Locked keeps its entry as it is: the
// list does not open and neither mouse, wheel nor keys change the choice.
// Opening the list first lets the owner read a stale list again.
class CboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit CboBox(cbo *owner);

    bool Locked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }

    void showPopup() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    cbo *m_owner;
    bool m_locked = false;
};

} // namespace CorvaneVm2
