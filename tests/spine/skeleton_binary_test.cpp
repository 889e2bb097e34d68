/*
 * Loads the same fixture skeleton through the binary and the JSON reader, compares the two results
 * field by field and then poses both side by side. The other tests damage the bytes, by cutting
 * them short, changing one index or writing a huge count, and expect a null result together with a
 * message. Every damaged input gets its own reader, so an error text can only come from that one
 * load.
 */
#include "spine/skeleton_binary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "spine/skeleton.h"
#include "spine/skeleton_json.h"
#include "tests/spine/binary_fixture.h"
#include "tests/spine/spine_fixtures.h"

namespace spine {
namespace {

// Members are built in declaration order and destroyed in reverse, so loader has to stay above
// atlas, which takes its address during construction.
class SpineBinary : public ::testing::Test {
protected:
    testing::RecordingLoader loader;
    Atlas atlas{testing::kFixtureAtlas, "", &loader};
    std::vector<uint8_t> bytes = testing::fixtureBinary();
};

// Compares floats exactly, so both readers must arrive at identical numbers, not merely close
// ones.
void expectSameVertices(const VertexAttachment& a, const VertexAttachment& b) {
    EXPECT_EQ(a.bones, b.bones);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.worldVerticesLength, b.worldVerticesLength);
}

TEST_F(SpineBinary, TheSameSkeletonLoadsAsFromJson) {
    SkeletonBinary binary(&atlas);
    auto fromBinary = binary.readSkeletonData(bytes.data(), bytes.size());
    ASSERT_TRUE(fromBinary) << binary.getError();
    auto fromJson = testing::readFixture(atlas);
    ASSERT_TRUE(fromJson);
    const SkeletonData& a = *fromBinary;
    const SkeletonData& b = *fromJson;
    EXPECT_EQ(a.version, b.version);
    ASSERT_EQ(a.bones.size(), b.bones.size());
    for (size_t i = 0; i < a.bones.size(); ++i) {
        const BoneData &x = *a.bones[i], &y = *b.bones[i];
        EXPECT_EQ(x.name, y.name);
        // The two skeletons own separate bones, so parents are compared by index rather than by
        // pointer; -1 stands for a bone without a parent.
        EXPECT_EQ(x.parent ? x.parent->index : -1, y.parent ? y.parent->index : -1);
        EXPECT_EQ(x.x, y.x);
        EXPECT_EQ(x.y, y.y);
        EXPECT_EQ(x.length, y.length);
        EXPECT_EQ(x.transformMode, y.transformMode);
    }
    ASSERT_EQ(a.slots.size(), b.slots.size());
    for (size_t i = 0; i < a.slots.size(); ++i) {
        EXPECT_EQ(a.slots[i]->name, b.slots[i]->name);
        EXPECT_EQ(a.slots[i]->boneData->index, b.slots[i]->boneData->index);
        EXPECT_EQ(a.slots[i]->color, b.slots[i]->color);
        EXPECT_EQ(a.slots[i]->attachmentName, b.slots[i]->attachmentName);
        EXPECT_EQ(a.slots[i]->blendMode, b.slots[i]->blendMode);
    }
    ASSERT_EQ(a.ikConstraints.size(), 1u);
    EXPECT_EQ(a.ikConstraints[0]->bones.size(), 2u);
    EXPECT_EQ(a.ikConstraints[0]->target->name, "target");

    ASSERT_EQ(a.skins.size(), b.skins.size());
    const auto* regionA = dynamic_cast<RegionAttachment*>(a.defaultSkin->getAttachment(0, "body"));
    const auto* regionB = dynamic_cast<RegionAttachment*>(b.defaultSkin->getAttachment(0, "body"));
    ASSERT_TRUE(regionA && regionB);
    // Four corners with an x and a y (or u and v) each make eight floats.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(regionA->getOffset()[i], regionB->getOffset()[i]);
        EXPECT_EQ(regionA->getUVs()[i], regionB->getUVs()[i]);
    }
    const auto* meshA = dynamic_cast<MeshAttachment*>(a.defaultSkin->getAttachment(1, "arm"));
    const auto* meshB = dynamic_cast<MeshAttachment*>(b.defaultSkin->getAttachment(1, "arm"));
    ASSERT_TRUE(meshA && meshB);
    expectSameVertices(*meshA, *meshB);
    EXPECT_EQ(meshA->triangles, meshB->triangles);
    EXPECT_EQ(meshA->uvs, meshB->uvs);
    EXPECT_EQ(meshA->hullLength, meshB->hullLength);
    const auto* clipA = dynamic_cast<ClippingAttachment*>(a.defaultSkin->getAttachment(2, "clip"));
    ASSERT_NE(clipA, nullptr);
    EXPECT_EQ(clipA->endSlot, 1);
    auto* linked = dynamic_cast<MeshAttachment*>(a.findSkin("red")->getAttachment(1, "arm"));
    ASSERT_NE(linked, nullptr);
    // The link has to lead to the mesh object inside the same skeleton data, hence a pointer
    // comparison with meshA and not with meshB.
    EXPECT_EQ(linked->parentMesh, meshA);
    EXPECT_EQ(linked->getColor(), Color(1, 0, 0, 1));

