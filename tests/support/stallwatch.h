#pragma once

// How long the calling thread's event loop went without turning: the stall
// a user meets as a window that neither repaints nor answers. A timer of
// that loop ticks every few milliseconds and notes the widest gap between
// two ticks; a wait that is still going on when the watch is read counts up
// to then. Only a generous bound is asserted (say a second), never a fine
// timing.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace testsupport {

class StallWatch {
public:
    StallWatch() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    void stop() {
        tick();
        m_timer.stop();
    }
    // The longest gap so far, in milliseconds.
    qint64 longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    void tick() {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace testsupport
