/*
 * Moves a content actor by finger and by timed auto-scrolls. Touch events arrive at the holder: a
 * press stops a running auto-scroll, moves drag the content and leave time samples, and the
 * release turns these into a spring-back or a glide. Each update then advances the auto-scroll by
 * computing an absolute target from its start, displacement and elapsed time. Drags, jumps and
 * auto-scroll steps all end in moveContent, which flattens them to the view's direction. The
 * out-of-bounds amount is shared by these paths and cached behind a dirty flag.
 */
#include "engine/ext/scroll_view_actor.h"

#include <cfloat>
#include <cmath>

#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/scene/touch_event.h"
#include "engine/scene/tween.h"

namespace engine {
namespace {

// Copied by each view when it is constructed, so a new default leaves existing views as they are.
float gDefaultTouchCancelDistance = 15.0f;

constexpr float kOutsideFactor = 0.3f;     // how far the content follows the finger beyond its bounds
constexpr float kBounceSeconds = 1.0f;
constexpr float kBrakingFactor = 0.05f;    // share of the remaining path covered once out of bounds
// Elapsed time runs this many times faster while braking: a 16 ms frame counts as 0.32 s, so
// little is seen of the path beyond the bounds.
constexpr float kBrakingSpeedUp = 20.0f;
constexpr size_t kMaxSamples = 5;

float length(const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

bool isZeroVector(const Vector2& v, float epsilon) { return std::fabs(v.x) <= epsilon && std::fabs(v.y) <= epsilon; }

ScrollViewActor::ScrollViewActor() : _touchCancelDistance(gDefaultTouchCancelDistance) {
    _contentHolder = new Actor();
    for (int type : {int(TouchEvent::TOUCH_DOWN), int(TouchEvent::TOUCH_UP), int(TouchEvent::MOVE)})
        _contentHolder->addEventListener(type, EventCallback::member<&ScrollViewActor::onTouchEvent>(this));
    addChild(_contentHolder);
}

ScrollViewActor::~ScrollViewActor() {
    // A script may still hold the holder (as the content's parent): it must
    // not call back into a view that is gone.
    _contentHolder->removeAllEventListeners();
    _contentHolder->removeChildren();
    _content = nullptr;
    _touchTarget = nullptr;
}

void ScrollViewActor::setDefaultTouchCancelDistance(float distance) { gDefaultTouchCancelDistance = distance; }
float ScrollViewActor::getDefaultTouchCancelDistance() { return gDefaultTouchCancelDistance; }

void ScrollViewActor::setContent(Actor* content) {
    if (content && content->isDescendant(_contentHolder.get())) {
        log::error("ScrollViewActor::setContent: the content may not hold the view itself");
        return;
    }
    if (content && !_contentHolder->hasRoomFor(content)) {
        log::errorFormatted("ScrollViewActor::setContent: the actor tree would be deeper than %d levels", kMaxTreeLevels);
        return;
    }
    if (_content)
        _content->detachFromParent();
    // A target inside the former content would send the cancel loop in onTouchEvent up a parent
    // chain that no longer meets _content.
    _touchTarget = nullptr;
    _touchPointer = 0;
    _content = content;
    _outOfBoundsDirty = true;
    if (content)
        _contentHolder->addChild(content);
}

void ScrollViewActor::clearContent() {
    _contentHolder->removeChildren();
    _content = nullptr;
    _outOfBoundsDirty = true;
}

void ScrollViewActor::setInnerContainerPosition(const Vector2& position) {
    if (!_content)
        return;
    if (!(position == _content->getPosition())) {
        _content->setPosition(position);
        _outOfBoundsDirty = true;
        // Zero unless a position listener moved the content again. If -50 was asked for and the
        // listener left it at -60, the start shifts by -10 and the running scroll keeps that
        // shift.
        _autoScrollStart = _autoScrollStart + (_content->getPosition() - position);
    }
    outOfBoundsAmount(Vector2());
}

Vector2 ScrollViewActor::getInnerContainerPosition() const { return _content ? _content->getPosition() : Vector2(); }

void ScrollViewActor::setInnerContainerSize(const Vector2& size) {
    if (_content) {
        _content->setSize(size);
        _outOfBoundsDirty = true;
    }
}

Vector2 ScrollViewActor::getInnerContainerSize() const { return _content ? _content->getSize() : Vector2(); }

Vector2 ScrollViewActor::flattenByDirection(const Vector2& v) const {
    switch (_direction) {
    case ScrollViewDirection::VERTICAL: return Vector2(0, v.y);
    case ScrollViewDirection::HORIZONTAL: return Vector2(v.x, 0);
    default: return v;
    }
}

Vector2 ScrollViewActor::computeOutOfBounds(const Vector2& d, float epsilon) {
    // Only the amount for no displacement is cached. Anything that moves or resizes the content or
    // the view has to set the dirty flag, or the old amount is returned.
    const bool still = isZeroVector(d, epsilon);
    if (still && !_outOfBoundsDirty)
        return _outOfBoundsCache;
    if (!_content)
        return Vector2();
    const RectF bounds = _content->getLocalBounds();
    const float left = _content->getX() + bounds.pos.x;
    const float top = _content->getY() + bounds.pos.y;
    const float w = bounds.size.x, h = bounds.size.y;
    const float viewW = getWidth(), viewH = getHeight();
    // A content narrower or lower than the view counts as the view's size.
    const float ew = viewW - w > 0 ? viewW - w : 0;
    const float eh = viewH - h > 0 ? viewH - h : 0;
    Vector2 amount;
    // The result is the correction to add. With a view 300 wide and a content 500 wide, x = 20
    // gives -20, and x = -250 puts the right edge at 250 and gives 50. A content 100 wide is
    // padded by 200, so at x = -10 it gives 10 and comes to rest at the left edge.
    if (left + d.x > 0)
        amount.x = -(left + d.x);
    else if (viewW > left + w + d.x + ew)
        amount.x = viewW - (left + w + d.x + ew);
    if (top + d.y > 0)
        amount.y = -(top + d.y);
    else if (viewH > top + h + d.y + eh)
        amount.y = viewH - (top + h + d.y + eh);
    if (still) {
        _outOfBoundsCache = amount;
        _outOfBoundsDirty = false;
    }
    return amount;
}

Vector2 ScrollViewActor::outOfBoundsAmount(const Vector2& d) { return computeOutOfBounds(d, 1e-4f); }

Vector2 ScrollViewActor::overshoot() { return flattenByDirection(outOfBoundsAmount(Vector2())); }

bool ScrollViewActor::isOutOfBounds() { return !isZeroVector(outOfBoundsAmount(Vector2())); }

bool ScrollViewActor::isOutOfBoundsAt(int side) {
    const Vector2 a = outOfBoundsAmount(Vector2());
    switch (side) {
    // A negative amount means the content must go back up or left, so the gap is at the top or
    // left.
    case 0: return a.y < 0;
    case 1: return a.y > 0;
    case 2: return a.x < 0;
    case 3: return a.x > 0;
    default: return false;
    }
}

void ScrollViewActor::moveContent(const Vector2& delta, bool mayBounce) {
    if (!_content)
        return;
    const Vector2 p = _content->getPosition() + flattenByDirection(delta);
    if (!(p == _content->getPosition())) {
        _content->setPosition(p);
        _outOfBoundsDirty = true;
        // A position listener may have moved the content further: a running
        // auto-scroll keeps that shift.
        _autoScrollStart = _autoScrollStart + (_content->getPosition() - p);
    }
    // Called for its effect: it refills the cache at the new position.
    outOfBoundsAmount(Vector2());
    if (mayBounce)
        startBounceBack();
}

void ScrollViewActor::dragContent(const Vector2& delta) {
    const Vector2 a = outOfBoundsAmount(Vector2());
    // Each axis is damped by where the content stands before the step, so the step that crosses an
    // edge still counts in full. With x already outside and y inside, a finger move of (10, 10)
    // becomes (3, 10).
    const Vector2 damped(std::fabs(a.x) <= 1e-4f ? delta.x : delta.x * kOutsideFactor,
                         std::fabs(a.y) <= 1e-4f ? delta.y : delta.y * kOutsideFactor);
    moveContent(damped, false);
}

void ScrollViewActor::jumpTo(const Vector2& position) {
    // A scroll left running would pull the content back to its own path at the next update. The
    // move below may start a new one as a bounce-back.
    _autoScrolling = false;
    moveContent(position - getInnerContainerPosition(), true);
}

void ScrollViewActor::startAutoScroll(const Vector2& delta, float seconds, bool attenuated) {
    _autoScrollDelta = flattenByDirection(delta);
    _autoScrollAttenuated = attenuated;
    _autoScrolling = true;
    _autoScrollStart = getInnerContainerPosition();
    _autoScrollDuration = seconds;
    _autoScrollElapsed = 0;
    _autoScrollBraking = false;
    _brakingStart = _autoScrollStart;
    const Vector2 a = overshoot();
    if (!isZeroVector(a)) {
        _autoScrollOutside = true;
        const Vector2 b = outOfBoundsAmount(_autoScrollDelta);
        // At 30 px past the left edge a.x is -30. Moving 20 further gives b.x = -50, a positive
        // product, so it brakes at once; a bounce-back of -30 gives b.x = 0 and runs at full
        // length.
        if (a.x * b.x > 0 || a.y * b.y > 0)
            _autoScrollBraking = true;  // the destination is out on the same side
    }
}

void ScrollViewActor::startAutoScrollTo(const Vector2& position, float seconds, bool attenuated) {
    startAutoScroll(position - getInnerContainerPosition(), seconds, attenuated);
}

bool ScrollViewActor::startBounceBack() {
    // Along the view's direction only: a content out of place across it
    // would otherwise start bounce-backs that move nothing, without end.
    const Vector2 a = overshoot();
    if (isZeroVector(a))
        return false;
    startAutoScroll(a, kBounceSeconds, true);
    return true;
}

void ScrollViewActor::startAttenuatedScroll(const Vector2& displacement, const Vector2& velocity) {
    // The fourth root keeps durations close together: 80 px/s glides for 2 s, and 1280 px/s,
    // sixteen times as fast, for 4 s.
    const float seconds = std::sqrt(std::sqrt(length(velocity) / 5.0f));
    startAutoScroll(displacement, seconds, true);
}

float ScrollViewActor::autoScrollStopEpsilon() const { return FLT_EPSILON; }

Vector2 ScrollViewActor::touchMoveVelocity() const {
    float total = 0;
    for (float interval : _moveIntervals)
        total += interval;
    // A zero total would divide by zero. A total at the threshold or above means a slow or resting
    // finger, which gets no inertia. Five moves of 10 px at 10 ms each give 50 px over 0.05 s, or
    // 1000 px/s.
    if (total == 0 || total >= _touchTotalTimeThreshold)
        return Vector2();
    Vector2 sum;
    for (const Vector2& d : _moveDeltas)
        sum = sum + d;
    return sum * (1.0f / total);
}

// Detects the step at which an auto-scroll leaves the bounds. Once braking is set it holds until
// the next startAutoScroll.
bool ScrollViewActor::decideBraking() {
    if (_autoScrollBraking)
        return true;
    if (isZeroVector(overshoot())) {
        _autoScrollOutside = false;
        return false;
    }
    // The scroll began outside and is still on its way in, which is no crossing. The flag is
    // cleared once the content is inside, so leaving again does brake.
    if (_autoScrollOutside)
        return false;
    _autoScrollOutside = true;
    _autoScrollBraking = true;
    _brakingStart = getInnerContainerPosition();
    return true;
}

void ScrollViewActor::updateAutoScroll(float t) {
    const bool braking = decideBraking();
    const float factor = braking ? kBrakingFactor : 1.0f;
    _autoScrollElapsed += braking ? t * kBrakingSpeedUp : t;
    // A duration of zero or less finishes in the first step instead of dividing by zero.
    float q = _autoScrollDuration > 0 ? std::min(_autoScrollElapsed / _autoScrollDuration, 1.0f) : 1.0f;
    if (_autoScrollAttenuated)
        q = Tween::calcEase(Tween::ease_outQuart, q);
    // A larger epsilon ends the scroll early, and the rest of the path is covered in this one
    // step. With the page view's 0.001, the quartic ease gets there at about 82% of the duration.
    const bool reached = std::fabs(q - 1.0f) <= autoScrollStopEpsilon();
    Vector2 target = reached ? _autoScrollStart + _autoScrollDelta : _autoScrollStart + _autoScrollDelta * q;
    // Without braking the factor is 1 and the target stays as it is. With braking from 0, a target
    // of 200 becomes 10.
    target = _brakingStart + (target - _brakingStart) * factor;
    if (reached) {
        // Cleared before the hook and the last move, since that move may start a bounce-back:
        // clearing it afterwards would cancel the new scroll.
        _autoScrolling = false;
        onAutoScrollEnded();
    }
    moveContent(target - getInnerContainerPosition(), reached);
}

void ScrollViewActor::doUpdate(const UpdateState& state) {
    if (_content && _autoScrolling)
        updateAutoScroll(float(state.dt) * 0.001f);
}

void ScrollViewActor::sizeChanged(const Vector2& size) {
    _contentHolder->setSize(size);
    // The amount depends on the view's size too, so it goes stale even when the content stays put.
    _outOfBoundsDirty = true;
}

void ScrollViewActor::onTouchEvent(Event* event) {
    if (!_content || _direction == ScrollViewDirection::NONE)
        return;
    auto* touch = static_cast<TouchEvent*>(event);
    // A handler run from here may drop the scene's last reference.
    const intrusive_ptr<ScrollViewActor> keep(this);
    const Vector2 local = touch->getLocalPosition();
    if (event->type == TouchEvent::TOUCH_DOWN) {
        onTouchPress(touch);
    } else if (event->type == TouchEvent::TOUCH_UP) {
        onTouchRelease(touch);
    } else if (event->type == TouchEvent::MOVE && touch->index == _touchPointer) {
        const Vector2 delta = local - _lastTouchPosition;
        dragContent(delta);
        recordTouchMove(delta);
        // Straight distance from the press, on both axes whatever the direction, compared as
        // squares. At the default of 15 px, an offset of (9, 12) gives 225 and just cancels the
        // press.
        const Vector2 fromPress = local - _touchBeganPosition;
        if (_touchTarget &&
            fromPress.x * fromPress.x + fromPress.y * fromPress.y >= _touchCancelDistance * _touchCancelDistance) {
            // The press turned into a drag: the touched children lose their
            // pressed state and make no click.
            for (Actor* a = _touchTarget.get(); a && a != _content.get(); a = a->getParent())
                a->setNotPressed();
            _touchTarget = nullptr;
        }
    }
    // Updated after handling, so the handlers above still see the previous position and each delta
    // covers one event.
    if (touch->index == _touchPointer)
        _lastTouchPosition = local;
}

void ScrollViewActor::onTouchPress(TouchEvent* event) {
    // The newest finger takes over: moves and releases of the others are ignored from here on.
    _touchPointer = event->index;
    _touchTarget = dynamic_cast<Actor*>(event->target.get());
    _autoScrolling = false;
    _touchBeganPosition = event->getLocalPosition();
    _lastMoveTime = getTimeMS();
    // Samples of the former gesture would otherwise count in this one's release velocity.
    _moveDeltas.clear();
    _moveIntervals.clear();
    _lastTouchPosition = event->getLocalPosition();
}

void ScrollViewActor::recordTouchMove(const Vector2& delta) {
    // Both queues are trimmed and filled together, so each delta keeps its own interval.
    while (_moveDeltas.size() >= kMaxSamples) {
        _moveDeltas.pop_front();
        _moveIntervals.pop_front();
    }
    _moveDeltas.push_back(delta);
    const int32_t now = getTimeMS();
    _moveIntervals.push_back(float(now - _lastMoveTime) / 1000.0f);
    _lastMoveTime = now;
}

void ScrollViewActor::onTouchRelease(TouchEvent* event) {
    if (event->index != _touchPointer)
        return;
    _touchPointer = 0;
    // Also adds the time since the last move: a finger that rests for half a second before lifting
    // reaches the default threshold and gives no glide.
    recordTouchMove(event->getLocalPosition() - _lastTouchPosition);
    const Vector2 a = overshoot();
    if (!isZeroVector(a)) {
        // Outside the bounds the spring-back replaces any inertia, however fast the release.
        startAutoScroll(a, kBounceSeconds, true);
        return;
    }
    const Vector2 v = touchMoveVelocity();
    if (length(v) <= 1.0f)
        return;
    // The glide covers 0.7 s worth of travel: 80 px/s gives 56 px, spread over 2 s.
    startAttenuatedScroll(v * 0.7f, v);
}

}  // namespace engine
