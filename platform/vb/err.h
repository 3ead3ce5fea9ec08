#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

namespace vb {

// The fields of a run-time error.
struct ErrInfo {
    std::int32_t number = 0;
    QString description;
    QString source;
    QString helpFile;
    std::int32_t helpContext = 0;
    bool operator==(const ErrInfo &) const = default;
};

// A run-time error raised to the caller. Handlers catch it and make it the
// pending error with Err().set().
class VbError : public std::exception {
public:
    explicit VbError(ErrInfo info);
    const ErrInfo &info() const { return m_info; }
    std::int32_t number() const { return m_info.number; }
    const QString &description() const { return m_info.description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    ErrInfo m_info;
    QByteArray m_what;
};

// The pending run-time error of the calling thread.
class ErrObject {
public:
    std::int32_t Number() const { return m_info.number; }
    void setNumber(std::int32_t number);
    const QString &Description() const { return m_info.description; }
    void setDescription(const QString &text) { m_info.description = text; }
    const QString &Source() const { return m_info.source; }
    void setSource(const QString &text) { m_info.source = text; }
    const QString &HelpFile() const { return m_info.helpFile; }
    void setHelpFile(const QString &file) { m_info.helpFile = file; }
    std::int32_t HelpContext() const { return m_info.helpContext; }
    void setHelpContext(std::int32_t context) { m_info.helpContext = context; }
    std::int32_t LastDllError() const { return m_lastDllError; }
    void setLastDllError(std::int32_t code) { m_lastDllError = code; }

    void Clear();
    // Makes the error pending and raises it to the caller; empty arguments
    // take the standard text of the number.
    [[noreturn]] void Raise(std::int32_t number, const QString &source = {},
                            const QString &description = {}, const QString &helpFile = {},
                            std::int32_t helpContext = 0);

    const ErrInfo &info() const { return m_info; }
    void set(const ErrInfo &info) { m_info = info; }

private:
    ErrInfo m_info;
    std::int32_t m_lastDllError = 0;
};

ErrObject &Err();

// The standard text of a run-time error number ("" when it has none).
QString standardErrorText(std::int32_t number);

// Raises a run-time error to the caller without touching the pending error of
// the thread until a handler takes it.
[[noreturn]] void raiseError(std::int32_t number, const QString &description = {},
                             const QString &source = {}, const QString &helpFile = {},
                             std::int32_t helpContext = 0);

// Takes the exception in flight (inside a catch block) as the pending error:
// a VbError with its fields, anything else as an automation error (440).
void takeCurrentException();

// What an exception handed over from elsewhere (the end of a job) says, as
// an error's fields: a VbError's own, anything else `otherwise`.
ErrInfo errorInfoOf(const std::exception_ptr &error, const ErrInfo &otherwise);

// Runs one step with errors ignored: a failure becomes the pending error and
// the caller goes on. Returns true when the step succeeded.
template <class F> bool resumeNext(F &&step) {
    try {
        std::forward<F>(step)();
        return true;
    } catch (...) {
        takeCurrentException();
        return false;
    }
}

// The answers of an error report: leave the procedure, retry the failed
// statement, or go on after it.
enum class ErrorAnswer : int { Leave = 3, Retry = 4, GoOn = 5 };

// Runs one statement under a handler that asks what to do when it fails.
// Retry runs the statement again; GoOn and Leave are returned to the caller,
// which decides whether to continue the procedure. Ok when the step succeeded.
enum class StepResult { Ok, GoOn, Leave };
StepResult runStep(const std::function<void()> &step, const std::function<ErrorAnswer()> &onError);

} // namespace vb
