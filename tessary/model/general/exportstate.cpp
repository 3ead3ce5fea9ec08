#include "tessary/model/general/exportstate.h"

namespace tessary::Global {

namespace {
int exportState = 0;
std::function<void()> &newNodeHandler() {
    static std::function<void()> handler;
    return handler;
}
std::function<bool(const void *)> &settleHandler() {
    static std::function<bool(const void *)> handler;
    return handler;
}
} // namespace

int ExportState() {
    return exportState;
}

void setExportState(int state) {
    exportState = state;
}

void setExportNewNode(std::function<void()> handler) {
    newNodeHandler() = std::move(handler);
}

void ExportNewNode() {
    if (newNodeHandler())
        newNodeHandler()();
}

void setExportSettle(std::function<bool(const void *)> handler) {
    settleHandler() = std::move(handler);
}

bool ExportSettle(const void *source) {
    return !settleHandler() || settleHandler()(source);
}

} // namespace tessary::Global
