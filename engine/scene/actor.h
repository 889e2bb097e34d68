#pragma once
// The node of the 2D scene graph. An actor has its own geometry (position,
// size, anchor, scale, rotation), opacity, a z-order among its siblings
// (priority), flags, an ordered list of children and optional attachments
// (own clock, own material, custom shader piece, script object, update
// callback); through its bases it runs tweens and dispatches events.
//
// Actors are reference counted: a parent holds its children, children point
// back to the parent without a reference. Hold an actor through an
// intrusive_ptr before it takes part in events (pointer routing, change
// events): an event counts its target, and dropping that count would destroy
// an actor that nothing else holds. Everything here runs on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/clock.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/serializable.h"
#include "engine/scene/tweens_holder.h"
#include "engine/scene/update_state.h"

namespace engine {

class Actor;
class Event;
class ShaderBasePre;
class ShaderTweens;
class Stage;
class TouchEvent;

using spActor = intrusive_ptr<Actor>;
using spClock = intrusive_ptr<Clock>;
using spShaderBasePre = intrusive_ptr<ShaderBasePre>;

// Clone options, a bit set.
using CopyOptions = unsigned;
constexpr CopyOptions cloneSkipChildren = 0x1;    // do not copy the children
constexpr CopyOptions cloneResetTransform = 0x2;  // position (0, 0), rotation 0, scale (1, 1) after copying

// Called in every update step of the actor (with the object and the step's
// state); the keep-alive handle keeps a heap-held callable alive.
class UpdateCallback {
public:
    using Procedure = void (*)(void* object, const UpdateState& state);

    UpdateCallback() = default;
    UpdateCallback(void* object, Procedure procedure, std::shared_ptr<void> keepAlive = {})
        : _object(object), _procedure(procedure), _keepAlive(std::move(keepAlive)) {}

    template <class Function>
    static UpdateCallback fromFunction(Function&& function) {
        using Held = std::decay_t<Function>;
        auto held = std::make_shared<Held>(std::forward<Function>(function));
        void* object = held.get();
        return UpdateCallback(object, [](void* o, const UpdateState& s) { (*static_cast<Held*>(o))(s); },
                              std::move(held));
    }

    void operator()(const UpdateState& state) const {
        if (_procedure)
            _procedure(_object, state);
    }
    explicit operator bool() const { return _procedure != nullptr; }

private:
    void* _object = nullptr;
    Procedure _procedure = nullptr;
    std::shared_ptr<void> _keepAlive;
};

class Actor : public TweensHolder, public Serializable {
public:
    // The flag word. Subclasses keep their own flags in the free bits
    // kFlagReserved1..3 (0x400, 0x800, 0x1000).
    enum : uint16_t {
        kFlagAnchorInPixels = 0x0001,
        kFlagVisible = 0x0002,
        kFlagTouchEnabled = 0x0004,
        kFlagAnchorInTransform = 0x0008,
        kFlagTransformDirty = 0x0010,
        kFlagTransformInvertDirty = 0x0020,
        kFlagTouchChildrenEnabled = 0x0040,
        kFlagCull = 0x0080,
        kFlagFastTransform = 0x0100,
        kFlagReserved1 = 0x0400,
        kFlagReserved2 = 0x0800,
        kFlagReserved3 = 0x1000,
        kFlagsDefault =
            kFlagVisible | kFlagTouchEnabled | kFlagAnchorInTransform | kFlagTouchChildrenEnabled | kFlagFastTransform,
    };

    // Change events: dispatched by the setters only when the actor's change
    // mask has the kind's bit (all clear at construction).
    enum : uint16_t {
        kChangePosition = 0x01,
        kChangeSize = 0x02,
        kChangeScale = 0x04,
        kChangeRotation = 0x08,
        kChangeParent = 0x10,
        kChangeAnchor = 0x20,
        kChangePriority = 0x40,
        kChangeAlpha = 0x80,
    };
    enum {
        CHANGE_POSITION = event_ids::ACTOR_POSITION_CHANGED,
        CHANGE_SIZE = event_ids::ACTOR_SIZE_CHANGED,
        CHANGE_SCALE = event_ids::ACTOR_SCALE_CHANGED,
        CHANGE_ROTATION = event_ids::ACTOR_ROTATION_CHANGED,
        CHANGE_PARENT = event_ids::ACTOR_PARENT_CHANGED,
        CHANGE_ANCHOR = event_ids::ACTOR_ANCHOR_CHANGED,
        CHANGE_PRIORITY = event_ids::ACTOR_PRIORITY_CHANGED,
        CHANGE_ALPHA = event_ids::ACTOR_ALPHA_CHANGED,
    };

