// One skeleton with a path constraint, its path attachment and timelines,
// and a skin that requires a bone and constraints of each kind, written as
// JSON and byte by byte as binary: both readers give the same data, and the
// reader's scale reaches the values that are distances in their mode.
#include <gtest/gtest.h>

#include <memory>

#include "spine/skeleton.h"
#include "spine/skeleton_binary.h"
#include "spine/skeleton_json.h"
#include "tests/spine/binary_fixture.h"

namespace spine {
namespace {

// Two path points, each as handle in, point, handle out: (0, 0) and (100, 50) with handles 10 to
// either side along x. The binary writer and the expected values both read this array, but the
// JSON text repeats the numbers, so a change here has to be made there too.
const float kPathVertices[12] = {-10, 0, 0, 0, 10, 0, 90, 50, 100, 50, 110, 50};

const char* const kJson = R"({
"skeleton": {"hash": "p", "spine": "3.8.99"},
"bones": [
  {"name": "root"},
  {"name": "b0", "parent": "root", "length": 20},
  {"name": "b1", "parent": "b0", "x": 20, "length": 20, "skin": true}
],
"slots": [{"name": "path", "bone": "root", "attachment": "path"}],
"ik": [{"name": "aim", "order": 1, "skin": true, "bones": ["b1"], "target": "root"}],
"transform": [{"name": "copy", "order": 2, "skin": true, "bones": ["b1"], "target": "b0", "rotateMix": 0.5}],
"path": [{"name": "follow", "order": 0, "skin": true, "bones": ["b0", "b1"], "target": "path",
  "positionMode": "fixed", "spacingMode": "fixed", "rotateMode": "chainScale",
  "rotation": 15, "position": 30, "spacing": 5, "rotateMix": 0.75, "translateMix": 0.25}],
"skins": [
  {"name": "default", "attachments": {"path": {"path": {"type": "path", "closed": true, "constantSpeed": false,
    "vertexCount": 6, "lengths": [100, 200], "vertices": [-10,0, 0,0, 10,0, 90,50, 100,50, 110,50]}}}},
  {"name": "gear", "bones": ["b1"], "ik": ["aim"], "transform": ["copy"], "path": ["follow"]}
],
"animations": {"move": {"path": {"follow": {
  "position": [{"time": 0, "position": 10, "curve": "stepped"}, {"time": 1, "position": 20}],
  "spacing": [{"time": 0, "spacing": 1}, {"time": 0.5, "spacing": 2}],
  "mix": [{"time": 0, "rotateMix": 0.5, "translateMix": 1, "curve": [0.25, 0, 0.75, 1]},
          {"time": 2, "rotateMix": 1, "translateMix": 0}]
}}}}
})";

