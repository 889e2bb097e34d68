// The core Lua API in a world made on the main thread with a real SDL window
// (offscreen video driver): oxy.sdl, oxy.clipboard and the window and colour
// functions of oxy. Each "*.lua" file of core_lua_main_scripts/ is one case;
// the fixture gives the scripts a window and host hooks they can observe.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/core_state.h"
#include "lua/core/core_lua_host.h"
#include "lua/core/sdl_lua.h"
#include "lua/kit/lua_kit.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/source_dir.h"

namespace {

std::string scriptFolder() {
    return (test_support::sourceDir() / "tests/lua/core/core_lua_main_scripts").string();
}

// The modes oxy.toggleFullscreen handed to the engine, read back by scripts
// through test_toggled().
std::vector<int>& toggledModes() {
    static std::vector<int> modes;
    return modes;
}

class MainWorld : public testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        // No message box may ever wait for a person: without a display SDL
        // has no way to show one and reports the failure.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        engine::core::markMainThread();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("core lua", 10, 20, 320, 240, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        luaUnit::setCoreLuaHost({});
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
    }

    void SetUp() override {
        toggledModes().clear();
        SDL_SetWindowSize(window, 320, 240);
        SDL_SetWindowTitle(window, "core lua");
        luaUnit::CoreLuaHost host;
        host.window = [] { return window; };
        host.toggleFullscreen = [](int mode) { toggledModes().push_back(mode); };
        host.rawPointer = [] {
            luaUnit::RawPointerSnapshot pointer;
            pointer.mouseApi = true;
            pointer.mouseX = 12;
            pointer.mouseY = 34;
            pointer.mouseButtons = {false, true, false, true};
            pointer.touches.push_back({1, 7, 0.25f, 0.5f, 1.0f, true});
            pointer.touches.push_back({1, 9, 0.75f, 0.125f, 0.5f, false});
            return pointer;
        };
        luaUnit::setCoreLuaHost(std::move(host));
    }

    static SDL_Window* window;
};

SDL_Window* MainWorld::window = nullptr;

TEST_P(MainWorld, ScriptRuns) {
    auto world = luaUnit::testing::makeHeadlessWorld(scriptFolder());
    LuaIntf::LuaRef::globals(world->state()).rawsetFunction("test_toggled", [](lua_State* L) -> int {
        lua_createtable(L, int(toggledModes().size()), 0);
        for (size_t i = 0; i < toggledModes().size(); ++i) {
            lua_pushinteger(L, toggledModes()[i]);
            lua_rawseti(L, -2, lua_Integer(i) + 1);
        }
        return 1;
    });
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& error) {
        FAIL() << GetParam() << ": " << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(CoreLua, MainWorld, testing::ValuesIn(luaUnit::testing::listScripts(scriptFolder())),
                         luaUnit::testing::scriptCaseName);

// The colour goes to the engine's clear colour, which the frame loop reads.
TEST_F(MainWorld, SetClearColorSetsTheEngineClearColor) {
    auto world = luaUnit::testing::makeHeadlessWorld(scriptFolder());
    world->runString("oxy.setClearColor(0x11223344)");
    EXPECT_EQ(engine::core::getClearColor().rgba(), 0x11223344u);

    // A Color binding installed by the host decides what a colour is.
    luaUnit::CoreLuaHost host;
    host.colorFromLua = [](lua_State* L, int index) {
        return engine::hexToColor(luaL_checkstring(L, index));
    };
    luaUnit::setCoreLuaHost(std::move(host));
    world->runString("oxy.setClearColor('ff000080')");
    EXPECT_EQ(engine::core::getClearColor().rgba(), 0xFF000080u);
}

// With the engine's colour class bound (as the Color binding does), the
// clear colour comes back as its value object, and such an object is a
// colour for setClearColor too.
TEST_F(MainWorld, GetClearColorGivesAValueObjectOfTheColorClass) {
    auto world = luaUnit::testing::makeHeadlessWorld(scriptFolder());
    LuaIntf::LuaBinding(world->state())
        .beginModule("oxy")
        .beginClass<engine::Color>("Color")
        .addFunction("rgba", &engine::Color::rgba)
        .endClass()
        .endModule();
    world->runString(R"(
        oxy.setClearColor(0x0A0B0C0D)
        local color = oxy.getClearColor()
        assert(type(color) == "userdata" and color:rgba() == 0x0A0B0C0D)
        -- a copy: later changes of the engine's colour leave it alone
        oxy.setClearColor(0x01020304)
        assert(color:rgba() == 0x0A0B0C0D)
        oxy.setClearColor(color)
        assert(oxy.getClearColor():rgba() == 0x0A0B0C0D)
    )");
    EXPECT_EQ(engine::core::getClearColor().rgba(), 0x0A0B0C0Du);
}

// Without the engine's hooks nothing pretends to work.
TEST_F(MainWorld, EmptyHooksGiveClearErrorsOrEmptyRecords) {
    luaUnit::setCoreLuaHost({});
    auto world = luaUnit::testing::makeHeadlessWorld(scriptFolder());
    world->runString(R"(
        expect_error(function() oxy.sdl:getWindowSize() end, "no window")
        expect_error(function() oxy.sdl.gl:getDrawableSize() end, "no window")
        expect_error(function() oxy.toggleFullscreen() end, "toggleFullscreen: not available")
        assert(oxy.isFullscreen() == false)
        local raw = oxy.sdl.getRawTouchPosition()
        assert(#raw.touch == 0 and #raw.mouse_btn == 0)
        assert(raw.mouse_api == false and raw.touch_api == false)
    )");
}

// The kinds and button flags as SDL numbers them; a box cannot be shown here.
TEST(MessageBoxFlags, KindsAndButtonFlagsMapToSdlsValues) {
    const std::pair<const char*, uint32_t> kinds[] = {
        {"error", 16}, {"warning", 32}, {"information", 64}, {"", 64}, {"Error", 64}};
    for (const auto& [kind, flags] : kinds)
        EXPECT_EQ(luaUnit::messageBoxKindFlags(kind), flags) << kind;
    const std::pair<const char*, uint32_t> buttons[] = {
        {"RETURNKEY_DEFAULT", 1}, {"ESCAPEKEY_DEFAULT", 2}, {"", 0}, {"returnkey_default", 0}};
    for (const auto& [name, flags] : buttons)
        EXPECT_EQ(luaUnit::messageBoxButtonFlags(name), flags) << name;
}

TEST(DisplayDpi, AnUnknownDisplayGives96Everywhere) {
    float diagonal = 0, horizontal = 0, vertical = 0;
    EXPECT_FALSE(luaUnit::queryDisplayDpi(99, diagonal, horizontal, vertical));
    EXPECT_EQ(diagonal, 96.0f);
    EXPECT_EQ(horizontal, 96.0f);
    EXPECT_EQ(vertical, 96.0f);
}

}  // namespace
