/*
 * Shows popup windows and decides when a press or a loss of focus closes them. An application-wide
 * event filter brings presses to the popup, which asks here whether to close; the popup keeps the
 * watching flag and lends it by reference.
 */
#include "rok2/datatable/view/popuppresses.h"

#include "platform/forms/runtime.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace CorvaneVm2::popupPresses {

void watch(QObject *filter, bool &watching, bool on) {
    if (on == watching)
        return;
    watching = on;
    if (on)
        qApp->installEventFilter(filter);
    else
        qApp->removeEventFilter(filter);
}

void showActive(QWidget *popup, QWidget *focus, bool &watching) {
    // A failure while showing must not change the error state the caller sees.
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        popup->show();
        popup->activateWindow();
        focus->setFocus();
        watch(popup, watching, true);
    });
    vb::Err().set(before);
}

bool closes(const QWidget *popup, const QAbstractScrollArea *area, bool watching, QWidget *widget,
            const QMouseEvent *press) {
    if (widget == area || widget == area->viewport()) {
        // Viewport presses are mapped to the area first; at a popup width of 200, x = 200 stays
        // and x = 201 closes.
        const QPoint p = widget->mapTo(area, press->position().toPoint());
        return p.x() < 0 || p.y() < 0 || p.x() > popup->width() || p.y() > popup->height();
    }
    return watching && widget->window() != popup && popup->isVisible() &&
           widget->window()->windowType() != Qt::Popup;
}

void closeAfterFocusLoss(QWidget *popup, QPointer<dvw> &owner, const std::function<void()> &done) {
    if (owner)
        owner->SkipNextEnterFocus();
    // Cleared before events run, since they may delete the popup and this reference with it; self
    // then skips done.
    owner = nullptr;
    // The owner's own handling of the press that took the focus comes first.
    const QPointer<QWidget> self(popup);
    forms::DoEvents();
    if (self)
        done();
}

} // namespace CorvaneVm2::popupPresses
