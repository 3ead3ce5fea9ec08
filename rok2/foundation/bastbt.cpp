/*
 * Watches the events of flat buttons through a hook on each one. HookTbt registers the button by
 * its handle and installs the hook, which calls TbtWindowProc for each event; that finds the
 * button again and either treats it as a sizing corner or only resets its cursor, then reports the
 * mouse leaving. A drag the window system refuses is followed here in one per-thread GripDrag,
 * from press to release.
 */
#include "rok2/foundation/bastbt.h"

#include "rok2/foundation/tbt.h"

#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

namespace rok2::basTbt {

namespace {

QHash<Hwnd, QPointer<tbt>> &buttons() {
    thread_local QHash<Hwnd, QPointer<tbt>> registry;
    return registry;
}

// A drag on a size grip that the window system does not take over.
struct GripDrag {
    // Becomes null if the window is destroyed during the drag, which ends the resizing.
    QPointer<QWidget> window;
    QPointF start;
    QSize startSize;
};

GripDrag &gripDrag() {
    thread_local GripDrag drag;
    return drag;
}

// The size grip answers as the bottom-right sizing corner of its window.
bool sizingCorner(tbt &button, QEvent *event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverMove:
        button.setCursor(Qt::SizeFDiagCursor);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QWidget *window = button.window();
        if (mouse->button() != Qt::LeftButton || !window)
            return true;
        if (QWindow *handle = window->windowHandle()) {
            // The window system's own resize is tried first. Only when there is no native window
            // or it declines does the drag below take over.
            if (handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge))
                return true;
        }
        gripDrag() = {window, mouse->globalPosition(), window->size()};
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        GripDrag &drag = gripDrag();
        if (drag.window && (mouse->buttons() & Qt::LeftButton)) {
            // Measured from the press and not from the last move, so rounding does not add up. A
            // window of 300 by 200 whose drag goes 20 right and 10 up becomes 320 by 190.
            const QPointF delta = mouse->globalPosition() - drag.start;
            drag.window->resize(drag.startSize + QSize(qRound(delta.x()), qRound(delta.y())));
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        gripDrag() = {};
        return true;
    default:
        return false;
    }
}

} // namespace

void HookTbt(tbt &button) {
    const Hwnd hwnd = button.hWnd();
    if (!buttons().contains(hwnd))
        buttons().insert(hwnd, &button);
    // The hook captures the handle and looks the button up at each event. The button keeps the
    // hook so that UnhookTbt can remove it.
    button.setOldWndProc(
        WindowHook::install(&button, [hwnd](QEvent *event) { return TbtWindowProc(hwnd, event); }));
}

void UnhookTbt(tbt &button) {
    WindowHook::remove(button.OldWndProc());
    buttons().remove(button.hWnd());
}

tbt *TbtFromHwnd(Hwnd hwnd) {
    return buttons().value(hwnd);
}

bool TbtWindowProc(Hwnd hwnd, QEvent *event) {
    QPointer<tbt> button = TbtFromHwnd(hwnd);
    if (!button)
        return true;
    if (button->ButtonPicture() == tbt::GlyphSizeGrip) {
        if (sizingCorner(*button, event))
            return true;
    } else if (event->type() == QEvent::Enter) {
        // Takes back the diagonal cursor that a button may still have from showing the size grip.
        button->unsetCursor();
    }
    // Reached by size grips too, since sizingCorner returns false for Leave.
    if (event->type() == QEvent::Leave)
        button->MouseLeave();
    return false;
}

} // namespace rok2::basTbt
