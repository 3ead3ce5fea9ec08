#pragma once

// The number of the run-time error a call raises (0 when it raises none),
// and its description when asked for.

#include "platform/vb/err.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

inline std::int32_t errorOf(const std::function<void()> &call, QString *description = nullptr) {
    try {
        call();
    } catch (const vb::VbError &e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

// The number of the run-time error a failure handed to a job's end carries
// (0 for none, -1 for a failure that is no run-time error).
inline std::int32_t errorOf(const std::exception_ptr &failure) {
    if (!failure)
        return 0;
    try {
        std::rethrow_exception(failure);
    } catch (const vb::VbError &e) {
        return e.number();
    } catch (...) {
    }
    return -1;
}
