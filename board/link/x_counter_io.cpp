/*
 * Turns pulse counts in the accounting image into timed changes of four output bits. On each tick
 * an idle channel with enough count gives up one unit and lights its bit, then passes through an
 * on and an off phase before it may take again. The tick only changes the image in memory and
 * raises _countsTaken; commitTakenCounts later takes that flag and has the image handed over.
 */
#include "board/link/x_counter_io.h"

#include <utility>

#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "script/clock.h"

namespace board {
namespace {

struct ChannelPlace {
    uint8_t outputBit;
    size_t count;  // credit-region offset of its pulse count
};
// Paired with _channels by index, so both arrays need the same length.
constexpr std::array<ChannelPlace, 4> kChannelPlaces{{
    {12, layout::credit::kMeterLeftIn},
    {11, layout::credit::kMeterLeftOut},
    {14, layout::credit::kMeterLeftBet},
    {20, layout::credit::kMeterLeftWin},
}};

}  // namespace

XCounterIO::XCounterIO(XMemory& memory, std::function<uint32_t()> tickMs, OutputSink output)
    : _memory(memory),
      _tickMs(tickMs ? std::move(tickMs) : std::function<uint32_t()>(script::getTickMs)),
      _output(std::move(output)) {}

void XCounterIO::connect(engine::Signal<>& tick) {
    disconnect();
    _channels = {};
    for (const ChannelPlace& place : kChannelPlaces)
        setBit(1u << place.outputBit, false);
    _connection = tick.connect([this] { onTick(); });
}

void XCounterIO::disconnect() { _connection.disconnect(); }

uint32_t XCounterIO::now() const {
    const uint32_t tick = _tickMs();
    return tick == 0 ? 0xFFFFFFFF : tick;
}

uint32_t XCounterIO::unit() const {
    // The values 0, 6 and 7 also mean a unit of 1. With 2 the unit is 100: a count of 250 gives
    // two pulses and 50 stays in the image.
    switch (_memory.image()[layout::kSettings.at(layout::settings::kMeterUnit)] & 0x07) {
        case 1: return 10;
        case 2: return 100;
        case 3: return 1000;
        case 4: return 10000;
        case 5: return 100000;
        default: return 1;
    }
}

void XCounterIO::setBit(uint32_t bit, bool on) {
    _outputBits = on ? _outputBits | bit : _outputBits & ~bit;
    if (_output)
        _output(bit, on);
}

void XCounterIO::onTick() {
    const uint32_t u = unit();
    const uint32_t t = now();
    uint8_t* image = _memory.image();
    for (size_t i = 0; i < _channels.size(); ++i) {
        Channel& channel = _channels[i];
        const ChannelPlace& place = kChannelPlaces[i];
        const uint32_t bit = 1u << place.outputBit;
        const size_t at = layout::kCredit.at(place.count);
        if (!channel.phaseStart) {
            const uint32_t count = layout::get<uint32_t>(image, at);
            if (count >= u) {
                layout::put<uint32_t>(image, at, count - u);
                _countsTaken = true;
                channel.on = true;
                channel.phaseStart = t;
                setBit(bit, true);
            }
        }
        // Lit at 1000, a bit goes dark at the first tick from 1080 on. The channel turns idle
        // below the count check, so its next pulse starts a tick later at the earliest.
        if (channel.phaseStart && t - *channel.phaseStart >= kPhaseMs) {
            if (channel.on) {
                channel.on = false;
                channel.phaseStart = t;
                setBit(bit, false);
            } else {
                channel.phaseStart.reset();
            }
        }
    }
}

bool XCounterIO::commitTakenCounts() {
    // The flag is cleared before the lock is taken, so a count taken in between raises it again
    // for the next call.
    if (!_countsTaken.exchange(false))
        return false;
    // An empty committing hold: its release finds the counts changed and
    // hands the image over.
    XMemoryLock hold(_memory, true);
    return true;
}

}  // namespace board
