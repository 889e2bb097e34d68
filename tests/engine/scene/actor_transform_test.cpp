// Local transforms, inverses, conversions between actors and the stage,
// bounds and the intersection test.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/actor.h"
#include "engine/scene/stage.h"

using namespace engine;

namespace {

// The cosine of this float is not exactly zero, so results of a quarter turn are compared with a
// tolerance.
constexpr float kHalfPi = 1.5707964f;

void expectNear(const Vector2& actual, const Vector2& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void expectRectNear(const RectF& actual, const RectF& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.pos.x, expected.pos.x, tolerance);
    EXPECT_NEAR(actual.pos.y, expected.pos.y, tolerance);
    EXPECT_NEAR(actual.size.x, expected.size.x, tolerance);
    EXPECT_NEAR(actual.size.y, expected.size.y, tolerance);
}

// Scale, rotation and anchor keep their defaults, so until a test changes them the local transform
// of a box is a pure translation by (x, y).
spActor box(float x, float y, float w, float h) {
    spActor a(new Actor());
    a->setPosition(x, y);
    a->setSize(w, h);
    return a;
}

// Installs a global stage for the conversions that default to it.
struct GlobalStage {
    GlobalStage() { Stage::setInstance(new Stage(false)); }
    // Clears the global again at the end of the test, so that later tests do not see this stage.
    ~GlobalStage() { Stage::setInstance(nullptr); }
};

}  // namespace

TEST(ActorTransform, AnchoredActorLandsItsAnchorOnThePosition) {
    spActor a = box(10, 20, 100, 50);
    a->setAnchor(0.5f, 0.5f);
    // The translation is the position minus the anchor in pixels: 10 - 0.5 * 100 = -40 and 20 -
    // 0.5 * 50 = -5.
    EXPECT_EQ(a->getTransform(), AffineTransform(1, 0, 0, 1, -40, -5));
    expectNear(a->local2parent(Vector2(50, 25)), Vector2(10, 20));
    expectNear(a->parent2local(Vector2(10, 20)), Vector2(50, 25));
}

// local and parent name the same point in the two spaces, so one row checks the transform and its
// inverse.
struct TransformCase {
    const char* name;
    Vector2 scale;
    float rotation;
    Vector2 anchorPixels;
    Vector2 local;
    Vector2 parent;
};

