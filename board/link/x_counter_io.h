#pragma once
// The four electromechanical meters (credit in, credit out, bet, win),
// driven from pulse counts that the credit operations add to the accounting
// image: each unit of count becomes one pulse of at least 80 ms followed by a
// gap of at least 80 ms, rounded up to the board's turns.
//
// onTick runs on the board thread, as a slot of the board's tick signal,
// while that thread holds the accounting memory lock (taken by try-lock and
// released without a commit). The counts it takes from are committed by
// commitTakenCounts on the main thread once per frame, so that a power cut
// does not give the same pulses again after the image is reloaded, and no
// more often than the frames come.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/signal.h"

namespace board {

class XMemory;

class XCounterIO {
public:
    static constexpr uint32_t kPhaseMs = 80;

    // Told every change of a meter bit: (bit, lit).
    using OutputSink = std::function<void(uint32_t bit, bool on)>;

    // `tickMs` is the millisecond clock of the phases (the process tick when
    // empty; 0 is read as 0xFFFFFFFF).
    XCounterIO(XMemory& memory, std::function<uint32_t()> tickMs = {}, OutputSink output = {});
    XCounterIO(const XCounterIO&) = delete;
    XCounterIO& operator=(const XCounterIO&) = delete;

    // Every channel idle and off, then onTick connected to `tick` (a former
    // connection is dropped first).
    void connect(engine::Signal<>& tick);
    void disconnect();
    bool connected() const { return _connection.connected(); }

    // One step of the four channels; the memory lock must be held.
    void onTick();
    // The meter bits lit now.
    uint32_t outputBits() const { return _outputBits; }

    // Commits the image when a tick took from a count since the last call;
    // takes the memory lock, so the caller must hold no board lock. True
    // when it committed.
    bool commitTakenCounts();

private:
    struct Channel {
        bool on = false;
        std::optional<uint32_t> phaseStart;  // empty: idle
    };

    uint32_t now() const;
    uint32_t unit() const;
    void setBit(uint32_t bit, bool on);

    XMemory& _memory;
    std::function<uint32_t()> _tickMs;
    OutputSink _output;
    std::array<Channel, 4> _channels;
    uint32_t _outputBits = 0;
    std::atomic<bool> _countsTaken{false};  // set on the board thread, taken on the main thread
    engine::Connection _connection;
};

}  // namespace board
