/*
 * Turns touch events into positions of a dragged actor. A touch down on the attached actor records
 * the grabbed local point and the client's position, then adds a MOVE listener on the stage, so
 * the drag goes on when the pointer leaves the actor. An accepted move shifts the client and
 * clamps it; the release drops the stage listeners and undoes a tap. The actor, client and stage
 * are raw pointers, so detach or destroy must run while they are still alive.
 */
#include "engine/scene/actors/drag_handler.h"

#include <algorithm>

#include "engine/core/engine_time.h"
#include "engine/scene/actor.h"
#include "engine/scene/pointer_state.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"

namespace engine {


DragHandler::~DragHandler() { destroy(); }

void DragHandler::removeStageListeners() {
    if (_stage)
        _stage->removeEventListeners(this);
    _stage = nullptr;
}

void DragHandler::removeActorListeners() {
    if (_actor)
        _actor->removeEventListeners(this);
}

void DragHandler::init(Actor* actor) {
    // Leaving first also covers a second init with the same actor, which then does not collect
    // duplicate listeners.
    if (_actor) {
        removeStageListeners();
        removeActorListeners();
    }
    _pressed = false;
    _actor = _dragClient = actor;
    if (!actor)
        return;
    const EventCallback callback = EventCallback::member<&DragHandler::onEvent>(this);
    actor->addEventListener(TouchEvent::TOUCH_DOWN, callback);
    actor->addEventListener(TouchEvent::TOUCH_UP, callback);
}

void DragHandler::detach() {
    if (_actor) {
        removeStageListeners();
        removeActorListeners();
        _actor = nullptr;
    }
    _pressed = false;
}

void DragHandler::destroy() {
    if (_actor) {
        removeStageListeners();
        removeActorListeners();
    }
    _stage = nullptr;
}

void DragHandler::snapClient() {
    Actor* client = getDragClient();
    if (!client)
        return;
    Vector2 pos = client->getPosition();
    // A size of -1 on either axis switches clamping off for both. With a left edge of -50 and a
    // right edge of 0, x = -70 becomes -50 and x = 20 becomes 0.
    if (_dragBounds.size.x != -1 && _dragBounds.size.y != -1) {
        pos.x = std::min(_dragBounds.getRight(), std::max(_dragBounds.getLeft(), pos.x));
        pos.y = std::min(_dragBounds.getBottom(), std::max(_dragBounds.getTop(), pos.y));
    }
    client->setPosition(pos);
}

void DragHandler::watchStage(int eventType) {
    Stage* stage = _actor && _actor->getStage() ? _actor->getStage() : Stage::instance().get();
    if (!stage)
        return;
    // Listening on one stage at a time lets removeStageListeners, which knows only _stage, clear
    // them all.
    if (_stage && _stage != stage)
        removeStageListeners();
    _stage = stage;
    const EventCallback callback = EventCallback::member<&DragHandler::onEvent>(this);
    if (!stage->hasEventListener(eventType, callback))
        stage->addEventListener(eventType, callback);
}

void DragHandler::startDrag(const Vector2& localPosition) {
    _pressTime = getTimeMS();
    _pressed = true;
    _dragPos = localPosition;
    if (Actor* client = getDragClient())
        _clientPos = client->getPosition();
    watchStage(TouchEvent::MOVE);
}

void DragHandler::startDragging(const PointerState& pointer, Actor* actor, const Vector2& localPoint) {
    if (_actor) {
        removeStageListeners();
        removeActorListeners();
    }
    _actor = _dragClient = actor;
    if (!actor)
        return;
    // init is not used here, so the handler has no listeners on the actor and the release has to
    // arrive through the stage.
    watchStage(TouchEvent::TOUCH_UP);
    if (Actor* parent = actor->getParent()) {
        const Vector2 inParent = parent->global2local(pointer.getPosition());
        actor->setPosition(inParent - localPoint);
    }
    _pointer = static_cast<uint8_t>(pointer.getIndex());
    // Runs after the move, so the position a tap returns to is the one under the pointer.
    startDrag(localPoint);
}

void DragHandler::moveTo(const Vector2& stagePosition) {
    Actor* client = getDragClient();
    if (!client)
        return;
    const Vector2 local = client->global2local(stagePosition, _stage);
    // The displacement is in the client's own space; the linear part of its transform carries it
    // to the parent's, where positions live. With a scale of 2, a pointer 5 units right of the
    // grabbed point moves the client by 10.
    const Vector2 v = local - _dragPos;
    const AffineTransform& t = client->getTransform();
    const Vector2 delta(t.a * v.x + t.c * v.y, t.b * v.x + t.d * v.y);
    client->setPosition(client->getPosition() + delta);
    snapClient();
}

void DragHandler::onEvent(Event* event) {
    auto* touch = static_cast<TouchEvent*>(event);
    switch (event->type) {
    case TouchEvent::TOUCH_DOWN:
        _pointer = touch->index;
        startDrag(touch->localPosition);
        break;
    case TouchEvent::MOVE:
        // Only the pointer that pressed drags: a second finger moving
        // elsewhere does not pull the client along.
        if (_pressed && _dragEnabled && (_pointer == 0 || touch->index == _pointer))
            moveTo(touch->localPosition);
        break;
    case TouchEvent::TOUCH_UP: {
        if (_pressed && _pointer != 0 && touch->index != _pointer)
            break;
        _pressed = false;
        removeStageListeners();
        // Down and up within one frame (the engine time moves once per
        // frame) is a tap: any movement it caused is undone.
        const int32_t held = int32_t(uint32_t(getTimeMS()) - uint32_t(_pressTime));
        if (held <= 1) {
            if (Actor* client = getDragClient())
                client->setPosition(_clientPos);
        }
        _pointer = 0;
        break;
    }
    default:
        break;
    }
}

Vector2 DragHandler::convertToAncestor(const Actor* actor, const Actor* ancestor, const Vector2& vector,
                                       bool directionOnly) {
    Vector2 v = vector;
    // Climbs from child to parent and stops before the ancestor's own transform, since the result
    // is in the ancestor's space.
    for (const Actor* a = actor; a && a != ancestor; a = a->getParent()) {
        const AffineTransform& t = a->getTransform();
        v = Vector2(t.a * v.x + t.c * v.y, t.b * v.x + t.d * v.y);
        if (!directionOnly)
            v = v + Vector2(t.x, t.y);
    }
    return v;
}

}  // namespace engine
