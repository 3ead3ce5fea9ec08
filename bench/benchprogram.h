#pragma once

// What the benchmarks of the program share: a run of the program that keeps
// its settings, data and class registry in a folder of its own (child
// processes inherit it), the process's memory figures, and the longest stall
// of the event loop.

#include "bench/benchtable.h"
#include "platform/sys/settings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace bench {

inline void useOwnFolders(const QTemporaryDir &dir) {
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("CORVANE_CLASS_REGISTRY", dir.filePath(QStringLiteral("classes.ini")).toUtf8());
    qputenv("CORVANE_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toUtf8());
    sys::setSettingsFolder(dir.filePath(QStringLiteral("settings")));
}

// The longest gap between two ticks of a 5 ms timer: how long the event loop
// was kept from its events while it ran.
class StallWatch {
public:
    StallWatch() {
        m_clock.start();
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(5);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_last = m_clock.nsecsElapsed();
        m_longest = 0;
        m_ticker.start();
    }
    // The gap counts from now: the stretch before was not the measured one.
    void restart() { m_last = m_clock.nsecsElapsed(); }
    // Runs the event loop until the first tick after now, so that a stall
    // still going counts too; the longest gap in milliseconds.
    double finish() {
        const qint64 end = m_clock.nsecsElapsed();
        while (m_last < end)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_ticker.stop();
        return double(m_longest) / 1e6;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace bench
