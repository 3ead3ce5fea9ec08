/*
 * Holds the state number of the record copy and two handlers through which other code reaches the
 * copy without depending on its window; setting an empty handler switches that path off.
 */
#include "tessary/model/general/exportstate.h"

namespace tessary::Global {

namespace {
int exportState = 0;
std::function<void()> &newNodeHandler() {
    static std::function<void()> handler;
    return handler;
}
ExportAskToCloseFn &askHandler() {
    static ExportAskToCloseFn handler;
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

void setExportAskToClose(ExportAskToCloseFn handler) {
    askHandler() = std::move(handler);
}

bool ExportAskToClose(const void *source, const void *destination, ClosingPlan &plan) {
    // With no handler set there is nothing to ask, and closing may go on.
    return !askHandler() || askHandler()(source, destination, plan);
}

} // namespace tessary::Global
