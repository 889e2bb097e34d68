/*
 * Packs a request into its record and tells from the record's own bytes whether an answering
 * record must be awaited.
 */
#include "board/link/tx_board_query.h"

#include <mutex>

#include "board/link/board_packet.h"
#include "board/link/tx_board.h"

namespace board {

TX_BoardQuery::TX_BoardQuery(TX_Board* owner, uint8_t type, std::vector<uint8_t> payload, float progress)
    : _owner(owner), _progress(progress) {
    _request.reserve(payload.size() + 2);
    packet::appendRecord(_request, type, payload);
}

bool TX_BoardQuery::expectsReply() const {
    // Type and length come first, so the operation sits at index 3. A shorter record has none and
    // counts as expecting no answer.
    if (_request.size() < 4)
        return false;
    if (_request[0] == packet::kPassword)
        return true;
    // Register records: number, operation (0 read, 1 write), ...
    return _request[0] == packet::kRegister && (_request[3] == 0 || _request[2] == 1 || _request[2] == 4);
}

bool TX_BoardQuery::isBusy() const {
    if (!_owner)
        return _state == kQueued || _state == kSent;
    std::lock_guard hold(_owner->boardMutex());
    return _state == kQueued || _state == kSent;
}

}  // namespace board
