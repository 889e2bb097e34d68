// The core API entries run in step order, before the binding classes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lua/world/core_api.h"
#include "lua/world/lua_context.h"

namespace {

using luaUnit::CoreApiStep;

void appendToTrace(luaUnit::LuaContext& context, const char* entry) {
    lua_State* L = context.state();
    lua_getglobal(L, "trace");
    const char* before = lua_tostring(L, -1);
    lua_pushfstring(L, "%s%s ", before ? before : "", entry);
    lua_setglobal(L, "trace");
    lua_pop(L, 1);
}

// Added out of order on purpose.
const luaUnit::CoreApiRegistrar kUtf8(CoreApiStep::Utf8, "test utf8", [](auto& c) { appendToTrace(c, "utf8"); });
const luaUnit::CoreApiRegistrar kSearchers(CoreApiStep::Searchers, "test searchers",
                                           [](auto& c) { appendToTrace(c, "searchers"); });
const luaUnit::CoreApiRegistrar kRequire(CoreApiStep::Require, "test require", [](auto& c) { appendToTrace(c, "require"); });
const luaUnit::CoreApiRegistrar kSecondSearcher(CoreApiStep::Searchers, "test searchers 2",
                                                [](auto& c) { appendToTrace(c, "searchers2"); });

class SeesTheCoreApi : public luaUnit::BaseLuaClass {
public:
    void init() override { appendToTrace(*context, "class"); }
};
const luaUnit::LuaClassRegistrar<SeesTheCoreApi> kClass("CoreApiTestClass", "", 2);

TEST(CoreApi, EntriesRunByStepThenInAddedOrderBeforeTheClasses) {
    auto world = luaUnit::LuaContext::create(true, 2);
    lua_getglobal(world->state(), "trace");
    EXPECT_STREQ(lua_tostring(world->state(), -1), "searchers searchers2 require utf8 class ");
}

TEST(CoreApi, EveryWorldGetsTheEntriesThreadWorldsToo) {
    auto world = luaUnit::LuaContext::create(true, 8);
    lua_getglobal(world->state(), "trace");
    EXPECT_STREQ(lua_tostring(world->state(), -1), "searchers searchers2 require utf8 ");
}

TEST(CoreApi, ANameIsAddedOnce) {
    try {
        luaUnit::addCoreApi(CoreApiStep::Utf8, "test utf8", [](luaUnit::LuaContext&) {});
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "core api duplicate");
    }
}

}  // namespace
