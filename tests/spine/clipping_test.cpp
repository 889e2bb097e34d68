// Clipping checked by area: the clipped triangles cover exactly the
// intersection of the drawn shape and the clip polygon, whose area is worked
// out by hand for each case or counted on a fine grid of points; UVs follow
// the positions. The clip polygon is cut into convex pieces, as few as its
// ear clipping's triangles allow when merged.
#include "spine/skeleton_clipping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

// The part of the drawn triangles (within 0..100) inside the clip polygon,
// counted on a grid of `step`: each cell whose centre lies inside both (the
// polygon by the crossing rule, the triangles by their edges' sides) adds
// its area.
double sampledArea(const std::vector<float>& polygon, const std::vector<float>& v, const std::vector<uint16_t>& t,
                   double step) {
    auto inPolygon = [&](double px, double py) {
        bool in = false;
        for (size_t i = 0, n = polygon.size() / 2, j = n - 1; i < n; j = i++) {
            const double xi = polygon[i * 2], yi = polygon[i * 2 + 1], xj = polygon[j * 2], yj = polygon[j * 2 + 1];
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    auto inTriangles = [&](double px, double py) {
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const float* a = &v[t[i] * 2u];
            const float* b = &v[t[i + 1] * 2u];
            const float* c = &v[t[i + 2] * 2u];
            const double d1 = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
            const double d2 = (c[0] - b[0]) * (py - b[1]) - (c[1] - b[1]) * (px - b[0]);
            const double d3 = (a[0] - c[0]) * (py - c[1]) - (a[1] - c[1]) * (px - c[0]);
            if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0))
                return true;
        }
        return false;
    };
    double area = 0;
    for (double py = step / 2; py < 100; py += step)
        for (double px = step / 2; px < 100; px += step)
            if (inPolygon(px, py) && inTriangles(px, py))
                area += step * step;
    return area;
}

// A five-pointed star round (50, 50), points 60 out and notches 25 in,
// turned a little so no edge is level.
std::vector<float> star() {
    std::vector<float> out;
    for (int i = 0; i < 10; ++i) {
        const double angle = 0.1 + i * M_PI / 5, radius = i % 2 ? 25 : 60;
        out.push_back(float(50 + radius * std::cos(angle)));
        out.push_back(float(50 + radius * std::sin(angle)));
    }
    return out;
}

// The square 0..100 as a 4 x 4 grid of quads, two triangles each.
struct Grid {
    Grid() {
        for (int r = 0; r <= 4; ++r)
            for (int c = 0; c <= 4; ++c) {
                vertices.insert(vertices.end(), {c * 25.0f, r * 25.0f});
                uvs.insert(uvs.end(), {c * 0.25f, r * 0.25f});
            }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const uint16_t i = uint16_t(r * 5 + c);
                triangles.insert(triangles.end(), {i, uint16_t(i + 1), uint16_t(i + 6), uint16_t(i + 6), uint16_t(i + 5), i});
            }
    }
    std::vector<float> vertices, uvs;
    std::vector<uint16_t> triangles;
};

TEST(SpineClipping, AConcaveClipCoversWhatAnIndependentCountFinds) {
    struct Case {
        std::vector<float> polygon;
        const char* what;
    };
    const Case cases[] = {
        {star(), "a star"},
        {{10, 10, 90, 10, 90, 30, 30, 30, 30, 90, 10, 90}, "an L"},
        {{-10, -10, 60, 20, 110, -10, 80, 50, 110, 110, 50, 80, -10, 110, 20, 50}, "a four-pointed star"},
    };
    const Grid grid;
    for (const Case& c : cases) {
        ClipRig rig(c.polygon);
        SkeletonClipping clipper;
        ASSERT_GT(clipper.clipStart(rig.slot(), &rig.clip), 0u) << c.what;
        clipper.clipTriangles(grid.vertices.data(), grid.vertices.size(), grid.triangles.data(), grid.triangles.size(),
                              grid.uvs.data(), 2);
        const double clipped = trianglesArea(clipper.getClippedVertices(), clipper.getClippedTriangles());
        const double sampled = sampledArea(c.polygon, grid.vertices, grid.triangles, 0.25);
        // Summed triangle areas exceed the covered area where triangles
        // overlap and fall short where they miss: either shows.
        EXPECT_NEAR(clipped, sampled, sampled * 0.001) << c.what;
        const auto& v = clipper.getClippedVertices();
        const auto& uv = clipper.getClippedUVs();
        ASSERT_EQ(v.size(), uv.size());
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(uv[i], v[i] / 100, 1e-4) << c.what;
    }
}

TEST(SpineClipping, ConvexPiecesAreMergedFromTheEarClipping) {
    struct Case {
        std::vector<float> polygon;
        size_t pieces;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 100, 0, 100, 100, 0, 100}, 1, "a square"},
        {{50, 0, 100, 25, 100, 75, 50, 100, 0, 75, 0, 25}, 1, "a hexagon"},
        {{0, 0, 10, 0, 20, 0, 20, 10, 0, 10}, 1, "a rectangle with a corner on a side"},
        // One reflex corner: two convex pieces are the least.
        {{10, 10, 90, 10, 90, 30, 30, 30, 30, 90, 10, 90}, 2, "an L"},
        // No convex piece holds two of its five points: five at least.
        {star(), 5, "a star"},
    };
    for (const Case& c : cases) {
        ClipRig rig(c.polygon);
        SkeletonClipping clipper;
        EXPECT_EQ(clipper.clipStart(rig.slot(), &rig.clip), c.pieces) << c.what;
    }
}

TEST(SpineClipping, AConvexClipCutsEachTriangleOnce) {
    // The diamond through (50, -20), (120, 50), (50, 120), (-20, 50) cuts a
    // right triangle of legs 30 off each corner of the square: 10000 -
    // 4 * 450. Each half of the square loses all three corners to it, a
    // hexagon, fanned into 4 triangles: 8 in all. Cut into two pieces along
    // a diagonal, the diamond would split each half again.
    ClipRig rig({50, -20, 120, 50, 50, 120, -20, 50});
    SkeletonClipping clipper;
    EXPECT_EQ(clipper.clipStart(rig.slot(), &rig.clip), 1u);
    clipper.clipTriangles(kSquare.data(), kSquare.size(), kSquareTriangles.data(), kSquareTriangles.size(),
                          kSquareUVs.data(), 2);
    EXPECT_NEAR(trianglesArea(clipper.getClippedVertices(), clipper.getClippedTriangles()), 8200, 1e-2);
    EXPECT_EQ(clipper.getClippedTriangles().size(), 8u * 3);
}

TEST(SpineClipping, TrianglesWhollyInsideKeepTheirSharedCorners) {
    // The grid inside a larger square: every triangle is kept, and its 25
    // corners are not repeated per triangle.
    ClipRig rig({-10, -10, 110, -10, 110, 110, -10, 110});
    SkeletonClipping clipper;
    clipper.clipStart(rig.slot(), &rig.clip);
    const Grid grid;
    clipper.clipTriangles(grid.vertices.data(), grid.vertices.size(), grid.triangles.data(), grid.triangles.size(),
                          grid.uvs.data(), 2);
    EXPECT_EQ(clipper.getClippedTriangles().size(), grid.triangles.size());
    EXPECT_EQ(clipper.getClippedVertices().size(), grid.vertices.size());
    EXPECT_NEAR(trianglesArea(clipper.getClippedVertices(), clipper.getClippedTriangles()), 10000, 1e-2);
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
