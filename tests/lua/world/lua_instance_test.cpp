// A script world as the host holds it: the sound player and application
// events it calls every frame, the garbage collector's step, and scripts and
// modules read through the world's own reader from files or a bundle.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_instance.h"
#include "tests/lua/world/world_test_support.h"
#include "tests/support/test_world_bindings.h"

namespace {

// The registry creates the recorders, so a test has no instance of its own to ask. They share this
// list, which lives until the program ends and must be cleared before each test.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

class RecordingSoundPlayer : public luaUnit::SoundPlayerBinding {
public:
    // Left empty, so making the recorder does no setup of its own and adds no line to the list.
    void init() override {}
    void update() override { calls().push_back("sound update"); }
};

class RecordingAppEvents : public luaUnit::AppEventsBinding {
public:
    void init() override {}
    void onUpdate() override { calls().push_back("update"); }
    void onMinimize() override { calls().push_back("minimize"); }
    void onRestore() override { calls().push_back("restore"); }
    void onResize(int width, int height) override {
        calls().push_back("resize " + std::to_string(width) + " " + std::to_string(height));
    }
    void onMove(int x, int y) override { calls().push_back("move " + std::to_string(x) + " " + std::to_string(y)); }
};

class LuaInstanceTest : public testing::Test {
protected:
    // Runs before the test body makes its world, so the test bindings are already chosen by then
    // and the list holds nothing from an earlier test.
    void SetUp() override {
        luaUnit::testing::useTestWorldBindings();
        calls().clear();
    }
};

// One update gives two lines, the sound player's first. The window events then arrive one by one
// with their arguments unchanged, the negative x included.
TEST_F(LuaInstanceTest, TheMainWorldStepsSoundThenEventsAndForwardsWindowEvents) {
    LuaInstance world(luaUnit::kMainWorldMask);
    ASSERT_NE(world.soundPlayer(), nullptr);
    ASSERT_NE(world.appEvents(), nullptr);
    world.update();
    world.onMinimize();
    world.onRestore();
    world.onResize(800, 600);
    world.onMove(-5, 7);
    const std::vector<std::string> expected = {"sound update", "update", "minimize", "restore", "resize 800 600",
                                               "move -5 7"};
    EXPECT_EQ(calls(), expected);
}

// The application events are registered for the main world only, so the pointer is null here. The
// window calls must then do nothing rather than fail, and update must still reach the sound
// player.
TEST_F(LuaInstanceTest, AWorldWithoutAppEventsStillStepsItsSoundPlayer) {
    LuaInstance world(luaUnit::kThreadWorldMask);
    EXPECT_EQ(world.appEvents(), nullptr);
    ASSERT_NE(world.soundPlayer(), nullptr);
    world.update();
    world.onResize(1, 2);
    world.onMinimize();
    EXPECT_EQ(calls(), std::vector<std::string>{"sound update"});
}

TEST_F(LuaInstanceTest, EachUpdateAdvancesTheGarbageCollector) {
    LuaInstance world(luaUnit::kThreadWorldMask);
    lua_State* L = world.state();
    // Nothing allocates afterwards, so only the steps of update can collect it.
    world.context()->runString("setmetatable({}, { __gc = function() collected = true end })");
    // runString leaves the table that setmetatable returned on the stack. While it is there it is
    // reachable, and its finalizer would never run.
    lua_settop(L, 0);
    bool collected = false;
    // The limit turns a collector that never advances into a failed check instead of an endless
    // loop.
    for (int frame = 0; frame < 10000 && !collected; ++frame) {
        world.update();
        // The global is nil until the finalizer sets it to true, so its type alone tells whether
        // the table was collected.
        collected = lua_getglobal(L, "collected") == LUA_TBOOLEAN;
        // Each lookup pushes a value; without the pop, thousands of frames would overflow the
        // stack.
        lua_pop(L, 1);
    }
    EXPECT_TRUE(collected);
}

TEST_F(LuaInstanceTest, FramesThatAllocateNothingLeaveTheCollectorsPauseAlone) {
    LuaInstance world(luaUnit::kThreadWorldMask);
    lua_State* L = world.state();
    // After a full collection the collector rests for a fifth of the live
    // heap's allocation (here 160 KB and more). A frame's step must count
    // towards it, not end it: a step that ended it would run a collection in
    // every frame.
    world.context()->runString(
        "keep = {} for i = 1, 50000 do keep[i] = i end "
        "collectgarbage('collect') "
        "setmetatable({}, { __gc = function() collected = true end })");
    lua_settop(L, 0);
    // The table is made after the full collection, so only a new cycle could finalize it. The kept
    // array holds 50000 values of 16 bytes, 800 KB, a fifth of which is 160 KB; these frames must
    // not use up that allowance.
    for (int frame = 0; frame < 15; ++frame)
        world.update();
    EXPECT_EQ(lua_getglobal(L, "collected"), LUA_TNIL);
}

// As in the stock interpreter, so that a script's garbage is collected
// without walking the world's own objects again each time.
TEST_F(LuaInstanceTest, EveryWorldsCollectorIsGenerational) {
    for (unsigned mask : {luaUnit::kMainWorldMask, luaUnit::kThreadWorldMask}) {
        LuaInstance world(mask);
        // Lua reports the mode only as the return value of a change, so the chunk switches to
        // incremental to learn the previous mode and then switches back.
        world.context()->runString("mode = collectgarbage('incremental') collectgarbage('generational')");
        lua_getglobal(world.state(), "mode");
        EXPECT_STREQ(lua_tostring(world.state(), -1), "generational") << "world mask " << mask;
        lua_pop(world.state(), 1);
    }
}

TEST_F(LuaInstanceTest, RefusesToBeMadeWithoutAScriptSource) {
    // The null source is passed explicitly here, and the constructor throws, so no world without a
    // source ever exists.
    EXPECT_THROW(LuaInstance(luaUnit::kMainWorldMask, nullptr), std::invalid_argument);
}

// Scripts through the world's own reader.
class WorldScriptsTest : public LuaInstanceTest {
protected:
    std::string runMain(LuaInstance& world, const std::string& path) {
        world.context()->runFile(path, true);
        // luaL_tolstring turns a value of any type into text and pushes that text, which Lua owns.
        // It is copied into the std::string before the stack is emptied.
        std::string result = luaL_tolstring(world.state(), -1, nullptr);
        lua_settop(world.state(), 0);
        return result;
    }
};

// Each name is resolved from the folder of the script that asks. From /game/lib/util.lua,
// '../logic' becomes /game/logic, the same key that main.lua reached with 'logic', so both get one
// table and the module runs once.
TEST_F(WorldScriptsTest, ModulesComeFromMountedFilesRelativeToTheirScripts) {
    worldtest::MountedScriptFolder folder;
    folder.write("game/main.lua",
                 "local logic = require('logic')\n"
                 "local util = require('lib/util')\n"
                 "assert(util.logic == logic and package.loaded['/game/logic'] == logic)\n"
                 "return logic.name .. ' ' .. util.name");
    // Starts with a UTF-8 byte order mark, which has to be skipped before compiling because Lua's
    // parser rejects it.
    folder.write("game/logic.lua", "\xEF\xBB\xBFreturn { name = 'logic' }");
    folder.write("game/lib/util.lua", "return { name = 'util', logic = require('../logic') }");

    LuaInstance world(luaUnit::kMainWorldMask, std::make_shared<base::FileScriptSource>());
    EXPECT_EQ(runMain(world, "/game/main.lua"), "logic util");
}

TEST_F(WorldScriptsTest, ARelativeScriptPathIsRefusedBeforeAnythingIsRead) {
    worldtest::MountedScriptFolder folder;
    // The script does exist in the mounted folder, so the missing leading slash is the only reason
    // for the refusal.
    folder.write("system/init.lua", "return 1");
    LuaInstance world(luaUnit::kMainWorldMask, std::make_shared<base::FileScriptSource>());
    // Started after the world is made, so nothing logged during its creation can enter the exact
    // comparison below.
    worldtest::LogCapture log;
    try {
        world.context()->runFile("system/init.lua", false);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "load error file: 'system/init.lua'");
    }
    EXPECT_EQ(log.text(), "error: bad file name 'system/init.lua'\nerror: load error file: 'system/init.lua'\n");
}

