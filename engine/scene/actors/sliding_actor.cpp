/*
 * Lets content larger than its window be dragged and thrown. The content sits in a clip actor, a
 * DragHandler moves it while pressed, and doUpdate records its positions in a ring. At the release
 * onTouchUp turns those records into a speed and starts a slide, which later updates carry on in
 * fixed steps until it is slow. Speeds are in units per second, and listeners of BEGIN and SLIDING
 * can change them through the event. The drag handler holds a raw pointer to the content, so it is
 * detached before the content is released.
 */
#include "engine/scene/actors/sliding_actor.h"

#include "engine/core/engine_time.h"
#include "engine/scene/touch_event.h"

namespace engine {

namespace {

// Copied by the constructor, so a change affects only actors made later.
float defaultThreshold = 15.0f;

// b - a in wrapping 32-bit arithmetic.
int32_t elapsed(int32_t a, int32_t b) { return int32_t(uint32_t(b) - uint32_t(a)); }

float dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }

// One inertia step on one axis: a position past a bound stops there with
// no speed left on the axis; otherwise the speed decays by 3 %.
void stepAxis(float& position, float& speed, float low, float high) {
    if (position < low) {
        position = low;
        speed = 0;
    } else if (position > high) {
        position = high;
        speed = 0;
    } else {
        speed *= 0.97f;
    }
}

}  // namespace

void SlidingActor::setDefaultTouchThreshold(float pixels) { defaultThreshold = pixels; }
float SlidingActor::getDefaultTouchThreshold() { return defaultThreshold; }

SlidingActor::SlidingActor() : _touchThreshold(defaultThreshold), _clip(new ClipRectActor()) {
    // Listening on the clip and not on the content lets these listeners survive a change of
    // content.
    _clip->addEventListener(TouchEvent::TOUCH_DOWN, EventCallback::member<&SlidingActor::onTouchDown>(this));
    _clip->addEventListener(TouchEvent::TOUCH_UP, EventCallback::member<&SlidingActor::onTouchUp>(this));
    _clip->addEventListener(TouchEvent::MOVE, EventCallback::member<&SlidingActor::onMove>(this));
    addChild(_clip);
}

SlidingActor::~SlidingActor() {
    _clip->removeChildren();
    _clip->removeEventListeners(this);
    // Must come while _content still holds its reference, because the handler removes its
    // listeners from that actor.
    _drag.detach();
    _touchTarget = nullptr;
    _content = nullptr;
    _drag.destroy();
}

void SlidingActor::resetMotion() {
    for (Record& record : _history)
        record = Record();
    _historyIndex = 0;
    _lastTime = 0;
    _sliding = false;
    _touchTarget = nullptr;
    _pointerIndex = 0;
    _speed = Vector2();
}

void SlidingActor::setContent(const spActor& content) {
    if (!content)
        return;
    // Checked before anything changes, so a refusal keeps the old content in place.
    if (!_clip->canAdopt(content.get())) {
        log::warning("SlidingActor::setContent: actor '%s' can't be the content here", content->getName().c_str());
        return;
    }
    if (_content) {
        _drag.detach();
        _content->detachFromParent();
    }
    resetMotion();
    _content = content;
    _drag.init(_content.get());
    _clip->addChild(_content);
    updateDragBounds();
}

void SlidingActor::removeContent() {
    _clip->removeChildren();
    _drag.detach();
    _content = nullptr;
    _touchTarget = nullptr;
}

void SlidingActor::updateDragBounds() {
    if (!_content)
        return;
    const float excessX = _content->getScaleX() * _content->getWidth() - _clip->getWidth();
    const float excessY = _content->getScaleY() * _content->getHeight() - _clip->getHeight();
    RectF bounds;
    // At a scale of 1, content 500 wide in a clip 200 wide gets a range from x = -300 to 0.
    if (excessX > 0) {
        bounds.pos.x = -excessX;
        bounds.size.x = excessX;
    }
    if (excessY > 0) {
        bounds.pos.y = -excessY;
        bounds.size.y = excessY;
    }
    _drag.setDragBounds(bounds);
}

void SlidingActor::snap() {
    updateDragBounds();
    _drag.snapClient();
    // Ends the slide silently, without an END event.
    _sliding = false;
}

// Leaves _sliding set, so a running slide still reaches its END event through doUpdate.
void SlidingActor::stop() { _speed = Vector2(); }

// A lock blocks drag moves and new throws, but a slide already running goes on.
void SlidingActor::setLocked(bool locked) { _drag.setDragEnabled(!locked); }

void SlidingActor::sizeChanged(const Vector2& size) {
    _clip->setSize(size);
    if (_content)
        updateDragBounds();
}

