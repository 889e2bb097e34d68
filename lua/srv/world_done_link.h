#pragma once
// Carries the done calls of one script world's queries from the client,
// which finishes queries on the main thread, to the thread that owns the
// world's Lua state. A done callback made for the world holds only the link
// and a number: the Lua function stays with the world, so a callback that
// outlives the world (kept by a query a script still holds) calls nothing
// and releases nothing of a closed state.
//
// The main world takes its calls at once (it runs on the main thread); a
// script-thread world finds them queued at its next call into srv. Drops
// always wait for the world's next call. A closed link drops whatever
// reaches it.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "net/backoffice/client_query.h"

namespace lua::srv {

class WorldDoneLink : public std::enable_shared_from_this<WorldDoneLink> {
public:
    // One arrival: the query of done function `id` has its result; a null
    // query says that the done function was dropped uncalled.
    struct Arrival {
        uint64_t id = 0;
        std::shared_ptr<vek::ClientQuery> query;
    };
    using Receiver = std::function<void(const Arrival&)>;

    // With a receiver, arrivals are handed to it at once on the posting
    // thread (the main world); without, they wait for take().
    explicit WorldDoneLink(Receiver immediate = {}) : _immediate(std::move(immediate)) {}

    // The done callback of function `id`: posts the query when the client
    // calls it, and the drop when it is destroyed uncalled.
    vek::ClientQuery::DoneFunction makeDone(uint64_t id);

    void post(Arrival arrival);
    // The queued arrivals, oldest first (script-thread worlds).
    std::deque<Arrival> take();
    // From now on nothing is queued or handed on.
    void close();

private:
    std::mutex _mutex;
    bool _open = true;
    Receiver _immediate;
    std::deque<Arrival> _queue;
};

}  // namespace lua::srv