// A loaded bundle: scripts come from it alone.
class BundleSource : public base::ScriptSource {
public:
    explicit BundleSource(std::map<std::string, std::string> scripts) : _scripts(std::move(scripts)) {}
    // Leaves text untouched when the path is unknown, so a caller must look at the result before
    // using it.
    bool findScript(const std::string& path, std::string& text) override {
        const auto found = _scripts.find(path);
        if (found == _scripts.end())
            return false;
        text = found->second;
        return true;
    }
    bool isFlatCache() override { return true; }
    // The mutex belongs to the bundle, so whoever locks it must keep the bundle alive until it is
    // released.
    std::mutex& scriptMutex() override { return _mutex; }

private:
    std::map<std::string, std::string> _scripts;
    std::mutex _mutex;
};

TEST_F(WorldScriptsTest, InBundleModeModulesOnDiskAreNotFound) {
    worldtest::MountedScriptFolder folder;
    // The module is really on disk, in a mounted folder, so its absence from the result shows that
    // a world with a bundle does not fall back to files. The error lists the paths tried: the
    // requiring script's folder first, then the root, each as a file and as a folder with
    // init.lua.
    folder.write("system/on_disk.lua", "return 'from disk'");
    auto bundle = std::make_shared<BundleSource>(std::map<std::string, std::string>{
        {"/system/main.lua",
         "local ok, e = pcall(require, 'on_disk')\n"
         "return require('bundled') .. ' / ' .. e"},
        {"/system/bundled.lua", "return 'from bundle'"},
    });
    LuaInstance world(luaUnit::kMainWorldMask, bundle);
    worldtest::LogCapture log;
    EXPECT_EQ(runMain(world, "/system/main.lua"),
              "from bundle / module 'on_disk' not found:\n\tno field package.preload['on_disk']\n\tno file "
              "'/system/on_disk.lua'\n\tno file '/system/on_disk/init.lua'\n\tno file '/on_disk.lua'\n\tno file "
              "'/on_disk/init.lua'");
}

TEST_F(WorldScriptsTest, ANewWorldReadsFromTheCurrentSource) {
    auto bundle = std::make_shared<BundleSource>(std::map<std::string, std::string>{
        {"/main.lua", "return 'current'"},
    });
    base::ScriptSource::setCurrent(bundle);
    LuaInstance world(luaUnit::kMainWorldMask);
    // Reset before the script is read. The run still finds it, so the world took its source when
    // it was made and doesn't ask for the current one again. The reset also keeps the bundle from
    // reaching worlds made by later tests.
    base::ScriptSource::setCurrent(nullptr);
    EXPECT_EQ(runMain(world, "/main.lua"), "current");
}

}  // namespace

// Both classes have an empty parent, so neither depends on the other being created first.
void registerInstanceTestClasses(luaUnit::LuaClassRegistry& registry) {
    // The sound player reaches script-thread worlds too, the application
    // events only the main world.
    registry.addClass<RecordingSoundPlayer>("SoundPlayer", "", luaUnit::kMainWorldMask | luaUnit::kThreadWorldMask);
    registry.addClass<RecordingAppEvents>("AppEvents", "", luaUnit::kMainWorldMask);
}
