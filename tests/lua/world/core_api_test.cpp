// The core API entries run in step order, before the binding classes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lua/world/lua_context.h"
#include "tests/support/test_world_bindings.h"

namespace {

using luaUnit::CoreApiStep;

// Adds the entry and a space to the global `trace`, so "searchers " becomes "searchers utf8 ". An
// unset global reads as null and counts as empty text.
void appendToTrace(luaUnit::LuaContext& context, const char* entry) {
    lua_State* L = context.state();
    lua_getglobal(L, "trace");
    const char* before = lua_tostring(L, -1);
    // The old string must stay on the stack until the new one is built, since `before` points into
    // it; the pop at the end then leaves the stack as it was.
    lua_pushfstring(L, "%s%s ", before ? before : "", entry);
    lua_setglobal(L, "trace");
    lua_pop(L, 1);
}

class SeesTheCoreApi : public luaUnit::BaseLuaClass {
public:
    void init() override { appendToTrace(*context, "class"); }
};

TEST(CoreApi, EntriesRunByStepThenInAddedOrderBeforeTheClasses) {
    auto world = luaUnit::testing::createWorld(true, 2);
    lua_getglobal(world->state(), "trace");
    // "searchers2" was added last but shares its step with "searchers", so it runs right after it
    // and before the later steps.
    EXPECT_STREQ(lua_tostring(world->state(), -1), "searchers searchers2 require utf8 class ");
}

TEST(CoreApi, EveryWorldGetsTheEntriesThreadWorldsToo) {
    // Mask 8 shares no bit with the test class's mask 2, so "class" is missing from the trace
    // while all four core entries remain.
    auto world = luaUnit::testing::createWorld(true, 8);
    lua_getglobal(world->state(), "trace");
    EXPECT_STREQ(lua_tostring(world->state(), -1), "searchers searchers2 require utf8 ");
}

TEST(CoreApi, ANameIsAddedOnce) {
    try {
        // The test entries have to be registered first, or the name below would not yet be taken.
        luaUnit::testing::useTestWorldBindings();
        luaUnit::LuaClassRegistry::instance().addCoreApi(CoreApiStep::Utf8, "test utf8", [](luaUnit::LuaContext&) {});
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "core api duplicate");
    }
}

}  // namespace

void registerCoreApiTestEntries(luaUnit::LuaClassRegistry& registry) {
    // Added out of order on purpose.
    registry.addCoreApi(CoreApiStep::Utf8, "test utf8", [](auto& c) { appendToTrace(c, "utf8"); });
    registry.addCoreApi(CoreApiStep::Searchers, "test searchers", [](auto& c) { appendToTrace(c, "searchers"); });
    registry.addCoreApi(CoreApiStep::Require, "test require", [](auto& c) { appendToTrace(c, "require"); });
    registry.addCoreApi(CoreApiStep::Searchers, "test searchers 2", [](auto& c) { appendToTrace(c, "searchers2"); });
    registry.addClass<SeesTheCoreApi>("CoreApiTestClass", "", 2);
}
