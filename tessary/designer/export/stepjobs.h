#pragma once

#include "platform/ado/connection.h"

#include <exception>
#include <functional>
#include <memory>

namespace tessary {

// The engine work of one of the record copy's steps: reading the source
// and sending to the destination, each part a job of its own connection
// (ado::Connection::start), both at once where they are two connections,
// so that the window's thread waits for neither. The step's end comes back
// to the thread that started it, once every part has ended, as a
// continuation of its event loop. What the parts use is theirs (held by
// their work), so that the owner may go while they run.
class StepJobs {
public:
    struct Part {
        // None: the work (if any) needs no engine and runs where the step
        // starts.
        ado::ConnectionPtr connection;
        std::function<void()> work; // none: no such part
        int flags = ado::JobReads;
    };
    // How each part ended: null when it ran to its end (or was not given).
    using Done = std::function<void(std::exception_ptr first, std::exception_ptr second)>;

    StepJobs() = default;
    // Cancels what still runs; its end is dropped.
    ~StepJobs();
    StepJobs(const StepJobs &) = delete;
    StepJobs &operator=(const StepJobs &) = delete;

    // Starts the parts given; the two must be on different connections.
    // Raises what ado::Connection::start raises (adErrStillExecuting: a
    // connection is busy) having left nothing running. done always comes
    // from the event loop, never from inside start.
    void start(Part first, Part second, Done done);
    // Parts that have not ended yet (their end not yet handed back).
    bool running() const;
    // Asks every part that runs to stop; never waits.
    void cancel();

private:
    struct Run;
    std::shared_ptr<Run> m_run;
};

} // namespace tessary
