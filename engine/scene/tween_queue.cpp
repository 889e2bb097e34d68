#include "engine/scene/tween_queue.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/scene/event.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/tweens_holder.h"

namespace engine {
namespace {

// Backstop for complete with a small step: enough for any sequence that ends.
constexpr int kMaxCompleteSteps = 1000000;

}  // namespace

TweenQueue::TweenQueue() { setSelfTimed(true); }

// The children that go with this queue give up their own children first, so
// that a nest of any depth is freed by this loop and not by one destructor
// inside the next; a child that something else still holds keeps its own.
TweenQueue::~TweenQueue() {
    std::vector<intrusive_ptr<Tween>> doomed;
    takeChildren(doomed);
    while (!doomed.empty()) {
        intrusive_ptr<Tween> tween = std::move(doomed.back());
        doomed.pop_back();
        if (tween->getRefCounter() == 1)
            if (auto* queue = dynamic_cast<TweenQueue*>(tween.get()))
                queue->takeChildren(doomed);
    }
}

void TweenQueue::takeChildren(std::vector<intrusive_ptr<Tween>>& into) {
    _current = nullptr;
    while (Tween* child = _tweens.first()) {
        if (auto* queue = dynamic_cast<TweenQueue*>(child))
            queue->_parentQueue = nullptr;
        into.emplace_back(child);
        _tweens.remove(child);
    }
}

TweenQueue::Refusal TweenQueue::refusalOf(const Tween* tween) const {
    if (!tween)
        return Refusal::None;  // nothing to add
    // The tween holds this queue when it is this queue or one of the queues
    // this one hangs in.
    int levelsAbove = 0;
    for (const TweenQueue* up = this; up; up = up->_parentQueue) {
        if (tween == up)
            return Refusal::HoldsThisQueue;
        ++levelsAbove;
    }
    if (tween->isListed())
        return Refusal::Listed;
    // The deepest queue inside the tween, walked by a list.
    int levelsBelow = 0;
    std::vector<std::pair<const Tween*, int>> pending{{tween, 1}};
    while (!pending.empty()) {
        const auto [next, level] = pending.back();
        pending.pop_back();
        const auto* queue = dynamic_cast<const TweenQueue*>(next);
        if (!queue)
            continue;
        levelsBelow = std::max(levelsBelow, level);
        for (const Tween* child = queue->getFirstChild(); child; child = child->nextInList())
            pending.emplace_back(child, level + 1);
    }
    return levelsAbove + levelsBelow > kMaxNesting ? Refusal::TooDeep : Refusal::None;
}

intrusive_ptr<TweenQueue> TweenQueue::create(std::initializer_list<intrusive_ptr<Tween>> tweens) {
    intrusive_ptr<TweenQueue> queue(new TweenQueue());
    for (const auto& tween : tweens)
        queue->add(tween);
    return queue;
}

intrusive_ptr<Tween> TweenQueue::add(const intrusive_ptr<Tween>& tween) {
    if (!tween)
        return nullptr;
    switch (refusalOf(tween.get())) {
    case Refusal::Listed:
        log::error("TweenQueue::add: the tween is already in a tween list");
        return nullptr;
    case Refusal::HoldsThisQueue:
        log::error("TweenQueue::add: the tween is or holds this queue");
        return nullptr;
    case Refusal::TooDeep:
        log::error("TweenQueue::add: the queues would nest deeper than " + std::to_string(kMaxNesting));
        return nullptr;
    case Refusal::None:
        break;
    }
    if (auto* queue = dynamic_cast<TweenQueue*>(tween.get()))
        queue->_parentQueue = this;
    _tweens.append(tween.get());
    return tween;
}

void TweenQueue::setClient(TweensHolder* client) {
    Tween::setClient(client);
    if (!client) {
        for (Tween* child = _tweens.first(); child; child = child->nextInList())
            child->setClient(nullptr);
    }
}

void TweenQueue::reset() {
    Tween::reset();
    _current = nullptr;
    _passesDone = 0;
    _leftover = 0;
    for (Tween* child = _tweens.first(); child; child = child->nextInList()) {
        child->reset();
        child->setElapsed(child == _tweens.first() ? getElapsed() : 0.0);
    }
}

void TweenQueue::onStart(TweensHolder* actor) {
    _current = _tweens.first();
    if (!_current)
        return;
    Event begin(event_ids::TWEEN_QUEUE_BEGIN);
    dispatchEvent(&begin);
    _current->start(actor);
}

void TweenQueue::onUpdate(TweensHolder* actor, const UpdateState& state) {
    intrusive_ptr<TweensHolder> holdActor(actor);
    // On top of the tween step's dt x time factor: a queue's elapsed time
    // grows by dt x (factor + 1); the children never see the queue's factor.
    setElapsed(getElapsed() + double(state.dt));

    int leftover = 0;
    if (_current) {
        intrusive_ptr<Tween> next(_current->nextInList());
        _current->update(actor, state);
        if (getStatus() == status_finished)
            return;
        if (_current->getStatus() != status_finished)
            return;
        leftover = _current->getLeftover();
        _current = next;
        if (_current) {
            // One child change per step, even when the new child ends at once.
            _current->start(actor);
            UpdateState rest = state;
            rest.dt = leftover;
            _current->update(actor, rest);
            return;
        }
    } else if (getStatus() == status_finished) {
        return;
    }
    endPass(actor, leftover);
}

void TweenQueue::endPass(TweensHolder* actor, int leftover) {
    Event end(event_ids::TWEEN_QUEUE_END);
    dispatchEvent(&end);
    if (getStatus() == status_finished)
        return;
    ++_passesDone;
    _leftover = leftover;
    if (getLoops() <= 0 || _passesDone < getLoops()) {
        for (Tween* child = _tweens.first(); child; child = child->nextInList()) {
            child->reset();
            child->setElapsed(child == _tweens.first() ? double(leftover) : 0.0);
        }
        onStart(actor);
        return;
    }
    setStatus(status_done);
}

void TweenQueue::complete(int deltaMs) {
    const int status = getStatus();
    if (status == status_done || status == status_finished)
        return;
    if (status == status_not_started || getLoops() == kLoopForever)
        return;

    UpdateState state;
    state.dt = deltaMs;
    // An endless queue has no end to step to: it takes the one step a
    // frame would give it.
    if (getLoops() <= 0) {
        update(getClient(), state);
        return;
    }
    for (int step = 0; step < kMaxCompleteSteps; ++step) {
        const Tween* before = _current.get();
        const double beforeElapsed = before ? before->getElapsed() : 0.0;
        const int64_t passesBefore = _passesDone;
        update(getClient(), state);
        if (getStatus() == status_done || getStatus() == status_finished)
            return;
        const bool stuck = _current.get() == before && _passesDone == passesBefore &&
                           (!before || before->getElapsed() == beforeElapsed);
        if (stuck)
            return;
    }
    log::warning("TweenQueue::complete: gave up after %d steps", kMaxCompleteSteps);
}

}  // namespace engine
