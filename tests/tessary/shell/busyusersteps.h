#pragma once

// The helpers of the busy-user sequences: the watchdog that ends a sequence
// that hangs, what another session does beside the program on a thread of
// its own (a row held), and the user who answers every question.

#include "platform/ado/connection.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace busyusertest {

// Where the window's thread stands while its loop does not turn: with
// CORVANE_STALL_STACKS=<ms> in the environment, once no tick of a 5 ms timer
// of that loop came for that long, the debugger prints the stack of the
// window's thread once for that stall (and the process stands still while
// it does: for finding a stall's cause, not for timing). Nothing without the
// variable.
class StallStacks {
public:
    StallStacks() : m_after(qEnvironmentVariableIntValue("CORVANE_STALL_STACKS")) {
        if (m_after <= 0)
            return;
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_last = now(); });
        m_last = now();
        m_timer.start();
        m_thread = std::thread([this] {
            bool printed = false;
            while (!m_quit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const bool stalled = now() - m_last.load() > m_after;
                if (stalled && !printed) {
                    std::fprintf(stderr, "STALL of the window's thread, %lld ms so far:\n",
                                 now() - m_last.load());
                    std::fflush(stderr);
                    // CORVANE_STALL_STACKS_ALL: every thread's, to find who
                    // holds what the window's thread waits for.
                    const std::string threads =
                        qEnvironmentVariableIsSet("CORVANE_STALL_STACKS_ALL")
                            ? " -batch -ex 'thread apply all bt 30' 2>/dev/null | "
                              "grep '^#\\|^Thread' >&2"
                            : " -batch -ex 'thread 1' -ex 'bt 40' 2>/dev/null | grep '^#' >&2";
                    const std::string command =
                        "gdb -p " + std::to_string(QCoreApplication::applicationPid()) + threads;
                    (void)std::system(command.c_str());
                }
                printed = stalled;
            }
        });
    }
    ~StallStacks() { stop(); }
    // Once the watched part is over: the test's own calls after it are no
    // stall of the program.
    void stop() {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        m_timer.stop();
    }
    StallStacks(const StallStacks &) = delete;
    StallStacks &operator=(const StallStacks &) = delete;

private:
    static long long now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    const long long m_after;
    QTimer m_timer;
    std::atomic<long long> m_last{0};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// Ends the process, naming the sequence, when a sequence does not end in
// time: the program hangs.
class SequenceWatchdog {
public:
    explicit SequenceWatchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              for (;;) {
                  const auto deadline = m_started + limit;
                  if (m_changed.wait_until(lock, deadline, [&] { return m_quit; }))
                      return;
                  if (!m_running || std::chrono::steady_clock::now() < m_started + limit)
                      continue;
                  std::fprintf(stderr, "\nHUNG: %s\n", m_what.c_str());
                  std::fflush(stderr);
                  std::abort();
              }
          }) {}
    ~SequenceWatchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void start(const std::string &what) {
        std::lock_guard lock(m_mutex);
        m_what = what;
        m_started = std::chrono::steady_clock::now();
        m_running = true;
        m_changed.notify_all();
    }
    void stop() {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_what;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread;
};

// What another session (or the machine) does beside the program, one thing
// after another on a thread of its own: its calls may wait on a server that
// stands still, and the window's thread must not wait with them.
class SideWork {
public:
    SideWork()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              for (;;) {
                  m_changed.wait(lock, [&] { return m_quit || !m_queue.empty(); });
                  if (m_queue.empty())
                      return;
                  const std::function<void()> next = std::move(m_queue.front());
                  m_queue.pop_front();
                  m_busy = true;
                  lock.unlock();
                  next();
                  lock.lock();
                  m_busy = false;
              }
          }) {}
    ~SideWork() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void post(std::function<void()> work) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(work));
        }
        m_changed.notify_all();
    }
    bool idle() {
        std::lock_guard lock(m_mutex);
        return m_queue.empty() && !m_busy;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};

