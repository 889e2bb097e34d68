#pragma once
// The stopwatch behind oxy.Timer. The main world's timers read the engine
// time (constant within a frame); script-thread worlds' timers read the
// platform tick counter afresh at every call. Readings are 32-bit
// differences, so intervals up to 2^31 - 1 ms survive a wrap of the counter.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

namespace engine {

class LuaTimer : public ref_counter {
public:
    enum class State : uint8_t { Running = 0, Stopped = 1, Paused = 2 };

    // Where the two kinds read their clocks; tests replace them. Null
    // restores the engine time and the platform tick counter.
    using EngineClock = int32_t (*)();
    using TickClock = uint32_t (*)();
    static void setClocks(EngineClock engineTime, TickClock ticks);

    LuaTimer() = default;
    ~LuaTimer() override = default;

    // The clock reading in ms.
    virtual int32_t getTimeMS() const;

    void start(int32_t offset = 0);
    void stop() { _state = State::Stopped; }
    void pause() { _state = State::Paused; }
    bool started() const { return _state == State::Running; }
    bool stoped() const { return _state == State::Stopped; }
    // 0 unless running.
    int32_t delta() const;
    bool elapsed(int32_t ms) const { return delta() >= ms; }
    bool elapsedStart(int32_t ms);
    bool elapsedStop(int32_t ms);
    // "started value = 1250", "stoped value = 0", " value = 0" (paused).
    std::string toString() const;

    State state() const { return _state; }

protected:
    static TickClock tickClock();

private:
    int32_t _startTime = 0;
    State _state = State::Stopped;
};

class LuaTimerCurrent : public LuaTimer {
public:
    int32_t getTimeMS() const override;
};

}  // namespace engine
