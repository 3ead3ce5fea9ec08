#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/connection.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"

namespace ado {
class Recordset;
}

// Small helpers over the data layer that the controls share.
namespace basAdoSupport {

// The value kind the library uses for values of a field of this type.
std::int32_t AdoTypeToVarType(std::int32_t type);

// Searches by a criterion in the syntax of recordset Find: 0 first, 1
// previous, 2 next, 3 last. True when a matching record became current;
// when none did, the record that was current stays current, also after next
// on the last record or previous on the first. Never raises.
// A refused search (a criterion the recordset cannot read) is false like
// any other; with `refused` given, the error it raised is put there for a
// caller that reports it.
bool FindRecord(const std::shared_ptr<ado::Recordset> &rs, const QString &criteria, int direction,
                vb::ErrInfo *refused = nullptr);

// True when the connection is set and its Errors collection is not empty.
bool HasErrors(const ado::ConnectionPtr &conn);

} // namespace basAdoSupport
