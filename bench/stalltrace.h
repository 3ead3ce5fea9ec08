#pragma once

// Where the user-interface thread was while its event loop stalled. With
// BENCH_STALL_TRACE=<ms> in the environment, a watchdog thread takes the
// stack of the thread that runs the loop (by a signal to it) every
// millisecond from the moment no tick came for that long, together with the
// thread's state and page faults as the system sees them; longestGap prints
// what was taken in its longest gap. Nothing without the variable.

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace bench {

class StallTrace {
public:
    static constexpr int Depth = 40;
    struct Sample {
        std::int64_t at = 0; // CLOCK_MONOTONIC ns
        char state = '?';    // R running, S sleeping, D in the kernel uninterruptibly
        long minorFaults = 0;
        long majorFaults = 0;
        int depth = 0;
        void *frames[Depth];
    };

    static std::int64_t now() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    // Null without BENCH_STALL_TRACE.
    static StallTrace *instance() {
        static StallTrace *trace = [] {
            const int ms = qEnvironmentVariableIntValue("BENCH_STALL_TRACE");
            return ms > 0 ? new StallTrace(ms) : nullptr;
        }();
        return trace;
    }

    // From the loop's thread, at each tick.
    void tick() { m_lastTick.store(now(), std::memory_order_relaxed); }
    void start() {
        tick();
        m_active = true;
    }
    void stop() { m_active = false; }

    // Prints the samples taken between from and to (CLOCK_MONOTONIC ns):
    // each stack once, with how often it was seen.
    void print(std::int64_t from, std::int64_t to) {
        const int n = std::min(m_count.load(), int(Capacity));
        std::map<std::string, int> stacks;
        std::string states;
        long minor0 = -1, minor1 = 0, major0 = -1, major1 = 0;
        int taken = 0;
        for (int i = 0; i < n; ++i) {
            const Sample &s = m_samples[i];
            if (s.at < from || s.at > to)
                continue;
            states += s.state;
            if (s.depth == 0)
                continue;
            ++taken;
            if (minor0 < 0)
                minor0 = s.minorFaults, major0 = s.majorFaults;
            minor1 = s.minorFaults;
            major1 = s.majorFaults;
            std::string text;
            // The first two frames are the handler's own.
            for (int f = 2; f < s.depth; ++f)
                text += "      " + symbol(s.frames[f]) + "\n";
            ++stacks[text];
        }
        std::printf("stall trace: %d stacks in the longest gap (%.1f ms), states %s, "
                    "page faults during it %ld minor %ld major\n",
                    taken, double(to - from) / 1e6, states.c_str(), minor1 - minor0,
                    major1 - major0);
        for (const auto &[text, count] : stacks)
            std::printf("  %d x\n%s", count, text.c_str());
        std::fflush(stdout);
    }

private:
    static constexpr int Capacity = 1 << 15;

    explicit StallTrace(int thresholdMs)
        : m_threshold(std::int64_t(thresholdMs) * 1000000), m_tid(pid_t(syscall(SYS_gettid))),
          m_samples(Capacity) {
        void *prime[2];
        backtrace(prime, 2); // loads the unwinder before any signal needs it
        s_self = this;
        struct sigaction sa {};
        sa.sa_sigaction = [](int, siginfo_t *, void *) { s_self->takeStack(); };
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(SIGRTMIN + 3, &sa, nullptr);
        std::thread([this] { watch(); }).detach();
    }

    void takeStack() {
        const int i = m_pending.load();
        if (i >= 0 && i < Capacity) {
            m_samples[i].depth = backtrace(m_samples[i].frames, Depth);
            m_pending.store(-1);
        }
    }

    void watch() {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(m_tid));
        for (;;) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (!m_active || now() - m_lastTick.load(std::memory_order_relaxed) < m_threshold ||
                m_pending.load() >= 0)
                continue;
            const int i = m_count.fetch_add(1);
            if (i >= Capacity)
                continue;
            Sample &s = m_samples[i];
            s.at = now();
            readStat(path, s);
            m_pending.store(i);
            syscall(SYS_tgkill, getpid(), m_tid, SIGRTMIN + 3);
            // Waits for the stack, or gives up on it (the thread may not run).
            for (int w = 0; w < 200 && m_pending.load() == i; ++w)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            int expected = i;
            m_pending.compare_exchange_strong(expected, -1);
        }
    }

    static void readStat(const char *path, Sample &s) {
        char buffer[1024];
        FILE *f = std::fopen(path, "r");
        if (!f)
            return;
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        buffer[n] = 0;
        // After the command's closing parenthesis: state, then fields 4..
        const char *p = std::strrchr(buffer, ')');
        if (!p)
            return;
        char state = '?';
        long skip = 0, minor = 0, cminor = 0, major = 0;
        // state ppid pgrp session tty tpgid flags minflt cminflt majflt
        if (std::sscanf(p + 2, "%c %ld %ld %ld %ld %ld %ld %ld %ld %ld", &state, &skip, &skip,
                        &skip, &skip, &skip, &skip, &minor, &cminor, &major) == 10) {
            s.state = state;
            s.minorFaults = minor;
            s.majorFaults = major;
        }
    }

    static std::string symbol(void *address) {
        Dl_info info{};
        if (!dladdr(address, &info) || !info.dli_fname)
            return "?";
        const char *file = std::strrchr(info.dli_fname, '/');
        std::string text = file ? file + 1 : info.dli_fname;
        char offset[64];
        std::snprintf(offset, sizeof offset, "+0x%lx",
                      (unsigned long)((char *)address - (char *)info.dli_fbase));
        text += offset;
        if (info.dli_sname) {
            int status = 0;
            char *name = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            std::string shown = status == 0 && name ? name : info.dli_sname;
            std::free(name);
            if (shown.size() > 160)
                shown = shown.substr(0, 160) + "...";
            text += " " + shown;
        }
        return text;
    }

    static inline StallTrace *s_self = nullptr;
    const std::int64_t m_threshold;
    const pid_t m_tid;
    std::atomic<std::int64_t> m_lastTick{0};
    std::atomic<bool> m_active{false};
    std::atomic<int> m_count{0};
    std::atomic<int> m_pending{-1};
    std::vector<Sample> m_samples;
};

} // namespace bench
