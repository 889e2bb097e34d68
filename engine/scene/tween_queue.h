#pragma once
#include <vector>
// A tween that runs a list of child tweens one after another, as many passes
// as its loop count says (0 or less: without end), handing the time left over
// by one child to the next so that the sequence keeps exact time. The children
// are started by the queue on the queue's client and are never in a holder.
#include <initializer_list>

#include "engine/scene/intrusive_list.h"
#include "engine/scene/tween.h"

namespace engine {

class TweenQueue : public Tween {
public:
    TweenQueue();
    ~TweenQueue() override;

    static intrusive_ptr<TweenQueue> create(std::initializer_list<intrusive_ptr<Tween>> tweens);

    // Queues inside queues, this many levels at most (the outermost is the
    // first): a queue plays, resets and hands its client down level by
    // level, so a nest stays within what a thread's stack takes.
    static constexpr int kMaxNesting = 512;

    enum class Refusal { None, Listed, HoldsThisQueue, TooDeep };
    // Why add would refuse `tween`: it is in a list already, it is or holds
    // this queue (at any depth: the queue would play itself without end), or
    // the nest would pass kMaxNesting. None for null, which add ignores.
    Refusal refusalOf(const Tween* tween) const;
    // Appends a child without starting it and returns it. Null is ignored;
    // a tween refusalOf refuses is refused with an error; both return null.
    intrusive_ptr<Tween> add(const intrusive_ptr<Tween>& tween);
    Tween* getFirstChild() const { return _tweens.first(); }
    int getChildCount() const { return _tweens.size(); }
    Tween* getCurrent() const { return _current.get(); }
    int64_t getPassesDone() const { return _passesDone; }

    // A queue losing its client takes it from its children too.
    void setClient(TweensHolder* client) override;
    // Also rewinds the passes and the children, so that a reset queue (one
    // nested in another queue, or restarted by a script) plays from its start.
    void reset() override;
    // Steps the queue until it is done. An endless queue has no end to run
    // to: it takes the one step a frame would give it, as an endless tween
    // does, and one with kLoopForever loops is left alone. A queue that is
    // not started, or stuck on a child that does not end, is left where it
    // is instead of looping without end.
    void complete(int deltaMs = kCompleteMarker) override;
    // What the last child overshot when the queue's last pass ended.
    int getLeftover() const override { return _leftover; }

protected:
    void onStart(TweensHolder* actor) override;
    void onUpdate(TweensHolder* actor, const UpdateState& state) override;

private:
    void endPass(TweensHolder* actor, int leftover);
    // Moves the children out of the list into `into` (the current one too).
    void takeChildren(std::vector<intrusive_ptr<Tween>>& into);

    IntrusiveList<Tween> _tweens;
    intrusive_ptr<Tween> _current;
    TweenQueue* _parentQueue = nullptr;  // the queue this one is a child of
    int64_t _passesDone = 0;
    int _leftover = 0;
};

}  // namespace engine
