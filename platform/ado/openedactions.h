#pragma once

#include "platform/ado/provider.h"

#include <cstdint>
#include <vector>

namespace ado {

class Connection;

// What one statement of a text of several gave, in the order they ran.
struct StatementResult {
    QString statement;          // its text, where the engine parts them
    std::int64_t affected = -1; // rows a write changed; -1 when it wrote none or is not told
    bool gaveRows = false;
    // The rows of a statement before the last, read whole (its rows had to
    // be read before the next statement ran); null for the rows the
    // recordset itself was opened on.
    RowsetPtr rows;
};

// A session that counts the rows changed by the last statement it opened as
// the source of a recordset and that gave no rows: an INSERT, UPDATE or
// DELETE run where rows were asked for leaves a closed recordset, and the
// user still wants to know what it touched.
class OpenedActionCounter {
public:
    virtual ~OpenedActionCounter();
    // -1 when that statement gave rows, changed none (a definition) or the
    // engine does not tell.
    virtual std::int64_t recordsAffectedByLastOpen() const { return m_lastOpenAffected; }
    // What each statement of the last text opened gave, when it held several
    // (empty for one); handed over once.
    std::vector<StatementResult> takeResultsOfLastOpen() { return std::move(m_lastOpenResults); }

protected:
    std::int64_t m_lastOpenAffected = -1;
    std::vector<StatementResult> m_lastOpenResults;
};

// The count of the connection's session; -1 where it keeps none or the
// connection is closed.
std::int64_t RecordsAffectedByLastOpen(const Connection &connection);
// The results of each statement of the last text the connection opened as a
// recordset's source, when it held several; taken once, empty otherwise.
std::vector<StatementResult> TakeResultsOfLastOpen(Connection &connection);

} // namespace ado
