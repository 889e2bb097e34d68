/*
 * Reads the fixture skeleton from JSON and checks the resulting bones, slots, attachments and
 * animations against numbers worked out from the fixture text. The refusal tests swap one piece of
 * that text through fixtureWith, or pass text that is no skeleton at all, and look for a null
 * result and a fitting error. The last test reads the fixture with a scale set beforehand.
 * Expected values and search strings are tied to the exact fixture text, so an edit there has to
 * be followed here.
 */
#include "spine/skeleton_json.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "spine/skeleton.h"
#include "tests/spine/spine_fixtures.h"

namespace spine {
namespace {

using testing::kFixtureAtlas;
using testing::kFixtureSkeletonJson;
using testing::RecordingLoader;

// The atlas is constructed with the loader's address, so loader must be declared first.
class SpineJson : public ::testing::Test {
protected:
    RecordingLoader loader;
    Atlas atlas{kFixtureAtlas, "", &loader};
};

TEST_F(SpineJson, ReadsBonesSlotsSkinsAndAnimations) {
    auto data = testing::readFixture(atlas);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->version, "3.8.99");
    ASSERT_EQ(data->bones.size(), 5u);
    EXPECT_EQ(data->findBone("hand")->parent, data->findBone("arm"));
    EXPECT_FLOAT_EQ(data->findBone("arm")->length, 30);
    ASSERT_EQ(data->slots.size(), 3u);
    const SlotData* arm = data->findSlot("arm");
    EXPECT_EQ(arm->blendMode, BlendMode::Additive);
    // The slot colour is "ff800080": green and alpha are both hex 80, which is 128 of 255.
    EXPECT_FLOAT_EQ(arm->color.g, 128.0f / 255);
    EXPECT_FLOAT_EQ(arm->color.a, 128.0f / 255);
    ASSERT_EQ(data->skins.size(), 2u);
    ASSERT_NE(data->defaultSkin, nullptr);
    EXPECT_EQ(data->animations.size(), 4u);
    // The duration comes from the latest key of all timelines: rotation ends at 2, after the
    // attachment key at 0.5 and the draw order key at 1.
    EXPECT_FLOAT_EQ(data->findAnimation("jump")->getDuration(), 2);
    EXPECT_EQ(data->findAnimation("run"), nullptr);
    EXPECT_EQ(data->ikConstraints.size(), 1u);
    EXPECT_EQ(data->findEvent("step")->intValue, 7);
}

TEST_F(SpineJson, ReadsEachKindOfAttachment) {
    auto data = testing::readFixture(atlas);
    ASSERT_TRUE(data);
    const Skin& skin = *data->defaultSkin;
    auto* body = dynamic_cast<RegionAttachment*>(skin.getAttachment(0, "body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->region, atlas.findRegion("body"));
    // 20 x 20 around the bone, of which the 16 x 16 kept pixels start 2 in.
    EXPECT_FLOAT_EQ(body->getOffset()[0], -8);
    EXPECT_FLOAT_EQ(body->getOffset()[1], -8);
    // Index 4 is the x of the third corner: the left edge at -8 plus the 16 kept pixels gives 8.
    EXPECT_FLOAT_EQ(body->getOffset()[4], 8);
    EXPECT_FLOAT_EQ(body->getUVs()[1], 16.0f / 64);  // bottom-left v is the region's lower edge

    auto* mesh = dynamic_cast<MeshAttachment*>(skin.getAttachment(1, "arm"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->isWeighted());
    EXPECT_EQ(mesh->getWorldVerticesLength(), 8u);
    // One run per vertex, a bone count followed by that many bone indices: {1, 2}, {2, 2, 3}, {1,
    // 3}, {1, 2}. Positions and weights are kept apart from it in vertices.
    EXPECT_EQ(mesh->bones, (std::vector<int>{1, 2, 2, 2, 3, 1, 3, 1, 2}));
    EXPECT_EQ(mesh->getTriangles().size(), 6u);
    // The first vertex has uv (0, 1) within the region, which starts at 16, 0 and measures 32 x 16
    // on a 64 pixel page. So u is 16 / 64 and v is (0 + 16) / 64.
    EXPECT_FLOAT_EQ(mesh->getUVs()[0], 16.0f / 64);
    EXPECT_FLOAT_EQ(mesh->getUVs()[1], 16.0f / 64);

    auto* clip = dynamic_cast<ClippingAttachment*>(skin.getAttachment(2, "clip"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->endSlot, 1);
    EXPECT_FALSE(clip->isWeighted());

    auto* linked = dynamic_cast<MeshAttachment*>(data->findSkin("red")->getAttachment(1, "arm"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->parentMesh, mesh);
    // Deform keys made for the parent mesh apply to the linked one as well, which is why both
    // pointers lead to the same mesh.
    EXPECT_EQ(linked->deformAttachment, mesh);
    EXPECT_EQ(linked->getTriangles(), mesh->getTriangles());
    EXPECT_FLOAT_EQ(linked->getColor().g, 0);
}

// The fixture with one piece of text replaced.
std::string fixtureWith(const std::string& from, const std::string& to) {
    std::string text = kFixtureSkeletonJson;
    // Only the first occurrence is replaced, so from must be long enough to single out the
    // intended place.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(SpineJson, RefusesOutOfRangeAndDanglingReferencesWithAClearError) {
    struct Case {
        std::string from, to, message;
    };
    // Each case breaks one rule. For example, four vertices make 3 the highest triangle index, so
    // 4 is refused; the weighted mesh has five bone influences and so ten deform values, and two
    // values from offset 9 would need eleven; "target" hangs below "root", so it cannot follow
    // "arm" in a two-bone IK.
    const Case cases[] = {
        {R"("parent": "root", "y": 10)", R"("parent": "nobody", "y": 10)", "parent 'nobody'"},
        {R"("bone": "arm")", R"("bone": "leg")", "no bone 'leg'"},
        {R"("triangles": [0,1,2, 2,3,0])", R"("triangles": [0,1,2, 2,3,4])", "vertex out of range"},
        {R"("triangles": [0,1,2, 2,3,0])", R"("triangles": [0,1,2, 2,3])", "whole triangles"},
        {R"("vertices": [1, 2, 0, 0, 1,)", R"("vertices": [1, 9, 0, 0, 1,)", "bone out of range"},
        {R"("vertices": [1, 2, 0, 0, 1,)", R"("vertices": [70, 2, 0, 0, 1,)", "bad bone count"},
        {R"(10, 1],)", R"(10, 1, 1],)", "more weighted vertices"},
        {R"("offset": 2, "vertices": [5, 5])", R"("offset": 9, "vertices": [5, 5])", "out of range"},
        {R"("offset": 1}])", R"("offset": 5}])", "draw order offset out of range"},
        {R"("name": "step"})", R"("name": "hop"})", "no event 'hop'"},
        {R"("vertexCount": 3)", R"("vertexCount": -3)", "bad vertex count"},
        {R"("path": "arm", "color")", R"("path": "leg", "color")", "region 'leg'"},
        {R"("parent": "arm", "skin")", R"("parent": "leg", "skin")", "no parent mesh 'leg'"},
        {R"("color": "ff800080")", R"("color": "orange")", "no colour"},
        {R"("angle": -90})", R"("angle": "up"})", "not a number"},
        {R"("time": 1, "angle": 90)", R"("time": -1, "angle": 90)", "negative key time"},
        {R"("bones": ["arm", "hand"])", R"("bones": ["arm", "target"])", "no child"},
    };
    for (const Case& c : cases) {
        SkeletonJson json(&atlas);
        EXPECT_EQ(json.readSkeletonData(fixtureWith(c.from, c.to)), nullptr) << c.to;
        // The null result alone would not show which check refused the text, so the message has to
        // contain the expected part.
        EXPECT_NE(json.getError().find(c.message), std::string::npos) << c.to << ": " << json.getError();
    }
}

TEST_F(SpineJson, RefusesTextThatIsNoSkeleton) {
    // In turn: empty text, an array at the top, a number as a name, text that breaks off, and a
    // number where a list belongs.
    for (const char* text : {"", "[1, 2]", "{\"bones\": [{\"name\": 5}]}", "{\"bones\": ", "{\"slots\": 3}"}) {
        SkeletonJson json(&atlas);
        EXPECT_EQ(json.readSkeletonData(text), nullptr) << text;
        EXPECT_FALSE(json.getError().empty()) << text;
    }
}

// Arrays or objects nested far deeper than any skeleton: refused with a
// message, never read by recursion that could run out of stack.
TEST_F(SpineJson, RefusesDeeplyNestedTextWithAClearError) {
    const size_t depth = 400000;
    std::string objects;
    for (size_t i = 0; i < depth; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(depth, '}');
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    // The unclosed arrays must also fail with the nesting message, so the depth has to be checked
    // on the way in, before the end of the text is reached.
    const std::pair<std::string, const char*> cases[] = {
        {arrays, "arrays"},
        {objects, "objects"},
        {"{\"bones\": " + arrays + "}", "arrays as the bones"},
        {std::string(depth, '['), "unclosed arrays"},
    };
    for (const auto& [text, what] : cases) {
        SkeletonJson json(&atlas);
        EXPECT_EQ(json.readSkeletonData(text), nullptr) << what;
        EXPECT_NE(json.getError().find("nested deeper than"), std::string::npos) << what << ": " << json.getError();
    }
    // A member the reader passes over may nest to 64 levels: the file's
    // object, the skeleton's and 62 arrays are read, one array more is not.
    for (const size_t levels : {62, 63}) {
        // The new member goes in front of the existing ones, with a trailing comma, so the rest of
        // the skeleton object stays valid.
        const std::string extra =
            "\"skeleton\": {\"extra\": " + std::string(levels, '[') + std::string(levels, ']') + ", ";
        SkeletonJson json(&atlas);
        const bool read = json.readSkeletonData(fixtureWith("\"skeleton\": {", extra)) != nullptr;
        // 62 arrays plus the two objects around them make 64 levels and are read; 63 make 65 and
        // are refused.
        EXPECT_EQ(read, levels == 62) << levels << ": " << json.getError();
    }
}

TEST_F(SpineJson, ScaleAppliesToLengthsAndPositions) {
    SkeletonJson json(&atlas);
    // The scale has to be set before reading, since it is applied while the values are read: x 20
    // becomes 40 and length 30 becomes 60.
    json.setScale(2);
    auto data = json.readSkeletonData(kFixtureSkeletonJson);
    ASSERT_TRUE(data) << json.getError();
    EXPECT_FLOAT_EQ(data->findBone("arm")->x, 40);
    EXPECT_FLOAT_EQ(data->findBone("arm")->length, 60);
    EXPECT_FLOAT_EQ(data->findBone("arm")->rotation, 0);
}

}  // namespace
}  // namespace spine
