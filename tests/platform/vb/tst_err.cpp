/*
 * Checks the pending error that Err() holds and the helpers that run code against it. A raised
 * error is both thrown and recorded, and the record outlives the catch. It also outlives a test on
 * the same thread, so the tests clear it before they start and when they finish.
 */
#include "platform/vb/err.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vb;

TEST(Err, RaiseFillsTheStandardTextAndIsPending) {
    Err().Clear();
    try {
        Err().Raise(9);
        FAIL();
    } catch (const VbError &e) {
        EXPECT_EQ(e.number(), 9);
        EXPECT_EQ(e.description(), QStringLiteral("Subscript out of range"));
    }
    EXPECT_EQ(Err().Number(), 9);
    Err().Clear();
    EXPECT_EQ(Err().info(), ErrInfo{});
}

TEST(Err, IsPerThread) {
    Err().Clear();
    Err().setNumber(5);
    int other = -1;
    // Starting from -1 shows that the thread really wrote its 0, and join() makes it safe to read.
    std::thread([&] { other = Err().Number(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(Err().Number(), 5);
    Err().Clear();
}

TEST(Err, ResumeNextTakesTheFailureAsPendingAndGoesOn) {
    Err().Clear();
    int steps = 0;
    EXPECT_FALSE(resumeNext([&] {
        ++steps;
        raiseError(13, {}, QStringLiteral("src"));
    }));
    // A later success returns true but leaves the earlier error 13 pending.
    EXPECT_TRUE(resumeNext([&] { ++steps; }));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(Err().Number(), 13);
    EXPECT_EQ(Err().Source(), QStringLiteral("src"));
    // An exception that is not a VbError is caught too and recorded as 440.
    EXPECT_FALSE(resumeNext([] { throw std::runtime_error("boom"); }));
    EXPECT_EQ(Err().Number(), 440);
    Err().Clear();
}

// With the answers Retry and GoOn, the step fails twice and is given up after two runs.
TEST(Err, RunStepRetriesGoesOnOrLeaves) {
    struct Case {
        std::vector<ErrorAnswer> answers; // one per failure
        int failures;                     // how often the step fails before it works
        StepResult expected;
        int expectedRuns;
    } cases[] = {
        {{}, 0, StepResult::Ok, 1},
        {{ErrorAnswer::Retry, ErrorAnswer::Retry}, 2, StepResult::Ok, 3},
        {{ErrorAnswer::Retry, ErrorAnswer::GoOn}, 5, StepResult::GoOn, 2},
        {{ErrorAnswer::Leave}, 5, StepResult::Leave, 1},
    };
    for (const Case &c : cases) {
        Err().Clear();
        int runs = 0;
        std::size_t asked = 0;
        const StepResult r = runStep(
            [&] {
                if (runs++ < c.failures)
                    raiseError(5);
            },
            [&] {
                EXPECT_EQ(Err().Number(), 5) << "the failure is pending while asking";
                // at() throws if runStep asks more often than the case has answers; the check on
                // asked catches too few questions.
                return c.answers.at(asked++);
            });
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(runs, c.expectedRuns);
        EXPECT_EQ(asked, c.answers.size());
    }
    Err().Clear();
}