    Actor();
    // An actor with empty attachments and the source's copyable state
    // (see copyFrom).
    Actor(const Actor& source, CopyOptions options = 0);
    Actor& operator=(const Actor&) = delete;
    ~Actor() override;

    // ---- properties ----
    const Vector2& getPosition() const { return _pos; }
    float getX() const { return _pos.x; }
    float getY() const { return _pos.y; }
    const Vector2& getSize() const { return _size; }
    float getWidth() const { return _size.x; }
    float getHeight() const { return _size.y; }
    const Vector2& getAnchor() const { return _anchor; }
    float getAnchorX() const { return _anchor.x; }
    float getAnchorY() const { return _anchor.y; }
    bool getIsAnchorInPixels() const { return (_flags & kFlagAnchorInPixels) != 0; }
    // The anchor in local pixels (a relative anchor times the size).
    Vector2 getAnchorInPixels() const;
    const Vector2& getScale() const { return _scale; }
    float getScaleX() const { return _scale.x; }
    float getScaleY() const { return _scale.y; }
    float getRotation() const { return _rotation; }
    float getRotationDegrees() const;
    uint8_t getAlpha() const { return _alpha; }
    short getPriority() const { return _priority; }
    bool getVisible() const { return (_flags & kFlagVisible) != 0; }
    bool getTouchEnabled() const { return (_flags & kFlagTouchEnabled) != 0; }
    bool getTouchChildrenEnabled() const { return (_flags & kFlagTouchChildrenEnabled) != 0; }
    bool getCull() const { return (_flags & kFlagCull) != 0; }
    int getExtendedClickArea() const { return _extendedClickArea; }
    // The pointer index (1-based) holding the actor pressed / over it; 0 none.
    int getPressed() const { return _pressed; }
    int getOvered() const { return _overed; }
    uint16_t getFlags() const { return _flags; }

    Actor* getParent() const { return _parent; }
    Stage* getStage() const { return _stage; }
    Clock* getClock() const { return _clock.get(); }
    Material* getMaterial() const { return _material; }
    ShaderBasePre* getShaderBasePre() const { return _shaderBasePre.get(); }
    ShaderTweens* getShaderTweens() const { return _shaderTweens.get(); }
    Object* getLuaObject() const { return _luaObject.get(); }
    const UpdateCallback& getUpdateCallback() const { return _updateCallback; }

    Actor* getFirstChild() const { return _firstChild.get(); }
    Actor* getLastChild() const { return _lastChild; }
    Actor* getNextSibling() const { return _next.get(); }
    Actor* getPrevSibling() const { return _prev; }
    int getNumChildren() const { return _childCount; }
    // The children as they are now, first to last. A walk that runs handlers
    // goes over this copy rather than the sibling links: a handler may move
    // any actor anywhere, and the links of a moved one lead into another
    // actor's list. Such a walk skips a child that has left meanwhile.
    std::vector<spActor> getChildrenSnapshot() const;