void SlidingActor::onTouchDown(Event* event) {
    auto* touch = static_cast<TouchEvent*>(event);
    const int32_t now = getTimeMS();
    _historyIndex = 0;
    _lastTime = now;
    _pointerIndex = touch->index;
    // Clears the ring so that records of an earlier press cannot enter the new speed; _speed
    // itself is kept for a throw in the same direction.
    for (Record& record : _history)
        record = Record();
    if (_content)
        _history[0] = Record{_content->getPosition(), now, true};
    _touchTarget = dynamic_cast<Actor*>(touch->target.get());
    _downPos = touch->localPosition;
}

void SlidingActor::onMove(Event* event) {
    auto* touch = static_cast<TouchEvent*>(event);
    if (touch->index != _pointerIndex || !_touchTarget)
        return;
    const Vector2 moved = touch->localPosition - _downPos;
    // Squared lengths save the root: at a threshold of 15, a move of (9, 12) gives 225 and already
    // counts as a drag.
    if (dot(moved, moved) < _touchThreshold * _touchThreshold)
        return;
    // A drag, not a press: everything between the touched actor and the
    // content forgets the press, so none of it clicks at the release.
    spActor target = std::move(_touchTarget);
    for (Actor* a = target.get(); a && a != _content.get(); a = a->getParent())
        a->setNotPressed();
}

void SlidingActor::onTouchUp(Event* event) {
    auto* touch = static_cast<TouchEvent*>(event);
    if (!_drag.getDragEnabled() || touch->index != _pointerIndex || !_content)
        return;
    _pointerIndex = 0;
    _touchTarget = nullptr;
    const int32_t now = getTimeMS();
    const Vector2 pos = _content->getPosition();

    // The newest records back to about 150 ms: r the oldest visited, s the
    // newest older than about 50 ms.
    const Record* r = &_history[_historyIndex];
    const Record* s = nullptr;
    for (int k = 1; k < kHistory; ++k) {
        const Record& record = _history[(_historyIndex - k + kHistory) % kHistory];
        if (!record.used)
            break;
        r = &record;
        const int32_t age = elapsed(record.time, now);
        if (!s && age > 49)
            s = &record;
        if (age > 149)
            break;
    }
    if (!s)
        s = r;

    const Vector2 recent = pos - s->position;
    // Less than 10 units since s means the content had nearly come to rest before the release, so
    // it gets no speed.
    if (dot(recent, recent) < 100) {
        _speed = Vector2();
    } else {
        const int32_t dt = elapsed(r->time, now);
        if (dt == 0)
            return;
        // The speed is the average since r: 80 units in 160 ms give 500 per second. A throw along
        // the kept speed adds to it, one against it replaces it.
        const Vector2 v = (pos - r->position) * (1000.0f / float(dt));
        _speed = dot(v, _speed) >= 0 ? v + _speed : v;
    }
    _sliding = true;
    dispatchSliding(SlidingEvent::BEGIN);
    _lastTime = now;
}

void SlidingActor::dispatchSliding(int type) {
    SlidingEvent event(type, _speed);
    event.phase = Event::kPhaseTarget;
    dispatchEvent(&event);
    _speed = event.speed;
}

void SlidingActor::doUpdate(const UpdateState&) {
    if (!_content)
        return;
    const int32_t now = getTimeMS();
    // After a pause longer than 176 ms the backlog is dropped, not simulated.
    if (elapsed(_lastTime, now) > 176)
        _lastTime = now;

    if (_drag.isPressed()) {
        _history[_historyIndex] = Record{_content->getPosition(), now, true};
        _historyIndex = (_historyIndex + 1) % kHistory;
        return;
    }
    if (!_sliding)
        return;

    const RectF& bounds = _drag.getDragBounds();
    // Runs whole 16 ms steps and leaves the rest for the next update: after 40 ms, two steps run
    // and 8 ms remain. At 500 per second a step moves 8 units, then the speed falls to 485.
    while (elapsed(_lastTime, now) > 15) {
        Vector2 p = _content->getPosition() + _speed * 0.016f;
        stepAxis(p.x, _speed.x, bounds.getLeft(), bounds.getRight());
        stepAxis(p.y, _speed.y, bounds.getTop(), bounds.getBottom());
        _content->setPosition(p);
        _lastTime = int32_t(uint32_t(_lastTime) + 16u);
    }

    // A listener may drop the last outside reference to this actor; this one keeps it alive
    // through both dispatches.
    intrusive_ptr<SlidingActor> keep(this);
    dispatchSliding(SlidingEvent::SLIDING);
    if (dot(_speed, _speed) < 8) {
        _sliding = false;
        SlidingEvent end(SlidingEvent::END, Vector2());
        end.phase = Event::kPhaseTarget;
        dispatchEvent(&end);
    }
}

void SlidingActor::serialize(SerializeData* data) {
    SerializeData own = *data;
    // The constructor makes the clip itself, so the children are left out; the flag is changed on
    // a copy to spare the caller's data.
    own.withChildren = false;
    Actor::serialize(&own);
    data->node.set_name("SlidingActor");
}

void SlidingActor::deserialize(const DeserializeData* data) { Actor::deserialize(data); }

}  // namespace engine
