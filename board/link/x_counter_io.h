#pragma once
// The four electromechanical meters (credit in, credit out, bet, win),
// driven from pulse counts that the credit operations add to the accounting
// image: each unit of count becomes one pulse of at least 80 ms followed by a
// gap of at least 80 ms, rounded up to the board's turns.
//
// It runs on the board thread, as a slot of the board's tick signal, while
// that thread holds the accounting memory lock (taken by try-lock). A pulse
// count it takes from is committed in the same hold, at most once per commit
// gap, so that a power cut does not give the same pulses again after reload.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/signal.h"

namespace board {

class XMemory;

class XCounterIO {
public:
    static constexpr uint32_t kPhaseMs = 80;
    // Commits of changed counts come at most this often; a change inside the
    // gap is committed by the first tick after it.
    static constexpr uint32_t kCommitGapMs = 40;

    // `tickMs` is the millisecond clock of the phases (the process tick by
    // default; 0 is read as 0xFFFFFFFF).
    explicit XCounterIO(XMemory& memory, std::function<uint32_t()> tickMs = {});
    XCounterIO(const XCounterIO&) = delete;
    XCounterIO& operator=(const XCounterIO&) = delete;

    // Every channel idle and off, then onTick connected to `tick` (a former
    // connection is dropped first).
    void connect(engine::Signal<>& tick);
    void disconnect();
    bool connected() const { return _connection.connected(); }

    // One step of the four channels; the memory lock must be held.
    void onTick();
    // The meter bits of the output word (12, 11, 14, 20).
    uint32_t outputBits() const { return _outputBits; }
    // Whether the hold that ran onTick should release with a commit; true
    // once per change, no sooner than the commit gap after the last one.
    bool takeCommit();

private:
    struct Channel {
        bool on = false;
        std::optional<uint32_t> phaseStart;  // empty: idle
    };

    uint32_t now() const;
    uint32_t unit() const;

    XMemory& _memory;
    std::function<uint32_t()> _tickMs;
    std::array<Channel, 4> _channels;
    uint32_t _outputBits = 0;
    bool _countsChanged = false;
    std::optional<uint32_t> _lastCommit;
    engine::Connection _connection;
};

// Turn step of the board thread: when a slot is connected to `tick` and the
// accounting memory lock is free, emits the signal inside one hold of it and
// releases that hold committing only when the counter driver asks for it.
// False when the lock was busy (the tick is skipped this turn) or no slot is
// connected.
bool emitBoardTick(XMemory& memory, const engine::Signal<>& tick, XCounterIO& counters);

}  // namespace board
