#pragma once

// The number of the run-time error a call raises (0 when it raises none),
// and its description when asked for.

#include "platform/vb/err.h"

#include <QString>

#include <cstdint>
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
