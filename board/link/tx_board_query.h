#pragma once
// One request to the game board: a record (type, payload length, payload)
// that travels in one packet, and the payload of the record that answered
// it. Always held through std::shared_ptr; its state, reply and callback
// are guarded by the board mutex of its owner.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace board {

class TX_Board;

class TX_BoardQuery {
public:
    enum State : uint8_t { kNew = 0, kQueued = 1, kSent = 2, kDone = 3 };
    using Callback = std::function<void(const TX_BoardQuery&)>;

    TX_BoardQuery(TX_Board* owner, uint8_t type, std::vector<uint8_t> payload, float progress = -1.0f);

    // True for a password command (type 5), a register read, and a write of
    // register 1 or 4 (type 7): the board answers these with a record of
    // their type. Other queries are done once their packet is answered.
    bool expectsReply() const;
    // Queued or sent, read under the owner's board mutex.
    bool isBusy() const;
    // The state as last stored; for readers that hold the board mutex.
    State state() const { return _state; }

    const std::vector<uint8_t>& request() const { return _request; }
    // The answering record's payload; empty until then.
    const std::vector<uint8_t>& reply() const { return _reply; }
    float progress() const { return _progress; }
    TX_Board* owner() const { return _owner; }

private:
    friend class TX_Board;

    TX_Board* _owner;
    State _state = kNew;
    std::vector<uint8_t> _request;
    std::vector<uint8_t> _reply;
    float _progress;
    Callback _callback;
};

using spTX_BoardQuery = std::shared_ptr<TX_BoardQuery>;

}  // namespace board
