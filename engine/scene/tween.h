#pragma once
// A tween turns the update steps it receives into a progress value, an eased
// percent, loop counts and three kinds of event: loop finished, progress
// updated, done. Subclasses apply the percent to a property of the tween's
// client, the tween holder it runs on (an actor, a custom shader).
//
// A process-wide carry-over makes a tween created or reset inside another
// tween's done event start exactly where the finished one stopped, so tweens
// chained in done events keep an exact timeline.
#include <cstdint>

#include "engine/scene/event_callback.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/intrusive_list.h"
#include "engine/scene/tween_options.h"
#include "engine/scene/update_state.h"

namespace engine {

class TweensHolder;

class Tween : public EventDispatcher, public IntrusiveListItem<Tween> {
public:
    enum EASE {
        ease_unknown = 0,
        ease_linear = 1,
        ease_inQuad, ease_outQuad, ease_inOutQuad, ease_outInQuad,
        ease_inCubic, ease_outCubic, ease_inOutCubic, ease_outInCubic,
        ease_inQuart, ease_outQuart, ease_inOutQuart, ease_outInQuart,
        ease_inQuint, ease_outQuint, ease_inOutQuint, ease_outInQuint,
        ease_inSin, ease_outSin, ease_inOutSin, ease_outInSin,
        ease_inExpo, ease_outExpo, ease_inOutExpo, ease_outInExpo,
        ease_inCirc, ease_outCirc, ease_inOutCirc, ease_outInCirc,
        ease_inBack, ease_outBack, ease_inOutBack, ease_outInBack,
        ease_inBounce, ease_outBounce, ease_inOutBounce, ease_outInBounce,
        ease_count = 38,
        // Computed by the custom ease function that the script side installs.
        ease_inElastic = 101, ease_outElastic, ease_inOutElastic,
        ease_inElastic_2, ease_outElastic_2, ease_inOutElastic_2,
    };

    enum Status {
        status_not_started = 0,
        status_delayed = 1,   // started, waiting for the delay to pass
        status_started = 2,   // running
        status_done = 3,      // at its end, done sequence pending
        status_finished = 4,  // done sequence over or removed: the holder drops it
    };

    // An update step of this many ms jumps to the end.
    static constexpr int kCompleteMarker = 0x3FFFFFFF;
    // The elapsed time of a tween that jumped to its end.
    static constexpr double kCompletedElapsed = 1073741824.0;
    // The loop count of a tween meant to loop for ever: complete leaves it
    // alone. Other counts of 0 or less loop without end too, but complete
    // still steps them.
    static constexpr int kLoopForever = -1;

    using CustomEaseFunction = float (*)(int ease, float t);

    Tween();
    // A running tween belongs to one client and one list: it is not copied.
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;
    ~Tween() override;

    // A duration of 0 or less becomes 1.
    void init(int duration, int loops = 1, bool twoSides = false, int delay = 0, int ease = ease_linear);
    void init(const TweenOptions& options);

    // Makes client the tween's client and starts it (delayed, or running at
    // once without a delay). It does not put the tween into any list.
    void start(TweensHolder* client);
    // A null client also ends the tween (status finished).
    virtual void setClient(TweensHolder* client);
    // Back to not started; the elapsed time restarts from the carry-over.
    virtual void reset();
    // One step; actor is the holder running the tween (it receives the loop
    // and update events as their first target).
    void update(TweensHolder* actor, const UpdateState& state);
    // Runs the tween to its end in one step (the default), or advances it by
    // deltaMs. Tweens with kLoopForever loops, and tweens already done, are
    // left alone.
    virtual void complete(int deltaMs = kCompleteMarker);

    void setDoneCallback(const EventCallback& callback) { _doneCallback = callback; }
    const EventCallback& getDoneCallback() const { return _doneCallback; }
    int addDoneCallback(const EventCallback& callback);
    int addLoopCallback(const EventCallback& callback);
    int addUpdateCallback(const EventCallback& callback);

