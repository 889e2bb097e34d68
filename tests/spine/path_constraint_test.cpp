// Bones on a path, against poses worked out by hand. The paths are made of
// curves whose control points lie evenly on straight lines (a point, handles
// at a third and two thirds, the next point), so each curve is its straight
// segment travelled at constant speed: a place `d` along the path is found by
// walking `d` along the segments, and the path's direction there is the
// segment's. Where the expected place needs more, the comment says how.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// The reference for bent curves, worked out here as the published run-time
// does it: the path's length, and the curve a place falls on, come from each
// curve measured as four chords (t = 0, 1/4, 1/2, 3/4, 1, stepped by forward
// differences of the cubic); within that curve the share of its four-chord
// length is taken of its ten-chord length (t = 0.1 ... 1) and the parameter
// found along those ten chords.
struct Cubic {
    float x1, y1, cx1, cy1, cx2, cy2, x2, y2;
};

float quarterChordLength(const Cubic& c) {
    const float tmpx = (c.x1 - c.cx1 * 2 + c.cx2) * 0.1875f, tmpy = (c.y1 - c.cy1 * 2 + c.cy2) * 0.1875f;
    const float dddfx = ((c.cx1 - c.cx2) * 3 - c.x1 + c.x2) * 0.09375f;
    const float dddfy = ((c.cy1 - c.cy2) * 3 - c.y1 + c.y2) * 0.09375f;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    float dfx = (c.cx1 - c.x1) * 0.75f + tmpx + dddfx * 0.16666667f;
    float dfy = (c.cy1 - c.y1) * 0.75f + tmpy + dddfy * 0.16666667f;
    float length = std::sqrt(dfx * dfx + dfy * dfy);
    dfx += ddfx;
    dfy += ddfy;
    ddfx += dddfx;
    ddfy += dddfy;
    length += std::sqrt(dfx * dfx + dfy * dfy);
    dfx += ddfx;
    dfy += ddfy;
    length += std::sqrt(dfx * dfx + dfy * dfy);
    dfx += ddfx + dddfx;
    dfy += ddfy + dddfy;
    return length + std::sqrt(dfx * dfx + dfy * dfy);
}

std::array<float, 10> tenthChordLengths(const Cubic& c) {
    const float tmpx = (c.x1 - c.cx1 * 2 + c.cx2) * 0.03f, tmpy = (c.y1 - c.cy1 * 2 + c.cy2) * 0.03f;
    const float dddfx = ((c.cx1 - c.cx2) * 3 - c.x1 + c.x2) * 0.006f;
    const float dddfy = ((c.cy1 - c.cy2) * 3 - c.y1 + c.y2) * 0.006f;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    float dfx = (c.cx1 - c.x1) * 0.3f + tmpx + dddfx * 0.16666667f;
    float dfy = (c.cy1 - c.y1) * 0.3f + tmpy + dddfy * 0.16666667f;
    std::array<float, 10> cumulative{};
    cumulative[0] = std::sqrt(dfx * dfx + dfy * dfy);
    for (size_t i = 1; i < 8; ++i) {
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        cumulative[i] = cumulative[i - 1] + std::sqrt(dfx * dfx + dfy * dfy);
    }
    dfx += ddfx;
    dfy += ddfy;
    cumulative[8] = cumulative[7] + std::sqrt(dfx * dfx + dfy * dfy);
    dfx += ddfx + dddfx;
    dfy += ddfy + dddfy;
    cumulative[9] = cumulative[8] + std::sqrt(dfx * dfx + dfy * dfy);
    return cumulative;
}

// The first index whose cumulative length reaches d, and the fraction of the way through it.
template <class Lengths>
float indexAndShare(const Lengths& cumulative, float d, size_t& index) {
    index = 0;
    while (index + 1 < cumulative.size() && d > cumulative[index])
        ++index;
    const float before = index ? cumulative[index - 1] : 0;
    return (d - before) / (cumulative[index] - before);
}

struct Place {
    float x, y, degrees;
};

// The place `d` along the curves (wrapped round a closed path), with the
// direction there from the point and the de Casteljau point a level up.
Place referencePlace(const std::vector<Cubic>& curves, bool closed, float d) {
    std::vector<float> cumulative;
    for (const Cubic& c : curves)
        cumulative.push_back((cumulative.empty() ? 0 : cumulative.back()) + quarterChordLength(c));
    if (closed) {
        d = std::fmod(d, cumulative.back());
        if (d < 0)
            d += cumulative.back();
    }
    size_t curve, chord;
    const float share = indexAndShare(cumulative, d, curve);
    const Cubic& c = curves[curve];
    const std::array<float, 10> chords = tenthChordLengths(c);
    const float within = indexAndShare(chords, share * chords[9], chord);
    const float t = (float(chord) + within) / 10, u = 1 - t;
    const float qx = c.x1 * u * u + c.cx1 * u * t * 2 + c.cx2 * t * t;
    const float qy = c.y1 * u * u + c.cy1 * u * t * 2 + c.cy2 * t * t;
    const float x = qx * u + (c.cx1 * u * u + c.cx2 * u * t * 2 + c.x2 * t * t) * t;
    const float y = qy * u + (c.cy1 * u * u + c.cy2 * u * t * 2 + c.y2 * t * t) * t;
    return {x, y, degrees(x - qx, y - qy)};
}

float pathLengthOf(const std::vector<Cubic>& curves) {
    float total = 0;
    for (const Cubic& c : curves)
        total += quarterChordLength(c);
    return total;
}

