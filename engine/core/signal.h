#pragma once
// A signal: one owner emits it, any number of slots are connected to it.
// Connecting gives a Connection handle; when the handle goes away the slot is
// disconnected, so a slot never outlives the object that connected it.
//
// Emitting calls the slots connected at that moment, in the order they were
// connected, outside the signal's lock: a slot may connect or disconnect
// slots (itself included) and may emit again. A slot disconnected while an
// emit runs is not called by that emit unless its call already began on
// another thread; owners that emit on one thread and disconnect on another
// must stop the emitting thread first.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> detach) : detach_(std::move(detach)) {}
    Connection(Connection&& other) noexcept : detach_(std::exchange(other.detach_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            detach_ = std::exchange(other.detach_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    bool connected() const { return bool(detach_); }

    void disconnect() {
        if (auto detach = std::exchange(detach_, nullptr))
            detach();
    }

private:
    std::function<void()> detach_;
};

template <class... Args>
class Signal {
public:
    using SlotFunction = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Destroying the signal disconnects every slot; their handles stay valid
    // and do nothing.
    ~Signal() {
        std::shared_ptr<const SlotList> gone;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->slots)
                for (const auto& slot : *state_->slots)
                    slot->connected = false;
            gone = std::move(state_->slots);
        }
        // The slots' functions end outside the lock: one may hold a handle
        // to another slot of this signal, whose detach takes the lock.
    }

    [[nodiscard]] Connection connect(SlotFunction function) {
        auto slot = std::make_shared<Slot>(std::move(function));
        std::shared_ptr<const SlotList> old;
        {
            std::lock_guard lock(state_->mutex);
            auto grown = std::make_shared<SlotList>();
            if (state_->slots)
                *grown = *state_->slots;
            grown->push_back(slot);
            old = std::exchange(state_->slots, std::move(grown));
        }
        std::weak_ptr<State> state = state_;
        std::weak_ptr<Slot> weakSlot = slot;
        return Connection([state, weakSlot] {
            const auto live = state.lock();
            const auto target = weakSlot.lock();
            if (!live || !target)
                return;
            std::shared_ptr<const SlotList> old;  // released after the lock, as in the destructor
            std::lock_guard lock(live->mutex);
            target->connected = false;
            if (!live->slots)
                return;
            auto kept = std::make_shared<SlotList>();
            kept->reserve(live->slots->size());
            for (const auto& slot : *live->slots)
                if (slot != target)
                    kept->push_back(slot);
            old = std::exchange(live->slots, kept->empty() ? nullptr : std::move(kept));
        });
    }

    // The list is copied on connect and disconnect, never here: an emit
    // only shares the current list, so emitting every frame or every turn
    // allocates nothing.
    void emit(Args... args) const {
        std::shared_ptr<const SlotList> current;
        {
            std::lock_guard lock(state_->mutex);
            current = state_->slots;
        }
        if (current)
            for (const auto& slot : *current)
                if (slot->connected)
                    slot->function(args...);
    }

    std::size_t slotCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->slots ? state_->slots->size() : 0;
    }

private:
    struct Slot {
        explicit Slot(SlotFunction f) : function(std::move(f)) {}
        SlotFunction function;
        std::atomic<bool> connected{true};
    };
    using SlotList = std::vector<std::shared_ptr<Slot>>;
    struct State {
        mutable std::mutex mutex;
        std::shared_ptr<const SlotList> slots;  // null while none is connected
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace engine
