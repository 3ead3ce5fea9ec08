/*
 * Carries run-time errors as VbError exceptions and records them in an error object that each
 * thread has for itself. raiseError only throws; the error object is filled when a handler calls
 * takeCurrentException, whereas ErrObject::Raise fills its own object and then throws. runStep
 * joins the two sides: it runs a step, records what was thrown and lets a callback choose between
 * retrying, going on and leaving.
 */
#include "platform/vb/err.h"

#include <QHash>

namespace vb {

VbError::VbError(ErrInfo info) : m_info(std::move(info)) {
    // Reads m_info because info has already been moved from.
    m_what = (QString::number(m_info.number) + QStringLiteral(": ") + m_info.description).toUtf8();
}

ErrObject &Err() {
    thread_local ErrObject err;
    return err;
}

QString standardErrorText(std::int32_t number) {
    static const QHash<std::int32_t, const char *> texts = {
        {3, "Return without GoSub"},
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {18, "User interrupt occurred"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {57, "Device I/O error"},
        {70, "Permission denied"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {91, "Object variable or With block variable not set"},
        {94, "Invalid use of Null"},
        {380, "Invalid property value"},
        {424, "Object required"},
        {429, "ActiveX component can't create object"},
        {438, "Object doesn't support this property or method"},
        {440, "Automation error"},
        {445, "Object doesn't support this action"},
        {449, "Argument not optional"},
        {450, "Wrong number of arguments or invalid property assignment"},
        {457, "This key is already associated with an element of this collection"},
    };
    auto it = texts.constFind(number);
    // An unlisted number gives an empty text, which Raise and raiseError take as the sign to use
    // their general description.
    return it == texts.cend() ? QString() : QString::fromLatin1(it.value());
}

// Changes the number alone; description and source keep their earlier values.
void ErrObject::setNumber(std::int32_t number) {
    m_info.number = number;
}

void ErrObject::Clear() {
    m_info = ErrInfo{};
    m_lastDllError = 0;
}

void ErrObject::Raise(std::int32_t number, const QString &source, const QString &description,
                      const QString &helpFile, std::int32_t helpContext) {
    ErrInfo info;
    info.number = number;
    info.source = source;
    info.description = description.isEmpty() ? standardErrorText(number) : description;
    if (info.description.isEmpty())
        info.description = QStringLiteral("Application-defined or object-defined error");
    info.helpFile = helpFile;
    info.helpContext = helpContext;
    // Stored before the throw, which moves info away and ends the function.
    m_info = info;
    throw VbError(std::move(info));
}

// Never returns normally, and callers rely on that to stop at a failed check. It leaves Err()
// untouched.
void raiseError(std::int32_t number, const QString &description, const QString &source,
                const QString &helpFile, std::int32_t helpContext) {
    ErrInfo info;
    info.number = number;
    info.description = description.isEmpty() ? standardErrorText(number) : description;
    if (info.description.isEmpty())
        info.description = QStringLiteral("Application-defined or object-defined error");
    info.source = source;
    info.helpFile = helpFile;
    info.helpContext = helpContext;
    throw VbError(std::move(info));
}

void takeCurrentException() {
    try {
        // Rethrows the exception being handled to sort it by type, so this may only be called from
        // within a catch block; without a current exception the program is terminated.
        throw;
    } catch (const VbError &e) {
        Err().set(e.info());
    } catch (const std::bad_alloc &) {
        // This handler has to precede the one for std::exception, from which bad_alloc derives;
        // otherwise running out of memory would be reported as 440 instead of 7.
        Err().set(ErrInfo{7, standardErrorText(7), {}, {}, 0});
    } catch (const std::exception &e) {
        Err().set(ErrInfo{440, QString::fromUtf8(e.what()), {}, {}, 0});
    } catch (...) {
        Err().set(ErrInfo{440, standardErrorText(440), {}, {}, 0});
    }
}

// Reads the details without touching Err(). The pointer must hold an exception; anything but a
// VbError yields the caller's substitute.
ErrInfo errorInfoOf(const std::exception_ptr &error, const ErrInfo &otherwise) {
    try {
        std::rethrow_exception(error);
    } catch (const VbError &e) {
        return e.info();
    } catch (...) {
        return otherwise;
    }
}

StepResult runStep(const std::function<void()> &step, const std::function<ErrorAnswer()> &onError) {
    for (;;) {
        try {
            step();
            return StepResult::Ok;
        } catch (...) {
            takeCurrentException();
        }
        // The callback runs after the catch block has ended, with the error already in Err(). An
        // exception it throws itself leaves runStep.
        switch (onError()) {
        case ErrorAnswer::Retry:
            Err().Clear();
            // Continues the outer loop and runs the step again from its beginning, with no limit
            // on the attempts.
            continue;
        case ErrorAnswer::GoOn:
            Err().Clear();
            return StepResult::GoOn;
        case ErrorAnswer::Leave:
            // Err() is not cleared here, so the caller can still read the error after leaving.
            return StepResult::Leave;
        }
    }
}

} // namespace vb