// Writes the skeleton of kJson as a bare sequence of values. Nothing in the stream names a field,
// so each write must stand exactly where the reader expects it; one value too many or too few
// shifts everything after it. Bones, slots and constraints are referred to by index where the JSON
// uses names.
std::vector<uint8_t> binary() {
    testing::BinaryWriter w;
    w.string("p"), w.string("3.8.99");
    for (int i = 0; i < 4; ++i)
        w.real(0);
    w.boolean(false);
    // References to these texts count from 1, which leaves 0 to mean that no text is given.
    w.varint(2), w.string("path"), w.string("gear");  // shared texts 1 and 2
    // Bones: name, parent, rotation, x, y, scale x/y, shear x/y, length, mode, skin.
    w.varint(3);
    // The root goes straight on to its rotation, having no parent; b0 and b1 write their parent's
    // index right after the name.
    w.string("root");
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        w.real(v);
    w.varint(0), w.boolean(false);
    w.string("b0"), w.varint(0);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 20.0f})
        w.real(v);
    w.varint(0), w.boolean(false);
    w.string("b1"), w.varint(1);
    for (float v : {0.0f, 20.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 20.0f})
        w.real(v);
    w.varint(0), w.boolean(true);
    // The slot's own name is written out, while its setup attachment is a reference, the 1 near
    // the end, to the shared text "path".
    w.varint(1), w.string("path"), w.varint(0), w.int32(0xFFFFFFFF), w.int32(0xFFFFFFFF), w.varint(1), w.varint(0);
    // IK: name, order, skin, bones, target, mix, softness, bend, compress, stretch, uniform.
    w.varint(1), w.string("aim"), w.varint(1), w.boolean(true), w.varint(1), w.varint(2), w.varint(0);
    w.real(1), w.real(0), w.byte(1), w.boolean(false), w.boolean(false), w.boolean(false);
    // Transform: name, order, skin, bones, target, local, relative, 6 offsets, 4 mixes.
    w.varint(1), w.string("copy"), w.varint(2), w.boolean(true), w.varint(1), w.varint(2), w.varint(1);
    w.boolean(false), w.boolean(false);
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f})
        w.real(v);
    // Path: name, order, skin, bones, target slot, modes, rotation, position, spacing, mixes.
    w.varint(1), w.string("follow"), w.varint(0), w.boolean(true), w.varint(2), w.varint(1), w.varint(2), w.varint(0);
    // Modes are numbers here, and each kind has its own numbering: "fixed" is 0 for the position
    // but 1 for the spacing, and 2 is "chainScale".
    w.varint(0), w.varint(1), w.varint(2);
    for (float v : {15.0f, 30.0f, 5.0f, 0.75f, 0.25f})
        w.real(v);
    // Default skin: slot 0, one attachment "path" of type path.
    w.varint(1), w.varint(0), w.varint(1), w.varint(1), w.varint(0), w.byte(4);
    // Closed, not constant speed, 6 vertices, not weighted: so 12 plain coordinates follow.
    w.boolean(true), w.boolean(false), w.varint(6), w.boolean(false);
    for (float v : kPathVertices)
        w.real(v);
    // No count precedes the lengths; it follows from the vertices, three to a point: 6 / 3 = 2.
    w.real(100), w.real(200);
    // Skin "gear": bone b1, one constraint of each kind, no attachments.
    w.varint(1), w.varint(2);
    // Four pairs of a count and an index. Bone b1 has index 2; the constraints are all 0 because
    // each kind is indexed on its own, whatever their order fields (1, 2 and 0) say.
    w.varint(1), w.varint(2), w.varint(1), w.varint(0), w.varint(1), w.varint(0), w.varint(1), w.varint(0);
    w.varint(0);
    w.varint(0);  // events
    w.varint(1), w.string("move");
    w.varint(0), w.varint(0), w.varint(0), w.varint(0);  // slot, bone, IK, transform timelines
    // One path constraint, index 0, with three timelines. Each starts with its type (0 position, 1
    // spacing, 2 mix) and its key count.
    w.varint(1), w.varint(0), w.varint(3);
    // The curve byte stands between two keys, here 1 for stepped; the last key has none, as no key
    // follows it.
    w.byte(0), w.varint(2), w.real(0), w.real(10), w.byte(1), w.real(1), w.real(20);
    w.byte(1), w.varint(2), w.real(0), w.real(1), w.byte(0), w.real(0.5f), w.real(2);
    // Curve 2 is a Bezier curve and is followed by its four control numbers, before the time of
    // the second key.
    w.byte(2), w.varint(2), w.real(0), w.real(0.5f), w.real(1), w.byte(2), w.real(0.25f), w.real(0), w.real(0.75f),
        w.real(1), w.real(2), w.real(1), w.real(0);
    w.varint(0), w.varint(0), w.varint(0);  // deform, draw order, events
    return w.bytes;
}

// Keeps the order of the list, so a comparison with the result checks the order of the bones as
// well as which they are.
template <class T>
std::vector<int> indices(const std::vector<T*>& list) {
    std::vector<int> out;
    for (const T* item : list)
        out.push_back(item->index);
    return out;
}

// T appears in no parameter, so callers must name it, as in names<IkConstraintData>(...); List is
// deduced.
template <class T, class List>
std::vector<std::string> names(const List& list) {
    std::vector<std::string> out;
    for (const T* item : list)
        out.push_back(item->name);
    return out;
}

// Pairs the timelines by position, so both readers must also create them in the same order. The
// ASSERTs leave only this function; the calling test carries on after it.
void expectSameTimelines(const Animation& a, const Animation& b) {
    ASSERT_EQ(a.getTimelines().size(), 3u);
    ASSERT_EQ(b.getTimelines().size(), 3u);
    EXPECT_EQ(a.getDuration(), b.getDuration());
    for (size_t i = 0; i < 3; ++i) {
        const Timeline& x = *a.getTimelines()[i];
        const Timeline& y = *b.getTimelines()[i];
        EXPECT_EQ(x.getType(), y.getType()) << i;
        EXPECT_EQ(x.getPropertyId(), y.getPropertyId()) << i;
        ASSERT_EQ(x.getFrameCount(), 2u) << i;
        if (x.getType() == TimelineType::PathMix) {
            // A cast to a reference throws std::bad_cast if the timeline is of another class, so a
            // mismatch cannot go on as a null pointer.
            const auto& mx = dynamic_cast<const PathConstraintMixTimeline&>(x);
            const auto& my = dynamic_cast<const PathConstraintMixTimeline&>(y);
            EXPECT_EQ(mx.frames, my.frames);
            EXPECT_EQ(mx.getCurveType(0), CurveTimeline::Bezier);
            EXPECT_EQ(mx.getCurvePercent(0, 0.5f), my.getCurvePercent(0, 0.5f));
        } else {
            const auto& vx = dynamic_cast<const PathConstraintValueTimeline&>(x);
            const auto& vy = dynamic_cast<const PathConstraintValueTimeline&>(y);
            EXPECT_EQ(vx.frames, vy.frames) << i;
            // Only the first of the two keys has a curve to compare: stepped for position, linear
            // for spacing.
            EXPECT_EQ(vx.getCurveType(0), vy.getCurveType(0)) << i;
        }
    }
}

