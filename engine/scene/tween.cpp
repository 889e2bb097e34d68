#include "engine/scene/tween.h"

#include <climits>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/tween_events.h"
#include "engine/scene/tweens_holder.h"

namespace engine {
namespace {

int gLiveTweens = 0;
// Wider than the leftovers it sums: nested done sequences cannot overflow it.
int64_t gCarryOver = 0;

// Truncation toward zero that cannot overflow: NaN gives 0, and values beyond
// the 64-bit range stop at its ends.
int64_t toInt64(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return INT64_C(9200000000000000000);
    if (value <= -9.2e18)
        return -INT64_C(9200000000000000000);
    return static_cast<int64_t>(value);
}

int clampToInt(int64_t value) {
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Offers a finished tween's overshoot to the tweens made or reset during its
// done sequence, and takes it back afterwards, also when a listener throws.
class CarryOverScope {
public:
    explicit CarryOverScope(int leftover) : _leftover(leftover) { gCarryOver += _leftover; }
    ~CarryOverScope() { gCarryOver -= _leftover; }
    CarryOverScope(const CarryOverScope&) = delete;
    CarryOverScope& operator=(const CarryOverScope&) = delete;

private:
    int _leftover;
};

}  // namespace

Tween::Tween() : _elapsed(static_cast<double>(gCarryOver)) { ++gLiveTweens; }

Tween::~Tween() { --gLiveTweens; }

int Tween::getLiveCount() { return gLiveTweens; }

int64_t Tween::getCarryOver() { return gCarryOver; }

void Tween::init(int duration, int loops, bool twoSides, int delay, int ease) {
    _duration = duration > 0 ? duration : 1;
    _loops = loops;
    _twoSides = twoSides;
    _delay = delay;
    _ease = ease;
}

void Tween::init(const TweenOptions& options) {
    init(options.duration, options.loops, options.twoSides, options.delay, options.ease);
    _globalEase = options.globalEase;
    _detachActor = options.detachActor;
    _doneCallback = options.doneCallback;
}

void Tween::start(TweensHolder* client) {
    _client = client;
    _status = status_delayed;
    if (_delay == 0) {
        _status = status_started;
        onStart(client);
    }
}

void Tween::setClient(TweensHolder* client) {
    _client = client;
    if (!client)
        _status = status_finished;
}

void Tween::reset() {
    _status = status_not_started;
    _loopsDone = 0;
    _elapsed = static_cast<double>(gCarryOver);
}

void Tween::setTimeAccel(float accel) {
    if (!std::isfinite(accel)) {
        log::warning("tween: time factor %g refused, keeping %g", double(accel), double(_timeAccel));
        return;
    }
    _timeAccel = accel;
}

int Tween::addDoneCallback(const EventCallback& callback) { return addEventListener(TweenEvent::EVENT, callback); }
int Tween::addLoopCallback(const EventCallback& callback) { return addEventListener(TweenEventLoop::EVENT, callback); }
int Tween::addUpdateCallback(const EventCallback& callback) {
    return addEventListener(TweenEventUpdate::EVENT, callback);
}

float Tween::percentHook(float progress) {
    if (_twoSides)
        progress = (progress > 0.5f ? 1.0f - progress : progress) * 2.0f;
    return calcEase(_ease, progress);
}

int Tween::getLeftover() const {
    const int64_t elapsed = _elapsed > kCompletedElapsed ? int64_t(kCompleteMarker) : toInt64(_elapsed);
    return clampToInt(elapsed - int64_t(_loops) * _duration - _delay);
}

void Tween::update(TweensHolder* actor, const UpdateState& state) {
    const bool completing = state.dt == kCompleteMarker;
    if (completing)
        _elapsed = kCompletedElapsed;
    else
        _elapsed += static_cast<double>(state.dt) * static_cast<double>(_timeAccel);

    if (_status == status_delayed) {
        if (_elapsed < _delay)
            return;
        _status = status_started;
        onStart(_client);
        // The start hook may have ended or finished the tween already.
        if (_status != status_started && _status != status_done)
            return;
    }

    int leftover = 0;
    if (_status == status_started) {
        if (_duration <= 0) {
            if (!_selfTimed) {
                sendLoopEvent(actor, state);
                if (_status == status_finished)
                    return;
                _status = status_done;
                // Nothing is left to play: the write below must leave the
                // property where the run ends, not where it stood.
                _percent = endPercent();
            }
            if (!completing)
                sendUpdateEvent(actor, state);
            onUpdate(_client, state);
        } else if (!stepTimed(actor, state, completing, leftover)) {
            return;
        }
    }

    if (_status == status_done) {
        CarryOverScope carry(leftover);
        if (_client)
            runDoneSequence(state);
    }
}

bool Tween::stepTimed(TweensHolder* actor, const UpdateState& state, bool completing, int& leftover) {
    const int64_t localTime = toInt64(_elapsed) - _delay;
    int64_t runTime = localTime;
    // The whole-run ease needs a run of known length; endless tweens run linearly.
    if (_globalEase != ease_linear && _loops > 0) {
        const double total = double(_duration) * double(_loops);
        const float r = std::fmin(1.0f, static_cast<float>(double(localTime) / total));
        runTime = toInt64(double(calcEase(_globalEase, r)) * total);
    }
    const int64_t loopIndex = runTime / _duration;
    const float progress = float(runTime - loopIndex * _duration) / float(_duration);
    _percent = percentHook(progress);

    if (!completing) {
        while (_loopsDone < loopIndex) {
            if (_loopsDone < _loops || _loops < 0) {
                // A loop whose listener raised is counted all the same: the
                // next update must not send its event again.
                try {
                    sendLoopEvent(actor, state);
                } catch (...) {
                    ++_loopsDone;
                    throw;
                }
            } else {
                // No loop event can follow: count the remaining boundaries at once.
                _loopsDone = loopIndex;
                break;
            }
            ++_loopsDone;
            if (_status == status_finished)
                return false;
        }
    }
    const bool finished = _loops > 0 && loopIndex >= _loops;

    if (finished) {
        _percent = endPercent();
        if (!completing)
            leftover = getLeftover();
        _status = status_done;
    }
    if (!completing)
        sendUpdateEvent(actor, state);
    onUpdate(_client, state);
    return true;
}

void Tween::sendLoopEvent(TweensHolder* actor, const UpdateState& state) {
    onLoopDone(actor, state);
    TweenEventLoop event(this, &state);
    event.target = actor;
    event.currentTarget = actor;
    dispatchEvent(&event);
}

void Tween::sendUpdateEvent(TweensHolder* actor, const UpdateState& state) {
    TweenEventUpdate event(this, &state);
    event.target = actor;
    event.currentTarget = actor;
    dispatchEvent(&event);
}

void Tween::runDoneSequence(const UpdateState& state) {
    // Detaching may drop the last outside reference to the client.
    intrusive_ptr<TweensHolder> client(_client);
    // The sequence runs once. A listener that raises ends it there: its error
    // goes to whoever ended the tween (a script's complete() may catch it),
    // and the tween is finished all the same, so that no later update runs
    // the sequence, and the listener, again.
    try {
        onDone(client.get(), state);
        if (_detachActor)
            client->detach();
        TweenEvent event(this, &state);
        event.target = client.get();
        event.currentTarget = client.get();
        if (_doneCallback)
            _doneCallback(&event);
        dispatchEvent(&event);
    } catch (...) {
        _status = status_finished;
        throw;
    }
    _status = status_finished;
}

void Tween::complete(int deltaMs) {
    if (_loops == kLoopForever || _status == status_done || _status == status_finished)
        return;
    if (_status == status_delayed) {
        onStart(_client);
        _status = status_started;
    }
    UpdateState state;
    state.dt = deltaMs;
    update(_client, state);
}

}  // namespace engine