    void setX(float x);
    void setY(float y);
    void setPosition(float x, float y);
    void setPosition(const Vector2& position);
    void setScaleX(float x);
    void setScaleY(float y);
    void setScale(float both);
    void setScale(float x, float y);
    void setScale(const Vector2& scale);
    void setRotation(float radians);
    void setRotationDegrees(float degrees);
    void setSize(float width, float height);
    void setSize(const Vector2& size);
    void setWidth(float width);
    void setHeight(float height);
    // Stores the size only: no hook, no event.
    void setSizeRaw(const Vector2& size);
    // A fraction of the size; always dispatches CHANGE_ANCHOR (when enabled).
    void setAnchor(float x, float y);
    void setAnchor(const Vector2& anchor);
    void setAnchorX(float x);
    void setAnchorY(float y);
    void setAnchorInPixels(float x, float y);
    void setAnchorInPixels(const Vector2& anchor);
    void setAlpha(uint8_t alpha);
    // Re-sorts the actor among its siblings.
    void setPriority(short priority);
    void setVisible(bool visible);
    void setTouchEnabled(bool enabled);
    // Touch of the actor itself and of its children together (the script
    // side's enable switch).
    void setTouchEnabled(bool enabled, bool children);
    void setTouchChildrenEnabled(bool enabled);
    void setCull(bool enable);
    // Pixels added on every side of the rectangle in the hit test.
    void setExtendedClickArea(int8_t pixels) { _extendedClickArea = pixels; }
    // Stores the matrix as the local transform; the next geometry setter
    // recomputes it from the properties.
    void setTransform(const AffineTransform& transform);
    void setClock(const spClock& clock);
    // Not owned: the material must outlive its use by the actor.
    void setMaterial(Material* material) { _material = material; }
    // The custom shader piece of the actor's own drawing; null detaches.
    // The actor runs no tweens of a piece set this way.
    void setShaderBasePre(ShaderBasePre* piece);
    // A piece with its tweens: the actor draws with the holder's piece and
    // runs the holder's tweens from its own update. Null detaches both.
    void setShaderTweens(ShaderTweens* tweens);
    void setLuaObject(Object* object);
    void setUpdateCallback(const UpdateCallback& callback) { _updateCallback = callback; }

    void enableChangeEvents(uint16_t mask) { _changeMask |= mask; }
    void disableChangeEvents(uint16_t mask) { _changeMask &= static_cast<uint16_t>(~mask); }
    bool isChangeEventEnabled(uint16_t mask) const { return (_changeMask & mask) != 0; }
    uint16_t getChangeMask() const { return _changeMask; }

    // ---- tree ----
    // The most levels a tree of actors may have, its topmost actor (the
    // stage) being the first. The walks of a tree (update, render, pointer
    // routing, joining and leaving the stage, enabling, destruction) go one
    // call deeper per level, and a script's handler may run at the bottom
    // of one walk and start another: the bound keeps them all far within
    // the main thread's stack, sanitizer builds included.
    static constexpr int kMaxTreeLevels = 512;
    // The levels from the topmost actor of the tree down to this one (1
    // without a parent).
    int countLevelsAbove() const;
    // The levels of the subtree (1 without children); the count stops once
    // it is past `limit`.
    int countSubtreeLevels(int limit = kMaxTreeLevels) const;
    // Whether the child with its subtree may be linked under this actor:
    // it is neither this actor nor one of its ancestors, and the tree stays
    // within kMaxTreeLevels.
    bool canAdopt(const Actor* child) const { return !child->isDescendant(this) && hasRoomFor(child); }
    // The depth half of canAdopt alone.
    bool hasRoomFor(const Actor* child) const;

    // Adds the child by priority (behind its equals). An actor cannot become
    // a child of itself or of its own subtree, nor make its tree deeper than
    // kMaxTreeLevels: such a call is refused with a log line.
    void addChild(Actor* child);
    void addChild(const spActor& child) { addChild(child.get()); }
    void attachTo(Actor* parent);
    void attachTo(const spActor& parent) { attachTo(parent.get()); }
    // In front of all children, whatever its priority.
    void prependChild(Actor* child);
    void prependChild(const spActor& child) { prependChild(child.get()); }
    // Directly before / after this actor in its parent's list, whatever the
    // priority; nothing when this actor has no parent.
    void insertSiblingBefore(Actor* sibling);
    void insertSiblingBefore(const spActor& sibling) { insertSiblingBefore(sibling.get()); }
    void insertSiblingAfter(Actor* sibling);
    void insertSiblingAfter(const spActor& sibling) { insertSiblingAfter(sibling.get()); }
    void removeChild(Actor* child);
    void removeChild(const spActor& child) { removeChild(child.get()); }
    void removeChildren();
    // Leaves the parent; returns the old parent, null when there was none.
    Actor* detachFromParent();
    // The tween holder's detach: leaves the parent.
    void detach() override { detachFromParent(); }
    virtual void removeFromParent();