TEST(SpineConstraintReaders, JsonAndBinaryGiveTheSameData) {
    const std::vector<uint8_t> bytes = binary();
    SkeletonJson json(nullptr);
    SkeletonBinary bin(nullptr);
    // The scale must be set before reading, since it is applied to the values as they are read. A
    // scale of 2 makes a scaled value differ from an unscaled one.
    json.setScale(2);
    bin.setScale(2);
    auto a = json.readSkeletonData(kJson);
    auto b = bin.readSkeletonData(bytes.data(), bytes.size());
    ASSERT_TRUE(a) << json.getError();
    ASSERT_TRUE(b) << bin.getError();

    // Both results are held against the same written-out values, so an error the two readers share
    // would still show.
    for (const SkeletonData* data : {a.get(), b.get()}) {
        // Stops the test here if the count is wrong, because the next line takes the first
        // element.
        ASSERT_EQ(data->pathConstraints.size(), 1u);
        const PathConstraintData& pc = *data->pathConstraints[0];
        EXPECT_EQ(pc.positionMode, PositionMode::Fixed);
        EXPECT_EQ(pc.spacingMode, SpacingMode::Fixed);
        EXPECT_EQ(pc.rotateMode, RotateMode::ChainScale);
        EXPECT_TRUE(pc.skinRequired);
        EXPECT_EQ(indices(pc.bones), (std::vector<int>{1, 2}));
        // The target of a path constraint is a slot, so this 0 is the slot "path" and not the root
        // bone.
        EXPECT_EQ(pc.target->index, 0);
        // Fixed position and spacing are distances: scaled by the reader.
        EXPECT_FLOAT_EQ(pc.position, 60);
        EXPECT_FLOAT_EQ(pc.spacing, 10);
        // The rotation is an angle and the mixes are shares, so the scale leaves them as written.
        EXPECT_FLOAT_EQ(pc.offsetRotation, 15);
        EXPECT_FLOAT_EQ(pc.rotateMix, 0.75f);
        EXPECT_FLOAT_EQ(pc.translateMix, 0.25f);
        EXPECT_TRUE(data->bones[2]->skinRequired);
        EXPECT_EQ(data->ikConstraints[0]->order, 1);
        EXPECT_EQ(data->transformConstraints[0]->order, 2);

        const Skin& gear = *data->findSkin("gear");
        EXPECT_EQ(indices(gear.bones), (std::vector<int>{2}));
        EXPECT_EQ(names<IkConstraintData>(gear.ikConstraints), (std::vector<std::string>{"aim"}));
        EXPECT_EQ(names<TransformConstraintData>(gear.transformConstraints), (std::vector<std::string>{"copy"}));
        EXPECT_EQ(names<PathConstraintData>(gear.pathConstraints), (std::vector<std::string>{"follow"}));

        const auto* path = dynamic_cast<const PathAttachment*>(data->defaultSkin->getAttachment(0, "path"));
        ASSERT_NE(path, nullptr);
        EXPECT_TRUE(path->closed);
        EXPECT_FALSE(path->constantSpeed);
        // Counts coordinates, not vertices: 6 vertices of x and y make 12.
        EXPECT_EQ(path->getWorldVerticesLength(), 12u);
        ASSERT_EQ(path->vertices.size(), 12u);
        for (size_t i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ(path->vertices[i], kPathVertices[i] * 2);
        // The stored lengths are distances along the path and scale with its vertices: 100 and 200
        // become 200 and 400.
        EXPECT_EQ(path->lengths, (std::vector<float>{200, 400}));
    }
    expectSameTimelines(*a->findAnimation("move"), *b->findAnimation("move"));
    // The keyed position is a distance too; its first key steps.
    const auto& position = dynamic_cast<const PathConstraintValueTimeline&>(*a->findAnimation("move")->getTimelines()[0]);
    EXPECT_EQ(position.getType(), TimelineType::PathPosition);
    // Frames hold time and value in turn. The values 10 and 20 are doubled, while the times 0 and
    // 1 stay as they are.
    EXPECT_EQ(position.frames, (std::vector<float>{0, 20, 1, 40}));
    EXPECT_EQ(position.getCurveType(0), CurveTimeline::Stepped);
}

}  // namespace
}  // namespace spine
