#include "rok2/datatable/data/refreshrun_p.h"

#include "platform/forms/screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>

#include <algorithm>

namespace CorvaneVm2 {

bool holdsWidget(const QWidget *outer, const QWidget *inner) {
    for (const QWidget *w = inner; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

QWidget *tablesWindow(QWidget *table) {
    for (QWidget *w = table; w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow *>(w))
            return w;
        if (w->isWindow())
            return w;
    }
    return table;
}

bool escapeOfTablesWindow(QWidget *table, const QWidget *widget) {
    // An Escape that closes a menu or another popup closes only that.
    if (QApplication::activePopupWidget() || (widget->windowFlags() & Qt::Popup) == Qt::Popup)
        return false;
    return holdsWidget(tablesWindow(table), widget);
}

RefreshRun::RefreshRun(dvw *table, dvw::RefreshDone then) : then(std::move(then)), m_table(table) {}

RefreshRun::~RefreshRun() {
    if (m_background)
        qApp->removeEventFilter(this);
    // Gone with its table before its end came back (the window closed): the
    // busy pointer goes with it.
    if (!m_ended)
        forms::Screen().setMousePointer(pointer);
}

void RefreshRun::goBackground() {
    if (m_background)
        return;
    m_background = true;
    if (m_table && !m_table->isVisible())
        m_asking = QApplication::activeWindow();
    qApp->installEventFilter(this);
}

void RefreshRun::addAsker(QWidget *table) {
    for (const QPointer<QWidget> &asker : m_askers)
        if (asker == table)
            return;
    m_askers.emplace_back(table);
}

void RefreshRun::cancel() {
    m_cancelled = true;
    if (m_job)
        m_job->cancel();
}

bool RefreshRun::inTablesWindow(const QWidget *widget) const {
    // A window not shown (a table window opened hidden, for a lookup) has
    // only the busy pointer to tell of its open: Escape in the window the
    // user asked from cancels it, and no other window or dialog loses its
    // Escape.
    if (!m_table->isVisible()) {
        for (const QPointer<QWidget> &asker : m_askers)
            if (asker && escapeOfTablesWindow(asker, widget))
                return true;
        return m_asking && widget->window() == m_asking;
    }
    return escapeOfTablesWindow(m_table, widget);
}

bool RefreshRun::eventFilter(QObject *watched, QEvent *event) {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_table)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || !inTablesWindow(widget))
            return false;
        if (event->type() == QEvent::KeyPress)
            cancel();
        event->accept();
        return true;
    case QEvent::Close:
        if (!m_askers.empty() && !holdsWidget(widget, m_table)) {
            // The last window whose lookup waits for a table not shown
            // closes: nobody waits for the refresh any more.
            bool waited = false;
            for (QPointer<QWidget> &asker : m_askers)
                if (asker && holdsWidget(widget, asker)) {
                    asker = nullptr;
                    waited = true;
                }
            const bool anyLeft =
                std::any_of(m_askers.begin(), m_askers.end(),
                            [](const QPointer<QWidget> &a) { return !a.isNull(); });
            if (waited && !anyLeft && !m_table->isVisible())
                cancel();
            return false;
        }
        // The window goes at once; the step that runs is stopped, and what
        // it still uses goes once it has ended, with nothing waiting for it.
        if (!holdsWidget(widget, m_table))
            return false;
        m_closing = true;
        cancel();
        return false;
    default:
        return false;
    }
}

} // namespace CorvaneVm2
