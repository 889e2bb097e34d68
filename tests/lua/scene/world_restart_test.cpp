// What outlives a script world: the global stage with its attached value and
// enabled state, listeners on it, and actors referring to themselves. After
// a restart the new world adopts the stage's attached object, so that its own
// teardown releases what it stored, and nothing points into a closed state.
#include <gtest/gtest.h>

#include "engine/scene/stage.h"
#include "lua/scene/actor_lua.h"
#include "tests/support/lua_script_test.h"

namespace {

class GlobalStageWorlds : public ::testing::Test {
protected:
    void SetUp() override { engine::Stage::setInstance(new engine::Stage(false)); }
    void TearDown() override { engine::Stage::setInstance(nullptr); }

    std::shared_ptr<luaUnit::LuaContext> world() { return luaUnit::testing::makeHeadlessWorld(VEK_SCENE_TEST_DIR); }

    static void run(luaUnit::LuaContext& w, const char* chunk) {
        lua_State* L = w.state();
        ASSERT_EQ(luaL_dostring(L, chunk), LUA_OK) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    static lua::scene::LuaObject* stageObject() { return lua::scene::LuaObject::of(engine::Stage::instance().get()); }
};

TEST_F(GlobalStageWorlds, TheNextWorldAdoptsTheStagesAttachedObject) {
    {
        auto first = world();
        run(*first, "oxy.getStage():setObj({ 'first world' }):setEnabled(false)");
        ASSERT_NE(stageObject(), nullptr);
        auto* binding = first->findClassAs<lua::scene::ActorClass>("Actor");
        EXPECT_EQ(stageObject()->owner, binding);
    }
    // Released with its world: no value, no owner; the enabled bit stays.
    lua::scene::LuaObject* kept = stageObject();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->owner, nullptr);
    EXPECT_EQ(kept->valueState(), nullptr);
    EXPECT_FALSE(kept->enabled());

    auto second = world();
    run(*second, "assert(oxy.getStage():getObj() == nil); assert(oxy.getStage():getEnabled() == false)");
    run(*second, "oxy.getStage():setObj('second world')");
    auto* binding = second->findClassAs<lua::scene::ActorClass>("Actor");
    EXPECT_EQ(stageObject(), kept);
    EXPECT_EQ(kept->owner, binding);
    EXPECT_EQ(binding->attachedObjects.count(kept), 1u);
    EXPECT_EQ(kept->valueState(), second->state());
    run(*second, "assert(oxy.getStage():getObj() == 'second world')");
    second.reset();
    EXPECT_EQ(kept->owner, nullptr);
    EXPECT_EQ(kept->valueState(), nullptr);
}

TEST_F(GlobalStageWorlds, TwoWorldsAtOnceNeverShareAValueReference) {
    auto first = world();
    auto second = world();
    run(*first, "oxy.getStage():setObj('one')");
    run(*second, "oxy.getStage():setObj('two')");
    // The object moved to the second world; the first world's value was
    // released while its state was still open.
    EXPECT_EQ(stageObject()->owner, second->findClassAs<lua::scene::ActorClass>("Actor"));
    EXPECT_EQ(first->findClassAs<lua::scene::ActorClass>("Actor")->attachedObjects.size(), 0u);
    run(*first, "assert(oxy.getStage():getObj() == nil)");
    first.reset();
    run(*second, "assert(oxy.getStage():getObj() == 'two')");
}

TEST_F(GlobalStageWorlds, ListenersAndSelfReferringActorsEndWithTheWorld) {
    {
        auto w = world();
        run(*w, R"(
            local stage = oxy.getStage()
            stage:addOnKeyDown(function() end)
            local a = oxy.Actor()
            a:setObj({ me = a })
            a:addOnClick(function() return a end)
            a:setParent(stage)
        )");
        EXPECT_GT(engine::Stage::instance()->getListenersCount(), 0);
    }
    engine::Stage::instance()->update();
    EXPECT_EQ(engine::Stage::instance()->getListenersCount(), 0);
    engine::Actor* child = engine::Stage::instance()->getFirstChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getListenersCount(), 0);
    lua::scene::LuaObject* object = lua::scene::LuaObject::of(child);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->valueState(), nullptr);
    EXPECT_EQ(object->owner, nullptr);
}

}  // namespace
