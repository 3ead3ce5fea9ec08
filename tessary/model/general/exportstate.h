#pragma once

#include <functional>

namespace tessary {
class ClosingPlan;
}

namespace tessary::Global {

// The state of the record copy: 0 none, 1 defining the destination, 2
// blocked while the table designer defines it, 3 running, 4 paused, 5 paused
// on a bad record, 6 resumed, 7 waiting for Commit or Roll back.
int ExportState();
void setExportState(int state);

// Told of a node click in the tree while the record copy waits for its
// destination (state 1): it takes the selection as the destination. Set by
// the record copy window while it is loaded.
void setExportNewNode(std::function<void()> handler);
void ExportNewNode();

// Asked before windows or connections close (a table window by the user or
// the program, File > Close, Quit): a record copy that would be lost with
// them, paused or finished and waiting for Commit, asks whether to commit it
// or roll it back, the answer going into the plan; false when the user
// cancels. It concerns the copy from the table window source, or into the
// connection destination; both null: any copy. Set by the record copy window
// while it is loaded.
using ExportAskToCloseFn =
    std::function<bool(const void *source, const void *destination, ClosingPlan &plan)>;
void setExportAskToClose(ExportAskToCloseFn handler);
bool ExportAskToClose(const void *source, const void *destination, ClosingPlan &plan);

} // namespace tessary::Global
