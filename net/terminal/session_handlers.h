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

// A handler and who added it (null: nobody in particular), so that a script
// world that goes takes exactly its own handlers along.
template <class Handler>
struct OwnedHandler {
    template <class F>
    OwnedHandler(F function, const void* owner = nullptr) : handler(std::move(function)), owner(owner) {}

    Handler handler;
    const void* owner;
};

struct SessionHandlers {
    std::vector<OwnedHandler<SessionHandler>> onConnect;
    std::vector<OwnedHandler<SessionHandler>> onDisconnect;
    std::vector<OwnedHandler<QueryHandler>> onRx;

    void clear() {
        onConnect.clear();
        onDisconnect.clear();
        onRx.clear();
    }
    void removeOwnedBy(const void* owner) {
        const auto owned = [owner](const auto& entry) { return entry.owner == owner; };
        std::erase_if(onConnect, owned);
        std::erase_if(onDisconnect, owned);
        std::erase_if(onRx, owned);
    }
};

// Runs every handler of the copy in order.
template <class Handler, class Argument>
void runHandlers(std::vector<OwnedHandler<Handler>> handlers, const Argument& argument) {
    for (const OwnedHandler<Handler>& entry : handlers)
        entry.handler(argument);
}

// Posts `task` to the main thread's queue.
void postToMainThread(std::function<void()> task);

}  // namespace vek::int_network
