/*
 * Shows a widget's events to handlers through Qt event filters and keeps, per thread, a list of
 * the hooks on each widget. A hook is a child of its widget, so it dies either through remove() or
 * along with the widget. Both ways run the destructor, which takes the hook out of the list.
 */
#include "rok2/foundation/windowhook.h"

#include <QEvent>
#include <QHash>

namespace rok2 {

namespace {

QHash<const QWidget *, QList<WindowHook *>> &chains() {
    thread_local QHash<const QWidget *, QList<WindowHook *>> c;
    return c;
}

} // namespace

WindowHook::WindowHook(QWidget *widget, Handler handler)
    : QObject(widget), m_widget(widget), m_handler(std::move(handler)) {}

WindowHook::~WindowHook() {
    auto it = chains().find(m_widget.data());
    if (it == chains().end()) {
        // The widget is being destroyed: find the entry by the hook itself.
        for (auto i = chains().begin(); i != chains().end(); ++i) {
            if (i->removeOne(this)) {
                if (i->isEmpty())
                    chains().erase(i);
                return;
            }
        }
        return;
    }
    it->removeOne(this);
    // The key is a bare address that a later widget may get again, so an empty list goes together
    // with its key.
    if (it->isEmpty())
        chains().erase(it);
}

WindowHook *WindowHook::install(QWidget *widget, Handler handler) {
    if (!widget)
        return nullptr;
    auto *hook = new WindowHook(widget, std::move(handler));
    chains()[widget].append(hook);
    widget->installEventFilter(hook);
    return hook;
}

void WindowHook::remove(WindowHook *hook) {
    if (!hook)
        return;
    if (hook->m_widget)
        hook->m_widget->removeEventFilter(hook);
    delete hook;
}

QList<WindowHook *> WindowHook::hooksOn(const QWidget *widget) {
    // A copy of the list; a widget without hooks gives an empty one and adds no entry.
    return chains().value(widget);
}

bool WindowHook::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_widget || !m_handler)
        return false;
    // The handler may remove this very hook; keep what it needs meanwhile.
    const Handler handler = m_handler;
    return handler(event);
}

} // namespace rok2
