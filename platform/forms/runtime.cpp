/*
 * Processes waiting events and counts the visible top-level windows, and sounds the bell.
 */
#include "platform/forms/runtime.h"

#include <QApplication>
#include <QWidget>

namespace forms {

int DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deleteLater requests waiting, so they are carried out here, before
    // windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int visible = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            ++visible;
    return visible;
}

void Beep() {
    QApplication::beep();
}

} // namespace forms
