// The actor's local transform and its inverse, conversions of points and
// transforms between actors, bounds and the intersection test.
#include <algorithm>
#include <cmath>

#include "engine/res/animation_frame.h"
#include "engine/scene/actor.h"
#include "engine/scene/stage.h"

namespace engine {

// The cached transforms are logically part of the properties: computing them
// on demand does not change the actor, so it is allowed on const actors.
void Actor::updateTransform() const {
    if (!(_flags & kFlagTransformDirty))
        return;
    AffineTransform t;
    if (_flags & kFlagFastTransform) {
        t = AffineTransform(1, 0, 0, 1, _pos.x, _pos.y);
    } else {
        float s = 0;
        float k = 1;
        if (_rotation != 0) {
            s = std::sin(_rotation);
            k = std::cos(_rotation);
        }
        t = AffineTransform(k * _scale.x, s * _scale.x, -s * _scale.y, k * _scale.y, _pos.x, _pos.y);
    }
    if (_flags & kFlagAnchorInTransform) {
        const Vector2 anchor = getAnchorInPixels();
        t.x += t.a * -anchor.x + t.c * -anchor.y;
        t.y += t.b * -anchor.x + t.d * -anchor.y;
    }
    _transform = t;
    _flags &= static_cast<uint16_t>(~kFlagTransformDirty);
    const_cast<Actor*>(this)->onTransformChanged();
}

const AffineTransform& Actor::getTransform() const {
    updateTransform();
    return _transform;
}

AffineTransform invertTransform(const AffineTransform& t) {
    // No test for a zero determinant: a zero scale gives a non-finite inverse,
    // which callers see as non-finite points rather than as a failure.
    const float i = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform(t.d * i, -t.b * i, -t.c * i, t.a * i, (t.c * t.y - t.d * t.x) * i,
                           (t.b * t.x - t.a * t.y) * i);
}

const AffineTransform& Actor::getTransformInvert() const {
    if (_flags & kFlagTransformInvertDirty) {
        _flags &= static_cast<uint16_t>(~kFlagTransformInvertDirty);
        updateTransform();
        _transformInvert = invertTransform(_transform);
    }
    return _transformInvert;
}

Vector2 Actor::local2parent(const Vector2& point) const { return getTransform().transform(point); }
Vector2 Actor::parent2local(const Vector2& point) const { return getTransformInvert().transform(point); }

namespace {

// Carries a point up from `actor` through each actor below `stop`.
Vector2 carryUp(const Actor* actor, const Actor* stop, Vector2 point) {
    for (const Actor* a = actor; a && a != stop; a = a->getParent())
        point = a->local2parent(point);
    return point;
}

// The inverse walk: the topmost actor below `stop` first.
Vector2 carryDown(const Actor* actor, const Actor* stop, const Vector2& point) {
    if (!actor || actor == stop)
        return point;
    return actor->parent2local(carryDown(actor->getParent(), stop, point));
}

const Actor* currentStage() { return getStage(); }

}  // namespace

Vector2 Actor::local2global(const Vector2& point, const Actor* root) const {
    return carryUp(this, root ? root : currentStage(), point);
}

Vector2 Actor::global2local(const Vector2& point, const Actor* root) const {
    return carryDown(this, root ? root : currentStage(), point);
}

Vector2 convertLocal2Global(const Actor* actor, const Actor* root, const Vector2& point) {
    return carryUp(actor, root, point);
}

Vector2 convertGlobal2Local(const Actor* actor, const Actor* root, const Vector2& point) {
    return carryDown(actor, root, point);
}

Vector2 convertLocal2Stage(const Actor* actor, const Vector2& point, const Actor*& root) {
    if (!root)
        root = currentStage();
    if (actor == root)
        return point;
    return carryUp(actor, root, point);
}

Vector2 convertLocal2Stage(const Actor* actor, const Vector2& point) {
    const Actor* root = nullptr;
    return convertLocal2Stage(actor, point, root);
}

Vector2 convertStage2Local(const Actor* actor, const Vector2& point, const Actor*& root) {
    if (!root)
        root = currentStage();
    return carryDown(actor, root, point);
}

Vector2 convertStage2Local(const Actor* actor, const Vector2& point) {
    const Actor* root = nullptr;
    return convertStage2Local(actor, point, root);
}

AffineTransform computeGlobalTransform(const Actor* actor, const Actor* root) {
    AffineTransform t;
    for (const Actor* a = actor; a && a != root; a = a->getParent())
        t = AffineTransform::combine(a->getTransform(), t);
    return t;
}

DecomposedTransform decomposeTransform(const AffineTransform& t) {
    // The scale of each axis is the length of its column and the rotation the
    // angle of the x column, so that a rotated, unevenly scaled transform comes
    // back as the rotation and scales it was built from; a mirrored transform
    // (negative determinant) gives a negative y scale.
    DecomposedTransform d;
    d.position = Vector2(t.x, t.y);
    d.rotation = std::atan2(t.b, t.a);
    d.scale = Vector2(std::sqrt(t.a * t.a + t.b * t.b), std::sqrt(t.c * t.c + t.d * t.d));
    if (t.a * t.d - t.b * t.c < 0)
        d.scale.y = -d.scale.y;
    return d;
}

void setActorTransform(Actor* actor, const AffineTransform& transform) {
    if (!actor)
        return;
    const DecomposedTransform d = decomposeTransform(transform);
    actor->setPosition(d.position);
    actor->setRotation(d.rotation);
    actor->setScale(d.scale);
}

void reattachKeepPosition(Actor* root, Actor* actor, Actor* newParent) {
    if (!actor || !newParent)
        return;
    Vector2 pos = actor->getPosition();
    if (Actor* oldParent = actor->getParent())
        pos = carryUp(oldParent, root, pos);
    pos = carryDown(newParent, root, pos);
    actor->setPosition(pos);
    newParent->addChild(actor);
}

void reattachKeepTransform(Actor* actor, Actor* newParent, Actor* root) {
    if (!actor || !newParent || actor->isDescendant(newParent))
        return;
    const AffineTransform m = AffineTransform::combine(invertTransform(computeGlobalTransform(newParent, root)),
                                                       computeGlobalTransform(actor, root));
    newParent->addChild(actor);
    const DecomposedTransform d = decomposeTransform(m);
    actor->setRotation(d.rotation);
    actor->setScale(d.scale);
    // The position is where the anchor point lands: the matrix's translation
    // already has the anchor offset in it, so take the anchor's image.
    if (actor->getFlags() & Actor::kFlagAnchorInTransform)
        actor->setPosition(m.transform(actor->getAnchorInPixels()));
    else
        actor->setPosition(d.position);
}

// ---- bounds ----

RectF Actor::getLocalBounds() const {
    if (_flags & kFlagAnchorInTransform)
        return RectF(0, 0, _size.x, _size.y);
    const Vector2 anchor = getAnchorInPixels();
    return RectF(-anchor.x, -anchor.y, _size.x, _size.y);
}

RectF Actor::offsetRectByAnchor(const RectF& rect, const Vector2& frameSize) const {
    if (_flags & kFlagAnchorInTransform)
        return rect;
    const Vector2 anchor =
        (_flags & kFlagAnchorInPixels) ? _anchor : Vector2(_anchor.x * frameSize.x, _anchor.y * frameSize.y);
    return RectF(rect.pos.x - anchor.x, rect.pos.y - anchor.y, rect.size.x, rect.size.y);
}

namespace {

struct Box {
    float left, top, right, bottom;
    void add(const Vector2& p) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
};

Box cornersBox(const RectF& r, const AffineTransform& t) {
    const Vector2 p0 = t.transform(Vector2(r.pos.x, r.pos.y));
    Box box{p0.x, p0.y, p0.x, p0.y};
    box.add(t.transform(Vector2(r.pos.x + r.size.x, r.pos.y)));
    box.add(t.transform(Vector2(r.pos.x + r.size.x, r.pos.y + r.size.y)));
    box.add(t.transform(Vector2(r.pos.x, r.pos.y + r.size.y)));
    return box;
}

}  // namespace

RectF Actor::getTransformedBounds(const AffineTransform& transform) const {
    const RectF local = getLocalBounds();
    if (!(local.size.x > 0) || !(local.size.y > 0))
        return RectF(0, 0, 0, 0);
    // All four corners: under rotation two opposite corners span a box that
    // can miss most of the actor, and a culled actor would vanish while visible.
    const Box box = cornersBox(local, transform);
    return RectF(box.left, box.top, box.right - box.left, box.bottom - box.top);
}

void Actor::calcBounds(RectF& bounds, const AffineTransform& transform) const {
    for (const Actor* c = _firstChild.get(); c; c = c->_next.get()) {
        if (!c->getVisible())
            continue;
        c->updateTransform();
        c->calcBounds(bounds, AffineTransform::combine(transform, c->_transform));
    }
    RectF own;
    if (!getOwnBounds(own))
        return;
    Box box{bounds.pos.x, bounds.pos.y, bounds.pos.x + bounds.size.x, bounds.pos.y + bounds.size.y};
    const Box corners = cornersBox(own, transform);
    box.add(Vector2(corners.left, corners.top));
    box.add(Vector2(corners.right, corners.bottom));
    bounds = RectF(box.left, box.top, box.right - box.left, box.bottom - box.top);
}

RectF Actor::computeBounds(const AffineTransform& transform) const {
    // Right and bottom start at -1.7e38, so the first point sets all edges.
    RectF bounds(1.7014117e38f, 1.7014117e38f, -3.4028235e38f, -3.4028235e38f);
    calcBounds(bounds, transform);
    return bounds;
}

// ---- intersection ----

namespace {

struct Quad {
    Vector2 p[4];
};

Quad quadOf(const RectF& r, const AffineTransform& t) {
    return Quad{{t.transform(Vector2(r.pos.x, r.pos.y)), t.transform(Vector2(r.pos.x + r.size.x, r.pos.y)),
                 t.transform(Vector2(r.pos.x + r.size.x, r.pos.y + r.size.y)),
                 t.transform(Vector2(r.pos.x, r.pos.y + r.size.y))}};
}

// Whether the other quad lies wholly on one side of the edge from `origin`
// along `edge` (projections normalised so the edge spans [0, 1]). A
// degenerate edge separates nothing.
bool separates(const Vector2& origin, const Vector2& edge, const Quad& other) {
    const float len2 = edge.x * edge.x + edge.y * edge.y;
    if (!(len2 > 0))
        return false;
    float lo = 0;
    float hi = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector2 d = other.p[i] - origin;
        const float t = (d.x * edge.x + d.y * edge.y) / len2;
        if (i == 0 || t < lo)
            lo = i == 0 ? t : std::min(lo, t);
        if (i == 0 || t > hi)
            hi = i == 0 ? t : std::max(hi, t);
    }
    return hi < 0 || lo > 1;
}

}  // namespace

