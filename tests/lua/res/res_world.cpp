/*
 * Prepares each resource case in two stages. SetUp writes the bundle that bundle() returns to disk
 * and installs it, while the script world waits until the case calls makeWorld, so parameters can
 * still be changed in between. run() then executes chunks in that one Lua state, where globals
 * stay from one chunk to the next, and deliver() leads back to deliverAll, which pumps the loader
 * on the calling thread.
 */
#include "tests/lua/res/res_world.h"

#include <chrono>
#include <thread>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "engine/res/load_context.h"
#include "tests/support/display_required.h"
#include "tests/support/lua_script_test.h"
#include "tools/bundle_writer/bundle_content.h"

namespace res_test {
namespace {

using loader_test::TestItem;
using namespace bundle_writer;

// Width and height are narrowed to 16 bits and not compared with the content, so callers pass the
// size they encoded.
TestItem imageItem(const std::string& name, uint64_t hash, int w, int h, const std::string& content) {
    TestItem item{.name = name, .nameHash = hash, .content = content, .kind = bundle::kResKindImage};
    item.width = uint16_t(w);
    item.height = uint16_t(h);
    return item;
}

// A zero width also gives a zero height, which makes a blank glyph that only advances the pen.
bundle::CompiledFontChar glyph(int32_t code, float x, float width, float advance) {
    bundle::CompiledFontChar c;
    c.code = code;
    c.x = x;
    c.width = width;
    c.height = width > 0 ? 12 : 0;
    c.yoffset = -12;
    c.xadvance = advance;
    return c;
}

// "A" is a full 8 x 12 block, "B" a bar of 4 x 12 at the page's x 8.
std::string fontPage() {
    std::vector<uint32_t> pixels(32 * 16, 0);
    // The two glyphs touch, A in columns 0 to 7 and B in 8 to 11, so one 12 x 12 fill draws both.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            pixels[size_t(y * 32 + x)] = 0xFFFFFFFF;
    return tgaImage(32, 16, pixels);
}

}  // namespace

// Keep the order and append new keys at the end: the index sets the copy's width. "?1010?2?0?" is
// at index 11, so its copy is 12 pixels wide, the width a scale test expects.
const char* const kOptionKeys[] = {
    "?1010?1?0?",  "?1011?1?0?",      "?101-1?1?0?",          "?2010?0.5?0?", "?1010?1?255?",
    "?1010?1?65535?", "?1010?1?4294967295?", "?0010?1?0?", "?1110?1?0?",   "?1000?1?0?",
    "?1010?0.3333?0?", "?1010?2?0?",  "?1010?1.25?0?",
};
const size_t kOptionKeyCount = std::size(kOptionKeys);

loader_test::TestBundle fixtureBundle() {
    loader_test::TestBundle bundle;
    TestItem a = imageItem("img/a.png?1010?1?0?", 0x201, 4, 2, tgaSolid(4, 2, 0xFF0000FF));
    // Twice the 4 x 2 pixels, so a script that reads 8 x 4 got the display size and not the
    // texture's.
    a.displayWidth = 8;
    a.displayHeight = 4;
    bundle.items.push_back(a);
    // These hashes run from 0x300 to 0x30C, clear of the 0x201 to 0x20C of the other items.
    for (size_t i = 0; i < kOptionKeyCount; ++i)
        bundle.items.push_back(imageItem(std::string("img/k.png") + kOptionKeys[i], 0x300 + i, int(i) + 1, 1,
                                         tgaSolid(int(i) + 1, 1, 0x00FF00FF)));
    bundle.items.push_back(imageItem("img/big.png?1010?1?0?", 0x202, 256, 128, tgaSolid(256, 128, 0x0000FFFF)));
    bundle.items.push_back(imageItem("img/c.png?1010?1?0?", 0x203, 100, 50, tgaSolid(100, 50, 0xFFFF00FF)));
    bundle.items.push_back(imageItem("sub/img/a.png?1010?1?0?", 0x204, 2, 2, tgaSolid(2, 2, 0xFF00FFFF)));
    // Two cells of 2 x 2: red on the left, blue on the right.
    bundle.items.push_back(imageItem("img/pair.png?1010?1?0?", 0x20B, 4, 2,
                                     tgaImage(4, 2, {0xFF0000FF, 0xFF0000FF, 0x0000FFFF, 0x0000FFFF, 0xFF0000FF,
                                                     0xFF0000FF, 0x0000FFFF, 0x0000FFFF})));

    bundle::MaskItem mask;
    mask.frameWidth = 10;
    mask.frameHeight = 6;
    mask.maskWidth = 3;
    mask.maskHeight = 2;
    // Two rows of 4 bytes make up the 8 bytes below; changing the pitch or the mask height means
    // resizing them too.
    mask.pitch = 4;
    mask.bytes = {0x02, 0, 0, 0, 0x04, 0, 0, 0};
    bundle.items.push_back({.name = "img/a.png.mask", .nameHash = 0x205, .content = maskItem(mask), .kind = bundle::kResKindHitTest});

    // Atlases of an empty description and of {1 = "img/a.png"}.
    bundle.items.push_back({.name = "134947670.atlas", .nameHash = 0x206, .content = "atlas"});
    bundle.items.push_back({.name = "690990204.atlas", .nameHash = 0x207, .content = "atlas"});

    bundle::CompiledFontDescription font;
    font.size = 16;
    font.lineHeight = 16;
    font.base = 12;
    font.scaleW = 32;
    font.scaleH = 16;
    font.pages = {"fonts/f_0.png"};
    // Positions and widths must match the blocks fontPage() draws. By advances alone, "A B" takes
    // 10 + 6 + 10 = 26.
    font.chars = {glyph('A', 0, 8, 10), glyph('B', 8, 4, 10), glyph(' ', 0, 0, 6)};
    bundle.items.push_back({.name = "fonts/f.fnt", .nameHash = 0x208, .content = compiledFont(font),
                            .kind = bundle::kResKindFont, .names = {"fonts/f_0.png"}});
    bundle.items.push_back(imageItem("fonts/f_0.png?0110?1?0?", 0x209, 32, 16, fontPage()));
    // A font whose page the bundle lacks, as another bundle writer may leave it.
    font.pages = {"fonts/lost_0.png"};
    // The first font was already compiled into its item, so changing the pages affects this one
    // only.
    bundle.items.push_back({.name = "fonts/lost.fnt", .nameHash = 0x20C, .content = compiledFont(font),
                            .kind = bundle::kResKindFont, .names = {"fonts/lost_0.png"}});
    bundle.items.push_back({.name = "x.ogg", .nameHash = 0x20A, .content = "OggS", .kind = bundle::kResKindSound});
    return bundle;
}

void ResWorld::SetUp() {
    LocalSuite::SetUp();
    engine::LoadResourcesContext::initMainThread();
    scene = std::make_unique<engine::test::MaterialScene>(engine::test::GlKind::desktop, kWidth, kHeight);
    if (!scene->ok())
        VEK_SKIP_WITHOUT_DISPLAY(scene->error());
    // One object is both written and installed, so the files and the installed bundle agree,
    // including items added by an overriding suite.
    const loader_test::TestBundle installed = bundle();
    installed.writeFiles(tree.bundles, loader_test::kBundleName, loader_test::kBundleKey);
    loader_test::installBundle(installed);
}

// Also works after a skipped SetUp or without a world, since resetting an empty pointer does
// nothing.
void ResWorld::TearDown() {
    // The world first: its collection holds textures of the scene's context.
    world.reset();
    LocalSuite::TearDown();
    scene.reset();
}

void ResWorld::makeWorld() { makeWorldIn(VEK_RES_SCRIPTS); }

void ResWorld::makeWorldIn(const std::string& scriptFolder) {
    // The new world is built before the assignment lets go of an old one; a case that needs the
    // old one gone first resets it itself.
    world = luaUnit::testing::makeHeadlessWorld(scriptFolder);
    lua_pushcfunction(L(), [](lua_State*) -> int {
        deliverAll();
        return 0;
    });
    lua_setglobal(L(), "deliver");
}

// A failed ASSERT leaves this method only, so the calling case carries on.
void ResWorld::run(const std::string& chunk) {
    // Named like a script at the top of the tree, so that relative names
    // resolve as they do in scripts/.
    ASSERT_EQ(luaL_loadbuffer(L(), chunk.data(), chunk.size(), "/chunk.lua"), LUA_OK) << lua_tostring(L(), -1);
    ASSERT_EQ(lua_pcall(L(), 0, 0, 0), LUA_OK) << lua_tostring(L(), -1);
    lua_settop(L(), 0);
}

void ResWorld::deliverAll() {
    if (!bundle::ResCollector::instance().loader)
        bundle::ResAsyncLoader::start([] {});
    // Bounds the wait, so a loader that never finishes cannot hang the suite; on timeout the loop
    // simply ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bundle::ResAsyncLoader::isBlockLoaded(-1) && std::chrono::steady_clock::now() < deadline) {
        bundle::ResAsyncLoader::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace res_test
