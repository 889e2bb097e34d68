#pragma once
// Drawing scenes that Lua builds: a real GL context with the standard
// material over an offscreen target (the render tests' fixture, compiled
// into each drawing test here), a main script world with the scene
// bindings, and stand-ins for the resource classes oxy.AnimFrame,
// oxy.ResAnim, oxy.ResFont and oxy.ResFontBM (with the members the tests
// need) when the world has none of its own. Include from one *_draw_test.cpp
// of an executable only.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/res/res_anim.h"
#include "engine/res/res_font_bm.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/actor.h"
#include "engine/scene/stage.h"
#include "lua/kit/lua_kit.h"
#include "tests/support/display_required.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/gl/std_material_fixture.h"

namespace scene_draw {

using engine::Color;

// Builds the stand-in resource classes when the world lacks them.
inline void ensureResourceClasses(lua_State* L) {
    LuaIntf::Module oxy = LuaIntf::LuaBinding(L).beginModule("oxy");
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, LuaIntf::staticKeyOf<engine::AnimationFrame>()) != LUA_TTABLE) {
        oxy.beginClass<engine::AnimationFrame>("AnimFrame")
            .addFunction("getW", [](const engine::AnimationFrame* f) { return f->getW(); })
            .addFunction("getH", [](const engine::AnimationFrame* f) { return f->getH(); })
            .endClass();
    }
    lua_pop(L, 1);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, LuaIntf::staticKeyOf<engine::ResAnim>()) != LUA_TTABLE) {
        oxy.beginClass<engine::ResAnim>("ResAnim")
            .addFunction("getW", [](const engine::ResAnim* r) { return r->getW(); })
            .addFunction("getH", [](const engine::ResAnim* r) { return r->getH(); })
            .addFunction("getFrame", [](engine::ResAnim* r, int index) { return r->getFrame(index); })
            .endClass();
    }
    lua_pop(L, 1);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, LuaIntf::staticKeyOf<engine::ResFont>()) != LUA_TTABLE) {
        oxy.beginClass<engine::ResFont>("ResFont")
            .addFunction("getSize", [](const engine::ResFont* f) { return f->getSize(); })
            .endClass();
        oxy.beginExtendClass<engine::ResFontBM, engine::ResFont>("ResFontBM").endClass();
    }
    lua_pop(L, 1);
}

// A GL scene, a script world, the system resources (fonts, "btn").
class LuaDrawing : public ::testing::Test {
protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 80;

    void SetUp() override {
        scene = std::make_unique<engine::test::MaterialScene>(engine::test::GlKind::desktop, kWidth, kHeight);
        if (!scene->ok())
            VEK_SKIP_WITHOUT_DISPLAY(scene->error());
        resources = std::make_unique<engine::test::SystemResourcesSession>();
        world = luaUnit::testing::makeHeadlessWorld(VEK_SCENE_TEST_DIR);
        ensureResourceClasses(L());
    }
    void TearDown() override {
        world.reset();
        resources.reset();
        scene.reset();
    }

    lua_State* L() { return world->state(); }

    // Runs a chunk; a Lua error fails the test with its text.
    void run(const std::string& chunk) {
        ASSERT_EQ(luaL_dostring(L(), chunk.c_str()), LUA_OK) << lua_tostring(L(), -1);
        lua_settop(L(), 0);
    }

    // Makes a global of the world hold the object (one reference of its own).
    template <class T>
    void setGlobal(const char* name, T* object) {
        LuaIntf::pushObjectPointer(L(), object);
        lua_setglobal(L(), name);
    }
    void setGlobalFrame(const char* name, const engine::AnimationFrame& frame) {
        LuaIntf::pushValueCopy<engine::AnimationFrame>(L(), frame);
        lua_setglobal(L(), name);
    }

    // The actor a global holds.
    engine::Actor* actor(const char* name) {
        lua_getglobal(L(), name);
        engine::Actor* a = LuaIntf::CppObject::fetch<engine::Actor>(L(), -1);
        lua_pop(L(), 1);
        return a;
    }

    // Draws the actor a global holds over a transparent target.
    void draw(const char* name) { scene->draw(*actor(name)); }
    Color pixel(int x, int y) const { return scene->pixel(x, y); }
    bool lit(int x, int y) const {
        const Color c = scene->pixel(x, y);
        return c.a() > 0 || c.r() > 0 || c.g() > 0 || c.b() > 0;
    }
    int countLit(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += lit(x, y) ? 1 : 0;
        return count;
    }

    // A frame of w x h pixels, rows from the top.
    engine::AnimationFrame frame(int w, int h, const std::vector<Color>& pixels) {
        return engine::test::MaterialScene::frameOf(scene->texture(w, h, pixels), w, h);
    }
    // An animation of columns x rows cells over one image of w x h pixels.
    engine::spResAnim animation(int w, int h, const std::vector<Color>& pixels, int columns = 1, int rows = 1) {
        engine::spResAnim anim(new engine::ResAnim());
        anim->initGrid(scene->texture(w, h, pixels), w, h, columns, rows, engine::Vector2(1, 1));
        return anim;
    }

    std::unique_ptr<engine::test::MaterialScene> scene;
    std::unique_ptr<engine::test::SystemResourcesSession> resources;
    std::shared_ptr<luaUnit::LuaContext> world;
};

}  // namespace scene_draw
