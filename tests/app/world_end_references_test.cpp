// A native object that keeps a Lua value (an attached value, a render
// function, an unlock callback, an after-query function) may outlive the
// world whose state holds it: finalisers that run while the world closes
// make such objects, and the engine or a process-wide image holds them after
// lua_close. Each case sets one up from the finalisers of a world with every
// binding of the terminal (main or thread world), closes the world, and
// lets go of what was left; the sanitizers see any touch of the closed
// state. The world's own finalisers run as they would at the end of a
// game, at its rebuild after an error, and at the end of a script thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/all_bindings.h"
#include "engine/core/core_state.h"
#include "engine/scene/stage.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "net/backoffice/client_main.h"
#include "tests/support/lua_script_test.h"

namespace {

struct WorldEndCase {
    const char* name;
    unsigned world;
    // Runs in each of three finalisers that run while the world closes.
    const char* finaliser;
};

const WorldEndCase kWorldEndCases[] = {
    {"an actor made there keeps a table", luaUnit::kMainWorldMask, "oxy.Actor():setObj({})"},
    {"the global stage keeps a table", luaUnit::kMainWorldMask, "oxy.getStage():setObj({ 'late' })"},
    {"a stage child made there keeps a table", luaUnit::kMainWorldMask,
     "local a = oxy.Actor() a:setObj({ a }) a:setParent(oxy.getStage())"},
    // One ImGui actor at a time: the first finaliser makes it, each gives it a function.
    {"an ImGui actor keeps its render function", luaUnit::kMainWorldMask,
     "screen = screen or oxy.ImGuiActor() screen:setRender(function() end) screen:setParent(oxy.getStage())"},
    {"a storage made there keeps its unlock callback", luaUnit::kMainWorldMask,
     "local s = oxy.flat_memory.Storage('world_end_refs') s:on_unlock(function() end)"
     " s:LOCK(function() end)"},
    {"a thread's storage keeps its unlock callback", luaUnit::kThreadWorldMask,
     "local s = oxy.flat_memory.Storage('world_end_refs_thread') s:on_unlock(function() end)"},
    {"the back-office client keeps an after-query function", luaUnit::kMainWorldMask,
     "srv.getClient():addAfterQueryFunc(function() end)"},
    {"a thread's back-office client keeps an after-query function", luaUnit::kThreadWorldMask,
     "srv.getClient():addAfterQueryFunc(function() end)"},
};

class WorldEndReferences : public testing::TestWithParam<WorldEndCase> {
protected:
    void SetUp() override {
        engine::core::markMainThread();
        host::registerAllBindings(registry);
        engine::Stage::setInstance(new engine::Stage(false));
        // A client that sends nothing: no query is made.
        vek::ClientMain::Settings settings;
        settings.urlTemplate = "http://127.0.0.1:9/{}";
        settings.allowPlainHttp = true;
        vek::ClientMain::setInstance(std::make_shared<vek::ClientMain>(std::move(settings)));
    }
    void TearDown() override {
        vek::ClientMain::setInstance(nullptr);
        engine::Stage::instance()->removeChildren();
        engine::Stage::setInstance(nullptr);
    }

    luaUnit::LuaClassRegistry registry;
};

// reached(): counts a finaliser that got to its end.
int countReached(lua_State* L) {
    ++*static_cast<int*>(lua_touserdata(L, lua_upvalueindex(1)));
    return 0;
}

TEST_P(WorldEndReferences, OutliveTheWorldWithoutTouchingIt) {
    const std::string script = std::string("kept = {} for i = 1, 3 do kept[i] = setmetatable({}, {__gc = function() ") +
                               GetParam().finaliser + " reached() end}) end";
    int reached = 0;
    for (int world = 0; world < 2; ++world) {
        auto context = std::make_unique<luaUnit::LuaContext>(true);
        context->init(GetParam().world, registry);
        lua_State* L = context->state();
        lua_pushlightuserdata(L, &reached);
        lua_pushcclosure(L, &countReached, 1);
        lua_setglobal(L, "reached");
        context->runString(script);
        lua_settop(L, 0);
        context.reset();
        // What the closed world left on the stage is drawn a frame, then let go.
        engine::Stage::instance()->update();
        engine::Stage::instance()->removeChildren();
    }
    // Each finaliser kept its value: none was refused on the way.
    EXPECT_EQ(reached, 6);
    // A world made after them works with what is left.
    luaUnit::LuaContext next(true);
    next.init(luaUnit::kMainWorldMask, registry);
    next.runString("oxy.getStage():setObj({ 'next' }) return oxy.Actor():setX(4):getX()");
    EXPECT_EQ(lua_tointeger(next.state(), -1), 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldEndReferences, testing::ValuesIn(kWorldEndCases),
                         [](const testing::TestParamInfo<WorldEndCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
