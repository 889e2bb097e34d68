#pragma once
// The owner of a list of running tweens: every actor is one, and so is the
// tween set of a custom shader piece (ShaderTweens). Adding a tween starts it
// with the holder as its client; the
// holder updates its tweens once per frame step from its owner's update, drops
// the tweens that have finished, and finds, replaces and removes them by name.
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/intrusive_list.h"
#include "engine/scene/tween.h"
#include "engine/scene/tween_options.h"
#include "engine/scene/update_state.h"

namespace engine {

class TweensHolder : public EventDispatcher {
public:
    TweensHolder() = default;
    // A copy starts without tweens: running tweens belong to one client.
    TweensHolder(const TweensHolder& source) : EventDispatcher(source) {}
    // Ends every tween still listed, without completion, so that none keeps a
    // pointer to the holder.
    ~TweensHolder() override;

    // Starts the tween on this holder and appends it. A unique tween first
    // removes the holder's tweens of its name. A tween that is already in a
    // list (of this or any other holder or queue) is refused with an error.
    // Returns the tween, or null when it was null or refused.
    intrusive_ptr<Tween> addTween(const intrusive_ptr<Tween>& tween);
    intrusive_ptr<Tween> addTween(const intrusive_ptr<Tween>& tween, const TweenOptions& options);
    template <class T>
    intrusive_ptr<T> addTween(const intrusive_ptr<T>& tween) {
        return addTween(intrusive_ptr<Tween>(tween)) ? tween : intrusive_ptr<T>();
    }

    // Ends the tween (status finished) and unlinks it; nothing for null or
    // for a tween of another list.
    void removeTween(const intrusive_ptr<Tween>& tween);
    // With callComplete each tween runs to its end at once (its done event
    // fires now) and leaves the list; an endless tween, which complete does
    // not end, stays. Otherwise each is removed.
    void removeTweens(bool callComplete = false);
    void removeTweensByName(const std::string& name, bool callComplete = false);
    // The first tween of that name; a miss is reported through the policy.
    intrusive_ptr<Tween> getTween(const std::string& name, ErrorPolicy policy = ReportError) const;
    int countTweens() const;
    Tween* getFirstTween() const { return _tweens.first(); }
    Tween* getLastTween() const { return _tweens.last(); }

    // Runs one step of every tween. Within one frame (one global update id)
    // a holder runs each step index once: a holder reached twice by the same
    // step (a custom shader shared by two actors) advances once, while the
    // several steps of a fixed-step clock all advance it.
    void updateTweens(const UpdateState& state);
    // The same; an actor's own update(UpdateState) hides this name and
    // reaches its tweens through updateTweens.
    void update(const UpdateState& state) { updateTweens(state); }

    // What a tween with its detach flag does to its client when done: an
    // actor leaves its parent.
    virtual void detach() = 0;

private:
    // Calls visit on each listed tween in list order. A tween that leaves the
    // list during the call does not lose the walk its place: when the
    // successor taken before the call has gone too, the walk picks up again
    // at the first tween it has not yet reached.
    template <class Visit>
    void walkTweens(Visit&& visit);
    // removeTween, or complete and drop once finished.
    void endTween(Tween* tween, bool callComplete);
    // Unlinks a tween of this list that has finished.
    void dropIfFinished(Tween* tween);

    IntrusiveList<Tween> _tweens;
    int _lastUpdateId = 0;
    int _lastIteration = 0;
    bool _updatedOnce = false;
};

}  // namespace engine
