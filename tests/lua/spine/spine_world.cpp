/*
 * Builds the bundle that the skeletal animation scripts load from, with its contents made in
 * memory instead of read from files. bundle() starts from the resource tests' fixture and appends
 * atlases, one picture page and skeletons in text and binary form. The atlases differ mainly in
 * how they name their page, so one template writes nearly all of them. Next to the good items
 * stand some that a loader has to refuse or survive.
 */
#include "tests/lua/spine/spine_world.h"

#include <cstring>
#include <string>

#include "bundle/compiled_bundle.h"
#include "tools/bundle_writer/bundle_content.h"

namespace spine_test {
namespace {

// The hero's atlas with its page named as given.
std::string atlasWithPage(const std::string& page) {
    // The page name goes in as given, with no check that such a page exists. The one region, body,
    // covers the whole 8 x 8 page.
    return "\n" + page + "\nsize: 8,8\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
           "body\n  rotate: false\n  xy: 0, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n";
}

const std::string kAtlas = atlasWithPage("hero.png");

// One text serves three items, so hero.json, hero.Json and hero.bin differ in name alone.
const char* const kSkeleton = R"({
"skeleton": {"spine": "3.8.99"},
"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 4, "length": 10}],
"slots": [{"name": "body", "bone": "root", "attachment": "body"}],
"skins": [{"name": "default", "attachments": {"body": {"body": {"width": 8, "height": 8}}}}],
"animations": {
  "idle": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 30}]}}},
  "wave": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": -30}]}}}
}})";

// The smallest binary skeleton: one bone, one animation "idle" without timelines.
std::string binarySkeleton() {
    std::string out;
    auto text = [&](const char* s) {
        // A text is stored as its length plus one, then its bytes without a terminator: "root"
        // becomes 5 and four letters. The length takes a single byte here, so keep texts under 127
        // characters.
        out += char(std::strlen(s) + 1);
        out += s;
    };
    auto floats = [&](int n) { out.append(size_t(n) * 4, '\0'); };
    text("h");
    text("3.8.99");
    floats(4);
    out += '\0';  // no editor data
    out += '\0';  // shared texts
    out += '\1';  // bones
    text("root");
    floats(3);
    // The length 8 must be given, since the literal holds zero bytes and would otherwise end after
    // its first two. Each 3F 80 00 00 is the float 1.0 with its high byte first.
    out += std::string("\x3f\x80\0\0\x3f\x80\0\0", 8);  // scale 1, 1
    floats(3);
    out += '\0';  // transform mode
    out += '\0';  // skin required
    // Four counts of one byte each, all zero.
    out.append(4, '\0');  // slots, IK, transform, path
    out += '\0';  // the default skin's slots
    out += '\0';  // skins
    out += '\0';  // events
    out += '\1';  // animations
    text("idle");
    out.append(8, '\0');
    return out;
}

}  // namespace

loader_test::TestBundle SpineWorld::bundle() const {
    // The items below take the name hashes 0x501 to 0x50D, each used once and not quite in order;
    // a new item needs one that is still free.
    loader_test::TestBundle out = res_test::fixtureBundle();
    out.items.push_back({.name = "anim/hero.atlas", .nameHash = 0x501, .content = kAtlas});
    loader_test::TestItem page{.name = "anim/hero.png?0110?1?0?", .nameHash = 0x502,
                               .content = bundle_writer::tgaSolid(8, 8, 0xFF0000FF), .kind = bundle::kResKindImage};
    // The page's size has to agree with the 8 x 8 picture in its content and with the size line of
    // the atlas.
    page.width = 8;
    page.height = 8;
    out.items.push_back(page);
    out.items.push_back({.name = "anim/hero.json", .nameHash = 0x503, .content = kSkeleton});
    out.items.push_back({.name = "anim/hero.Json", .nameHash = 0x504, .content = kSkeleton});
    out.items.push_back({.name = "anim/hero.SKEL", .nameHash = 0x505, .content = binarySkeleton()});
    out.items.push_back({.name = "anim/hero.bin", .nameHash = 0x506, .content = kSkeleton});
    // This is well-formed JSON, but the bone's name is a number where a text belongs.
    out.items.push_back({.name = "anim/broken.json", .nameHash = 0x507, .content = "{\"bones\": [{\"name\": 1}]}"});
    // The brackets balance, 400,000 opened and as many closed, so depth is what sets this text
    // apart and not a syntax error.
    out.items.push_back({.name = "anim/deep.json", .nameHash = 0x509,
                         .content = std::string(400000, '[') + std::string(400000, ']')});
    out.items.push_back({.name = "anim/lost.atlas", .nameHash = 0x508, .content = "\nlost.png\nsize: 8,8\nr\n  xy: 0,0\n  size: 8,8\n"});
    // The hero's page named in other forms than the plain one.
    out.items.push_back({.name = "anim/dot.atlas", .nameHash = 0x50A, .content = atlasWithPage("./hero.png")});
    // Seen from anim/, the path climbs to the top folder and comes back down, which gives
    // anim/hero.png again.
    out.items.push_back({.name = "anim/up.atlas", .nameHash = 0x50B, .content = atlasWithPage("../anim/hero.png")});
    // The ".." takes back "sub" and the doubled slash adds no folder, so this too comes to
    // anim/hero.png.
    out.items.push_back({.name = "anim/twice.atlas", .nameHash = 0x50C, .content = atlasWithPage("sub//../hero.png")});
    // From anim/ the first ".." reaches the top folder and the second has nowhere left to go.
    out.items.push_back({.name = "anim/above.atlas", .nameHash = 0x50D, .content = atlasWithPage("../../hero.png")});
    return out;
}

}  // namespace spine_test
