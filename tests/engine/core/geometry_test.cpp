/*
 * Checks how affine transforms map and combine points, and the edges and emptiness of a rectangle.
 */
#include "engine/core/geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

TEST(AffineTransform, MapsPointsAsAPlusCPlusOffset) {
    const AffineTransform t(2, 3, 5, 7, 11, 13);
    // (1, 0) picks the first pair plus the offset: (2 + 11, 3 + 13).
    EXPECT_EQ(t.transform(Vector2(1, 0)), Vector2(13, 16));
    EXPECT_EQ(t.transform(Vector2(0, 1)), Vector2(16, 20));
    EXPECT_EQ(AffineTransform::identity().transform(Vector2(4, -2)), Vector2(4, -2));
}

TEST(AffineTransform, CombineAppliesTheLocalTransformFirst) {
    const AffineTransform parent(0, 1, -1, 0, 100, 0);  // a quarter turn, then right by 100
    const AffineTransform local(2, 0, 0, 3, 5, 7);      // scale, then offset
    const AffineTransform both = AffineTransform::combine(parent, local);
    // For (1, 0), local gives (7, 7) and parent turns that into (93, 7); the other order would
    // differ.
    for (const Vector2& p : {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(-3, 4)})
        EXPECT_EQ(both.transform(p), parent.transform(local.transform(p)));
}

TEST(RectF, EdgesAndEmptiness) {
    const RectF r(1, 2, 3, 4);
    EXPECT_EQ(r.getRight(), 4);
    EXPECT_EQ(r.getBottom(), 6);
    EXPECT_FALSE(r.isEmpty());
    EXPECT_TRUE(RectF(1, 2, 0, 4).isEmpty());
    // A negative size counts as empty too.
    EXPECT_TRUE(RectF(1, 2, 3, -1).isEmpty());
}

}  // namespace
