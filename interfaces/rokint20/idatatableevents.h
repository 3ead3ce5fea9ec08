#pragma once

#include "platform/com/event.h"

namespace RokInterface {

// The events of the data table that its host form handles, for hosts that
// reach the control by ProgID only. Implemented beside com::Object by the
// data table; found with com::query<IDataTableEvents>(object).
class IDataTableEvents {
public:
    virtual ~IDataTableEvents() = default;

    // Raised after the data table opened, requeried or was given a recordset
    // and built its columns (fRequeryWasOk).
    virtual com::Event<bool &> &AfterRequeryEvent() = 0;
    // Raised before the record marked for deleting goes (fCancel); a host
    // that sets the flag keeps the record.
    virtual com::Event<bool &> &BeforeDeleteRecordEvent() = 0;
};

} // namespace RokInterface
