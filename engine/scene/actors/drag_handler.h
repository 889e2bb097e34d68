#pragma once
// Lets the pointer drag an actor. Attached to one actor, it listens for that
// actor's touches; while the pointer that pressed it is down, the client
// (the same actor unless another is named) moves so that the grabbed point
// stays under the pointer, clamped to the drag bounds when they are set. A
// plain object embedded in its owner, which calls destroy (or detach) before
// the attached actor and the handler part. It owns no actor.
#include <cstdint>

#include "engine/core/geometry.h"

namespace engine {

class Actor;
class Event;
class PointerState;
class Stage;

class DragHandler {
public:
    DragHandler() = default;
    ~DragHandler();
    DragHandler(const DragHandler&) = delete;
    DragHandler& operator=(const DragHandler&) = delete;

    // Attaches to the actor (leaving the previous one) and makes it the client.
    void init(Actor* actor);
    void setDragClient(Actor* client) { _dragClient = client; }
    Actor* getDragClient() const { return _dragClient ? _dragClient : _actor; }
    Actor* getActor() const { return _actor; }

    // Width or height -1 means unbounded.
    void setDragBounds(const RectF& bounds) { _dragBounds = bounds; }
    const RectF& getDragBounds() const { return _dragBounds; }
    void setDragEnabled(bool enabled) { _dragEnabled = enabled; }
    bool getDragEnabled() const { return _dragEnabled; }
    bool isPressed() const { return _pressed; }

    // Clamps the client into the bounds (when bounded) and sets its position.
    void snapClient();
    // Leaves the actor; not pressed any more.
    void detach();
    // The owner's clean-up: every listener of the handler goes.
    void destroy();

    // Starts a drag as a touch down at this local point would.
    void startDrag(const Vector2& localPosition);
    // Drags an actor that is not under the pointer yet: it becomes the
    // attached actor and the client, moves so that the local point lies under
    // the pointer, and the release is watched on the stage.
    void startDragging(const PointerState& pointer, Actor* actor, const Vector2& localPoint);

    // The vector carried from the actor's space up to the ancestor's (or the
    // root's when the ancestor is not met), without the translations when
    // only a direction is wanted.
    static Vector2 convertToAncestor(const Actor* actor, const Actor* ancestor, const Vector2& vector,
                                     bool directionOnly);

private:
    void onEvent(Event* event);
    void moveTo(const Vector2& stagePosition);
    void watchStage(int eventType);
    void removeStageListeners();
    void removeActorListeners();

    Actor* _dragClient = nullptr;
    Actor* _actor = nullptr;
    // The stage the handler listens on while pressed.
    Stage* _stage = nullptr;
    int32_t _pressTime = 0;
    RectF _dragBounds{0, 0, -1, -1};
    Vector2 _dragPos;
    Vector2 _clientPos;
    // The pointer that pressed; 0 when the drag was started by code.
    uint8_t _pointer = 0;
    bool _pressed = false;
    bool _dragEnabled = true;
};

}  // namespace engine
