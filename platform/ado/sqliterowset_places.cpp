// What reading the rows of a result keyed by their places costs the engine:
// a place the statement has passed, or one far ahead of it, is reached only
// by running the query again, which may take as long as the whole query (a
// costly expression on every row, a large sort). The time the engine took
// for the runs so far tells a read that keeps its caller waiting from one
// that does not.
#include "platform/ado/sqliterowset.h"

#include <algorithm>

namespace ado::sqlite {

namespace {

// A read that costs the engine less than this is at hand: the window shows
// its rows within a frame or two.
constexpr std::chrono::nanoseconds AtHandCost = std::chrono::milliseconds(30);
// Before anything was measured: so many steps on from where the statement
// stands are at hand, and a run from the start is not.
constexpr std::int64_t UnmeasuredNearSteps = 256;

} // namespace

bool SqliteRowset::readRunsQuery(const std::vector<RowKey> &keys) const {
    if (!m_positional)
        return false;
    // A file opened again starts the statement from its first row, and the
    // rows kept behind it go (followReopenedFile).
    const bool reopened = m_generation != m_database->generation;
    const std::int64_t at = reopened ? 0 : m_at;
    std::int64_t farthest = 0;
    bool back = false;
    for (const RowKey &key : keys) {
        if (m_early.count(key.id) || (!reopened && m_behind.count(key.id)))
            continue;
        farthest = std::max(farthest, key.id);
        back = back || key.id <= at;
    }
    if (farthest == 0)
        return false;
    const bool fromStart = back || at == 0;
    const std::int64_t steps = fromStart ? farthest : farthest - at;
    if (m_stepsTimed == 0 || m_firstStepTime.count() < 0)
        return fromStart || steps > UnmeasuredNearSteps;
    const std::chrono::nanoseconds perStep = m_stepsTime / m_stepsTimed;
    const std::chrono::nanoseconds cost =
        (fromStart ? m_firstStepTime : std::chrono::nanoseconds::zero()) + perStep * steps;
    return cost > AtHandCost;
}

} // namespace ado::sqlite
