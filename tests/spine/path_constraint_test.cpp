// Bones on a path, against poses worked out by hand. The paths are made of
// curves whose control points lie evenly on straight lines (a point, handles
// at a third and two thirds, the next point), so each curve is its straight
// segment travelled at constant speed: a place `d` along the path is found by
// walking `d` along the segments, and the path's direction there is the
// segment's. Where the expected place needs more, the comment says how.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "spine/skeleton.h"
#include "spine/skeleton_json.h"

namespace spine {
namespace {

// Control points (in, point, out) of a path whose points are joined by
// straight curves, as the JSON vertex list; weighted wholly to `bone` when
// that is given.
std::string straightPath(const std::vector<std::pair<float, float>>& points, bool closed, int bone = -1) {
    std::string out;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const auto [x, y] = points[i];
        // Handles a third of the way to the neighbours (mirrored at an open end).
        const auto prev = i > 0 ? points[i - 1] : closed ? points[n - 1] : std::make_pair(2 * x - points[1].first, 2 * y - points[1].second);
        const auto next = i + 1 < n ? points[i + 1] : closed ? points[0] : std::make_pair(2 * x - points[i - 1].first, 2 * y - points[i - 1].second);
        const float in[2] = {x + (prev.first - x) / 3, y + (prev.second - y) / 3};
        const float outHandle[2] = {x + (next.first - x) / 3, y + (next.second - y) / 3};
        const float vertices[3][2] = {{in[0], in[1]}, {x, y}, {outHandle[0], outHandle[1]}};
        for (const auto& v : vertices) {
            out += out.empty() ? "" : ",";
            if (bone >= 0)
                out += "1," + std::to_string(bone) + ",";
            out += std::to_string(v[0]) + "," + std::to_string(v[1]);
            if (bone >= 0)
                out += ",1";
        }
    }
    return out;
}

// Three bones of length 20 in a row along x from the origin, and a path
// slot on the root; `constraint` holds the path constraint's own fields.
std::string chainSkeleton(const std::string& pathAttachment, const std::string& constraint,
                          const std::string& animations = "{}") {
    return R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root"},
        {"name": "b0", "parent": "root", "length": 20}, {"name": "b1", "parent": "b0", "x": 20, "length": 20},
        {"name": "b2", "parent": "b1", "x": 20, "length": 20}],
      "slots": [{"name": "path", "bone": "p", "attachment": "path"}],
      "path": [{"name": "follow", "bones": ["b0", "b1", "b2"], "target": "path", )" +
           constraint + R"(}],
      "skins": [{"name": "default", "attachments": {"path": {"path": )" + pathAttachment +
           R"(}}}], "animations": )" + animations + "}";
}

// An open path along x to (100, 0), then up to (100, 100): 200 long.
std::string openL(bool constantSpeed = true) {
    return std::string(R"({"type": "path", "constantSpeed": )") + (constantSpeed ? "true" : "false") +
           R"(, "vertexCount": 9, "lengths": [100, 200, 200], "vertices": [)" +
           straightPath({{0, 0}, {100, 0}, {100, 100}}, false) + "]}";
}

// The closed square 0..100 round the origin, counter-clockwise: 400 long.
std::string closedSquare() {
    return R"({"type": "path", "closed": true, "vertexCount": 12, "lengths": [100, 200, 300, 400], "vertices": [)" +
           straightPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true) + "]}";
}

struct Expected {
    float x, y, rotation, scaleX;
};

struct PathRig {
    explicit PathRig(const std::string& json) {
        SkeletonJson reader(nullptr);
        data = reader.readSkeletonData(json);
        EXPECT_TRUE(data) << reader.getError();
        if (data)
            skeleton = std::make_unique<Skeleton>(*data);
    }
    void expectPose(const Expected (&expected)[3], const std::string& what) {
        ASSERT_TRUE(skeleton);
        skeleton->updateWorldTransform();
        for (int i = 0; i < 3; ++i) {
            const Bone& bone = *skeleton->findBone("b" + std::to_string(i));
            EXPECT_NEAR(bone.worldX, expected[i].x, 0.01) << what << ", bone " << i;
            EXPECT_NEAR(bone.worldY, expected[i].y, 0.01) << what << ", bone " << i;
            EXPECT_NEAR(bone.getWorldRotationX(), expected[i].rotation, 0.01) << what << ", bone " << i;
            EXPECT_NEAR(bone.getWorldScaleX(), expected[i].scaleX, 0.001) << what << ", bone " << i;
        }
    }
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
};

class SpinePathConstraint : public ::testing::Test {
protected:
    void SetUp() override { Bone::setYDown(false); }
};

// 45 degrees, and the angle of (dx, dy).
const float k45 = 45;
float degrees(float dx, float dy) { return std::atan2(dy, dx) * 180 / float(M_PI); }

TEST_F(SpinePathConstraint, AnOpenPathInEachSpacingAndRotateMode) {
    // The chain's tip joint in Chain mode: b1 sits at (90, 0) and points at
    // the place 110 along, (100, 10), so at 45 degrees; its tip, 20 along
    // that, (90 + 20 cos 45, 20 sin 45), is where b2 starts, pointing at the
    // place 130 along, (100, 30).
    const float tipX = 90 + 20 * std::cos(float(M_PI) / 4), tipY = 20 * std::sin(float(M_PI) / 4);
    struct Case {
        const char* constraint;
        Expected bones[3];
        const char* what;
    };
    const Case cases[] = {
        // Places 70, 90, 110 along: (70, 0), (90, 0), (100, 10), each turned to its segment.
        {R"("positionMode": "fixed", "position": 70, "spacingMode": "length", "rotateMode": "tangent")",
         {{70, 0, 0, 1}, {90, 0, 0, 1}, {100, 10, 90, 1}},
         "length spacing, tangent"},
        // Places 35% and every 10% of 200: 70, 90, 110, 130.
        {R"("position": 0.35, "spacingMode": "percent", "spacing": 0.1, "rotateMode": "chain")",
         {{70, 0, 0, 1}, {90, 0, k45, 1}, {tipX, tipY, degrees(100 - tipX, 30 - tipY), 1}},
         "percent spacing, chain"},
        // Places 80, 95, 110, 125: bones point at the next place and are
        // scaled to reach it: b1 from (95, 0) to (100, 10), sqrt(125) long;
        // b2 from (100, 10) to (100, 25).
        {R"("positionMode": "fixed", "position": 80, "spacingMode": "fixed", "spacing": 15, "rotateMode": "chainScale")",
         {{80, 0, 0, 15.0f / 20}, {95, 0, degrees(5, 10), std::sqrt(125.0f) / 20}, {100, 10, 90, 15.0f / 20}},
         "fixed spacing, chain scale"},
        // Length spacing adds the spacing to each bone's 20: places 60, 85, 110.
        {R"("positionMode": "fixed", "position": 60, "spacing": 5, "rotation": 30)",
         {{60, 0, 30, 1}, {85, 0, 30, 1}, {100, 10, 120, 1}},
         "length spacing with an offset rotation"},
        // Beyond the ends an open path goes on straight: -30 lies 30 before
        // the start along the first handle, 230 lies 30 past the end.
        {R"("positionMode": "fixed", "position": -30, "spacingMode": "fixed", "spacing": 130)",
         {{-30, 0, 0, 1}, {100, 0, 0, 1}, {100, 130, 90, 1}},
         "places beyond both ends"},
    };
    // Measured on the posed path or taken from the stored lengths, a curve
    // travelled at constant speed gives the same places.
    for (const bool constantSpeed : {true, false}) {
        for (const Case& c : cases) {
            PathRig rig(chainSkeleton(openL(constantSpeed), c.constraint));
            rig.expectPose(c.bones, std::string(c.what) + (constantSpeed ? ", constant speed" : ", stored lengths"));
        }
    }
}

TEST_F(SpinePathConstraint, AClosedPathWrapsRound) {
    struct Case {
        const char* constraint;
        Expected bones[3];
        const char* what;
    };
    const Case cases[] = {
        // 95% of 400 is 380: 80 down the left side (0, 100) -> (0, 0); then
        // 400 and 420 wrap to 0 and 20 on the bottom side.
        {R"("position": 0.95, "rotateMode": "tangent")", {{0, 20, -90, 1}, {0, 0, 0, 1}, {20, 0, 0, 1}},
         "tangent across the start"},
        {R"("position": 0.95, "rotateMode": "chain")", {{0, 20, -90, 1}, {0, 0, 0, 1}, {20, 0, 0, 1}},
         "chain across the start"},
        // -10% is -40, which wraps to 360: 60 down the left side, (0, 40).
        // Every 25% (100) further: 460 wraps to 60 along the bottom side,
        // 560 to 160, 60 up the right side.
        {R"("position": -0.1, "spacingMode": "percent", "spacing": 0.25, "rotateMode": "tangent")",
         {{0, 40, -90, 1}, {60, 0, 0, 1}, {100, 60, 90, 1}},
         "percent spacing from a negative position"},
    };
    for (const Case& c : cases) {
        PathRig rig(chainSkeleton(closedSquare(), c.constraint));
        rig.expectPose(c.bones, c.what);
    }
}

TEST_F(SpinePathConstraint, AWeightedPathFollowsItsBones) {
    // The L weighted wholly to bone p (index 1), which is turned a quarter
    // turn clockwise and moved to (10, 5): every place and direction turns
    // with it, (x, y) -> (10 + y, 5 - x), directions less 90 degrees.
    const std::string path = R"({"type": "path", "vertexCount": 9, "vertices": [)" +
                             straightPath({{0, 0}, {100, 0}, {100, 100}}, false, 1) + "]}";
    std::string json = chainSkeleton(path, R"("positionMode": "fixed", "position": 70)");
    const std::string plainBone = R"({"name": "p", "parent": "root"})";
    json.replace(json.find(plainBone), plainBone.size(),
                 R"({"name": "p", "parent": "root", "x": 10, "y": 5, "rotation": -90})");
    PathRig rig(json);
    rig.expectPose({{10, -65, -90, 1}, {10, -85, -90, 1}, {20, -95, 0, 1}}, "weighted and turned");
}

TEST_F(SpinePathConstraint, ConstantSpeedWalksTheCurveAndOtherwiseItsParameter) {
    // One curve from (0, 0) to (100, 0) whose handles sit on its ends:
    // x(t) = 100 (3 t^2 - 2 t^3), a straight line travelled unevenly. At 25
    // along, constant speed finds x = 25 (to within the ten chords' error);
    // without it the parameter is taken as 25 / 100 of the curve:
    // x(0.25) = 100 (3/16 - 2/64) = 15.625.
    const std::string curve = R"("vertexCount": 6, "lengths": [100, 100], "vertices": [0,0, 0,0, 0,0, 100,0, 100,0, 100,0]})";
    for (const bool constant : {true, false}) {
        PathRig rig(chainSkeleton(std::string(R"({"type": "path", "constantSpeed": )") + (constant ? "true" : "false") +
                                      ", " + curve,
                                  R"("positionMode": "fixed", "position": 25)"));
        ASSERT_TRUE(rig.skeleton);
        rig.skeleton->updateWorldTransform();
        const Bone& b0 = *rig.skeleton->findBone("b0");
        EXPECT_NEAR(b0.worldX, constant ? 25 : 15.625, constant ? 0.5 : 0.01) << constant;
        EXPECT_NEAR(b0.worldY, 0, 1e-4);
    }
}

TEST_F(SpinePathConstraint, MixesBlendWithThePose) {
    // The chain's own pose is (0, 0), (20, 0), (40, 0), all at 0 degrees. At
    // half of each mix the bones go half way to their places 70, 90, 110
    // along the L, (70, 0), (90, 0), (100, 10), and turn half way to 0, 0
    // and 90 degrees.
    PathRig rig(chainSkeleton(openL(), R"("positionMode": "fixed", "position": 70, "rotateMix": 0.5, "translateMix": 0.5)"));
    rig.expectPose({{35, 0, 0, 1}, {55, 0, 0, 1}, {70, 5, 45, 1}}, "half mixes");
}

TEST_F(SpinePathConstraint, TimelinesKeyPositionSpacingAndMixes) {
    const std::string animations = R"({"slide": {"path": {"follow": {
        "position": [{"time": 0, "position": 10}, {"time": 1, "position": 50}],
        "spacing": [{"time": 0}, {"time": 1, "spacing": 0.5}],
        "mix": [{"time": 0, "rotateMix": 1, "translateMix": 1}, {"time": 1, "rotateMix": 0, "translateMix": 0.5}]}}}})";
    PathRig rig(chainSkeleton(openL(), R"("positionMode": "fixed", "spacingMode": "percent")", animations));
    ASSERT_TRUE(rig.skeleton);
    const Animation& slide = *rig.data->findAnimation("slide");
    EXPECT_FLOAT_EQ(slide.getDuration(), 1);
    slide.apply(*rig.skeleton, -1, 0.5f, false, nullptr, 1, MixBlend::Setup, MixDirection::In);
    const PathConstraint& follow = *rig.skeleton->getPathConstraints()[0];
    // Half way through each key pair.
    EXPECT_FLOAT_EQ(follow.position, 30);
    EXPECT_FLOAT_EQ(follow.spacing, 0.25f);
    EXPECT_FLOAT_EQ(follow.rotateMix, 0.5f);
    EXPECT_FLOAT_EQ(follow.translateMix, 0.75f);
    // Places 30, 80, 130 along, 3/4 of the way from (0, 0), (20, 0), (40, 0):
    // (22.5, 0), (65, 0), (100 * 3/4 + 40 / 4, 30 * 3/4); turned half way to
    // 0, 0, 90 degrees.
    rig.expectPose({{22.5f, 0, 0, 1}, {65, 0, 0, 1}, {85, 22.5f, 45, 1}}, "keyed half way");
    // Mixed in at a quarter over the setup values (position 0, spacing 0, mixes 1).
    slide.apply(*rig.skeleton, -1, 0.5f, false, nullptr, 0.25f, MixBlend::Setup, MixDirection::In);
    EXPECT_FLOAT_EQ(follow.position, 7.5f);
    EXPECT_FLOAT_EQ(follow.translateMix, 1 - 0.25f * 0.25f);
}

TEST_F(SpinePathConstraint, NothingMovesWithoutAPathShown) {
    PathRig rig(chainSkeleton(openL(), R"("positionMode": "fixed", "position": 70)"));
    ASSERT_TRUE(rig.skeleton);
    rig.skeleton->getSlots()[0]->setAttachment(nullptr);
    rig.expectPose({{0, 0, 0, 1}, {20, 0, 0, 1}, {40, 0, 0, 1}}, "no path");
}

}  // namespace
}  // namespace spine
