#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QSocketNotifier;

namespace ado {

// Hands calls to the thread that made this object, from any thread: a queue
// under a std::mutex, and a wake-up through an event descriptor that the
// owning thread's event loop watches. A posting thread touches nothing of
// Qt's, so that what a call carries is seen whole on the owning thread, also
// by ThreadSanitizer (which does not see the locks inside an uninstrumented
// Qt that a queued event would cross).
class ThreadPost : public QObject {
public:
    explicit ThreadPost(QObject *parent = nullptr);
    ~ThreadPost() override;
    // Queues f to run on this object's thread, in order; safe from any
    // thread while the object lives. What f holds goes on that thread.
    void post(std::function<void()> f);

private:
    void runQueued();

    int m_wake = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_queue;
};

// The poster of the application's thread, made on first use, which must be
// on that thread; it lasts as long as the program, as threads left to end by
// themselves may post after the application is gone. Null without an
// application object.
ThreadPost *applicationPost();

} // namespace ado
