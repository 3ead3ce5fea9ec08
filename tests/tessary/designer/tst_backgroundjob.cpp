// The record copy's background job: jobs run one after the other on a
// thread of their own, and what a job throws comes back to whoever waits.
#include "tessary/designer/export/backgroundjob.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(BackgroundJob, JobsRunInOrderOffTheCallersThreadAndTheirErrorsComeBack) {
    tessary::BackgroundJob job;
    EXPECT_FALSE(job.wait()) << "nothing started";

    std::vector<int> ran;
    std::thread::id where;
    for (int i = 0; i < 100; ++i)
        job.start([&, i] {
            ran.push_back(i);
            where = std::this_thread::get_id();
        });
    EXPECT_FALSE(job.wait());
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ran[std::size_t(i)], i);
    EXPECT_NE(where, std::this_thread::get_id());

    job.start([] { throw std::runtime_error("refused"); });
    const std::exception_ptr error = job.wait();
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "refused");
    }
    EXPECT_FALSE(job.wait()) << "an error is handed over once";

    // A job still running when the owner goes is finished first.
    bool finished = false;
    {
        tessary::BackgroundJob last;
        last.start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

} // namespace
