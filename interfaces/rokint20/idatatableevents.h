#pragma once

#include "platform/com/event.h"

#include <QString>

#include <cstdint>
#include <functional>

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
    // Raised when a Refresh that went on in the background (it returned
    // before the open ended) has ended: the number and description of its
    // failure, 0 when the table opened.
    virtual com::Event<std::int32_t &, QString &> &RefreshEndedEvent() = 0;
    // Raised when a save of the edited record has ended (fUpdateWasOk), also
    // one that SaveRecord started and returned from before it ended.
    virtual com::Event<bool &> &AfterUpdateEvent() = 0;
    // Raised when the delete of the record marked for deleting has ended
    // (fDeleteRecordWasOk), also one that DeleteMarked started.
    virtual com::Event<bool &> &AfterDeleteRecordEvent() = 0;

    // What the host reads from the engine for what the table shows (the
    // lookups of its columns): `prepare` is called on the window's thread
    // once each refresh has read its rows, and returns that reading (or
    // nothing); the refresh runs it as part of its own work, off the
    // window's thread when the refresh runs in the background, before it
    // raises AfterRequery, where the host only shows what was read.
    using ShowReading = std::function<std::function<void()>()>;
    virtual void setShowReading(ShowReading prepare) = 0;
};

} // namespace RokInterface
