#pragma once

#include <cstdint>

namespace ado {

class Connection;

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

protected:
    std::int64_t m_lastOpenAffected = -1;
};

// The count of the connection's session; -1 where it keeps none or the
// connection is closed.
std::int64_t RecordsAffectedByLastOpen(const Connection &connection);

} // namespace ado
