#include "tessary/designer/export/stepjobs.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/vb/err.h"

#include <QObject>
#include <QTimer>

namespace tessary {

struct StepJobs::Run {
    ado::JobPtr jobs[2];
    std::exception_ptr errors[2];
    int left = 0;
    bool over = false; // the end was handed back (or dropped)
    Done done;
};

StepJobs::~StepJobs() {
    if (!m_run)
        return;
    m_run->done = nullptr;
    m_run->over = true;
    cancel();
}

void StepJobs::start(Part first, Part second, Done done) {
    auto run = std::make_shared<Run>();
    run->done = std::move(done);
    // The end is handed back once the last part has ended and start has
    // returned (the count holds one for start itself).
    run->left = 1;
    // The end comes on an event of its own, never inside the job's own
    // ending, so that what it does (a question to the user) finds the
    // connections settled.
    const auto release = [run] {
        if (--run->left > 0)
            return;
        QTimer::singleShot(0, [run] {
            if (run->over)
                return;
            run->over = true;
            if (const Done done = std::exchange(run->done, nullptr))
                done(run->errors[0], run->errors[1]);
        });
    };
    const auto ended = [run, release](int i, std::exception_ptr error) {
        run->errors[i] = error;
        run->jobs[i] = nullptr;
        release();
    };
    Part *parts[2] = {&first, &second};
    // A busy connection refuses the step before any part starts: a part
    // started first would otherwise run (its work may begin at once) before
    // the other's refusal could stop it.
    for (const Part *part : parts)
        if (part->work && part->connection &&
            (part->connection->job() || part->connection->runsInBackground()))
            vb::raiseError(ado::adErrStillExecuting, ado::adoErrorText(ado::adErrStillExecuting),
                           QStringLiteral("ADODB.Connection"));
    for (int i = 0; i < 2; ++i) {
        Part &part = *parts[i];
        if (!part.work)
            continue;
        ++run->left;
        if (!part.connection) {
            std::exception_ptr error;
            try {
                part.work();
            } catch (...) {
                error = std::current_exception();
            }
            run->errors[i] = error;
            --run->left;
            continue;
        }
        try {
            run->jobs[i] = part.connection->start(
                std::move(part.work), [ended, i](std::exception_ptr error) { ended(i, error); },
                static_cast<const QObject *>(nullptr), part.flags);
        } catch (...) {
            // The part started before goes, and its end with it.
            run->done = nullptr;
            run->over = true;
            for (const ado::JobPtr &job : run->jobs)
                if (job)
                    job->cancel();
            throw;
        }
    }
    m_run = run;
    // start's own count, so that an end never comes from inside start.
    release();
}

bool StepJobs::running() const {
    return m_run && !m_run->over;
}

void StepJobs::cancel() {
    if (!m_run)
        return;
    for (const ado::JobPtr &job : m_run->jobs)
        if (job)
            job->cancel();
}

} // namespace tessary
