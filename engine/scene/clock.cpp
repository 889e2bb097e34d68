/*
 * Turns time readings into update steps by means of two running totals. update adds a clamped
 * delta to _accumulatedTime, and doTick moves _time towards that total and returns the distance as
 * whole milliseconds. The caller updates once, then ticks until it gets 0; what a fixed step
 * leaves over stays as the gap between the totals for later frames.
 */
#include "engine/scene/clock.h"

#include <climits>
#include <cmath>
#include <sstream>

#include "engine/core/engine_time.h"
#include "engine/core/log.h"

namespace engine {
namespace {

constexpr double kMaxDeltaMs = 100;

// Every accepted delta is 0 or lies in [1, 100] ms.
double clampDelta(double delta) {
    if (std::isnan(delta))
        return 0;
    // Small deltas are raised because doTick returns whole milliseconds: 16 ms at multiplier 0.05
    // is 0.8, which would be cut to 0 and end the caller's loop.
    if (delta > 0 && delta < 1)
        return 1;
    if (delta > kMaxDeltaMs)
        return kMaxDeltaMs;
    if (delta < 0)
        return 1;
    return delta;
}

}  // namespace

void Clock::update(int32_t globalTime) {
    if (globalTime == kUseEngineTime)
        globalTime = getTimeMS();

    // The first update has nothing to measure against, so it adds 0 and only records the time.
    float raw = 0;
    if (_updated) {
        // 32-bit difference taken in unsigned arithmetic: correct across the wrap.
        raw = static_cast<float>(static_cast<int32_t>(uint32_t(globalTime) - uint32_t(_lastUpdateTime)));
    }
    const double delta = clampDelta(static_cast<double>(raw * _multiplier));

    if (_pauseCounter > 0) {
        _lastDT = 0;
    } else {
        _lastDT = static_cast<int32_t>(delta);
        _accumulatedTime += delta;
    }
    _lastUpdateTime = globalTime;
    _updated = true;
}

int32_t Clock::doTick() {
    if (_pauseCounter > 0)
        return 0;
    // With a fixed step of 16 and 40 ms accumulated, two calls return 16; the third finds 48 above
    // 40 and returns 0, keeping 8 ms.
    if (_time + _fixedStep > _accumulatedTime)
        return 0;
    if (_fixedStep != 0) {
        _time += _fixedStep;
        return static_cast<int32_t>(_fixedStep);
    }
    double step = _accumulatedTime - _time;
    // A clock updated but never ticked for weeks: hand the time out in int-sized parts.
    if (step > INT_MAX)
        step = INT_MAX;
    // _time takes the fraction too, though the caller gets the whole part: a step of 17.6 returns
    // 17.
    _time += step;
    return static_cast<int32_t>(step);
}

int32_t Clock::getTime() const {
    // Through 64 bits to the low 32: a truncation that wraps instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(_time)));
}

void Clock::setMultiplier(float multiplier) {
    if (!std::isfinite(multiplier)) {
        log::warning("clock: multiplier %g refused, keeping %g", double(multiplier), double(_multiplier));
        return;
    }
    _multiplier = multiplier;
}

void Clock::setFixedStep(float stepMs) {
    const bool usable = stepMs == 0 || (std::isfinite(stepMs) && stepMs >= 1 && stepMs <= float(INT_MAX / 2));
    if (!usable) {
        log::warning("clock: fixed step %g ms refused, fixed steps are off", double(stepMs));
        _fixedStep = 0;
        return;
    }
    _fixedStep = stepMs;
}

std::string Clock::dump() const {
    std::ostringstream out;
    out << "clock={time=" << getTime() << "ms";
    if (_pauseCounter != 0)
        out << "paused=" << _pauseCounter;
    if (_multiplier != 1.0f)
        out << ", multiplier=" << _multiplier;
    if (_fixedStep != 0)
        out << ", fixed_step=" << _fixedStep;
    out << "}";
    return out.str();
}

}  // namespace engine
