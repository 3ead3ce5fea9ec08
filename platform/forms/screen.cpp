/*
 * Describes the primary screen and the active form through one shared object, and sets the
 * application's cursor. The pointer setter keeps at most one entry of its own on Qt's stack of
 * override cursors, tracked by m_overridden; the screen size and active window are asked of Qt
 * afresh on each call.
 */
#include "platform/forms/screen.h"

#include "platform/forms/form.h"
#include "platform/forms/scale.h"
#include "platform/forms/twips.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace forms {

ScreenObject &Screen() {
    static ScreenObject screen;
    return screen;
}

void ScreenObject::setMousePointer(int pointer) {
    // Done first, so that a refused value leaves the current pointer as it was.
    const QCursor cursor = cursorForPointer(pointer); // raises for unknown values
    m_pointer = pointer;
    if (pointer == vbDefault) {
        if (m_overridden)
            QApplication::restoreOverrideCursor();
        m_overridden = false;
    } else if (m_overridden) {
        // Replaces the entry instead of stacking a second, since vbDefault restores only once.
        QApplication::changeOverrideCursor(cursor);
    } else {
        QApplication::setOverrideCursor(cursor);
        m_overridden = true;
    }
}

double ScreenObject::TwipsPerPixelX() const {
    return twipsPerPixelX();
}

double ScreenObject::TwipsPerPixelY() const {
    return twipsPerPixelY();
}

double ScreenObject::Width() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? pixelsToTwipsX(screen->geometry().width()) : 0;
}

double ScreenObject::Height() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? pixelsToTwipsY(screen->geometry().height()) : 0;
}

std::shared_ptr<Form> ScreenObject::ActiveForm() const {
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return nullptr;
    // An MDI frame is the active window even while one of its children is in use, so the child is
    // tried first; without one, the frame itself is looked up.
    if (auto *frame = qobject_cast<QMainWindow *>(active))
        if (auto *area = qobject_cast<QMdiArea *>(frame->centralWidget()))
            if (QMdiSubWindow *child = area->activeSubWindow())
                if (auto form = Form::forWindow(child->widget()))
                    return form;
    return Form::forWindow(active);
}

} // namespace forms
