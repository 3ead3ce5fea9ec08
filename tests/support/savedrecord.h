#pragma once

// The data table's save and delete as a host that waits for their end meets
// them: the call starts the engine's part, and the end comes back through
// the event loop (AfterUpdate, or the delete's continuation). These helpers
// wait for it with a generous limit, never for a fixed time.

#include "rok2/datatable/data/dvw.h"

#include <QTest>

namespace testsupport {

// SaveRecord until the save has ended: whether the record was written.
inline bool saveRecord(CorvaneVm2::dvw &table) {
    bool ended = false;
    bool written = false;
    const int handler = table.AfterUpdate.connect([&](bool &ok) {
        ended = true;
        written = ok;
    });
    const bool now = table.SaveRecord();
    if (table.Saving())
        (void)QTest::qWaitFor([&] { return ended; }, 120000);
    else
        written = now;
    table.AfterUpdate.disconnect(handler);
    return written;
}

// DeleteCurrentRecord until the delete has ended; its failure stays pending
// as the call leaves it.
inline void deleteRecord(CorvaneVm2::dvw &table) {
    bool ended = false;
    table.DeleteCurrentRecord([&](bool) { ended = true; });
    (void)QTest::qWaitFor([&] { return ended; }, 120000);
}

} // namespace testsupport
