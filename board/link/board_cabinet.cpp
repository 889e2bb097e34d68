/*
 * Connects one board to the engine's key API, its lamp requests and its meters. Calls from the key
 * API reach the board through a weak pointer that is locked for each call, so they do nothing once
 * the board is gone. Lamp state is shared with the board thread, so requests and the countdown
 * change it under the board mutex. Attaching gives the board handlers that call back into the
 * cabinet.
 */
#include "board/link/board_cabinet.h"

#include <mutex>

#include "board/link/tx_board.h"
#include "board/memory/memory_service.h"
#include "engine/core/cabinet_keys.h"

namespace board {

BoardCabinet::BoardCabinet(const std::shared_ptr<TX_Board>& board)
    : _board(board),
      _counters(board->memory(), board->clock().tickMs,
                [owner = board.get()](uint32_t bit, bool on) { owner->setOutputBits(bit, on); }) {
    // The board owns the cabinet through its handlers; the cabinet holds the
    // board weakly, so neither keeps the other beyond the board's release.
    TX_Board* owner = board.get();
    _ready = owner->readySignal().connect([this, owner] { _counters.connect(owner->tickSignal()); });
    _frame = owner->frameSignal().connect([this] { frame(); });
}

bool BoardCabinet::keyIsPressed(int code) {
    const auto board = _board.lock();
    return board && engine::key_devices::cabinetKeyPressed(board->inputWord(), code);
}

void BoardCabinet::keyLampOn(int code, uint16_t period, uint32_t mask) {
    if (const auto board = _board.lock()) {
        std::lock_guard guard(board->boardMutex());
        _lamps.keyLampOn(code, period, mask);
    }
}

// The meter commit stands outside the board check, so it still runs in a frame where the board has
// gone.
void BoardCabinet::frame() {
    if (const auto board = _board.lock()) {
        {
            std::lock_guard guard(board->boardMutex());
            _lamps.tickLamps();
        }
        // The inner block has released the mutex by now, so the touch record is applied without
        // holding it.
        if (const std::optional<TouchRecord> touch = board->takeLoadedTouch())
            applyTouchRecord(*touch);
    }
    // Outside the board mutex: the commit takes the memory lock.
    _counters.commitTakenCounts();
}

std::shared_ptr<BoardCabinet> attachBoardCabinet(const std::shared_ptr<TX_Board>& board) {
    auto cabinet = std::make_shared<BoardCabinet>(board);
    board->setInputChange([](uint32_t before, uint32_t after) {
        engine::key_devices::pushInputKeyEvents(before, after);
    });
    // This handler holds a shared pointer, which keeps the cabinet alive for as long as the board
    // keeps the handler.
    board->setLampBits([cabinet](uint32_t sdlTicks) { return cabinet->lampBits(sdlTicks); });
    engine::key_devices::setGameBoard(cabinet);
    return cabinet;
}

void detachBoardCabinet() { engine::key_devices::setGameBoard(nullptr); }

}  // namespace board
