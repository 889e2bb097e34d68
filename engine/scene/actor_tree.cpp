// The children list and the tree operations: adding by priority, detaching,
// stage membership, lookups, cleaning, destruction and copying.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/actor.h"
#include "engine/scene/stage.h"

namespace engine {

// ---- list links ----

void Actor::linkFront(Actor* child) {
    // Only the forward links own: `_firstChild` and `_next` hold references, while `_prev`,
    // `_lastChild` and `_listOwner` are plain pointers. The old first child moves into `_next`
    // before `_firstChild` is overwritten, so the rest of the list stays held throughout.
    spActor item(child);
    item->_prev = nullptr;
    item->_next = std::move(_firstChild);
    if (item->_next)
        item->_next->_prev = item.get();
    else
        _lastChild = item.get();
    item->_listOwner = this;
    _firstChild = std::move(item);
    ++_childCount;
}

// `where` must already be in this actor's list. The link functions touch only the list and the
// count; `_parent` and the stage are set afterwards by adopt().
void Actor::linkAfter(Actor* where, Actor* child) {
    spActor item(child);
    item->_prev = where;
    item->_next = std::move(where->_next);
    if (item->_next)
        item->_next->_prev = item.get();
    else
        _lastChild = item.get();
    item->_listOwner = this;
    where->_next = std::move(item);
    ++_childCount;
}

void Actor::linkBefore(Actor* where, Actor* child) {
    if (where->_prev)
        linkAfter(where->_prev, child);
    else
        linkFront(child);
}

void Actor::linkByPriority(Actor* child) {
    // From the back: a newcomer goes behind every sibling of equal priority.
    Actor* sibling = _lastChild;
    // With siblings of priority 0, 5, 5, a newcomer of 3 passes both fives and lands behind the 0.
    // One of -1 passes them all, leaves `sibling` null and goes to the front.
    while (sibling && child->_priority < sibling->_priority)
        sibling = sibling->_prev;
    if (sibling)
        linkAfter(sibling, child);
    else
        linkFront(child);
}

// The caller holds a reference to the child: the list's own goes here.
void Actor::unlink(Actor* child) {
    // Moving the next link out first leaves the departing child holding no sibling. The list's
    // reference to the child is dropped only by the final assignment to `prev->_next` or
    // `_firstChild`, after its own fields have been cleared.
    spActor next = std::move(child->_next);
    Actor* prev = child->_prev;
    child->_prev = nullptr;
    child->_listOwner = nullptr;
    if (next)
        next->_prev = prev;
    else
        _lastChild = prev;
    if (prev)
        prev->_next = std::move(next);
    else
        _firstChild = std::move(next);
    --_childCount;
}

// ---- parent and stage ----

int Actor::countLevelsAbove() const {
    // The actor itself counts, so one without a parent is on level 1.
    int levels = 1;
    for (const Actor* up = _parent; up; up = up->_parent)
        ++levels;
    return levels;
}

// The descent stops one level past `limit`, so the result is at most `limit` + 1. That is enough
// to tell that a subtree is too deep without walking the rest of it.
int Actor::countSubtreeLevels(int limit) const {
    // Without recursion: down the first-child links, along the siblings and
    // back up the list owners, so that the count itself needs no stack.
    int deepest = 1;
    int level = 1;
    const Actor* at = this;
    while (at) {
        if (at->_firstChild && level <= limit) {
            at = at->_firstChild.get();
            deepest = std::max(deepest, ++level);
            continue;
        }
        // Climbs by `_listOwner` and not `_parent`, because an actor in the middle of a detach has
        // no parent but is still listed. Stopping at `this` keeps the walk out of the starting
        // actor's own siblings.
        while (at != this && !at->_next) {
            at = at->_listOwner;
            --level;
        }
        at = at == this ? nullptr : at->_next.get();
    }
    return deepest;
}

// If the maximum were 10 and this actor stood on level 8, the child's subtree could have 2 levels,
// the child included. The first test keeps the limit passed down at 1 or more.
bool Actor::hasRoomFor(const Actor* child) const {
    const int above = countLevelsAbove();
    return above < kMaxTreeLevels && child->countSubtreeLevels(kMaxTreeLevels - above) <= kMaxTreeLevels - above;
}

bool Actor::refuseAsChild(Actor* child, const char* operation) const {
    // The tree must stay acyclic: an actor can be neither its own child nor
    // the child of anything in its subtree.
    if (child->isDescendant(this)) {
        log::warning("%s: can't add actor '%s' to its own subtree", operation, child->getName().c_str());
        return true;
    }
    if (!hasRoomFor(child)) {
        log::warning("%s: can't add actor '%s': the actor tree would be deeper than %d levels", operation,
                     child->getName().c_str(), kMaxTreeLevels);
        return true;
    }
    return false;
}

// Expects the child to be linked already. The change is announced last, so handlers see the new
// parent and stage in place.
void Actor::adopt(Actor* child) {
    child->_parent = this;
    if (_stage)
        child->joinStage(_stage);
    else if (child->_stage)
        child->leaveStage();
    child->notifyChange(kChangeParent, CHANGE_PARENT);
}

void Actor::joinStage(Stage* stage) {
    _stage = stage;
    onAdded2Stage(stage);
    for (Actor* c = _firstChild.get(); c; c = c->_next.get())
        c->joinStage(stage);
}

// The hook runs while `_stage` is still set. Pointer state is cleared along with the stage
// listeners: followPointer() starts a new over or press only from 0, so an index left behind would
// block the next one.
void Actor::leaveStage() {
    onRemovedFromStage();
    if (_stage && _stage != this)
        _stage->removeEventListeners(this);
    _stage = nullptr;
    _pressed = 0;
    _overed = 0;
    for (Actor* c = _firstChild.get(); c; c = c->_next.get())
        c->leaveStage();
}

// ---- tree operations ----

void Actor::addChild(Actor* child) {
    // Refusing before the detach leaves a rejected child where it was.
    if (!child || refuseAsChild(child, "addChild"))
        return;
    // The old list may own the last reference, and the detach releases it.
    spActor keep(child);
    child->detachFromParent();
    // A listener of the detach may have linked it somewhere meanwhile.
    if (child->_listOwner)
        child->_listOwner->unlink(child);
    // Checked again because listeners of the detach may have rearranged the tree, for example by
    // moving this actor under the child. A child they gave another parent stays there.
    if (child->_parent || refuseAsChild(child, "addChild"))
        return;
    linkByPriority(child);
    adopt(child);
}

void Actor::attachTo(Actor* parent) {
    if (parent)
        parent->addChild(this);
}

void Actor::prependChild(Actor* child) {
    if (!child || refuseAsChild(child, "prependChild"))
        return;
    spActor keep(child);
    child->detachFromParent();
    if (child->_listOwner)
        child->_listOwner->unlink(child);
    if (child->_parent)
        return;
    // Takes the front place whatever the child's priority is.
    linkFront(child);
    adopt(child);
}

void Actor::insertSiblingBefore(Actor* sibling) { insertSibling(sibling, false, "insertSiblingBefore"); }

void Actor::insertSiblingAfter(Actor* sibling) { insertSibling(sibling, true, "insertSiblingAfter"); }

void Actor::insertSibling(Actor* sibling, bool after, const char* operation) {
    Actor* parent = _parent;
    if (!parent || !sibling || sibling == this || parent->refuseAsChild(sibling, operation))
        return;
    spActor keep(sibling);
    // Listeners of the detach could otherwise release the parent while it is still needed below.
    spActor keepParent(parent);
    sibling->detachFromParent();
    if (sibling->_listOwner)
        sibling->_listOwner->unlink(sibling);
    // A listener of the detach may have moved this actor away.
    if (sibling->_parent || _listOwner != parent)
        return;
    if (after)
        parent->linkAfter(this, sibling);
    else
        parent->linkBefore(this, sibling);
    parent->adopt(sibling);
}

Actor* Actor::detachFromParent() {
    Actor* parent = _parent;
    if (!parent)
        return nullptr;
    spActor keep(this);
    // Cleared first, so a nested detach from a handler returns at once.
    _parent = nullptr;
    if (_stage)
        leaveStage();
    // Listeners see the parent already cleared while the actor is still listed.
    notifyChange(kChangeParent, CHANGE_PARENT);
    // A handler that gave the actor a new parent has already relinked it, and it must then stay
    // listed.
    if (_listOwner && !_parent)
        _listOwner->unlink(this);
    return parent;
}

void Actor::removeFromParent() { detachFromParent(); }

void Actor::removeChild(Actor* child) {
    if (child && child->_parent == this)
        child->detachFromParent();
}

void Actor::removeChildren() {
    // A child that a parent-change handler has moved elsewhere meanwhile is
    // left where it is now.
    for (const spActor& child : getChildrenSnapshot()) {
        if (child->_parent == this)
            child->detachFromParent();
    }
}

// The references keep each child alive while the caller's loop runs handlers that change the list.
std::vector<spActor> Actor::getChildrenSnapshot() const {
    std::vector<spActor> children;
    children.reserve(static_cast<size_t>(_childCount));
    for (Actor* c = _firstChild.get(); c; c = c->_next.get())
        children.emplace_back(c);
    return children;
}

// ---- lookups ----

Actor* Actor::getChild(const std::string& name, ErrorPolicy policy) const {
    for (Actor* c = _firstChild.get(); c; c = c->_next.get()) {
        if (c->isName(name))
            return c;
    }
    handleErrorPolicy(policy, "can't find child: %s", name.c_str());
    return nullptr;
}

namespace {
// Each actor's children are all compared before any grandchild of it.
Actor* findDescendant(Actor* actor, const std::string& name) {
    for (Actor* c = actor->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->isName(name))
            return c;
    }
    // Not a full breadth-first search: the whole subtree of the first child is searched before the
    // second child's children. With A/C/X and B/X, the X under C is found first.
    for (Actor* c = actor->getFirstChild(); c; c = c->getNextSibling()) {
        if (Actor* found = findDescendant(c, name))
            return found;
    }
    return nullptr;
}
}  // namespace

