/*
 * Both functions use a run-time cast to ask whether the connection's session is also an
 * OpenedActionCounter, and answer -1 or an empty list where it is not.
 */
#include "platform/ado/openedactions.h"

#include "platform/ado/connection.h"

namespace ado {

OpenedActionCounter::~OpenedActionCounter() = default;

std::int64_t RecordsAffectedByLastOpen(const Connection &connection) {
    // Tested first, so that session() is called only on an open connection.
    if (connection.State() != adStateOpen)
        return -1;
    if (const auto *counter = dynamic_cast<const OpenedActionCounter *>(&connection.session()))
        return counter->recordsAffectedByLastOpen();
    return -1;
}

std::vector<StatementResult> TakeResultsOfLastOpen(Connection &connection) {
    if (connection.State() != adStateOpen)
        return {};
    if (auto *counter = dynamic_cast<OpenedActionCounter *>(&connection.session()))
        return counter->takeResultsOfLastOpen();
    return {};
}

} // namespace ado
