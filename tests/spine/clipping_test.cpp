// Clipping checked by area: the clipped triangles cover exactly the
// intersection of the drawn shape and the clip polygon, whose area is worked
// out by hand for each case; UVs follow the positions.
#include "spine/skeleton_clipping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spine/skeleton.h"

namespace spine {
namespace {

double trianglesArea(const std::vector<float>& v, const std::vector<uint16_t>& t) {
    double area = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const float* a = &v[t[i] * 2u];
        const float* b = &v[t[i + 1] * 2u];
        const float* c = &v[t[i + 2] * 2u];
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
    }
    return area;
}

struct ClipRig {
    std::unique_ptr<SkeletonData> data = std::make_unique<SkeletonData>();
    std::unique_ptr<Skeleton> skeleton;
    ClippingAttachment clip{"clip"};

    explicit ClipRig(const std::vector<float>& polygon) {
        auto bone = std::make_unique<BoneData>();
        bone->name = "root";
        data->bones.push_back(std::move(bone));
        auto slot = std::make_unique<SlotData>();
        slot->name = "s";
        slot->boneData = data->bones[0].get();
        data->slots.push_back(std::move(slot));
        skeleton = std::make_unique<Skeleton>(*data);
        skeleton->updateWorldTransform();
        clip.vertices = polygon;
        clip.worldVerticesLength = polygon.size();
    }
    Slot& slot() { return *skeleton->getSlots()[0]; }
};

// The square 0..100 as two triangles, UVs equal to position / 100.
const std::vector<float> kSquare = {0, 0, 100, 0, 100, 100, 0, 100};
const std::vector<float> kSquareUVs = {0, 0, 1, 0, 1, 1, 0, 1};
const std::vector<uint16_t> kSquareTriangles = {0, 1, 2, 2, 3, 0};

TEST(SpineClipping, ClippedAreaIsTheIntersectionsArea) {
    struct Case {
        std::vector<float> polygon;
        double area;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 150, 0, 0, 150}, 10000 - 50 * 50 / 2.0, "a triangle cutting a corner off"},
        {{0, 150, 150, 0, 0, 0}, 10000 - 50 * 50 / 2.0, "the same, clockwise"},
        // An L inside the square: 80 x 20 plus 20 x 60.
        {{10, 10, 90, 10, 90, 30, 30, 30, 30, 90, 10, 90}, 80 * 20 + 20 * 60, "a concave L"},
        {{-50, -50, 200, -50, 200, 200, -50, 200}, 10000, "a polygon around everything"},
        {{200, 200, 300, 200, 300, 300}, 0, "a polygon beside it"},
    };
    for (const Case& c : cases) {
        ClipRig rig(c.polygon);
        SkeletonClipping clipper;
        EXPECT_GT(clipper.clipStart(rig.slot(), &rig.clip), 0u) << c.what;
        ASSERT_TRUE(clipper.isClipping());
        clipper.clipTriangles(kSquare.data(), kSquare.size(), kSquareTriangles.data(), kSquareTriangles.size(),
                              kSquareUVs.data(), 2);
        EXPECT_NEAR(trianglesArea(clipper.getClippedVertices(), clipper.getClippedTriangles()), c.area, 1e-2) << c.what;
        const auto& v = clipper.getClippedVertices();
        const auto& uv = clipper.getClippedUVs();
        ASSERT_EQ(v.size(), uv.size());
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(uv[i], v[i] / 100, 1e-4) << c.what;
    }
}

TEST(SpineClipping, EndsAtItsEndSlotOnly) {
    ClipRig rig({0, 0, 10, 0, 0, 10});
    rig.clip.endSlot = 3;
    SkeletonClipping clipper;
    clipper.clipStart(rig.slot(), &rig.clip);
    clipper.clipEnd(rig.slot());  // slot 0 is not the end
    EXPECT_TRUE(clipper.isClipping());
    clipper.clipEnd();
    EXPECT_FALSE(clipper.isClipping());
    rig.clip.endSlot = 0;
    clipper.clipStart(rig.slot(), &rig.clip);
    clipper.clipEnd(rig.slot());
    EXPECT_FALSE(clipper.isClipping());
}

TEST(SpineClipping, EarClippingCoversTheConcavePolygon) {
    const float arrow[] = {0, 0, 10, 5, 0, 10, 3, 5};
    std::vector<uint16_t> triangles, ring;
    triangulatePolygon(arrow, 4, triangles, ring);
    ASSERT_EQ(triangles.size(), 6u);
    std::vector<float> v(arrow, arrow + 8);
    EXPECT_NEAR(trianglesArea(v, triangles), 35, 1e-4);  // 10 x 10 / 2 less the notch of 3 x 10 / 2
}

}  // namespace
}  // namespace spine