// The curves of a path given as the JSON vertex list (in, point, out per point).
std::vector<Cubic> cubicsOf(const std::vector<float>& v, bool closed) {
    std::vector<Cubic> curves;
    const size_t points = v.size() / 6;
    for (size_t k = 0; k + (closed ? 0 : 1) < points; ++k) {
        const size_t next = (k + 1) % points;
        curves.push_back({v[k * 6 + 2], v[k * 6 + 3], v[k * 6 + 4], v[k * 6 + 5], v[next * 6], v[next * 6 + 1],
                          v[next * 6 + 2], v[next * 6 + 3]});
    }
    return curves;
}

std::string jsonNumbers(const std::vector<float>& values) {
    std::string out;
    for (const float v : values)
        out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

TEST_F(SpinePathConstraint, ConstantSpeedMeasuresBentCurvesAsTheRunTimeDoes) {
    // The points (-55, -30), (0, 30), (55, -20) with handles 200 long: the
    // curves bend sharply, and four chords fall short of ten by pixels.
    const std::vector<float> sharp = {-95, -230, -55, -30, -15, 170, -200, 30, 0, 30, 200, 30, 15, 180, 55, -20, 95, -220};
    // The same points with short handles a little off the straight lines.
    const std::vector<float> gentle = {-73, -48, -55, -30, -37, -12, -18, 12, 0, 30, 18, 22, 37, -10, 55, -20, 73, -30};
    const float boneLengths[4] = {22, 18, 16, 20};
    struct Case {
        const std::vector<float>& vertices;
        bool closed;
        bool percentPosition;
        float position;
        const char* spacingMode;
        float spacing;
        bool chainScale;
        float tolerance;
        const char* what;
    };
    const Case cases[] = {
        {sharp, false, true, 0.1f, "length", 0, false, 0.01f, "sharp, length spacing, tangent"},
        {sharp, false, true, 0.1f, "length", 0, true, 0.01f, "sharp, length spacing, chain scale"},
        {sharp, false, false, 30, "fixed", 40, false, 0.01f, "sharp, fixed position and spacing"},
        {sharp, true, true, 0.9f, "percent", 0.08f, false, 0.01f, "sharp and closed, percent spacing across the start"},
        // Four and ten chords agree on gentle curves to within a few
        // hundredths, so this pose stands whichever way the path is measured.
        {gentle, false, true, 0.1f, "length", 0, false, 0.05f, "gentle, length spacing, tangent"},
    };
    for (const Case& c : cases) {
        const std::vector<Cubic> curves = cubicsOf(c.vertices, c.closed);
        const float pathLength = pathLengthOf(curves);
        const std::string path = std::string(R"({"type": "path", "closed": )") + (c.closed ? "true" : "false") +
                                 R"(, "vertexCount": 9, "vertices": [)" + jsonNumbers(c.vertices) + "]}";
        const std::string constraint =
            std::string(R"("positionMode": ")") + (c.percentPosition ? "percent" : "fixed") + R"(", "position": )" +
            std::to_string(c.position) + R"(, "spacingMode": ")" + c.spacingMode + R"(", "spacing": )" +
            std::to_string(c.spacing) + R"(, "rotateMode": ")" + (c.chainScale ? "chainScale" : "tangent") + "\"";
        PathRig rig(R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root"},
            {"name": "b0", "parent": "root", "length": 22}, {"name": "b1", "parent": "b0", "x": 22, "length": 18},
            {"name": "b2", "parent": "b1", "x": 18, "length": 16}, {"name": "b3", "parent": "b2", "x": 16, "length": 20}],
          "slots": [{"name": "path", "bone": "p", "attachment": "path"}],
          "path": [{"name": "follow", "bones": ["b0", "b1", "b2", "b3"], "target": "path", )" +
                    constraint + R"(}],
          "skins": [{"name": "default", "attachments": {"path": {"path": )" +
                    path + "}}}]}");
        ASSERT_TRUE(rig.skeleton) << c.what;
        rig.skeleton->updateWorldTransform();

        // The places: one per bone, and with chain scale one more at the last tip.
        std::vector<Place> places;
        float d = c.percentPosition ? c.position * pathLength : c.position;
        for (size_t i = 0; i < (c.chainScale ? 5u : 4u); ++i) {
            if (i > 0) {
                const std::string mode = c.spacingMode;
                d += mode == "length" ? boneLengths[i - 1] + c.spacing : mode == "percent" ? c.spacing * pathLength : c.spacing;
            }
            places.push_back(referencePlace(curves, c.closed, d));
        }
        for (size_t i = 0; i < 4; ++i) {
            const Bone& bone = *rig.skeleton->findBone("b" + std::to_string(i));
            const Place& at = places[i];
            const std::string what = std::string(c.what) + ", bone " + std::to_string(i);
            EXPECT_NEAR(bone.worldX, at.x, c.tolerance) << what;
            EXPECT_NEAR(bone.worldY, at.y, c.tolerance) << what;
            if (!c.chainScale) {
                EXPECT_NEAR(bone.getWorldRotationX(), at.degrees, 0.02) << what;
                continue;
            }
            const float dx = places[i + 1].x - at.x, dy = places[i + 1].y - at.y;
            EXPECT_NEAR(bone.getWorldRotationX(), degrees(dx, dy), 0.02) << what;
            EXPECT_NEAR(bone.getWorldScaleX(), std::sqrt(dx * dx + dy * dy) / boneLengths[i], 0.001) << what;
        }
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
