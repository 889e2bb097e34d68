// The calls that used to end the process (a context destroyed twice or made
// current after its end, the objects of a destroyed context, a column hidden
// in a table that cannot hide one, a clipper that cannot measure its first
// item, a pop that took another scope's entry, an end in another window than
// its begin, sizes and flags beyond the library's) raise in a script's
// render function, and the frame around them is
// drawn for real: the window the render function draws after the error lies
// where it was placed, in its colour, and the frame after it too.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "engine/scene/actor.h"
#include "lua/kit/lua_kit.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/std_material_fixture.h"
#include "tests/support/lua_script_test.h"

namespace {

using engine::Color;
using engine::test::colourNear;

// Made before the cases: a context destroyed, and what was taken of it.
constexpr const char* kSetUp = R"(
    screen = oxy.ImGuiActor()
    local ownContext = ImGui.GetCurrentContext()
    local made = ImGui.CreateContext()
    ImGui.SetCurrentContext(made)
    gone = {context = made, viewport = ImGui.GetMainViewport(), io = ImGui.GetIO(), style = ImGui.GetStyle()}
    ImGui.SetCurrentContext(ownContext)
    ImGui.DestroyContext(made)
    function drawWith(bad)
        screen:setRender(function()
            failure = select(2, pcall(bad))
            ImGui.PushStyleColor(ImGui.Col.WindowBg, 0xFF0000FF)
            ImGui.SetNextWindowPos(20, 30)
            ImGui.SetNextWindowSize(120, 90)
            ImGui.Begin('After', nil, ImGui.WindowFlags.NoDecoration)
            ImGui.Text('drawn')
            ImGui.End()
            ImGui.PopStyleColor()
        end)
    end
)";

struct Refusal {
    const char* call;
    const char* message;
};

class ImGuiRefusalDrawing : public testing::TestWithParam<Refusal> {
protected:
    void SetUp() override {
        scene = std::make_unique<engine::test::MaterialScene>(engine::test::GlKind::es, 200, 150);
        if (!scene->ok())
            VEK_SKIP_WITHOUT_DISPLAY(scene->error());
        world = luaUnit::testing::makeHeadlessWorld(VEK_LUA_SCRIPT_DIR);
        run(kSetUp);
    }
    void TearDown() override {
        world.reset();
        scene.reset();
    }

    lua_State* L() { return world->state(); }
    void run(const std::string& chunk) {
        ASSERT_EQ(luaL_dostring(L(), chunk.c_str()), LUA_OK) << lua_tostring(L(), -1);
        lua_settop(L(), 0);
    }
    std::string failure() {
        lua_getglobal(L(), "failure");
        const char* text = lua_tostring(L(), -1);
        std::string result = text ? text : "(no error)";
        lua_pop(L(), 1);
        return result;
    }
    void draw() {
        lua_getglobal(L(), "screen");
        engine::Actor* actor = LuaIntf::CppObject::fetch<engine::Actor>(L(), -1);
        lua_pop(L(), 1);
        scene->draw(*actor);
    }
    void expectWindowDrawn() {
        EXPECT_TRUE(colourNear(scene->pixel(5, 5), Color(0, 0, 0, 0)));                 // outside the window
        EXPECT_TRUE(colourNear(scene->pixel(130, 110), Color(255, 0, 0, 255), 2));  // its background
    }

    std::unique_ptr<engine::test::MaterialScene> scene;
    std::shared_ptr<luaUnit::LuaContext> world;
};

TEST_P(ImGuiRefusalDrawing, RaisesAndTheFrameIsDrawn) {
    run(std::string("drawWith(function() ") + GetParam().call + " end)");
    draw();
    draw();
    EXPECT_NE(failure().find(GetParam().message), std::string::npos) << failure();
    expectWindowDrawn();
    // the next frame, without the call
    run("drawWith(function() end)");
    draw();
    EXPECT_EQ(failure(), "(no error)");
    expectWindowDrawn();
}

const Refusal kRefusals[] = {
    {"local c = ImGui.CreateContext() ImGui.DestroyContext(c) ImGui.DestroyContext(c)",
     "ImGui: DestroyContext: the context was destroyed"},
    {"ImGui.SetCurrentContext(gone.context)", "ImGui: SetCurrentContext: the context was destroyed"},
    {"ImGui.DestroyContext(gone.context)", "ImGui: DestroyContext: the context was destroyed"},
    {"return gone.viewport.Size_x", "object was released"},
    {"gone.io.DeltaTime = 1", "object was released"},
    {"return gone.style.Alpha", "object was released"},
    {"ImGui.StyleColorsDark(gone.style)", "ImGui: StyleColorsDark: the style was released with its context"},
    {"assert(ImGui.BeginTable('t', 2)) ImGui.TableSetColumnEnabled(0, false)",
     "ImGui: TableSetColumnEnabled: the table needs TableFlags.Hideable"},
    {"ImGui.BeginChild('list', 100, 50) local c = ImGui.ImGuiListClipper() c:Begin(10) while c:Step() do end",
     "ImGui: ImGuiListClipper:Step: the first item did not move the cursor down"},
    {"ImGui.BeginDisabled() local ok, e = pcall(ImGui.PopButtonRepeat) ImGui.EndDisabled() error(e, 0)",
     "ImGui: PopButtonRepeat: BeginDisabled is still open: EndDisabled first"},
    {"ImGui.BeginGroup() ImGui.BeginChild('c') ImGui.EndGroup()", "ImGui: EndGroup: BeginGroup was called in window"},
    {"ImGui.TextWrapped(string.rep('w', 1 << 20))", "ImGui: TextWrapped: a wrapped text draws at most 16000 characters"},
    {"ImGui.ImDrawList.ChannelsSplit(2^31)", "ImGui: ChannelsSplit takes 1 to 1024 channels"},
    {"ImGui.Columns(2^31)", "ImGui: Columns takes 1 to 64 columns"},
    {"ImGui.IsWindowHovered(-1)", "ImGui: IsWindowHovered: HoveredFlags.AllowWhenOverlapped"},
};

INSTANTIATE_TEST_SUITE_P(Calls, ImGuiRefusalDrawing, testing::ValuesIn(kRefusals));

}  // namespace
