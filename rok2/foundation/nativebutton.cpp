/*
 * Sends a command event for each click to whichever widget is the parent at that moment; without a
 * parent no command is sent.
 */
#include "rok2/foundation/nativebutton.h"

#include "rok2/foundation/windowmessages.h"

#include <QCoreApplication>

namespace rok2 {

NativeButton::NativeButton(QWidget *parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (QWidget *owner = parentWidget()) {
            CommandEvent command(0, hwndOf(this));
            QCoreApplication::sendEvent(owner, &command);
        }
    });
}

void NativeButton::setNativeText(const QString &text) {
    setText(text);
}

} // namespace rok2
