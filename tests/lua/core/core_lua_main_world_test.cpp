// The core Lua API in a world made on the main thread with the engine running
// (offscreen video driver): oxy.sdl, oxy.clipboard and the window and colour
// functions of oxy. Each "*.lua" file of core_lua_main_scripts/ is one case;
// the fixture gives the scripts the engine's window and a raw pointer record,
// and test_clear_color() reads the engine's clear colour back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/core_state.h"
#include "engine/platform/core.h"
#include "engine/platform/raw_pointer_state.h"
#include "lua/core/sdl_lua.h"
#include "lua/kit/lua_kit.h"
#include "tests/engine/platform/engine_session.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/source_dir.h"

namespace {

std::string scriptFolder() {
    return (test_support::sourceDir() / "tests/lua/core/core_lua_main_scripts").string();
}

int pushClearColor(lua_State* L) {
    lua_pushinteger(L, lua_Integer(engine::core::getClearColor().rgba()));
    return 1;
}

class MainWorld : public testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        // No message box may ever wait for a person: without a display SDL
        // has no way to show one and reports the failure.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        engine::platform::InitOptions options;
        options.windowX = 10;
        options.windowY = 20;
        options.windowWidth = 320;
        options.windowHeight = 240;
        options.title = "core lua";
        session = new engine::test::EngineSession(options);
        ASSERT_TRUE(session->ok()) << session->error();
        window = engine::platform::getWindow();
    }
    static void TearDownTestSuite() {
        engine::platform::rawPointerStateForUpdate() = {};
        delete session;
        session = nullptr;
        window = nullptr;
    }

    void SetUp() override {
        SDL_SetWindowSize(window, 320, 240);
        SDL_SetWindowTitle(window, "core lua");
        // The engine's record as SDL would have filled it; the mouse drives
        // the pointers (the engine's default).
        engine::platform::RawPointerState& pointer = engine::platform::rawPointerStateForUpdate();
        pointer = {};
        pointer.mouseX = 12;
        pointer.mouseY = 34;
        pointer.mouseButtons = {false, true, false, true};
        pointer.touches[{1, 7}] = {0.25f, 0.5f, 1.0f, true};
        pointer.touches[{1, 9}] = {0.75f, 0.125f, 0.5f, false};
    }

    static engine::test::EngineSession* session;
    static SDL_Window* window;
};

engine::test::EngineSession* MainWorld::session = nullptr;
SDL_Window* MainWorld::window = nullptr;

TEST_P(MainWorld, ScriptRuns) {
    auto world = luaUnit::testing::makeHeadlessWorld(scriptFolder());
    LuaIntf::LuaRef::globals(world->state()).rawsetFunction("test_clear_color", &pushClearColor);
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

    // Read as oxy.Color reads colours, also where the Color class is not
    // registered: a name, in any case.
    world->runString("oxy.setClearColor('Red')");
    EXPECT_EQ(engine::core::getClearColor().rgba(), 0xFF0000FFu);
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

// Without the engine nothing pretends to work.
TEST(MainWorldWithoutEngine, ClearErrorsOrEmptyRecords) {
    engine::core::markMainThread();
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
        EXPECT_EQ(lua::core::messageBoxKindFlags(kind), flags) << kind;
    const std::pair<const char*, uint32_t> buttons[] = {
        {"RETURNKEY_DEFAULT", 1}, {"ESCAPEKEY_DEFAULT", 2}, {"", 0}, {"returnkey_default", 0}};
    for (const auto& [name, flags] : buttons)
        EXPECT_EQ(lua::core::messageBoxButtonFlags(name), flags) << name;
}

TEST(DisplayDpi, AnUnknownDisplayGives96Everywhere) {
    float diagonal = 0, horizontal = 0, vertical = 0;
    EXPECT_FALSE(lua::core::queryDisplayDpi(99, diagonal, horizontal, vertical));
    EXPECT_EQ(diagonal, 96.0f);
    EXPECT_EQ(horizontal, 96.0f);
    EXPECT_EQ(vertical, 96.0f);
}

}  // namespace
