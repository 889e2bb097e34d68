// What the process's script worlds receive from the list of every binding
// library: exactly these classes, in this creation order, and the whole core
// API. A class that drops out of its library's registration function (or a
// library that drops out of the list) fails here, and so does one that
// reaches a world it must not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/all_bindings.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"

namespace {

// Keeps the order of classes(), so comparing the result with a list checks creation order as well
// as membership.
std::vector<std::string> classNames(const luaUnit::LuaContext& world) {
    std::vector<std::string> names;
    for (const auto& entry : world.classes())
        names.push_back(entry.second);
    return names;
}

// Lua evaluates the expression inside type(), so a missing field comes back as the string "nil"
// and can be compared like any other type. Only the last step of a path may be missing: indexing
// through an absent table is a Lua error.
std::string typeOf(luaUnit::LuaContext& world, const std::string& expression) {
    world.runString("return type(" + expression + ")");
    std::string type = lua_tostring(world.state(), -1);
    // The pointer from lua_tostring is only good while its value is on the stack, so the
    // std::string copy has to be made before this. It empties the whole stack, including anything
    // a caller had left there.
    lua_settop(world.state(), 0);
    return type;
}

// gtest builds a new fixture for each test, so every test starts from a registry filled exactly
// once.
class AllBindings : public testing::Test {
protected:
    void SetUp() override { host::registerAllBindings(registry); }

    luaUnit::LuaClassRegistry registry;
};

TEST_F(AllBindings, TheMainWorldGetsEveryClassParentsFirst) {
    luaUnit::LuaContext world(true);
    world.init(luaUnit::kMainWorldMask, registry);
    // The names form four runs, each in byte order with capitals before small letters ("ResSound"
    // before "Resources"); the runs start at "AffineTransform", "Actor", "ListViewActor" and
    // "Box9Sprite". A new class belongs at its sorted place within its run.
    const std::vector<std::string> expected = {
        "AffineTransform", "AnimFrame", "Animation", "AnimationState", "AnimationStateData", "Atlas", "AtlasDesc",
        "AtlasDescItem", "Client", "ClientQuery", "Clock", "Color", "Cookie", "DebugVar", "Event", "EventDispatcher",
        "HostProcess", "ImGuiBind", "IntClient", "KeyEvent", "KeyPanel", "Loader", "LuaCryptoModule",
        "LuaQmGameModule", "LuaSasModule", "LuaThreadModule", "OsThread", "PlayOptions", "RectF", "ResAnim",
        "ResFont", "ResFontBM", "ResProp", "ResSound", "Resources", "RfidResult", "Rs232", "Rs232Result",
        "Rs232ResultRead", "Run", "ShareStructItem", "Skeleton", "SkeletonData", "SoundInstance", "SoundPlayer",
        "StreamPlayer", "Timer", "TmpEepromMemory22", "TouchEvent", "TrackEntry", "TweenEventLoop",
        "TweenEventUpdate", "TweensHolder", "UsbSasDevice",
        "VekResFont", "XBoard", "XMemory", "Actor",
        "AppEvents", "AsyncTask", "ClipRectActor", "HttpRequestTask", "ImGuiActor", "ScrollViewActor", "ShaderBasePre",
        "SlidingActor", "SpineActor", "Stage", "Tween", "TweenQueue", "VStyleActor", "VekText",
        "ListViewActor", "PageViewActor", "Particles",
        "Sprite", "TextField", "Box9Sprite", "Button", "ColorRectSprite", "MaskedSprite", "ProgressBar"};
    EXPECT_EQ(classNames(world), expected);
}

TEST_F(AllBindings, AScriptThreadWorldGetsOnlyItsClasses) {
    luaUnit::LuaContext world(true);
    world.init(luaUnit::kThreadWorldMask, registry);
    // All twelve names also stand in the main world's first run.
    EXPECT_EQ(classNames(world),
              (std::vector<std::string>{"Client", "ClientQuery", "LuaCryptoModule", "LuaSasModule", "OsThread", "Rs232",
                                        "Rs232Result", "Rs232ResultRead", "ShareStructItem", "Timer",
                                        "TmpEepromMemory22", "UsbSasDevice"}));
}

TEST_F(AllBindings, EveryWorldGetsTheWholeCoreApi) {
    for (unsigned mask : {luaUnit::kMainWorldMask, luaUnit::kThreadWorldMask}) {
        // Adds the mask to a failure's message, which otherwise would not tell the two passes
        // apart.
        SCOPED_TRACE(mask);
        luaUnit::LuaContext world(true);
        world.init(mask, registry);
        EXPECT_EQ(typeOf(world, "package.searchers[1]"), "function");
        // Stock Lua installs four searchers; an empty second slot shows that its file searchers
        // are not there.
        EXPECT_EQ(typeOf(world, "package.searchers[2]"), "nil");
        EXPECT_EQ(typeOf(world, "require_lua"), "function");
        EXPECT_EQ(typeOf(world, "oxy.sdl"), "table");
        EXPECT_EQ(typeOf(world, "oxy.utils"), "table");
        // Neither split nor utf8.width is in Lua's standard library, so these two check additions
        // to standard tables.
        EXPECT_EQ(typeOf(world, "string.split"), "function");
        EXPECT_EQ(typeOf(world, "utf8.width"), "function");
    }
}

}  // namespace