TEST(ActorTransform, ScaleRotationAndAnchorFromATable) {
    // Scale is applied first, then rotation, then the position (5, 7). In the last row (1, 1)
    // scales to (2, 1), a quarter turn takes (x, y) to (-y, x) and gives (-1, 2), and the position
    // brings it to (4, 9). In both anchor rows the local point is the anchor itself, so it must
    // land exactly on the position.
    const TransformCase cases[] = {
        {"rotated quarter turn", {1, 1}, kHalfPi, {0, 0}, {1, 0}, {5 + 0, 7 + 1}},
        {"scaled", {2, 3}, 0, {0, 0}, {1, 1}, {5 + 2, 7 + 3}},
        {"scaled with pixel anchor", {2, 2}, 0, {1, 1}, {1, 1}, {5, 7}},
        {"rotated with pixel anchor", {1, 1}, kHalfPi, {2, 0}, {2, 0}, {5, 7}},
        {"rotated and scaled", {2, 1}, kHalfPi, {0, 0}, {1, 1}, {5 - 1, 7 + 2}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        spActor a = box(5, 7, 10, 10);
        a->setScale(c.scale);
        a->setRotation(c.rotation);
        a->setAnchorInPixels(c.anchorPixels);
        expectNear(a->local2parent(c.local), c.parent);
        expectNear(a->parent2local(c.parent), c.local);
    }
}

TEST(ActorTransform, SetTransformIsKeptUntilTheNextGeometrySetter) {
    spActor a = box(1, 2, 3, 4);
    const AffineTransform m(2, 0, 0, 2, 9, 9);
    a->setTransform(m);
    EXPECT_EQ(a->getTransform(), m);
    // The matrix maps (1, 1) to 2 * 1 + 9 = 11 on both axes, so the inverse has to follow the
    // matrix that was set, not the position and scale properties.
    expectNear(a->parent2local(Vector2(11, 11)), Vector2(1, 1));
    EXPECT_FALSE(a->getFlags() & Actor::kFlagFastTransform);
    // A geometry setter rebuilds the matrix from the properties. The scale of 2 and the offset of
    // 9 are lost, while y returns to the 2 given to box(), because setTransform never wrote to the
    // properties.
    a->setX(10);
    EXPECT_EQ(a->getTransform(), AffineTransform(1, 0, 0, 1, 10, 2));
}

TEST(ActorTransform, ZeroScaleGivesANonFiniteInverseWithoutFailure) {
    spActor a = box(0, 0, 10, 10);
    a->setScale(0);
    // Scale 0 makes the determinant zero, and dividing by it yields infinity or NaN instead of a
    // crash. Callers of parent2local must expect such values for a collapsed actor.
    const Vector2 p = a->parent2local(Vector2(1, 1));
    EXPECT_FALSE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(ActorTransform, ConversionsThroughNestedActors) {
    // Must come before the conversions below, since those called without a root work relative to
    // the global stage.
    GlobalStage global;
    spActor outer = box(100, 50, 200, 200);
    outer->setScale(2);
    spActor inner = box(10, 10, 20, 20);
    outer->addChild(inner);
    Stage::instance()->addChild(outer);

    // The point is (11, 11) in outer after adding inner's position. Doubling that and adding
    // outer's position gives (122, 72).
    expectNear(inner->local2global(Vector2(1, 1)), Vector2(100 + 2 * 11, 50 + 2 * 11));
    expectNear(inner->global2local(Vector2(122, 72)), Vector2(1, 1));
    // With outer as the root the chain stops below it, so outer's own scale and position are left
    // out.
    expectNear(inner->local2global(Vector2(1, 1), outer.get()), Vector2(11, 11));
    expectNear(inner->global2local(Vector2(11, 11), outer.get()), Vector2(1, 1));

    const Actor* root = nullptr;
    // The root goes in as null and comes back as the stage the conversion was made against.
    expectNear(convertLocal2Stage(inner.get(), Vector2(1, 1), root), Vector2(122, 72));
    EXPECT_EQ(root, Stage::instance().get());
    expectNear(convertStage2Local(inner.get(), Vector2(122, 72)), Vector2(1, 1));
    // A stage converted to itself has no transforms to apply, so the point comes back unchanged.
    expectNear(convertLocal2Stage(Stage::instance().get(), Vector2(3, 3)), Vector2(3, 3));
}

TEST(ActorTransform, ANullRootComposesEveryAncestor) {
    // The topmost actor's own transform is included even when it is a stage.
    spStage stage(new Stage(false));
    // A large offset makes it obvious whether the stage's own transform took part in a result.
    stage->setPosition(1000, 0);
    spActor child = box(5, 5, 1, 1);
    stage->addChild(child);
    EXPECT_EQ(computeGlobalTransform(child.get(), nullptr), AffineTransform(1, 0, 0, 1, 1005, 5));
    // A named root is left out of the product: only the child's (5, 5) remains, against 1000 + 5
    // when the root is null.
    EXPECT_EQ(computeGlobalTransform(child.get(), stage.get()), AffineTransform(1, 0, 0, 1, 5, 5));
    expectNear(convertLocal2Global(child.get(), nullptr, Vector2(0, 0)), Vector2(1005, 5));
    expectNear(convertGlobal2Local(child.get(), nullptr, Vector2(1005, 5)), Vector2(0, 0));
}

TEST(ActorTransform, DecomposeGivesBackRotationAndUnevenScale) {
    spActor a = box(3, 4, 1, 1);
    a->setRotation(0.7f);
    // Uneven scale makes the two axes of the matrix differ in length, so a decomposition that
    // assumed one common scale would fail here.
    a->setScale(2, 0.5f);
    const DecomposedTransform d = decomposeTransform(a->getTransform());
    expectNear(d.position, Vector2(3, 4));
    EXPECT_NEAR(d.rotation, 0.7f, 1e-5f);
    expectNear(d.scale, Vector2(2, 0.5f));

    spActor b(new Actor());
    setActorTransform(b.get(), a->getTransform());
    // Three points that do not lie on one line determine an affine transform completely, so
    // agreement on them means both actors have the same transform.
    for (const Vector2& p : {Vector2(0, 0), Vector2(1, 0), Vector2(3, -2)})
        expectNear(b->local2parent(p), a->local2parent(p));
}

TEST(ActorTransform, ReattachKeepsPositionOrWholeTransform) {
    spActor root(new Actor());
    spActor from = box(10, 10, 100, 100);
    spActor to = box(50, 0, 100, 100);
    to->setScale(2);
    root->addChild(from);
    root->addChild(to);
    spActor a = box(20, 20, 10, 10);
    from->addChild(a);
    // In root's space the actor sits at (10 + 20, 10 + 20) = (30, 30). The new parent is at (50,
    // 0) with scale 2, so the position becomes ((30 - 50) / 2, 30 / 2) = (-10, 15).
    reattachKeepPosition(root.get(), a.get(), to.get());
    EXPECT_EQ(a->getParent(), to.get());
    expectNear(a->getPosition(), Vector2((30 - 50) / 2.0f, 30 / 2.0f));

    spActor b = box(20, 20, 10, 10);
    b->setAnchor(0.5f, 0.5f);
    b->setRotation(0.3f);
    from->addChild(b);
    // Taken before the move. The sample point is not the anchor, so an error in rotation or scale
    // would shift it, not only an error in position.
    const Vector2 before = convertLocal2Global(b.get(), root.get(), Vector2(2, 3));
    // Mind the argument order: this function takes the actor first and the root last, while
    // reattachKeepPosition takes the root first.
    reattachKeepTransform(b.get(), to.get(), root.get());
    EXPECT_EQ(b->getParent(), to.get());
    expectNear(convertLocal2Global(b.get(), root.get(), Vector2(2, 3)), before, 1e-3f);
}

TEST(ActorTransform, LocalBoundsAndAnchorOffset) {
    spActor a = box(0, 0, 40, 20);
    a->setAnchor(0.5f, 0.5f);
    // Local bounds start at (0, 0) whatever the anchor is; the anchor takes effect in the actor's
    // transform.
    EXPECT_EQ(a->getLocalBounds(), RectF(0, 0, 40, 20));
    EXPECT_EQ(a->offsetRectByAnchor(RectF(0, 0, 40, 20), Vector2(40, 20)), RectF(0, 0, 40, 20));
}

TEST(ActorTransform, TransformedBoundsCoverAllFourCornersUnderRotation) {
    spActor a = box(0, 0, 10, 10);
    // A quarter turn: the two-corner box would be degenerate in x and
    // mirrored; the full box is (-10, 0, 10, 10).
    AffineTransform t(0, 1, -1, 0, 0, 0);
    // This matrix maps (x, y) to (-y, x), so x runs from -10 to 0 and y from 0 to 10. The
    // rectangle is given as position and size, not as two corners.
    expectRectNear(a->getTransformedBounds(t), RectF(-10, 0, 10, 10));
    // 45 degrees: a diamond whose box is wider than the two corners span.
    const float c = std::cos(0.785398f), s = std::sin(0.785398f);
    expectRectNear(a->getTransformedBounds(AffineTransform(c, s, -s, c, 0, 0)),
                   RectF(-10 * s, 0, 10 * (c + s), 10 * (c + s)));
    // A box without width gives an empty rectangle at the origin, not the line its corners would
    // map to.
    spActor flat = box(0, 0, 0, 10);
    EXPECT_EQ(flat->getTransformedBounds(t), RectF(0, 0, 0, 0));
}

namespace {
class OwnBoundsActor : public Actor {
public:
    // Reports the actor's size as visible content; returning true tells the bounds walk that the
    // rectangle was filled in.
    bool getOwnBounds(RectF& bounds) const override {
        bounds = getLocalBounds();
        return true;
    }
};
}  // namespace

TEST(ActorTransform, SubtreeBoundsUniteVisibleChildrenAndOwnContent) {
    spActor root(new Actor());
    // With no content the result is an inverted rectangle: its far edge, 1.7e38 - 3.4e38, lies
    // below its near edge. Uniting it with a real rectangle gives just that rectangle, but the
    // value must not be used as a size.
    EXPECT_EQ(root->computeBounds(), RectF(1.7014117e38f, 1.7014117e38f, -3.4028235e38f, -3.4028235e38f));

    spActor a(new OwnBoundsActor());
    a->setPosition(10, 10);
    a->setSize(5, 5);
    spActor b(new OwnBoundsActor());
    b->setPosition(-3, 2);
    b->setSize(2, 2);
    spActor hidden(new OwnBoundsActor());
    hidden->setPosition(100, 100);
    hidden->setSize(5, 5);
    // If it were counted, this actor would stretch the box to 105 on both axes.
    hidden->setVisible(false);
    root->addChild(a);
    root->addChild(b);
    root->addChild(hidden);
    // The first child covers 10 to 15 on both axes, the second -3 to -1 by 2 to 4. Together they
    // span -3 to 15 and 2 to 15, hence a size of 18 by 13.
    expectRectNear(root->computeBounds(), RectF(-3, 2, 18, 13));
}

TEST(ActorTransform, IntersectionOfOverlappingAndSeparateActors) {
    spActor root(new Actor());
    spActor a = box(0, 0, 40, 40);
    spActor b = box(30, 30, 20, 20);
    spActor far = box(100, 100, 20, 20);
    // Turned 45 degrees about its corner at (52, 30), this box reaches left to about x = 37.9, so
    // its bounding box overlaps the first actor. Its nearest edge lies on x + y = 82, while the
    // first actor's far corner has x + y = 80, so the shapes do not touch.
    spActor rotated = box(52, 30, 20, 20);
    rotated->setRotation(0.785398f);
    for (auto* x : {&a, &b, &far, &rotated})
        root->addChild(*x);

    Vector2 contact;
    EXPECT_TRUE(testIntersection(a.get(), b.get(), root.get(), &contact));
    EXPECT_TRUE(a->isOn(contact));
    // The contact is in the space of the first actor, which sits at the root's origin, so
    // subtracting the second actor's position gives the same point in the second's space.
    EXPECT_TRUE(b->isOn(contact - Vector2(30, 30)));
    // The contact argument may be null when only the yes or no answer is wanted.
    EXPECT_FALSE(testIntersection(a.get(), far.get(), root.get(), nullptr));
    // The larger actor is sampled, but the contact is in the first's space.
    EXPECT_TRUE(testIntersection(b.get(), a.get(), root.get(), &contact));
    EXPECT_TRUE(b->isOn(contact));
    // A diamond whose bounding box overlaps a while the diamond stays clear of it.
    EXPECT_FALSE(testIntersection(a.get(), rotated.get(), root.get(), nullptr));
}
