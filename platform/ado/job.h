#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace ado {

struct JobPrivate;

// One thing a user does on a connection (an open, a save, a statement, a
// commit), run on a thread of its own by Connection::start however many
// engine calls it makes, while the thread that started it goes on with its
// event loop. The job owns its cancel from its start to its end.
class Job : public std::enable_shared_from_this<Job> {
public:
    ~Job();
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    // Asks the job to stop; never waits, safe from any thread. True when
    // heard, which it is until the job's work has ended: before the work
    // has reached the engine it never does; while a statement runs, the
    // engine is asked to stop it (from a thread of its own, as that may
    // wait on the network); between two of its calls the next one is not
    // made. A job heard cancelled ends with adErrOperationCancelled and
    // never as if it had run; only a job that writes (JobWrites) and whose
    // last statement the engine ended before the cancel reached it ends as
    // it did. False once the work has ended (the job ends as it did) or was
    // given up, and after such a write: the job then still stops what it
    // would read back, and is given up when its server does not answer.
    bool cancel();
    // The job's work has not ended yet, and the job was not given up.
    bool running() const;
    // A cancel was heard.
    bool cancelRequested() const;

private:
    friend class Connection;
    Job();
    std::unique_ptr<JobPrivate> d;
};
using JobPtr = std::shared_ptr<Job>;

// Flags of Connection::start.
enum JobFlags {
    JobReads = 0,
    // The work writes: a cancel that comes after the engine ended its last
    // statement leaves the job ending as it did (the write was made).
    JobWrites = 1,
};

// For the program's end: the threads of the data layer that may still be
// inside an engine (jobs, their cancels, fetch threads) once every window
// and connection is gone. Waits at most `limit` for them to end; true when
// none is left. A program that gets false ends at once without running
// its static destructors (std::_Exit), as a thread still inside an engine
// that does not answer would otherwise meet the driver's globals going.
bool waitForEngineThreads(std::chrono::milliseconds limit);
// How many such threads run now.
int engineThreads();

} // namespace ado
