// Actor construction, destruction and the property setters with their
// change events.
#include "engine/scene/actor.h"

#include "engine/render/shader_base_pre.h"
#include "engine/scene/draw/shader_tweens.h"
#include "engine/scene/event.h"

namespace engine {

namespace {
constexpr float kPi = 3.1415927f;
}

Actor::Actor() = default;

// Serializable starts afresh instead of being copied; copyFrom fills in the actor's own members
// after their defaults are set.
Actor::Actor(const Actor& source, CopyOptions options) : TweensHolder(source), Serializable() {
    copyFrom(source, options);
}

Actor::~Actor() {
    removeTweens(false);
    removeChildren();
    // A listener may have linked new children while the old ones left;
    // unlink whatever is left without events, iteratively.
    while (_firstChild) {
        // The counted pointer keeps the child alive while unlink takes it out of the list.
        spActor child = _firstChild;
        child->_parent = nullptr;
        unlink(child.get());
    }
}

// Sends a change event only if the mask asks for that kind and somebody listens. The setters call
// it last, after the fields and flags are updated, so a listener reads the new state.
void Actor::notifyChange(uint16_t maskBit, int eventType) {
    // An actor nobody holds yet (count 0) cannot take part in a dispatch:
    // the event's counted target would destroy it on the way out.
    if (!(_changeMask & maskBit) || getListenersCount() == 0 || getRefCounter() == 0)
        return;
    Event event(eventType, false);
    event.phase = Event::kPhaseTarget;
    dispatchEvent(&event);
}

// A relative anchor is a fraction of the size: (0.5, 0.5) on a 200 x 100 actor gives (100, 50). A
// pixel anchor is returned as stored, whatever the size.
Vector2 Actor::getAnchorInPixels() const {
    if (_flags & kFlagAnchorInPixels)
        return _anchor;
    return Vector2(_anchor.x * _size.x, _anchor.y * _size.y);
}

float Actor::getRotationDegrees() const { return _rotation / kPi * 180.0f; }

// An equal value returns early, without dirtying the transform or sending an event. NaN never
// equals itself, so setting it repeatedly passes this check every time.
void Actor::setX(float x) {
    if (_pos.x == x)
        return;
    _pos.x = x;
    markTransformDirty();
    notifyChange(kChangePosition, CHANGE_POSITION);
}

void Actor::setY(float y) {
    if (_pos.y == y)
        return;
    _pos.y = y;
    markTransformDirty();
    notifyChange(kChangePosition, CHANGE_POSITION);
}

// Changes both coordinates with a single event, where setX followed by setY can send two.
void Actor::setPosition(float x, float y) {
    if (_pos.x == x && _pos.y == y)
        return;
    _pos = Vector2(x, y);
    markTransformDirty();
    notifyChange(kChangePosition, CHANGE_POSITION);
}

void Actor::setPosition(const Vector2& position) { setPosition(position.x, position.y); }

// The shorter forms all end in the two-argument setter, so the comparison, the flags and the event
// are handled in one place.
void Actor::setScaleX(float x) { setScale(x, _scale.y); }
void Actor::setScaleY(float y) { setScale(_scale.x, y); }
void Actor::setScale(float both) { setScale(both, both); }
void Actor::setScale(const Vector2& scale) { setScale(scale.x, scale.y); }

void Actor::setScale(float x, float y) {
    if (_scale.x == x && _scale.y == y)
        return;
    _scale = Vector2(x, y);
    markTransformDirty();
    // Scale and rotation end the fast transform, while the position setters leave it alone.
    // Setting the scale back to 1 does not restore the flag here. The cast is needed because ~
    // widens the flag to int.
    _flags &= static_cast<uint16_t>(~kFlagFastTransform);
    notifyChange(kChangeScale, CHANGE_SCALE);
}

void Actor::setRotation(float radians) {
    if (_rotation == radians)
        return;
    _rotation = radians;
    markTransformDirty();
    _flags &= static_cast<uint16_t>(~kFlagFastTransform);
    notifyChange(kChangeRotation, CHANGE_ROTATION);
}

// Converts first, so the check for an unchanged value is made in radians.
void Actor::setRotationDegrees(float degrees) { setRotation(degrees * kPi / 180.0f); }

void Actor::setSize(float width, float height) {
    if (_size.x == width && _size.y == height)
        return;
    _size = Vector2(width, height);
    markTransformDirty();
    // The hook runs before the event, so listeners see the actor after it has reacted to its new
    // size.
    sizeChanged(_size);
    notifyChange(kChangeSize, CHANGE_SIZE);
}

void Actor::setSize(const Vector2& size) { setSize(size.x, size.y); }
void Actor::setWidth(float width) { setSize(width, _size.y); }
void Actor::setHeight(float height) { setSize(_size.x, height); }

// Stores the size without the comparison, the sizeChanged hook or the event. The transform is
// still marked, since a relative anchor in pixels depends on the size.
void Actor::setSizeRaw(const Vector2& size) {
    _size = size;
    markTransformDirty();
}

// Makes no comparison, so repeating the same anchor dirties the transform and notifies again.
void Actor::setAnchor(float x, float y) {
    _anchor = Vector2(x, y);
    markTransformDirty();
    _flags &= static_cast<uint16_t>(~kFlagAnchorInPixels);
    notifyChange(kChangeAnchor, CHANGE_ANCHOR);
}

void Actor::setAnchor(const Vector2& anchor) { setAnchor(anchor.x, anchor.y); }

// Sends no event, unlike setAnchor. The pixel flag covers both coordinates, so clearing it makes y
// relative too.
void Actor::setAnchorX(float x) {
    _anchor.x = x;
    markTransformDirty();
    _flags &= static_cast<uint16_t>(~kFlagAnchorInPixels);
}

void Actor::setAnchorY(float y) {
    _anchor.y = y;
    markTransformDirty();
    _flags &= static_cast<uint16_t>(~kFlagAnchorInPixels);
}

void Actor::setAnchorInPixels(float x, float y) {
    if (_anchor.x == x && _anchor.y == y)
        return;
    _anchor = Vector2(x, y);
    markTransformDirty();
    _flags |= kFlagAnchorInPixels;
    notifyChange(kChangeAnchor, CHANGE_ANCHOR);
}

void Actor::setAnchorInPixels(const Vector2& anchor) { setAnchorInPixels(anchor.x, anchor.y); }

// Alpha plays no part in the geometry, so the transform is not marked.
void Actor::setAlpha(uint8_t alpha) {
    if (_alpha == alpha)
        return;
    _alpha = alpha;
    notifyChange(kChangeAlpha, CHANGE_ALPHA);
}

void Actor::setPriority(short priority) {
    if (_priority == priority)
        return;
    _priority = priority;
    if (Actor* owner = _listOwner) {
        // The list may hold the last reference, so this one keeps the actor alive between
        // unlinking and linking. The new priority is already stored, as linkByPriority needs it to
        // find the place.
        spActor keep(this);
        owner->unlink(this);
        owner->linkByPriority(this);
    }
    notifyChange(kChangePriority, CHANGE_PRIORITY);
}

// The switches below only change flag bits; they send no change event here.
void Actor::setVisible(bool visible) { setFlag(kFlagVisible, visible); }
void Actor::setTouchEnabled(bool enabled) { setFlag(kFlagTouchEnabled, enabled); }

void Actor::setTouchEnabled(bool enabled, bool children) {
    setFlag(kFlagTouchEnabled, enabled);
    setFlag(kFlagTouchChildrenEnabled, children);
}

void Actor::setTouchChildrenEnabled(bool enabled) { setFlag(kFlagTouchChildrenEnabled, enabled); }
void Actor::setCull(bool enable) { setFlag(kFlagCull, enable); }

void Actor::setTransform(const AffineTransform& transform) {
    _transform = transform;
    // The given matrix counts as up to date, so it stands until a setter such as setX marks the
    // transform dirty again. Its inverse no longer matches and is flagged for recomputing.
    _flags &= static_cast<uint16_t>(~(kFlagTransformDirty | kFlagFastTransform));
    _flags |= kFlagTransformInvertDirty;
}

void Actor::setClock(const spClock& clock) { _clock = clock; }
// A piece set directly drops the tweens, and setShaderTweens takes the piece from the tweens, so
// the two fields never come from different sources. Null tweens clear both.
void Actor::setShaderBasePre(ShaderBasePre* piece) {
    _shaderBasePre = piece;
    _shaderTweens = nullptr;
}

void Actor::setShaderTweens(ShaderTweens* tweens) {
    _shaderTweens = tweens;
    _shaderBasePre = tweens ? tweens->piece() : nullptr;
}

void Actor::setLuaObject(Object* object) { _luaObject = object; }

}  // namespace engine