Actor* Actor::getDescendant(const std::string& name, ErrorPolicy policy) {
    if (isName(name))
        return this;
    if (Actor* found = findDescendant(this, name))
        return found;
    handleErrorPolicy(policy, "can't find descendant: %s", name.c_str());
    return nullptr;
}

// An actor counts as its own descendant, which the cycle check and onGlobalMove() both rely on.
// Null gives false.
bool Actor::isDescendant(const Actor* actor) const {
    for (const Actor* a = actor; a; a = a->_parent) {
        if (a == this)
            return true;
    }
    return false;
}

// ---- cleaning and destruction ----

void Actor::clean() {
    removeTweens(false);
    removeAllEventListeners();
    for (Actor* c = _firstChild.get(); c; c = c->_next.get())
        c->clean();
}

void Actor::destroy() {
    removeTweens(false);
    removeAllEventListeners();
    _luaObject.reset();
    spActor child = _firstChild;
    while (child) {
        // Taken before the call, since destroying the child unlinks it and empties its `_next`.
        spActor next = child->_next;
        child->destroy();
        child = std::move(next);
    }
    // May release the last reference, so nothing may touch the actor after this.
    detachFromParent();
}

// ---- copying ----

spActor Actor::clone(CopyOptions options) const { return cloneActor(*this, options); }

