#pragma once
// The board's 14 lamp slots: a script keeps a lamp lit by asking for it
// every frame (a request lapses two frames after the last one), steady or
// blinking by a 32-step pattern. Not locked itself: the board holds it under
// its mutex, which the main thread (requests, the frame countdown) and the
// board thread (composing the outputs) both take.
#include <array>
#include <cstdint>

#include "engine/core/cabinet_keys.h"

namespace board {

class BoardLamps {
public:
    // Frames a request keeps its lamp on.
    static constexpr uint8_t kKeepAliveFrames = 2;

    BoardLamps();

    // For a key with a lamp: on, with `period` blink steps per second (0
    // steady) and `mask` one bit per step; other codes are ignored.
    void keyLampOn(int code, uint16_t period, uint32_t mask);
    // The per-frame countdown: a lamp not asked for again goes dark.
    void tickLamps();
    // The lamp bits of the output word at SDL tick `tickMs`.
    uint32_t compose(uint32_t tickMs) const;

private:
    struct Slot {
        bool on = false;
        uint8_t keepAlive = 0;
        uint16_t period = 0;
        uint32_t mask = 0;
        uint8_t outputBit = 0;
    };
    std::array<Slot, engine::key_devices::kBoardLampSlots> _slots;
};

}  // namespace board
