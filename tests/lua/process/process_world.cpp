/*
 * Gives process scripts a place to work and a way to see what the desktop opener was asked to
 * open. The suite's set-up makes the scratch folder and puts its "bin" first on PATH, so it must
 * run before a world is made. The Lua functions are plain C functions that reach that folder
 * through file-level state shared by the suite's worlds. Tests then build a world, run chunks in
 * it and compare the returned error text.
 */
#include "process_world.h"

#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "lua/kit/raw_api.h"
#include "tests/support/lua_script_test.h"

namespace process_lua_test {
namespace {

namespace fs = std::filesystem;

fs::path scratchFolder;
std::string oldPath;

fs::path reportFile() { return scratchFolder / "opener-report"; }

// False only when the file cannot be opened; an empty file gives true and empty bytes.
bool readWhole(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

int makeFolder(lua_State* L) {
    static int counter = 0;
    // The counter outlives a world, so asking for "a" twice gives scratch/1/a and then
    // scratch/2/a.
    const fs::path folder = scratchFolder / std::to_string(++counter) / std::string(LuaIntf::checkText(L, 1));
    fs::remove_all(folder);
    fs::create_directories(folder);
    lua_pushstring(L, folder.c_str());
    return 1;
}

int readFile(lua_State* L) {
    std::string bytes;
    if (!readWhole(std::string(LuaIntf::checkText(L, 1)), bytes))
        return 0;
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int openerReport(lua_State* L) {
    std::string bytes;
    if (!readWhole(reportFile(), bytes))
        return 0;
    // Removed once read, so a later report can only come from a later opening.
    fs::remove(reportFile());
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int pollUntil(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        lua_pushvalue(L, 1);
        // Unprotected: an error raised in the function ends the polling and reaches the script.
        // The limit is checked after the call, so the condition is tried at least once.
        lua_call(L, 0, 1);
        const bool holds = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (holds)
            return 0;
        if (std::chrono::steady_clock::now() > limit)
            return luaL_error(L, "poll_until: the condition did not come true");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

void ProcessWorld::SetUpTestSuite() {
    // The process id keeps test programs running at the same time out of each other's folders.
    scratchFolder = fs::temp_directory_path() / ("lua-process-" + std::to_string(getpid()));
    fs::remove_all(scratchFolder);
    fs::create_directories(scratchFolder / "bin");
    const fs::path opener = scratchFolder / "bin" / "xdg-open";
    // printf repeats its format for each argument, so a single argument "a b" is reported as the
    // lines "1" and "a b".
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << reportFile().string() << "'\n";
    chmod(opener.c_str(), 0755);
    const char* path = getenv("PATH");
    oldPath = path ? path : "";
    setenv("PATH", ((scratchFolder / "bin").string() + ":" + oldPath).c_str(), 1);
}

void ProcessWorld::TearDownTestSuite() {
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(scratchFolder);
}

void ProcessWorld::TearDown() { world.reset(); }

std::shared_ptr<luaUnit::LuaContext> ProcessWorld::makeWorld(unsigned mask) {
    auto made = luaUnit::testing::makeHeadlessWorld(VEK_PROCESS_SCRIPTS, mask);
    lua_State* L = made->state();
    lua_pushstring(L, scratchFolder.c_str());
    lua_setglobal(L, "scratch");
    lua_pushstring(L, fs::current_path().c_str());
    lua_setglobal(L, "host_folder");
    lua_register(L, "make_folder", &makeFolder);
    lua_register(L, "read_file", &readFile);
    lua_register(L, "opener_report", &openerReport);
    lua_register(L, "poll_until", &pollUntil);
    lua_settop(L, 0);
    return made;
}

// Needs `world` set. The stack is emptied on both paths, so one chunk's leftovers don't reach the
// next.
std::string ProcessWorld::run(const std::string& chunk) {
    try {
        world->runString(chunk);
        lua_settop(world->state(), 0);
        return {};
    } catch (const std::exception& error) {
        lua_settop(world->state(), 0);
        return error.what();
    }
}

}  // namespace process_lua_test
