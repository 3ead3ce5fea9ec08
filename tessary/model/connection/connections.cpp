#include "tessary/model/connection/connections.h"

#include "tessary/model/dialect/coconnection.h"

namespace tessary {

std::vector<ado::ConnectionPtr> &gConnections() {
    static std::vector<ado::ConnectionPtr> connections;
    return connections;
}

std::vector<std::shared_ptr<COConnection>> &gCOConnections() {
    static std::vector<std::shared_ptr<COConnection>> companions;
    return companions;
}

ado::ConnectionPtr connectionAt(int index) {
    const auto &a = gConnections();
    return index >= 1 && index < int(a.size()) ? a[std::size_t(index)] : nullptr;
}

std::shared_ptr<COConnection> companionAt(int index) {
    const auto &a = gCOConnections();
    return index >= 1 && index < int(a.size()) ? a[std::size_t(index)] : nullptr;
}

} // namespace tessary
