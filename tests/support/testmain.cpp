// Test entry shared by every suite: a QApplication exists for the widgets,
// offscreen unless a platform is chosen.
#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define ROK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROK_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ROK_ADDRESS_SANITIZER
// Qt's plugins and the font cache keep memory until exit by design: leak
// reports of them would drown real faults. A fault stops the run at once, so
// that no test passes over one. In the executable, not the test's
// environment, so that a test run by hand behaves as under ctest.
extern "C" const char *__asan_default_options() {
    return "detect_leaks=0:abort_on_error=1";
}
extern "C" const char *__ubsan_default_options() {
    return "print_stacktrace=1";
}
#endif

namespace {

// The tests of a suite share one process, so a test that hangs is stopped
// here, with its name, after ROK_TEST_TIMEOUT seconds (300 by default),
// rather than taking the whole suite's time limit.
class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    explicit TestWatchdog(int seconds) : seconds_(seconds), thread_([this] { watch(); }) {}
    ~TestWatchdog() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void OnTestStart(const ::testing::TestInfo &test) override {
        std::lock_guard lock(mutex_);
        name_ = std::string(test.test_suite_name()) + '.' + test.name();
        deadline_ = Clock::now() + std::chrono::seconds(seconds_);
        running_ = true;
        wake_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo &) override {
        std::lock_guard lock(mutex_);
        running_ = false;
        wake_.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;

    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!running_) {
                wake_.wait(lock);
            } else if (Clock::now() < deadline_) {
                wake_.wait_until(lock, deadline_);
            } else {
                std::fprintf(stderr, "\n[ TIMEOUT  ] %s ran longer than %d s\n", name_.c_str(),
                             seconds_);
                std::fflush(stdout);
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const int seconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string name_;
    Clock::time_point deadline_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: started once the members above exist
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    bool limited = false;
    int seconds = qEnvironmentVariableIntValue("ROK_TEST_TIMEOUT", &limited);
    TestWatchdog watchdog(limited && seconds > 0 ? seconds : 300);
    auto &listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(&watchdog);
    const int result = RUN_ALL_TESTS();
    listeners.Release(&watchdog);
    return result;
}

#include "platform/vb/variant.h"

#include <QLocale>

namespace vb {

void PrintTo(const Variant &v, std::ostream *os) {
    *os << typeName(v).toStdString();
    if (v.isString())
        *os << " \"" << v.stringRef().toStdString() << '"';
    else if (v.isNumeric())
        *os << ' ' << QString::number(v.numericValue(), 'g', 17).toStdString();
    else if (v.isArray() && v.safeArray())
        *os << '(' << v.lBound() << " To " << v.uBound() << ')';
}

} // namespace vb