// Another session that holds a row of other in a transaction of its own,
// until it is let go (or, at the latest, after a few seconds: a program
// that waited for it on the window's thread is then told by the stall).
class RowHolder {
public:
    explicit RowHolder(QString connectionString)
        : m_connectionString(std::move(connectionString)) {}
    ~RowHolder() {
        release();
        while (!m_side.idle())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void hold(const QString &id) {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = false;
        }
        m_side.post([this, id] {
            try {
                if (!m_session) {
                    m_session = std::make_shared<ado::Connection>();
                    m_session->Open(m_connectionString);
                }
                m_session->BeginTrans();
                m_session->Execute(QStringLiteral("UPDATE other SET name = name WHERE id = ") +
                                   QString::number(id.toInt()));
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait_for(lock, std::chrono::seconds(4), [&] { return m_letGo; });
                }
                m_session->RollbackTrans();
            } catch (const vb::VbError &) {
                m_session.reset();
            }
        });
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }
    bool idle() { return m_side.idle(); }

private:
    QString m_connectionString;
    ado::ConnectionPtr m_session; // of the side thread only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_letGo = false;
    SideWork m_side;
};

// Answers every question the way a user who keeps everything does: Cancel
// where there is one (Quit's questions), Yes to dropping the SQL window's
// text, OK to reports; the Filter dialog gets the filter typed and OK, or,
// coming back after a failed open, Cancel.
class AnyAnswer : public forms::PromptRunner {
public:
    AnyAnswer() { m_previous = forms::PromptService::instance().setRunner(this); }
    ~AnyAnswer() override { forms::PromptService::instance().setRunner(m_previous); }

    QString filterToType;
    bool saveEdits = false; // Yes to saving the changes of a record
    std::function<void()> beforeOk;
    QStringList said; // every question's text, for the failure message

    int run(forms::Prompt &prompt) override {
        // Answering lets events run: the dialog may go with its window.
        const QPointer<QDialog> dialog = prompt.dialog;
        said << prompt.text.left(200);
        // A window that meets a busy connection says so in its own words.
        EXPECT_FALSE(prompt.text.contains(QStringLiteral("while executing asynchronously")))
            << prompt.text.toStdString();
        dialog->show();
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            QAbstractButton *button = nullptr;
            if (prompt.text.contains(QStringLiteral("discard")) ||
                prompt.text.contains(QStringLiteral("Stop it and close")) ||
                (saveEdits && (prompt.text.contains(QStringLiteral("Save the changes")) ||
                               // its connection lost meanwhile: made again, and saved
                               prompt.text.contains(QStringLiteral("Yes: connect again")))))
                button = forms::messageBoxButton(box, forms::vbYes);
            if (!button)
                button = forms::messageBoxButton(box, forms::vbCancel);
            if (!button)
                button = forms::messageBoxButton(box, forms::vbOK);
            if (!button)
                button = forms::messageBoxButton(box, forms::vbNo);
            if (button)
                button->click();
        } else if (dialog->objectName() == QLatin1String("frmFilterOrder") &&
                   !filterToType.isEmpty()) {
            auto *box = dialog->findChild<QWidget *>(QStringLiteral("txtFilter"));
            const QPointer<QWidget> edit = box ? sqlwindowtest::editOf(box) : nullptr;
            const QPointer<QPushButton> ok =
                dialog->findChild<QPushButton *>(QStringLiteral("cmdOk"));
            if (edit && ok) {
                QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
                if (auto *line = qobject_cast<QLineEdit *>(edit.data()))
                    line->selectAll();
                if (edit)
                    QTest::keyClicks(edit, filterToType);
                filterToType.clear();
                if (const std::function<void()> hook = std::exchange(beforeOk, nullptr))
                    hook();
                if (ok)
                    QTest::mouseClick(ok, Qt::LeftButton);
            }
        } else if (auto *report = dialog->findChild<QPushButton *>(QStringLiteral("cmdCmd1"))) {
            report->click();
        } else if (auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))) {
            cancel->click();
        }
        if (!dialog)
            return QDialog::Rejected;
        if (dialog->isVisible())
            dialog->reject();
        return dialog->result();
    }

private:
    forms::PromptRunner *m_previous = nullptr;
};

} // namespace busyusertest
