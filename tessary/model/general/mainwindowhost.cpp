/*
 * Keeps one process-wide main window pointer, which is not owned here and starts null.
 */
#include "tessary/model/general/mainwindowhost.h"

namespace tessary {

namespace {
MainWindowHost *host = nullptr;
}

MainWindowHost::~MainWindowHost() = default;

MainWindowHost *gMainWindow() {
    return host;
}

void setGMainWindow(MainWindowHost *mainWindow) {
    host = mainWindow;
}

} // namespace tessary
