#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace com {

// An event of an object: handlers connected by its holders, raised
// synchronously; arguments are passed by reference, so that a handler can
// change them and the raiser reads what the last handler left.
template <class... Args> class Event {
public:
    using Handler = std::function<void(Args &...)>;

    int connect(Handler handler) {
        m_handlers.push_back({++m_lastId, std::make_shared<Handler>(std::move(handler))});
        return m_lastId;
    }
    void disconnect(int id) {
        std::erase_if(m_handlers, [id](const Entry &e) { return e.id == id; });
    }
    void disconnectAll() { m_handlers.clear(); }
    bool isConnected() const { return !m_handlers.empty(); }

    void raise(Args &...args) const {
        // A handler may connect or disconnect others while it runs.
        const auto snapshot = m_handlers;
        for (const Entry &e : snapshot)
            (*e.handler)(args...);
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> m_handlers;
    int m_lastId = 0;
};

} // namespace com