    ASSERT_EQ(a.animations.size(), b.animations.size());
    for (size_t i = 0; i < a.animations.size(); ++i) {
        const Animation &x = *a.animations[i], &y = *b.animations[i];
        EXPECT_EQ(x.getName(), y.getName());
        EXPECT_EQ(x.getDuration(), y.getDuration()) << x.getName();
        ASSERT_EQ(x.getTimelines().size(), y.getTimelines().size()) << x.getName();
        // Deform timelines pass without a matching property id; the count above and the deform
        // comparison of the posed slots below cover them.
        for (const auto& timeline : y.getTimelines())
            EXPECT_TRUE(x.hasTimeline(timeline->getPropertyId()) || timeline->getType() == TimelineType::Deform)
                << x.getName();
    }
    // The posed results agree too.
    Skeleton sa(a), sb(b);
    for (const char* name : {"walk", "jump", "curved", "bend"}) {
        // Without looping, 1.25 lies past the last key of "walk" and "bend" (1) but inside "jump"
        // and "curved" (2). It is also the only one of these times that reaches the draw order key
        // of "jump" at 1.
        for (float t : {0.25f, 0.5f, 1.25f}) {
            std::vector<const Event*> ea, eb;
            a.findAnimation(name)->apply(sa, -1, t, false, &ea, 1, MixBlend::Setup, MixDirection::In);
            b.findAnimation(name)->apply(sb, -1, t, false, &eb, 1, MixBlend::Setup, MixDirection::In);
            sa.updateWorldTransform();
            sb.updateWorldTransform();
            for (size_t i = 0; i < sa.getBones().size(); ++i) {
                EXPECT_FLOAT_EQ(sa.getBones()[i]->worldX, sb.getBones()[i]->worldX) << name << t;
                EXPECT_FLOAT_EQ(sa.getBones()[i]->a, sb.getBones()[i]->a) << name << t;
            }
            // Slot 1 is "arm", the slot whose colour "walk" animates and whose mesh "bend"
            // deforms.
            EXPECT_EQ(sa.getSlots()[1]->color, sb.getSlots()[1]->color) << name << t;
            EXPECT_EQ(sa.getSlots()[1]->deform, sb.getSlots()[1]->deform) << name << t;
            // From time 1 "jump" moves "body" one place back, so the first entry changes from slot
            // 0 to slot 1.
            EXPECT_EQ(sa.getDrawOrder()[0]->getData().index, sb.getDrawOrder()[0]->getData().index) << name << t;
            EXPECT_EQ(ea.size(), eb.size());
        }
    }
}

// Tries every proper prefix, starting with the empty one; the full length is left out because that
// is the valid file.
TEST_F(SpineBinary, EveryShortenedFileIsRefusedWithAMessage) {
    for (size_t length = 0; length < bytes.size(); ++length) {
        SkeletonBinary binary(&atlas);
        EXPECT_EQ(binary.readSkeletonData(bytes.data(), length), nullptr) << length;
        EXPECT_FALSE(binary.getError().empty()) << length;
    }
}

TEST_F(SpineBinary, RefusesIndicesAndCountsOutOfRange) {
    // The first slot names bone 1; make it bone 9.
    std::vector<uint8_t> bad = bytes;
    // The name is stored behind a prefix byte of 5 for its four characters, and the last byte is
    // the bone index. A bone is called "body" too, so the index is needed in the pattern to tell
    // the slot apart.
    const std::vector<uint8_t> slot = {5, 'b', 'o', 'd', 'y', 1};
    auto at = std::search(bad.begin() + 40, bad.end(), slot.begin(), slot.end());
    ASSERT_NE(at, bad.end());
    // The fixture has five bones, so 9 is beyond the last index, 4. It still fits in one byte,
    // which leaves the rest of the file where it was.
    at[5] = 9;
    SkeletonBinary binary(&atlas);
    EXPECT_EQ(binary.readSkeletonData(bad.data(), bad.size()), nullptr);
    EXPECT_NE(binary.getError().find("a slot's bone out of range: 9"), std::string::npos) << binary.getError();

    // A bone count far beyond the bytes left.
    testing::BinaryWriter w;
    w.string("h"), w.string("3.8"), w.real(0), w.real(0), w.real(0), w.real(0), w.boolean(false), w.varint(0);
    // The data ends right after this count of 134217727, so no bytes are left for even one bone.
    w.varint(0x7FFFFFF);
    SkeletonBinary huge(&atlas);
    EXPECT_EQ(huge.readSkeletonData(w.bytes.data(), w.bytes.size()), nullptr);
    EXPECT_NE(huge.getError().find("a bone count out of range"), std::string::npos) << huge.getError();
}

}  // namespace
}  // namespace spine