    Actor* getChild(const std::string& name, ErrorPolicy policy = ReportError) const;
    Actor* getDescendant(const std::string& name, ErrorPolicy policy = ReportError);
    template <class T>
    T* getChildT(const std::string& name, ErrorPolicy policy = ReportError) const {
        return dynamic_cast<T*>(getChild(name, policy));
    }
    template <class T>
    T* getDescendantT(const std::string& name, ErrorPolicy policy = ReportError) {
        return dynamic_cast<T*>(getDescendant(name, policy));
    }
    // True when `actor` is this actor or lies in its subtree.
    bool isDescendant(const Actor* actor) const;

    // Removes, in the whole subtree, every tween (without completing it) and
    // every listener; the tree itself stays.
    void clean();
    // Tears the subtree down: tweens, listeners, script object, children,
    // and last the actor leaves its parent.
    virtual void destroy();

    virtual spActor clone(CopyOptions options = 0) const;
    virtual void copyFrom(const Actor& source, CopyOptions options = 0);

    // ---- transforms ----
    void updateTransform() const;
    const AffineTransform& getTransform() const;
    const AffineTransform& getTransformInvert() const;
    Vector2 local2parent(const Vector2& point) const;
    Vector2 parent2local(const Vector2& point) const;
    // Up to (not through) `root`, or the current stage when root is null.
    Vector2 local2global(const Vector2& point, const Actor* root = nullptr) const;
    Vector2 global2local(const Vector2& point, const Actor* root = nullptr) const;
    Vector2 local2stage(const Vector2& point, const Actor* root = nullptr) const { return local2global(point, root); }
    Vector2 stage2local(const Vector2& point, const Actor* root = nullptr) const { return global2local(point, root); }

    // ---- bounds ----
    virtual RectF getLocalBounds() const;
    // Both rectangles are in local units; for subclasses that draw a
    // rectangle of their own size.
    RectF offsetRectByAnchor(const RectF& rect, const Vector2& frameSize) const;
    // The local bounds carried by the transform: the axis-aligned box of all
    // four corners.
    RectF getTransformedBounds(const AffineTransform& transform) const;
    virtual bool getOwnBounds(RectF& bounds) const { return false; }
    // Unites the subtree's bounds (under `transform`) into `bounds`.
    virtual void calcBounds(RectF& bounds, const AffineTransform& transform) const;
    RectF computeBounds(const AffineTransform& transform = AffineTransform()) const;

    // ---- update and render ----
    virtual void update(const UpdateState& parentState);
    void internalUpdate(const UpdateState& state);
    virtual void render(const RenderState& parentState);
    // Visibility, opacity, transform and culling; then draws the own content.
    // Returns whether the subtree is to be drawn.
    bool prepareRenderState(RenderState& child, const RenderState& parent);
    // The same without drawing.
    bool calcRenderState(RenderState& child, const RenderState& parent);
    virtual void doRender(const RenderState& state) {}

    // ---- pointer input ----
    virtual bool isOn(const Vector2& localPoint);
    void dispatchEvent(Event* event) override;
    virtual void handleEvent(Event* event);
    void setNotPressed();

    // ---- serialisation and dump ----
    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;
    virtual std::string dump() const;

    // ---- hooks ----
    virtual void onAdded2Stage(Stage* stage) {}
    virtual void onRemovedFromStage() {}

protected:
    virtual void onOverChanged() {}
    virtual void onPressedChanged() {}
    virtual void onTransformChanged() {}
    virtual void sizeChanged(const Vector2& size) {}
    virtual void doUpdate(const UpdateState& state) {}

    // For subclasses that keep their state in the free flag bits.
    void setFlag(uint16_t flag, bool on) {
        if (on)
            _flags |= flag;
        else
            _flags &= static_cast<uint16_t>(~flag);
    }
    bool hasFlag(uint16_t flag) const { return (_flags & flag) != 0; }
    void markTransformDirty() { _flags |= kFlagTransformDirty | kFlagTransformInvertDirty; }
    // Dispatches the change event of a mask bit when it is enabled.
    void notifyChange(uint16_t maskBit, int eventType);
    // The stage's own constructor sets the actor's stage to itself.
    void setStagePointer(Stage* stage) { _stage = stage; }

private:
    friend class Stage;

