#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace rok2 {

// One hook on one widget: an event filter that shows every event of that
// widget to a handler before the widget sees it. The handler answers true to
// swallow the event. Hooks are kept by widget in the order they were put on,
// newest first in the event's way, and each is removed as a whole: removing a
// hook deletes its filter object, so nothing of it stays on the widget.
class WindowHook : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QEvent *event)>;

    // Puts a new hook on the widget; nullptr for no widget.
    static WindowHook *install(QWidget *widget, Handler handler);
    // Takes the hook off its widget and deletes it; nothing for nullptr.
    static void remove(WindowHook *hook);
    // The live hooks on a widget, oldest first.
    static QList<WindowHook *> hooksOn(const QWidget *widget);

    QWidget *widget() const { return m_widget; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowHook(QWidget *widget, Handler handler);
    ~WindowHook() override;

    QPointer<QWidget> m_widget;
    Handler m_handler;
};

} // namespace rok2
