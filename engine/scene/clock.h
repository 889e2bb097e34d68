#pragma once
// A clock turns the engine time into update steps for a subtree: it accepts
// clamped, scaled deltas, can be paused by a counter, and hands the accumulated
// time out either all at once or in fixed steps.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

namespace engine {

class Clock : public Object {
public:
    // Passed to update to read the engine time.
    static constexpr int32_t kUseEngineTime = -1;

    Clock() = default;

    // Accepts one delta: the time since the previous update times the
    // multiplier, clamped so that a stalled frame never advances the clock by
    // more than 100 ms and a source that runs backwards still moves it forward
    // by 1 ms. While paused the delta is dropped, but the time is still
    // recorded, so resuming does not release the paused interval.
    void update(int32_t globalTime = kUseEngineTime);
    // Hands out the next step in ms, 0 when there is none.
    int32_t doTick();

    // The part of the accumulated time already handed out, in ms. It wraps
    // like the engine time instead of overflowing after 24.8 days.
    int32_t getTime() const;
    double getTimeExact() const { return _time; }
    double getAccumulatedTime() const { return _accumulatedTime; }

    void pause() { ++_pauseCounter; }
    // Lowers the counter without a lower bound: a resume without a pause
    // makes the next pause cancel out.
    void resume() { --_pauseCounter; }
    void resetPause() { _pauseCounter = 0; }
    int32_t getPauseCounter() const { return _pauseCounter; }
    bool isPaused() const { return _pauseCounter > 0; }

    // A multiplier that is not a finite number is refused with a warning.
    void setMultiplier(float multiplier);
    float getMultiplier() const { return _multiplier; }

    // 0 switches fixed steps off. A step below 1 ms (or not finite, or beyond
    // the int range) could never be handed out and would starve the subtree:
    // it is refused with a warning and fixed steps are switched off.
    void setFixedStep(float stepMs);
    int32_t getFixedStep() const { return static_cast<int32_t>(_fixedStep); }
    float getFixedStepExact() const { return _fixedStep; }

    int32_t getLastDT() const { return _lastDT; }
    // -1 until the first update.
    int32_t getLastUpdateTime() const { return _updated ? _lastUpdateTime : -1; }

    // "clock={time=...ms...}" for the actors' debug dump.
    std::string dump() const;

private:
    int32_t _pauseCounter = 0;
    double _accumulatedTime = 0;
    double _time = 0;
    float _multiplier = 1.0f;
    float _fixedStep = 0;
    int32_t _lastDT = 0;
    int32_t _lastUpdateTime = -1;
    // Kept apart from the time: the engine time itself may read -1 at its wrap.
    bool _updated = false;
};

}  // namespace engine
