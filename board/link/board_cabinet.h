#pragma once
// The cabinet side of a game board: its inputs as key events and as the
// answers of the engine's key API (engine::key_devices::keyIsPressed for codes
// 1613 to 1638), its lamps as the key API asks for them, and its meters
// pulsed from the accounting memory's counts. attachBoardCabinet plugs one
// into a board before the board starts; it lives as long as the board.
#include <cstdint>
#include <memory>

#include "board/link/board_lamps.h"
#include "board/link/x_counter_io.h"
#include "engine/core/signal.h"
#include "engine/core/key_devices.h"

namespace board {

class TX_Board;

class BoardCabinet : public engine::key_devices::CabinetKeys {
public:
    // Use attachBoardCabinet.
    explicit BoardCabinet(const std::shared_ptr<TX_Board>& board);

    // Main thread. A board that is gone answers false and takes no lamp.
    bool keyIsPressed(int code) override;
    void keyLampOn(int code, uint16_t period, uint32_t mask) override;
    // The per-frame step: the lamp keep-alive countdown, the touch record
    // of the image's check once it is loaded, and the commit of the meter
    // counts the board thread took.
    void frame();

    // The lamp bits for SDL tick `sdlTicks`; the board mutex must be held.
    uint32_t lampBits(uint32_t sdlTicks) const { return _lamps.compose(sdlTicks); }
    XCounterIO& counters() { return _counters; }

private:
    std::weak_ptr<TX_Board> _board;
    BoardLamps _lamps;  // under the board mutex
    XCounterIO _counters;
    engine::Connection _ready, _frame;
};

// Makes the board's cabinet and plugs it in: the board's input changes
// become key events (once the image is ready), its lamps and meter bits
// come from the cabinet, the meters start when the image is ready, the
// frame hook counts lamps down, and the engine's key API reaches the board.
// Call before board->start().
std::shared_ptr<BoardCabinet> attachBoardCabinet(const std::shared_ptr<TX_Board>& board);
// Disconnects the engine's key API from the board (at the board's release,
// once the board thread has stopped).
void detachBoardCabinet();

}  // namespace board
