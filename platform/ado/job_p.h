#pragma once

// The state of a job, shared by its handle, the thread that runs it, the
// thread that asks the engine to stop it and the connection. Not API.
#include "platform/ado/error.h"
#include "platform/ado/job.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace ado {

class Connection;
class ThreadPost;
class ConnectionGate;
class Session;

struct JobPrivate {
    // Fixed by Connection::start before the job's thread starts.
    Connection *connection = nullptr;
    std::shared_ptr<Session> session;
    std::shared_ptr<ConnectionGate> gate;
    std::function<void()> work;
    std::function<void(std::exception_ptr)> done;
    std::function<bool()> alive; // the caller's context still lives
    // On the starting thread, where the job ends; deleted (later) by the
    // ending under the lock, so that another thread holding the lock may
    // still post to it.
    ThreadPost *receiver = nullptr;
    int flags = JobReads;
    int giveUpAfter = 5000; // milliseconds after a cancel
    bool inTransaction = false;
    std::uint64_t transactionSerial = 0;

    // Waiting -> Working -> Ended, or GivenUp from either of the first two
    // (the connection let the job's thread go; nothing of the job reaches
    // the connection from then on).
    enum class Phase { Waiting, Working, Ended, GivenUp };
    mutable std::mutex mutex;
    Phase phase = Phase::Waiting;
    bool cancelled = false;
    bool cancelThreadStarted = false;
    // The engine made a write that stands (Connection::jobWrote): a cancel
    // is too late from then on.
    bool written = false;
    std::atomic<bool> cancelHeard{false}; // cancelled, read without the lock

    // Between the job's thread marking its engine calls cancellable and its
    // end: the cancel's thread asks the engine only then, never once the
    // session may be running another job's statement.
    std::mutex engineMutex;
    bool inEngine = false;

    // What the job's thread leaves for the connection, taken over on the
    // starting thread once the job has ended (never both at once).
    std::exception_ptr result;
    std::vector<ErrorRecord> errors;
    bool errorsRecorded = false;
    bool transactionEnded = false;
    QString endedCause;
};

namespace jobthreads {
// Counts the threads of the data layer that may wait on an engine.
void started();
void ended();
} // namespace jobthreads

} // namespace ado
