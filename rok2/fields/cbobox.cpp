/*
 * While m_locked is set, the mouse, key and wheel handlers accept the event and return, so neither
 * the base class nor a parent widget acts on it.
 */
#include "rok2/fields/cbobox.h"

#include "platform/vb/err.h"
#include "rok2/fields/cbo.h"
#include "rok2/fields/fieldsupport.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace CorvaneVm2 {

CboBox::CboBox(cbo *owner) : QComboBox(owner), m_owner(owner) {
    setEditable(false);
}

void CboBox::showPopup() {
    if (m_locked)
        return;
    // The refresh has to come before the base class opens the popup, so that the list is shown
    // with the entries just read.
    fieldsupport::quietly([&] { m_owner->RefreshIfStale(); });
    QComboBox::showPopup();
}

void CboBox::mousePressEvent(QMouseEvent *event) {
    if (m_locked) {
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void CboBox::keyPressEvent(QKeyEvent *event) {
    // Tab and the like still move the focus.
    if (m_locked && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CboBox::wheelEvent(QWheelEvent *event) {
    if (m_locked) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace CorvaneVm2