    // The eased value of t for an ease id. Ids 1 to 37 are built in; every
    // other id goes to the custom ease function, and gives t unchanged while
    // none is installed.
    static float calcEase(int ease, float t);
    static void setCustomEaseFunction(CustomEaseFunction function);
    // Tweens alive in the process (shown by the statistics overlay).
    static int getLiveCount();
    // The overshoot of the tween whose done sequence is running, 0 otherwise.
    static int64_t getCarryOver();

    int getStatus() const { return _status; }
    bool isStarted() const { return _status != status_not_started; }
    bool isDone() const { return _status == status_finished; }
    bool busy() const { return _status != status_finished; }

    double getElapsed() const { return _elapsed; }
    void setElapsed(double elapsed) { _elapsed = elapsed; }
    int getDuration() const { return _duration; }
    void setDuration(int duration) { _duration = duration; }
    int getDelay() const { return _delay; }
    void setDelay(int delay) { _delay = delay; }
    int getLoops() const { return _loops; }
    void setLoops(int loops) { _loops = loops; }
    int64_t getLoopsDone() const { return _loopsDone; }
    int getEase() const { return _ease; }
    void setEase(int ease) { _ease = ease; }
    int getGlobalEase() const { return _globalEase; }
    void setGlobalEase(int ease) { _globalEase = ease; }
    bool getTwoSides() const { return _twoSides; }
    void setTwoSides(bool twoSides) { _twoSides = twoSides; }
    bool isUnique() const { return _unique; }
    void setUnique(bool unique) { _unique = unique; }
    bool getDetachActor() const { return _detachActor; }
    void setDetachActor(bool detach) { _detachActor = detach; }
    float getTimeAccel() const { return _timeAccel; }
    // A factor that is not a finite number is refused with a warning.
    void setTimeAccel(float accel);
    float getPercent() const { return _percent; }
    TweensHolder* getClient() const { return _client; }
    bool isSelfTimed() const { return _selfTimed; }

    // The time by which the last loop overshot its end, in ms.
    virtual int getLeftover() const;

protected:
    virtual void onStart(TweensHolder* client) {}
    virtual void onUpdate(TweensHolder* client, const UpdateState& state) {}
    virtual void onDone(TweensHolder* client, const UpdateState& state) {}
    virtual void onLoopDone(TweensHolder* actor, const UpdateState& state) {}
    // Progress within a loop (0..1) to percent: folded for two-sided play, then eased.
    virtual float percentHook(float progress);

    // Subclasses that end themselves (the tween queue) set this: a zero
    // duration then neither sends a loop event nor finishes the tween.
    void setSelfTimed(bool selfTimed) { _selfTimed = selfTimed; }
    void setStatus(int status) { _status = status; }

private:
    friend class TweensHolder;

    void sendLoopEvent(TweensHolder* actor, const UpdateState& state);
    void sendUpdateEvent(TweensHolder* actor, const UpdateState& state);
    void runDoneSequence(const UpdateState& state);
    // The percent a finished run leaves: at the end, or back at the start
    // when each loop goes there and back.
    float endPercent() const { return _twoSides ? 0.0f : 1.0f; }
    // Step for a positive duration; returns false when the update must stop.
    bool stepTimed(TweensHolder* actor, const UpdateState& state, bool completing, int& leftover);

    int _status = status_not_started;
    // Double: a 16 ms step still counts after years of running.
    double _elapsed = 0;
    int _duration = 0;
    int _delay = 0;
    int _loops = 1;
    int64_t _loopsDone = 0;
    int _ease = ease_linear;
    int _globalEase = ease_linear;
    bool _twoSides = false;
    bool _unique = false;
    float _percent = 0;
    bool _detachActor = false;
    bool _selfTimed = false;
    float _timeAccel = 1.0f;
    EventCallback _doneCallback;
    TweensHolder* _client = nullptr;
    // Set by a holder's walk to tell which tweens it already reached.
    uint64_t _walkMark = 0;
};

}  // namespace engine
