// Pointer input: routing touch events down the tree to the topmost actor
// under the pointer, the per-actor over/pressed state machine that derives
// OVER, OUT and CLICK, and the stage listeners that follow a pointer after
// it has left the actor.
#include <vector>

#include "engine/scene/actor.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"

namespace engine {

namespace {

TouchEvent* asTouchEvent(Event* event) {
    // The id alone does not make the record a TouchEvent: a plain Event
    // carrying a pointer id is routed like any other event.
    if (!TouchEvent::isTouchEvent(event->type))
        return nullptr;
    return dynamic_cast<TouchEvent*>(event);
}

}  // namespace

bool Actor::isOn(const Vector2& localPoint) {
    const RectF r = getLocalBounds();
    const float e = static_cast<float>(_extendedClickArea);
    const float left = r.pos.x - e;
    const float top = r.pos.y - e;
    return left <= localPoint.x && localPoint.x < left + r.size.x + 2 * e && top <= localPoint.y &&
           localPoint.y < top + r.size.y + 2 * e;
}

Stage* Actor::pointerStage() const { return _stage; }

void Actor::handleEvent(Event* event) {
    TouchEvent* touch = asTouchEvent(event);
    if (!touch) {
        event->phase = Event::kPhaseCapturing;
        spActor child(_lastChild);
        while (child) {
            spActor prev(child->_prev);
            child->handleEvent(event);
            child = std::move(prev);
        }
        return;
    }

    if (!(_flags & kFlagVisible) || _alpha == 0)
        return;

    const Vector2 saved = touch->localPosition;
    touch->localPosition = parent2local(saved);
    touch->phase = Event::kPhaseCapturing;

    if (_flags & kFlagTouchChildrenEnabled) {
        spActor child(_lastChild);
        // Once a child has taken the event no other actor can become its
        // target, so the remaining children are not visited.
        while (child && !touch->target) {
            spActor prev(child->_prev);
            child->handleEvent(event);
            child = std::move(prev);
        }
    }

    if (!touch->target && (_flags & kFlagTouchEnabled) && isOn(touch->localPosition)) {
        touch->phase = Event::kPhaseTarget;
        touch->target = this;
        touch->position = touch->localPosition;
        dispatchEvent(event);
    }
    touch->localPosition = saved;
}

bool Actor::followPointer(TouchEvent* touch) {
    // Pointer state lives with the stage's listeners: an actor off any stage
    // has nowhere to follow the pointer and keeps its state as it is. Index
    // 0 names no pointer and would leave an actor over "nobody".
    Stage* stage = touch && touch->index != 0 ? pointerStage() : nullptr;
    if (!stage)
        return false;
    if (touch->type == TouchEvent::MOVE && _overed == 0) {
        _overed = touch->index;
        onOverChanged();
        TouchEvent over(*touch);
        over.type = TouchEvent::OVER;
        over.bubbles = false;
        dispatchEvent(&over);
        // The listener may have taken the actor off the stage.
        if (_stage && _overed)
            _stage->addEventListener(TouchEvent::MOVE, EventCallback::member<&Actor::onGlobalMove>(this));
    } else if (touch->type == TouchEvent::TOUCH_DOWN && _pressed == 0) {
        if (_overed == 0) {
            _overed = touch->index;
            onOverChanged();
            stage->addEventListener(TouchEvent::MOVE, EventCallback::member<&Actor::onGlobalMove>(this));
        }
        _pressed = touch->index;
        stage->addEventListener(TouchEvent::TOUCH_UP, EventCallback::member<&Actor::onGlobalRelease>(this));
        onPressedChanged();
    } else if (touch->type == TouchEvent::TOUCH_UP && _pressed != 0 && touch->index == _pressed) {
        setNotPressed();
        return true;
    }
    return false;
}

void Actor::dispatchEvent(Event* event) {
    TouchEvent* touch = asTouchEvent(event);
    // Up the parents in a loop rather than a call per level: the stack a
    // bubbling event takes does not grow with the depth of the tree. Each
    // parent on the way is held until the end (the caller holds this
    // actor), and the clicks that a release completes go out after the
    // release has bubbled, the topmost first.
    struct Click {
        spActor actor;
        TouchEvent event;
    };
    std::vector<spActor> parents;
    std::vector<Click> clicks;
    for (Actor* at = this;;) {
        if (touch && at->followPointer(touch)) {
            clicks.push_back(Click{at, *touch});
            clicks.back().event.type = TouchEvent::CLICK;
            clicks.back().event.bubbles = false;
        }
        at->EventDispatcher::dispatchEvent(event);
        if (event->stopsPropagation || event->stopsImmediatePropagation || !event->bubbles || !at->_parent)
            break;
        if (touch)
            touch->localPosition = at->local2parent(touch->localPosition);
        event->phase = Event::kPhaseBubbling;
        event->currentTarget = nullptr;
        parents.emplace_back(at->_parent);
        at = at->_parent;
    }
    for (auto click = clicks.rbegin(); click != clicks.rend(); ++click)
        click->actor->dispatchEvent(&click->event);
}

void Actor::setNotPressed() {
    _pressed = 0;
    if (_stage)
        _stage->removeEventListener(TouchEvent::TOUCH_UP, EventCallback::member<&Actor::onGlobalRelease>(this));
    onPressedChanged();
}

void Actor::onGlobalMove(Event* event) {
    TouchEvent* touch = asTouchEvent(event);
    if (!touch || touch->index != _overed)
        return;
    if (Actor* target = dynamic_cast<Actor*>(touch->target.get()); target && isDescendant(target))
        return;
    spActor keep(this);
    Stage* stage = _stage;
    _overed = 0;
    if (stage)
        stage->removeEventListener(TouchEvent::MOVE, EventCallback::member<&Actor::onGlobalMove>(this));
    TouchEvent out(*touch);
    out.type = TouchEvent::OUT;
    out.bubbles = false;
    out.localPosition = global2local(touch->localPosition, stage ? stage : getStage());
    dispatchEvent(&out);
    onOverChanged();
}

void Actor::onGlobalRelease(Event* event) {
    TouchEvent* touch = asTouchEvent(event);
    if (!touch || touch->index != _pressed)
        return;
    spActor keep(this);
    Stage* stage = _stage;
    setNotPressed();
    TouchEvent up(*touch);
    up.bubbles = false;
    up.localPosition = global2local(touch->localPosition, stage ? stage : getStage());
    dispatchEvent(&up);
}

}  // namespace engine
