#include "engine/scene/tweens_holder.h"

#include "engine/scene/update_id.h"

namespace engine {
namespace {

// Each walk marks the tweens it reached with its own number.
uint64_t gWalkSerial = 0;

}  // namespace

TweensHolder::~TweensHolder() {
    while (Tween* tween = _tweens.first()) {
        tween->setClient(nullptr);
        _tweens.remove(tween);
    }
}

template <class Visit>
void TweensHolder::walkTweens(Visit&& visit) {
    const uint64_t serial = ++gWalkSerial;
    auto firstUnreached = [&]() {
        Tween* t = _tweens.first();
        while (t && t->_walkMark == serial)
            t = t->nextInList();
        return t;
    };

    intrusive_ptr<Tween> tween(_tweens.first());
    while (tween) {
        intrusive_ptr<Tween> next(tween->nextInList());
        tween->_walkMark = serial;
        if (_tweens.contains(tween.get()))
            visit(tween.get());
        if (next && !_tweens.contains(next.get()))
            next = _tweens.contains(tween.get()) ? tween->nextInList() : firstUnreached();
        while (next && next->_walkMark == serial)
            next = next->nextInList();
        tween = std::move(next);
    }
}

intrusive_ptr<Tween> TweensHolder::addTween(const intrusive_ptr<Tween>& tween) {
    if (!tween)
        return nullptr;
    if (tween->isListed()) {
        log::error("addTween: the tween is already in a tween list");
        return nullptr;
    }
    if (tween->isUnique())
        removeTweensByName(tween->getName(), false);
    tween->start(this);
    // The start hook may have put it into a list meanwhile.
    if (tween->isListed()) {
        log::error("addTween: the tween is already in a tween list");
        return nullptr;
    }
    _tweens.append(tween.get());
    return tween;
}

intrusive_ptr<Tween> TweensHolder::addTween(const intrusive_ptr<Tween>& tween, const TweenOptions& options) {
    if (!tween)
        return nullptr;
    tween->init(options);
    return addTween(tween);
}

void TweensHolder::removeTween(const intrusive_ptr<Tween>& tween) {
    if (!tween || !_tweens.contains(tween.get()))
        return;
    tween->setClient(nullptr);
    _tweens.remove(tween.get());
}

void TweensHolder::dropIfFinished(Tween* tween) {
    if (tween->getStatus() == Tween::status_finished && _tweens.contains(tween))
        _tweens.remove(tween);
}

void TweensHolder::endTween(Tween* tween, bool callComplete) {
    if (!callComplete) {
        removeTween(tween);
        return;
    }
    // A tween that has reached its end leaves the list now, not at the next
    // update: getTween must not find it, and a holder that is no longer
    // updated (off the stage) would keep it for ever; also when one of its
    // done listeners raised, whose error goes on to the caller. An endless
    // tween is not ended by complete and stays.
    try {
        tween->complete();
    } catch (...) {
        dropIfFinished(tween);
        throw;
    }
    dropIfFinished(tween);
}

void TweensHolder::removeTweens(bool callComplete) {
    walkTweens([&](Tween* tween) { endTween(tween, callComplete); });
}

void TweensHolder::removeTweensByName(const std::string& name, bool callComplete) {
    walkTweens([&](Tween* tween) {
        if (tween->isName(name))
            endTween(tween, callComplete);
    });
}

intrusive_ptr<Tween> TweensHolder::getTween(const std::string& name, ErrorPolicy policy) const {
    for (Tween* tween = _tweens.first(); tween; tween = tween->nextInList()) {
        if (tween->isName(name))
            return tween;
    }
    handleErrorPolicy(policy, "can't find tween: %s", name.c_str());
    return nullptr;
}

int TweensHolder::countTweens() const {
    int count = 0;
    for (Tween* tween = _tweens.first(); tween; tween = tween->nextInList())
        ++count;
    return count;
}

void TweensHolder::updateTweens(const UpdateState& state) {
    const int updateId = core::getUpdateId();
    if (_updatedOnce && updateId == _lastUpdateId && state.iteration <= _lastIteration)
        return;
    _updatedOnce = true;
    _lastUpdateId = updateId;
    _lastIteration = state.iteration;

    walkTweens([&](Tween* tween) {
        tween->update(this, state);
        dropIfFinished(tween);
    });
}

}  // namespace engine
