#include "lua/srv/world_done_link.h"

#include <utility>

namespace lua::srv {
namespace {

// Lives inside the done callback: posts the drop when the callback is
// destroyed without having been called.
class DoneTicket {
public:
    DoneTicket(std::weak_ptr<WorldDoneLink> link, uint64_t id) : _link(std::move(link)), _id(id) {}
    DoneTicket(const DoneTicket&) = delete;
    DoneTicket& operator=(const DoneTicket&) = delete;
    ~DoneTicket() {
        if (_called)
            return;
        if (const std::shared_ptr<WorldDoneLink> link = _link.lock())
            link->post({_id, nullptr});
    }

    void call(const std::shared_ptr<vek::ClientQuery>& query) {
        if (_called || !query)
            return;
        _called = true;
        if (const std::shared_ptr<WorldDoneLink> link = _link.lock())
            link->post({_id, query});
    }

private:
    std::weak_ptr<WorldDoneLink> _link;
    uint64_t _id;
    bool _called = false;
};

}  // namespace

vek::ClientQuery::DoneFunction WorldDoneLink::makeDone(uint64_t id) {
    auto ticket = std::make_shared<DoneTicket>(weak_from_this(), id);
    return [ticket](const std::shared_ptr<vek::ClientQuery>& query) { ticket->call(query); };
}

void WorldDoneLink::post(Arrival arrival) {
    Receiver receiver;
    {
        std::lock_guard lock(_mutex);
        if (!_open)
            return;
        // Drops always wait: one may come from inside the world's own
        // garbage collection, which is no place to touch its registry.
        if (!_immediate || !arrival.query) {
            _queue.push_back(std::move(arrival));
            return;
        }
        receiver = _immediate;
    }
    receiver(arrival);
}

std::deque<WorldDoneLink::Arrival> WorldDoneLink::take() {
    std::lock_guard lock(_mutex);
    return std::exchange(_queue, {});
}

void WorldDoneLink::close() {
    std::deque<Arrival> dropped;
    std::lock_guard lock(_mutex);
    _open = false;
    _immediate = nullptr;
    dropped.swap(_queue);
}

}  // namespace lua::srv
