#pragma once

#include <functional>
#include <vector>

namespace tessary {

// Closing windows and connections asks every question first and acts only
// after the last answer, so that Cancel at any question leaves every window,
// record, text and connection as it was. An answer adds here what it chose
// to have done (a record saved or dropped, a record copy committed or rolled
// back, a connection's parameters written); the caller carries the plan out
// once everything is answered, and closes only then.
class ClosingPlan {
public:
    // False when the step could not be done (a save the database refused, a
    // file name not given): the close stops there, and nothing is closed.
    using Step = std::function<bool()>;

    void add(Step step);
    // The steps in the order they were added; false at the first that fails.
    bool carryOut();
    bool empty() const { return m_steps.empty(); }
    // True the first time a question about that subject is to be asked in
    // this plan: one thing reached by two ways of closing (a record copy
    // from a window of a connection into the same connection) is asked
    // about once.
    bool firstAsking(const void *subject);

private:
    std::vector<Step> m_steps;
    std::vector<const void *> m_asked;
};

} // namespace tessary
