/*
 * Numbers widgets on demand and finds them again by number, which is kept both as a property on
 * the widget and as a key in a per-thread table until the widget is destroyed.
 */
#include "rok2/foundation/windowhandle.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

namespace rok2 {

namespace {

constexpr char HandleProperty[] = "_rok_hwnd";

struct HandleTable {
    Hwnd last = 0;
    QHash<Hwnd, QPointer<QWidget>> widgets;
};

HandleTable &table() {
    thread_local HandleTable t;
    return t;
}

} // namespace

Hwnd hwndOf(const QWidget *widget) {
    if (!widget)
        return 0;
    const QVariant stored = widget->property(HandleProperty);
    if (stored.isValid())
        return stored.value<Hwnd>();
    HandleTable &t = table();
    // Counting up before use makes the first handle 1, so 0 stays free for no window.
    const Hwnd hwnd = ++t.last;
    auto *mutableWidget = const_cast<QWidget *>(widget);
    mutableWidget->setProperty(HandleProperty, QVariant::fromValue(hwnd));
    t.widgets.insert(hwnd, mutableWidget);
    QObject::connect(mutableWidget, &QObject::destroyed, [hwnd] { table().widgets.remove(hwnd); });
    return hwnd;
}

QWidget *widgetFromHwnd(Hwnd hwnd) {
    if (hwnd == 0)
        return nullptr;
    return table().widgets.value(hwnd);
}

} // namespace rok2
