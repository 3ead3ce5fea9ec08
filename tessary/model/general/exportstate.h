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

} // namespace tessary::Global