void Actor::copyFrom(const Actor& source, CopyOptions options) {
    if (&source == this)
        return;
    // A copy starts outside any tree.
    if (_parent)
        detachFromParent();
    // Reached without a parent only by an actor that still has a stage; a stage that is its own
    // `_stage` keeps it.
    if (_stage && _stage != this)
        leaveStage();
    _pressed = 0;
    _overed = 0;

    _pos = source._pos;
    _extendedClickArea = source._extendedClickArea;
    _size = source._size;
    _priority = source._priority;
    _changeMask = source._changeMask;
    _anchor = source._anchor;
    _scale = source._scale;
    _rotation = source._rotation;
    // The flags carry the transform dirty bits, so they must be copied together with both cached
    // matrices below, or a stale matrix could pass as current.
    _flags = source._flags;
    _alpha = source._alpha;
    _transform = source._transform;
    _transformInvert = source._transformInvert;

    if (!(options & cloneSkipChildren)) {
        // Clones go in by priority, equal ones in source order, behind any equal children this
        // actor already has.
        for (const Actor* c = source._firstChild.get(); c; c = c->_next.get())
            addChild(c->clone(options));
    }
    if (options & cloneResetTransform) {
        setPosition(0, 0);
        setRotation(0);
        setScale(1, 1);
    }
    setName(source.getName());
}

}  // namespace engine
