#pragma once
// A clipping actor that shows a larger actor, its content, through its own
// rectangle and lets the player move the content by touch. Inside its
// bounds the content follows the finger one to one, beyond them at three
// tenths; on release it springs back into its bounds over one second, or
// glides on with decelerating inertia. Auto-scrolls that cross the bounds
// brake at the crossing and then spring back.
//
// The tree is view -> holder (always the view's size, the touch listener's
// home) -> content. Positions are in the view's space. The list and page
// views derive from it. Main thread only.
#include <cstdint>
#include <deque>

#include "engine/core/geometry.h"
#include "engine/scene/actors/clip_rect_actor.h"

namespace engine {

class Event;
class TouchEvent;

enum class ScrollViewDirection : uint8_t { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };

class ScrollViewActor : public ClipRectActor {
public:
    ScrollViewActor();
    ~ScrollViewActor() override;

    // Replaces the content (the former one leaves the view); null leaves the
    // view empty. An actor that holds the view itself, or one whose subtree
    // would make the tree too deep (Actor::kMaxTreeLevels), is refused
    // (logged) and the former content stays.
    void setContent(Actor* content);
    Actor* getContent() const { return _content.get(); }
    // The actor whose only child the content is.
    Actor* getContentHolder() const { return _contentHolder.get(); }
    // Removes the content.
    void clearContent();

    // Any value is kept; values above 3 move along both axes.
    virtual void setDirection(ScrollViewDirection direction) { _direction = direction; }
    ScrollViewDirection getDirection() const { return _direction; }

    // Places the content without flattening or bounce-back; a running
    // auto-scroll goes on along its own path. Without content: nothing, (0, 0).
    void setInnerContainerPosition(const Vector2& position);
    Vector2 getInnerContainerPosition() const;
    void setInnerContainerSize(const Vector2& size);
    Vector2 getInnerContainerSize() const;

    void setTouchTotalTimeThreshold(float seconds) { _touchTotalTimeThreshold = seconds; }
    float getTouchTotalTimeThreshold() const { return _touchTotalTimeThreshold; }
    void setTouchCancelDistance(float distance) { _touchCancelDistance = distance; }
    static void setDefaultTouchCancelDistance(float distance);
    static float getDefaultTouchCancelDistance();

    // The auto-scroll stops where the content stands, also outside its bounds.
    void stopAutoScrolling() { _autoScrolling = false; }
    bool isAutoScrolling() const { return _autoScrolling; }

    Vector2 flattenByDirection(const Vector2& v) const;
    // The correction that, added to the displacement, keeps the content's
    // box from uncovering the view; (0, 0) without content.
    virtual Vector2 outOfBoundsAmount(const Vector2& displacement);
    bool isOutOfBounds();
    // 0: top, 1: bottom, 2: left, 3: right.
    bool isOutOfBoundsAt(int side);

    virtual void moveContent(const Vector2& displacement, bool mayBounce);
    virtual void dragContent(const Vector2& displacement);
    void jumpTo(const Vector2& contentPosition);
    void startAutoScroll(const Vector2& displacement, float seconds, bool attenuated);
    void startAutoScrollTo(const Vector2& contentPosition, float seconds, bool attenuated);
    // Springs the content back into its bounds over one second, eased;
    // false when there is nothing to correct along the view's direction.
    bool startBounceBack();
    virtual void startAttenuatedScroll(const Vector2& displacement, const Vector2& velocity);
    virtual float autoScrollStopEpsilon() const;
    // The release velocity of the recorded moves, px/s; (0, 0) when they
    // span no time or at least the touch-time threshold.
    Vector2 touchMoveVelocity() const;
    void updateAutoScroll(float seconds);

    virtual void onTouchPress(TouchEvent* event);
    virtual void onTouchRelease(TouchEvent* event);

protected:
    void sizeChanged(const Vector2& size) override;
    void doUpdate(const UpdateState& state) override;
    // Called once when an auto-scroll reaches its end, before its last step.
    virtual void onAutoScrollEnded() {}

    // The out-of-bounds amount of the displacement under the view's rule;
    // `widen` counts a content smaller than the view as the view's size.
    Vector2 computeOutOfBounds(const Vector2& displacement, float epsilon);
    // The amount for no displacement, along the view's direction only: what
    // a bounce-back would move.
    Vector2 overshoot();
    void markOutOfBoundsDirty() { _outOfBoundsDirty = true; }

    spActor _contentHolder;
    spActor _content;

private:
    void onTouchEvent(Event* event);
    void recordTouchMove(const Vector2& delta);
    bool decideBraking();

    float _touchCancelDistance;
    Vector2 _touchBeganPosition;
    spActor _touchTarget;
    uint8_t _touchPointer = 0;
    ScrollViewDirection _direction = ScrollViewDirection::VERTICAL;
    std::deque<Vector2> _moveDeltas;
    std::deque<float> _moveIntervals;
    int32_t _lastMoveTime = 0;
    Vector2 _lastTouchPosition;
    float _touchTotalTimeThreshold = 0.5f;
    bool _autoScrolling = false;
    bool _autoScrollAttenuated = false;
    Vector2 _autoScrollStart;
    Vector2 _autoScrollDelta;
    float _autoScrollDuration = 0;
    float _autoScrollElapsed = 0;
    bool _autoScrollOutside = false;
    bool _autoScrollBraking = false;
    Vector2 _brakingStart;
    Vector2 _outOfBoundsCache;
    bool _outOfBoundsDirty = true;
};

using spScrollViewActor = intrusive_ptr<ScrollViewActor>;

// Both components at most `epsilon` in absolute value.
bool isZeroVector(const Vector2& v, float epsilon = 1e-4f);

}  // namespace engine
