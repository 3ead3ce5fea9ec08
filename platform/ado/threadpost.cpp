/*
 * post() puts a call in the queue under the mutex and then raises an eventfd counter; the notifier
 * on the owning thread reads that counter and has runQueued() make the calls.
 */
#include "platform/ado/threadpost.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

namespace ado {

ThreadPost::ThreadPost(QObject *parent) : QObject(parent) {
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_wake, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            // Reading sets the counter back to 0, so several posts may share one wake-up. It comes
            // before the queue is taken: a later post then raises the counter again.
            eventfd_t count = 0;
            ::eventfd_read(m_wake, &count);
            runQueued();
        });
    }
}

ThreadPost::~ThreadPost() {
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    if (m_wake >= 0)
        ::close(m_wake);
}

void ThreadPost::post(std::function<void()> f) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(f));
    }
    if (m_wake >= 0)
        ::eventfd_write(m_wake, 1);
}

void ThreadPost::runQueued() {
    std::vector<std::function<void()>> calls;
    {
        // The queue is taken whole, so that calls run unlocked and may post again.
        std::lock_guard lock(m_mutex);
        calls.swap(m_queue);
    }
    for (std::function<void()> &f : calls) {
        f();
        f = nullptr;
    }
}

ThreadPost *applicationPost() {
    if (!QCoreApplication::instance())
        return nullptr;
    static ThreadPost *const post = new ThreadPost;
    return post;
}

} // namespace ado
