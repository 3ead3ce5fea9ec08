#pragma once

#include <functional>
#include <memory>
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
    // What a step that ends later hands on, once: as a Step returns.
    using Then = std::function<void(bool)>;
    // A step whose end comes from the event loop (a record the engine
    // writes while the window goes on answering): it calls its Then once,
    // at once or later, never inside an event loop of its own.
    using LaterStep = std::function<void(Then)>;

    void add(Step step);
    void addLater(LaterStep step);
    // The steps in the order they were added, each once the one before has
    // ended; done(false) at the first that fails, done(true) after the last.
    // Returns as soon as a step waits: done then follows from the event
    // loop, and the caller's handler has long returned.
    void carryOut(Then done);
    // For callers that cannot go on later: true when every step ended at
    // once and did what it should. A step that waits counts as not done:
    // the caller stops, and the step goes on by itself (the window says it
    // saves, and the user gives the command again once it has).
    bool carryOut();
    bool empty() const { return m_steps.empty(); }
    // True the first time a question about that subject is to be asked in
    // this plan: one thing reached by two ways of closing (a record copy
    // from a window of a connection into the same connection) is asked
    // about once.
    bool firstAsking(const void *subject);

private:
    static void carryOutFrom(std::shared_ptr<std::vector<LaterStep>> steps, std::size_t next,
                             Then done);

    std::vector<LaterStep> m_steps;
    std::vector<const void *> m_asked;
};

} // namespace tessary
