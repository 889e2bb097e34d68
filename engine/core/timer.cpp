/*
 * Elapsed time is the current clock reading minus a stored start, and both come through the
 * virtual getTimeMS, so a timer measures against its own kind of clock. The replaceable clock
 * pointers are shared by all timers.
 */
#include "engine/core/timer.h"

#include <atomic>

#include "engine/core/engine_time.h"

namespace engine {
namespace {

// Script threads read these while a test may set them: atomics, not locks.
std::atomic<LuaTimer::EngineClock> gEngineClock{nullptr};
std::atomic<LuaTimer::TickClock> gTickClock{nullptr};

}  // namespace

void LuaTimer::setClocks(EngineClock engineTime, TickClock ticks) {
    gEngineClock.store(engineTime);
    gTickClock.store(ticks);
}

LuaTimer::TickClock LuaTimer::tickClock() {
    TickClock clock = gTickClock.load();
    return clock ? clock : &getSystemTicksMS;
}

int32_t LuaTimer::getTimeMS() const {
    EngineClock clock = gEngineClock.load();
    return clock ? clock() : engine::getTimeMS();
}

int32_t LuaTimerCurrent::getTimeMS() const { return static_cast<int32_t>(tickClock()()); }

void LuaTimer::start(int32_t offset) {
    // Unsigned addition wraps where signed would be undefined. After start(500), delta() begins at
    // -500.
    _startTime = static_cast<int32_t>(static_cast<uint32_t>(getTimeMS()) + static_cast<uint32_t>(offset));
    _state = State::Running;
}

int32_t LuaTimer::delta() const {
    if (_state != State::Running)
        return 0;
    // Started at 2147483647 and read at -2147483648, this gives 1.
    return static_cast<int32_t>(static_cast<uint32_t>(getTimeMS()) - static_cast<uint32_t>(_startTime));
}

bool LuaTimer::elapsedStart(int32_t ms) {
    // A timer that is not running has delta 0, so a limit of 0 or less passes here and starts it.
    if (delta() < ms)
        return false;
    // Restarts from the present reading; time beyond ms is not carried over.
    start(0);
    return true;
}

bool LuaTimer::elapsedStop(int32_t ms) {
    if (delta() < ms)
        return false;
    _state = State::Stopped;
    return true;
}

std::string LuaTimer::toString() const {
    const char* word = _state == State::Running ? "started" : _state == State::Stopped ? "stoped" : "";
    return std::string(word) + " value = " + std::to_string(delta());
}

}  // namespace engine
