#pragma once

// A spare server of scripts/servers.sh that stops answering as a hung
// machine does: every process of it is stopped (SIGSTOP), its sockets stay
// open, and what is sent to it waits. The guard continues them (SIGCONT) at
// the latest when it goes, also when the test fails on the way.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace testsupport {

class StoppedServer {
public:
    // server: "pg-spare" or "mariadb-spare", as servers.sh names them.
    explicit StoppedServer(QString server) : m_server(std::move(server)) {}
    ~StoppedServer() { resume(); }
    StoppedServer(const StoppedServer &) = delete;
    StoppedServer &operator=(const StoppedServer &) = delete;

    // False when the server's processes cannot be found (not inside a
    // servers.sh run).
    bool stop() {
        resume();
        const QList<pid_t> all = processes();
        if (all.isEmpty())
            return false;
        // Should this process end without its guard (a test stopped by the
        // watchdog, a crash), a process of its own continues the server as
        // soon as this one is gone (or only a zombie waiting for its parent).
        QStringList pids;
        for (pid_t pid : all)
            pids << QString::number(pid);
        // The loop starts no process but its sleep: many seeded sequences
        // stop the server one after another.
        m_guard = startGuard(
            QStringLiteral("while kill -0 %1 2>/dev/null && read -r s < /proc/%1/stat; do "
                           "s=${s##*) }; [ \"${s%% *}\" = Z ] && break; sleep 0.2; done; "
                           "kill -CONT %2 2>/dev/null")
                .arg(QCoreApplication::applicationPid())
                .arg(pids.join(QLatin1Char(' '))));
        // The children first, so that the server cannot start another one
        // meanwhile to answer.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (::kill(*it, SIGSTOP) == 0)
                m_stopped << *it;
        // The signal takes hold asynchronously: a thread of the server may
        // still answer a statement for a moment. Stopped once every thread
        // of every process says so.
        QElapsedTimer waited;
        waited.start();
        while (!allStopped()) {
            if (waited.elapsed() > 60000)
                return false;
            QThread::msleep(1);
        }
        return !m_stopped.isEmpty();
    }
    // Continues the server, and ends its guard: a guard left waiting for
    // this process's end would poll as long as the whole test runs.
    void resume() {
        for (pid_t pid : std::exchange(m_stopped, {}))
            ::kill(pid, SIGCONT);
        if (const pid_t guard = std::exchange(m_guard, 0); guard > 0) {
            ::kill(-guard, SIGKILL); // its loop and its sleep, once it leads its session
            ::kill(guard, SIGKILL);
            ::waitpid(guard, nullptr, 0);
        }
    }
    bool stopped() const { return !m_stopped.isEmpty(); }

    // What a client sent waits unread in a socket of the stopped server: a
    // statement has reached it (the kernel keeps taking bytes while the
    // server's processes stand still).
    bool hasUnreadInput() const {
        const QString base = qEnvironmentVariable("CORVANE_TEST_SERVERS_DIR");
        QFile portFile(base + QLatin1Char('/') + m_server + QStringLiteral("/port"));
        if (!portFile.open(QIODevice::ReadOnly))
            return false;
        const int port = QString::fromLatin1(portFile.readAll()).trimmed().toInt();
        for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile f(QString::fromLatin1(table));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            f.readLine(); // the heading
            while (!f.atEnd()) {
                // sl local_address rem_address st tx_queue:rx_queue ...
                const QStringList fields =
                    QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
                if (fields.size() < 5)
                    continue;
                const int localPort = fields.at(1).section(QLatin1Char(':'), -1).toInt(nullptr, 16);
                const qlonglong unread =
                    fields.at(4).section(QLatin1Char(':'), 1, 1).toLongLong(nullptr, 16);
                if (localPort == port && unread > 0)
                    return true;
            }
        }
        return false;
    }

    // Every thread of the stopped processes is in the stopped state.
    bool allStopped() const {
        for (pid_t pid : m_stopped) {
            const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                          .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &task : tasks) {
                QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task));
                if (!stat.open(QIODevice::ReadOnly))
                    continue; // the thread ended meanwhile
                const QString line = QString::fromLatin1(stat.readAll());
                const QString state = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2, 1);
                if (state != QLatin1String("T") && state != QLatin1String("t"))
                    return false;
            }
        }
        return true;
    }

    // The server's main process, then its children.
    QList<pid_t> processes() const {
        const QString base = qEnvironmentVariable("CORVANE_TEST_SERVERS_DIR");
        if (base.isEmpty())
            return {};
        const QString pidFile = m_server.startsWith(QLatin1String("pg"))
                                    ? base + QLatin1Char('/') + m_server + "/data/postmaster.pid"
                                    : base + QLatin1Char('/') + m_server + "/mysqld.pid";
        QFile f(pidFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const pid_t main = pid_t(QString::fromLatin1(f.readLine()).trimmed().toInt());
        if (main <= 0)
            return {};
        QList<pid_t> all{main};
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            bool number = false;
            const int pid = entry.toInt(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (name) state ppid ...: the name may hold blanks.
            const QString line = QString::fromLatin1(stat.readAll());
            const QStringList rest =
                line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
            if (rest.size() > 1 && rest.at(1).toInt() == main)
                all << pid_t(pid);
        }
        return all;
    }

private:
    // The guard holds none of this process's descriptors: a pipe it kept
    // open (a death test's to its parent) would keep the parent waiting for
    // its end, and so for this process's, which the guard waits for.
    static pid_t startGuard(const QString &script) {
        const QByteArray command = script.toLocal8Bit();
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::close_range(3, ~0U, 0);
        ::setsid();
        ::execl("/bin/sh", "sh", "-c", command.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }

    QString m_server;
    QList<pid_t> m_stopped;
    pid_t m_guard = 0;
};

} // namespace testsupport
