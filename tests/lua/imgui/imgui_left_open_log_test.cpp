// A render function that returns with windows or stacks open has them
// closed, and the log says so once per cause, naming the windows left open
// and where the function was defined, however many frames repeat it.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "tests/support/lua_script_test.h"
#include "tests/support/stdout_capture.h"

namespace {

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ImGuiLeftOpenLog : public testing::Test {
protected:
    void SetUp() override {
        world = luaUnit::testing::makeHeadlessWorld(VEK_LUA_SCRIPT_DIR);
        run("screen = oxy.ImGuiActor()", "=setup");
    }
    void TearDown() override { world.reset(); }

    // Runs `chunk` under the chunk name `name` ("=service.lua" shows as
    // "service.lua" in what Lua reports of it).
    void run(const std::string& chunk, const char* name) {
        lua_State* L = world->state();
        ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), name), LUA_OK) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK) << lua_tostring(L, -1);
    }
    void frames(int count) {
        run("for i = 1, " + std::to_string(count) + " do imguitest.frame(screen) end", "=frames");
    }

    std::shared_ptr<luaUnit::LuaContext> world;
};

struct LeftOpen {
    const char* render;  // the render function's body, defined on line 2
    const char* line;    // what the log says of it
};

// Each cause is logged once over many frames, and the frame after a render
// function that closes what it opens logs nothing.
TEST(ImGuiLeftOpenLogCases, EachCauseOnceWithTheWindowsAndTheScript) {
    const LeftOpen cases[] = {
        {"ImGui.Begin('Service') ImGui.Text('meters')",
         "error: imgui: the render function at service.lua:2 left window 'Service' open; closed"},
        {"ImGui.Begin('Service') ImGui.BeginChild('list', 100, 50)",
         "error: imgui: the render function at service.lua:2 left windows 'Service' > 'Service/list_"},
        {"ImGui.PushStyleColor(ImGui.Col.Text, 0xFF0000FF) ImGui.Text('red')",
         "error: imgui: the render function at service.lua:2 left stacks open (PushStyleColor left without "
         "PopStyleColor); closed"},
        // the recovery ends the tab bar in its own window, not in the one
        // begun after it
        {"ImGui.Begin('Service') ImGui.BeginTabBar('tabs') ImGui.Begin('Help')",
         "error: imgui: the render function at service.lua:2 left windows 'Service' > 'Help' open; closed"},
        // a window begun again inside itself, with an id pushed between
        {"ImGui.Begin('Service') ImGui.PushID('x') ImGui.Begin('Service') ImGui.PushID('y')",
         "error: imgui: the render function at service.lua:2 left windows 'Service' > 'Service' open; closed"},
        // a tree node whose id a PopID took
        {"ImGui.Begin('Service') ImGui.TreePush('node') ImGui.PopID()",
         "error: imgui: the render function at service.lua:2 left window 'Service' open; closed"},
        // a group left open in a scrolling table's own child window
        {"ImGui.Begin('Service') ImGui.BeginTable('t', 2, ImGui.TableFlags.ScrollY, 200, 100) "
         "ImGui.TableNextColumn() ImGui.BeginGroup()",
         "error: imgui: the render function at service.lua:2 left windows 'Service' > 'Service/"},
        {"ImGui.BeginGroup()",
         "error: imgui: the render function at service.lua:2 left stacks open (BeginGroup/EndGroup calls do not "
         "match); closed"},
    };
    for (const LeftOpen& c : cases) {
        auto world = luaUnit::testing::makeHeadlessWorld(VEK_LUA_SCRIPT_DIR);
        lua_State* L = world->state();
        const std::string chunk = std::string("screen = oxy.ImGuiActor()\nscreen:setRender(function() ") + c.render +
                                  " end)\nfor i = 1, 20 do imguitest.frame(screen) end\n"
                                  "screen:setRender(function() ImGui.Begin('Service') ImGui.End() end)\n"
                                  "imguitest.frame(screen)\n";
        test_support::StdoutCapture out;
        ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "=service.lua"), LUA_OK) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK) << lua_tostring(L, -1);
        EXPECT_EQ(occurrences(out.text(), c.line), 1) << c.render << "\n" << out.text();
        EXPECT_EQ(occurrences(out.text(), "imgui: the render function"), 1) << c.render << "\n" << out.text();
    }
}

// Two causes of one function, then the first again: two lines.
TEST_F(ImGuiLeftOpenLog, AnotherCauseIsLoggedAndAnOldOneIsNotAgain) {
    test_support::StdoutCapture out;
    run("n = 0\n"
        "screen:setRender(function()\n"
        "    n = n + 1\n"
        "    ImGui.Begin(n % 2 == 0 and 'Even' or 'Odd')\n"
        "end)",
        "=meters.lua");
    frames(10);
    EXPECT_EQ(occurrences(out.text(), "at meters.lua:2 left window 'Odd' open; closed"), 1) << out.text();
    EXPECT_EQ(occurrences(out.text(), "at meters.lua:2 left window 'Even' open; closed"), 1) << out.text();
    EXPECT_EQ(occurrences(out.text(), "imgui: the render function"), 2) << out.text();
}

// A name made anew every frame: 64 lines, then one saying no more come.
TEST_F(ImGuiLeftOpenLog, ManyCausesEndWithALineThatNoMoreAreLogged) {
    test_support::StdoutCapture out;
    run("n = 0\nscreen:setRender(function() n = n + 1 ImGui.Begin('w' .. n) end)", "=names.lua");
    frames(100);
    EXPECT_EQ(occurrences(out.text(), "imgui: the render function at names.lua:2 left window 'w"), 64) << out.text();
    EXPECT_EQ(occurrences(out.text(), "imgui: render functions left 64 kinds of windows and stacks open; no more are "
                                      "logged"),
              1);
    // the frames went on: the last one began its window
    run("assert(n == 100)", "=check");
}

// A script the world loaded is named as Lua names the host's scripts: the
// line is the one the reference quotes for a forgotten End.
TEST_F(ImGuiLeftOpenLog, AScriptOfTheWorldIsNamedByItsPathAndLine) {
    test_support::StdoutCapture out;
    run("require('/sub/attendant_screen')(screen)", "=setup");
    frames(3);
    EXPECT_EQ(occurrences(out.text(), "error: imgui: the render function at [string \"/sub/attendant_screen.lua\"]:6 "
                                      "left window 'Attendant' open; closed\n"),
              1)
        << out.text();
}

}  // namespace
