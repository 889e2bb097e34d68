/*
 * Turns lamp requests into output bits: a request fills the key's slot, the frame countdown
 * expires it, and compose() reads the slots still on.
 */
#include "board/link/board_lamps.h"

namespace board {

BoardLamps::BoardLamps() {
    for (const engine::key_devices::CabinetKey& key : engine::key_devices::cabinetKeys())
        if (key.lampSlot >= 0)
            _slots[key.lampSlot].outputBit = static_cast<uint8_t>(key.lampBit);
}

void BoardLamps::keyLampOn(int code, uint16_t period, uint32_t mask) {
    const engine::key_devices::CabinetKey* key = engine::key_devices::findCabinetKey(code);
    if (!key || key->lampSlot < 0)
        return;
    Slot& slot = _slots[key->lampSlot];
    slot.on = true;
    slot.mask = mask;
    slot.period = period;
    slot.keepAlive = kKeepAliveFrames;
}

void BoardLamps::tickLamps() {
    for (Slot& slot : _slots) {
        // An expired slot must be skipped, since counting down from 0 would wrap the byte to 255.
        if (slot.keepAlive == 0)
            continue;
        if (--slot.keepAlive == 0)
            slot.on = false;
    }
}

uint32_t BoardLamps::compose(uint32_t tickMs) const {
    uint32_t bits = 0;
    for (const Slot& slot : _slots) {
        if (!slot.on)
            continue;
        // The 64-bit product keeps the step right after 49 days of ticks.
        const uint64_t step = uint64_t{tickMs} * slot.period / 1000 % 32;
        // Period 0 lights the lamp whatever the mask says. With period 4 at tick 2,600 the step is
        // 10, so bit 10 of the mask decides.
        if (slot.period == 0 || (slot.mask >> step & 1u))
            bits |= 1u << slot.outputBit;
    }
    return bits;
}

}  // namespace board