    // Children list.
    void linkByPriority(Actor* child);
    void linkFront(Actor* child);
    void linkAfter(Actor* where, Actor* child);
    void linkBefore(Actor* where, Actor* child);
    void unlink(Actor* child);
    bool refuseAsChild(Actor* child, const char* operation) const;
    // Moves sibling next to this actor, before or after it, under this actor's parent.
    void insertSibling(Actor* sibling, bool after, const char* operation);
    // Parent and stage bookkeeping after the child was linked.
    void adopt(Actor* child);
    void joinStage(Stage* stage);
    void leaveStage();

    // The update step of the actor itself, and the steps of an actor with a
    // clock of its own.
    void updateOwn(const UpdateState& state);
    void updateOnOwnClock(const UpdateState& parentState);

    // Pointer state machine. followPointer updates the over and pressed
    // state for a pointer event passing the actor; true when it completes
    // a click (a release of the pointer that pressed the actor).
    bool followPointer(TouchEvent* touch);
    void onGlobalMove(Event* event);
    void onGlobalRelease(Event* event);
    Stage* pointerStage() const;

    // Sibling links: the list's reference to an actor is held by its
    // predecessor's next link (or the parent's first-child link).
    spActor _next;
    Actor* _prev = nullptr;
    // The actor whose children list links this one; kept apart from the
    // parent, which is cleared before the actor leaves the list.
    Actor* _listOwner = nullptr;
    // The children: the list holds one reference per child, through the
    // first child and each child's next link.
    spActor _firstChild;
    Actor* _lastChild = nullptr;
    int _childCount = 0;

    intrusive_ptr<Object> _luaObject;
    Material* _material = nullptr;
    Stage* _stage = nullptr;
    spShaderBasePre _shaderBasePre;
    intrusive_ptr<ShaderTweens> _shaderTweens;
    UpdateCallback _updateCallback;

    mutable AffineTransform _transform;
    mutable AffineTransform _transformInvert;
    mutable uint16_t _flags = kFlagsDefault;
    uint8_t _alpha = 255;
    int8_t _extendedClickArea = 0;
    spClock _clock;
    Actor* _parent = nullptr;
    uint8_t _pressed = 0;
    uint8_t _overed = 0;
    short _priority = 0;
    uint16_t _changeMask = 0;

    Vector2 _pos;
    Vector2 _anchor;
    Vector2 _scale{1.0f, 1.0f};
    Vector2 _size;
    float _rotation = 0;
};

// ---- free conversions ----

// As local2global, but a null root means every ancestor (the topmost actor's
// own transform included).
Vector2 convertLocal2Global(const Actor* actor, const Actor* root, const Vector2& point);
Vector2 convertGlobal2Local(const Actor* actor, const Actor* root, const Vector2& point);
// A null root is replaced by the current stage, which is written back.
Vector2 convertLocal2Stage(const Actor* actor, const Vector2& point, const Actor*& root);
Vector2 convertLocal2Stage(const Actor* actor, const Vector2& point);
Vector2 convertStage2Local(const Actor* actor, const Vector2& point, const Actor*& root);
Vector2 convertStage2Local(const Actor* actor, const Vector2& point);
// Maps the actor's local space into the root's (all ancestors for null).
AffineTransform computeGlobalTransform(const Actor* actor, const Actor* root = nullptr);

struct DecomposedTransform {
    Vector2 position;
    float rotation = 0;
    Vector2 scale{1.0f, 1.0f};
};
DecomposedTransform decomposeTransform(const AffineTransform& transform);
AffineTransform invertTransform(const AffineTransform& transform);
// Applies position, rotation and scale of the transform through the setters.
void setActorTransform(Actor* actor, const AffineTransform& transform);
// Moves the actor under the new parent keeping its position (root: the
// common space the position is carried through).
void reattachKeepPosition(Actor* root, Actor* actor, Actor* newParent);
// Moves the actor under the new parent keeping its whole transform.
void reattachKeepTransform(Actor* actor, Actor* newParent, Actor* root = nullptr);
// Whether the hit areas of two actors overlap; `contact`, when given,
// receives a common point in the local space of `a`.
bool testIntersection(Actor* a, Actor* b, const Actor* commonParent, Vector2* contact);

// What every class's `clone` does: a new T made as a script would make it,
// then copied from `source`.
template <class T>
spActor cloneActor(const T& source, CopyOptions options) {
    intrusive_ptr<T> copy(new T());
    copy->copyFrom(source, options);
    return copy;
}

}  // namespace engine
