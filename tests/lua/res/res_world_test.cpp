// What a script cannot see of the resource API: which worlds have its
// classes and in which order they are made, one object per key and world,
// the world scale, and the reference a frame value keeps on its animation.
#include "tests/lua/res/res_world.h"

#include <algorithm>

#include "base/vek_params.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/host_bindings.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/stdout_capture.h"

namespace {

using res_test::ResWorld;

// The names the resource API registers; a world has all or none of them.
const char* const kResourceClasses[] = {"Resources", "ResAnim", "AnimFrame", "ResFont", "ResFontBM",
                                        "ResProp", "AtlasDesc", "AtlasDescItem", "Loader"};

void* objectOf(lua_State* L, const char* global) {
    lua_getglobal(L, global);
    void* object = static_cast<LuaIntf::CppObject*>(lua_touserdata(L, -1))->objectPtr();
    lua_pop(L, 1);
    return object;
}

class ResWorlds : public ResWorld {};

TEST_F(ResWorlds, OnlyTheMainWorldHasTheClassesAndFontsComeBeforeBitmapFonts) {
    auto thread = luaUnit::testing::makeHeadlessWorld(VEK_RES_SCRIPTS, luaUnit::kThreadWorldMask);
    makeWorld();
    for (const char* name : kResourceClasses) {
        EXPECT_EQ(thread->findClass(name), nullptr) << name;
        EXPECT_NE(world->findClass(name), nullptr) << name;
    }
    ASSERT_EQ(luaL_dostring(thread->state(), "return oxy.ResAnim == nil and oxy.getResources == nil and oxy.AnimFrame == nil"),
              LUA_OK);
    EXPECT_TRUE(lua_toboolean(thread->state(), -1));
    const auto& classes = world->classes();
    const auto at = [&](const char* name) {
        return std::find_if(classes.begin(), classes.end(), [name](const auto& entry) { return entry.second == name; });
    };
    EXPECT_LT(at("ResFont"), at("ResFontBM"));
}

TEST_F(ResWorlds, OneKeyIsOneObjectPerWorldAndTheCollectionIsTheScriptsOne) {
    makeWorld();
    run("a = oxy.ResAnim('img/a.png') b = oxy.ResAnim('img/a.png') f = oxy.ResFontBM('fonts/f.fnt') "
        "g = oxy.ResFontBM('/fonts/f.fnt') r = oxy.getResources() deliver()");
    EXPECT_EQ(objectOf(L(), "a"), objectOf(L(), "b"));
    EXPECT_EQ(objectOf(L(), "f"), objectOf(L(), "g"));
    auto* owner = dynamic_cast<luaUnit::ResourcesBinding*>(world->findClass("Resources"));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(objectOf(L(), "r"), owner->getResources());
    engine::Resource* shared = owner->getResources()->get("0000000000000201.1", engine::Silent);
    EXPECT_EQ(shared, objectOf(L(), "a"));

    // A new world (a script restart) makes its own; the old world's object,
    // delivered (no completion waiting in the loader holds it), goes with
    // its world once nothing else holds it.
    engine::spResource first(shared);
    world.reset();
    EXPECT_EQ(first->getRefCounter(), 1);
    makeWorld();
    run("a = oxy.ResAnim('img/a.png')");
    EXPECT_NE(objectOf(L(), "a"), first.get());
}

TEST_F(ResWorlds, AnItemWhoseFileIsDamagedIsRefusedAloneAndAskingForItSaysWhichFile) {
    // The mask of img/a.png, cut short after the bundle was installed.
    const std::string damaged = tree.bundles + "/0000000000000205.1";
    std::vector<uint8_t> bytes = loader_test::readHostFile(damaged);
    bytes.resize(bytes.size() - 8);
    loader_test::writeHostFile(damaged, bytes);
    makeWorld();
    run("picture = oxy.ResAnim('img/a.png') letters = oxy.ResFontBM('fonts/f.fnt') deliver() "
        "local p = oxy.loader.getProgress() "
        "assert(p.loaderReady and p.loadedFiles == p.totalFiles, p.loadedFiles .. ' of ' .. p.totalFiles) "
        "assert(p.progress == 100, p.progress) "
        "assert(picture:getW() == 8 and picture:getH() == 4) "
        "assert(oxy.TextField():setFont(letters):setText('A'):getTextRect():getW() > 0) "
        "expect_error(function() oxy.ResAnim('img/a.png', true) end, "
        "\"'img/a.png.mask': resource file '0000000000000205.1' is missing or damaged\")");
}

TEST_F(ResWorlds, TheWorldScaleIsReadWhenTheWorldIsMade) {
    base::VekParams::current()->setFloat("scale", 2.0f);
    makeWorld();
    base::VekParams::current()->setFloat("scale", 1.0f);
    test_support::StdoutCapture capture;
    // 2 x 0.5: the copy for scale 1; 2 x 0.25: the copy for scale 2.
    run("a = oxy.ResAnim('img/k.png', false, 0.5) b = oxy.ResAnim('img/k.png', false, 0.25) deliver() "
        "assert(a:getW() == 1, a:getW()) assert(b:getW() == 12, b:getW()) "
        "expect_error(function() oxy.ResAnim('img/k.png') end, 'res')");
    EXPECT_TRUE(capture.contains("resource 'img/k.png?1010?0.5?0?' not found")) << capture.text();
}

TEST_F(ResWorlds, AFrameValueHoldsItsAnimation) {
    makeWorld();
    engine::spResAnim anim(new engine::ResAnim());
    anim->setFramesCount(1);
    LuaIntf::pushObjectPointer(L(), anim.get());
    lua_setglobal(L(), "anim");
    run("frame = oxy.AnimFrame():setResAnim(anim) copy = anim:getFrame(1) anim = nil collectgarbage()");
    // This test's reference and the frame value's; the copy of the
    // animation's own frame (made empty, without a pointer back) holds none.
    EXPECT_EQ(anim->getRefCounter(), 2);
    run("copy = nil collectgarbage()");
    EXPECT_EQ(anim->getRefCounter(), 2);
    run("frame = nil collectgarbage()");
    EXPECT_EQ(anim->getRefCounter(), 1);
    // A frame cut from an animation holds it as well.
    run("local a = oxy.ResAnim('img/c.png') deliver() cut = oxy.AnimFrame(a) a = nil collectgarbage()");
    lua_getglobal(L(), "cut");
    const auto* cut = LuaIntf::CppObject::fetch<engine::AnimationFrame>(L(), -1);
    lua_pop(L(), 1);
    // The collection's reference and the value's.
    EXPECT_EQ(cut->getResAnim()->getRefCounter(), 2);
}

}  // namespace
