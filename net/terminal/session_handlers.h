#pragma once
// The handler lists of a client or a server and how a network event reaches
// them: each event is one function posted to the main thread's queue, which
// runs the posted functions in order, so for one connection the connect
// comes first, then its packets, then its disconnect. A handler list is
// touched on the main thread only; an event runs the list as it was when the
// event began (a handler added meanwhile takes part from the next event on).
#include <functional>
#include <memory>
#include <vector>

namespace vek::int_network {

class Session;
class SendQuery;

using SessionHandler = std::function<void(const std::shared_ptr<Session>&)>;
using QueryHandler = std::function<void(const std::shared_ptr<SendQuery>&)>;

struct SessionHandlers {
    std::vector<SessionHandler> onConnect;
    std::vector<SessionHandler> onDisconnect;
    std::vector<QueryHandler> onRx;

    void clear() {
        onConnect.clear();
        onDisconnect.clear();
        onRx.clear();
    }
};

// Runs every handler of the copy in order.
template <class Handler, class Argument>
void runHandlers(std::vector<Handler> handlers, const Argument& argument) {
    for (const Handler& handler : handlers)
        handler(argument);
}

// Posts `task` to the main thread's queue.
void postToMainThread(std::function<void()> task);

}  // namespace vek::int_network
