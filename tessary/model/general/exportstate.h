#pragma once

#include <functional>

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

// Asked before a table window closes (by the user, by the program or at
// Quit): a finished copy from it that waits for Commit or Roll back is
// committed or rolled back as the user chooses; false when the user cancels,
// and the window stays. Set by the record copy window while it is loaded.
void setExportSettle(std::function<bool(const void *source)> handler);
bool ExportSettle(const void *source);

} // namespace tessary::Global