bool testIntersection(Actor* first, Actor* second, const Actor* commonParent, Vector2* contact) {
    if (!first || !second)
        return false;
    Actor* a = first;
    Actor* b = second;
    bool swapped = false;
    if (b->getWidth() * b->getHeight() > a->getWidth() * a->getHeight()) {
        std::swap(a, b);
        swapped = true;
    }
    const AffineTransform ga = computeGlobalTransform(a, commonParent);
    const AffineTransform gb = computeGlobalTransform(b, commonParent);
    const AffineTransform m = AffineTransform::combine(invertTransform(gb), ga);

    const RectF la = a->getLocalBounds();
    const RectF lb = b->getLocalBounds();
    const Quad qa = quadOf(la, m);
    const Quad qb = quadOf(lb, AffineTransform());
    if (separates(qb.p[0], qb.p[1] - qb.p[0], qa) || separates(qb.p[0], qb.p[3] - qb.p[0], qa) ||
        separates(qa.p[0], qa.p[1] - qa.p[0], qb) || separates(qa.p[0], qa.p[3] - qa.p[0], qb))
        return false;

    const int step = kHitTestScale;
    // A size that is negative, NaN or beyond int gives no samples instead of
    // an undefined conversion.
    auto samples = [](float extent) { return extent > 0 && extent < 2.0e9f ? static_cast<int>(extent) : 0; };
    const int height = samples(a->getHeight());
    const int width = samples(a->getWidth());
    for (int y = 0; y < height; y += step) {
        for (int x = 0; x < width; x += step) {
            const Vector2 pa(static_cast<float>(x), static_cast<float>(y));
            if (!a->isOn(pa))
                continue;
            const Vector2 pb = m.transform(pa);
            if (!b->isOn(pb))
                continue;
            if (contact)
                *contact = swapped ? pb : pa;
            return true;
        }
    }
    return false;
}

}  // namespace engine
