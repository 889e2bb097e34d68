#include "tests/spine/spine_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "spine/skeleton_json.h"

namespace spine::testing {

// "body" is a 20 x 20 image trimmed to 16 x 16 with 2 pixels cut off at the left and bottom, so
// tests can tell the trimmed size from the original one.
const char* const kFixtureAtlas = R"(
fixture.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 20, 20
  offset: 2, 2
  index: -1
arm
  rotate: false
  xy: 16, 0
  size: 32, 16
  orig: 32, 16
  offset: 0, 0
  index: -1
turned
  rotate: true
  xy: 0, 32
  size: 8, 16
  orig: 8, 16
  offset: 0, 0
  index: -1
)";

// Tests use positions in these lists as indices: bones run from root 0 to target 4, slots are body
// 0, arm 1 and clip 2. They also search for pieces of this text character by character, so even a
// change of spacing can break them. The IK has mix 0 and therefore leaves the animated pose as it
// is.
const char* const kFixtureSkeletonJson = R"({
"skeleton": {"hash": "fixture", "spine": "3.8.99", "width": 100, "height": 100},
"bones": [
  {"name": "root"},
  {"name": "body", "parent": "root", "y": 10},
  {"name": "arm", "parent": "body", "x": 20, "length": 30},
  {"name": "hand", "parent": "arm", "x": 30, "length": 20},
  {"name": "target", "parent": "root", "x": 40, "y": 40}
],
"slots": [
  {"name": "body", "bone": "body", "attachment": "body"},
  {"name": "arm", "bone": "arm", "color": "ff800080", "attachment": "arm", "blend": "additive"},
  {"name": "clip", "bone": "root", "attachment": "clip"}
],
"ik": [
  {"name": "reach", "bones": ["arm", "hand"], "target": "target", "mix": 0}
],
"skins": [
  {"name": "default", "attachments": {
    "body": {"body": {"width": 20, "height": 20}},
    "arm": {"arm": {"type": "mesh", "uvs": [0,1, 1,1, 1,0, 0,0], "triangles": [0,1,2, 2,3,0], "hull": 4,
             "vertices": [1, 2, 0, 0, 1,  2, 2, 0, 0, 0.5, 3, 0, 0, 0.5,  1, 3, 0, 0, 1,  1, 2, 0, 10, 1],
             "width": 32, "height": 16}},
    "clip": {"clip": {"type": "clipping", "end": "arm", "vertexCount": 3, "vertices": [0,0, 50,0, 0,50]}}
  }},
  {"name": "red", "attachments": {
    "arm": {"arm": {"type": "linkedmesh", "parent": "arm", "skin": "default", "path": "arm", "color": "ff0000ff"}}
  }}
],
"events": {"step": {"int": 7, "string": "stomp"}},
"animations": {
  "walk": {
    "bones": {
      "body": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
      "arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": 20}]}
    },
    "slots": {"arm": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}]}},
    "events": [{"time": 0.5, "name": "step"}]
  },
  "jump": {
    "bones": {"body": {"rotate": [{"time": 0, "angle": -90}, {"time": 2, "angle": -90}]}},
    "slots": {"body": {"attachment": [{"time": 0.5, "name": null}]}},
    "drawOrder": [{"time": 1, "offsets": [{"slot": "body", "offset": 1}]}]
  },
  "curved": {
    "bones": {"arm": {"rotate": [
      {"time": 0, "angle": 0, "curve": 0.25, "c2": 0.1, "c3": 0.25, "c4": 1},
      {"time": 1, "angle": 100, "curve": "stepped"},
      {"time": 2, "angle": 0}]}}
  },
  "bend": {
    "deform": {"default": {"arm": {"arm": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [5, 5]}]}}}
  }
}
})";

// Appends each path with a semicolon, so loaded shows both which pages were requested and in what
// order.
void RecordingLoader::load(AtlasPage& page, const std::string& path) {
    loaded += path + ";";
    // The handle is just a running number turned into a pointer, distinct for each page; it must
    // never be dereferenced.
    page.setRendererObject(reinterpret_cast<void*>(uintptr_t(next++)));
    // Fills in a size only if the atlas text gave none; kFixtureAtlas states 64,64 and keeps its
    // own.
    if (page.width == 0) {
        page.width = 64;
        page.height = 64;
    }
}

// The handles own nothing, so there is only a call to count.
void RecordingLoader::unload(void*) { ++unloaded; }

// The caller owns the result and must keep the atlas alive as long as it, since attachments point
// to atlas regions. A failed read is reported here but still returns null, so callers have to
// check before using it.
std::unique_ptr<SkeletonData> readFixture(const Atlas& atlas) {
    SkeletonJson json(&atlas);
    std::unique_ptr<SkeletonData> data = json.readSkeletonData(kFixtureSkeletonJson);
    EXPECT_TRUE(data) << json.getError();
    return data;
}

}  // namespace spine::testing
