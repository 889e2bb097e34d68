#include "lua/world/module_loader.h"

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/script_paths.h"
#include "engine/core/log.h"
#include "lua/kit/cpp_function.h"
#include "lua/kit/lua_exception.h"
#include "lua/kit/lua_ref.h"
#include "lua/kit/raw_api.h"
#include "lua/world/lua_context.h"

namespace luaUnit {
namespace {

// The library's require, kept for the host's require of the same world.
char libraryRequireKey = 0;

// The script files whose chunks are running inside require right now, outer
// first. Lua's require marks a module as loaded only after its chunk has
// returned, so a module that requires itself again, directly or through
// others, would load again and again until the C stack overflows.
using LoadingChain = std::vector<std::string>;

std::string cycleText(const LoadingChain& chain, LoadingChain::const_iterator first, const std::string& file) {
    std::string text = "require cycle: ";
    for (auto it = first; it != chain.end(); ++it)
        text += *it + " -> ";
    return text + file;
}

// Runs a module's chunk with the arguments that require passes (its name
// and the loader data) while the file is marked as loading.
int runModuleChunk(lua_State* L, LoadingChain& chain, const LuaIntf::LuaRef& chunk, const std::string& file) {
    const auto first = std::find(chain.begin(), chain.end(), file);
    if (first != chain.end())
        throw LuaIntf::LuaException(cycleText(chain, first, file));
    chain.push_back(file);
    // Lua errors unwind through here as C++ exceptions (the C++ build of Lua).
    struct Unmark {
        LoadingChain& chain;
        ~Unmark() { chain.pop_back(); }
    } unmark{chain};
    const int arguments = lua_gettop(L);
    chunk.pushTo(L);
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    return lua_gettop(L);
}

// The only element of package.searchers: one loader function, a message
// for require's "not found" error, or nothing.
int searchModule(lua_State* L, LuaContext& context, const std::shared_ptr<LoadingChain>& chain) {
    if (!context.moduleLoader)
        return 0;
    const std::string name = std::string(LuaIntf::checkText(L, 1));
    const std::string file = resolvePath(L, name + ".lua", true, 0);
    std::string text;
    if (!context.moduleLoader(file, name, &text)) {
        engine::log::error("load error (1): " + file);
        throw LuaIntf::LuaException("load error: " + file);
    }
    if (text.empty())
        return 0;
    // The chunk name is the path itself: Lua then shows locations as
    // [string "/a/x.lua"]:3:, like the scripts the host runs.
    if (luaL_loadbufferx(L, text.data(), text.size(), file.c_str(), "bt") != LUA_OK) {
        const std::string message = LuaIntf::LuaException::textOnTop(L);
        lua_pop(L, 1);
        engine::log::error("load error: " + message);
        // Handed to require, whose error then says why the module is
        // missing instead of just that it is.
        lua_pushlstring(L, message.data(), message.size());
        return 1;
    }
    LuaIntf::LuaRef chunk = LuaIntf::LuaRef::popFromStack(L);
    LuaIntf::pushFunction(L, [chain, chunk = std::move(chunk), file](lua_State* S) -> int {
        return runModuleChunk(S, *chain, chunk, file);
    });
    return 1;
}

// Whether require already holds a module under `key` (package.loaded, as
// the library's require reads it).
bool isLoaded(lua_State* L, const std::string& key) {
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushlstring(L, key.data(), key.size());
    lua_gettable(L, -2);
    const bool loaded = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return loaded;
}

int requireModule(lua_State* L, LuaContext& context, const LuaIntf::LuaRef& libraryRequire) {
    const std::string name = std::string(LuaIntf::checkText(L, 1));
    const std::string resolved = resolvePath(L, name, true, 0);
    // A module loaded before is not looked up again: the look-up reads the
    // whole script and waits for the script mutex, which the resource
    // loader may hold for a while, and require is often called in code that
    // runs every frame.
    // Without a loader no script exists, like in the searcher; modules that
    // bindings stored in package.loaded are still found under their names.
    const bool exists =
        isLoaded(L, resolved) || (context.moduleLoader && context.moduleLoader(resolved + ".lua", name, nullptr));
    const std::string& key = exists ? resolved : name;
    lua_settop(L, 0);
    // Pushed on the calling thread, which may be a coroutine.
    libraryRequire.pushTo(L);
    lua_pushlstring(L, key.data(), key.size());
    lua_call(L, 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace

void installLuaSearcher(LuaContext& context) {
    lua_State* L = context.state();
    const int top = lua_gettop(L);
    if (lua_getglobal(L, "package") != LUA_TTABLE) {
        lua_settop(L, top);
        return;
    }
    LuaContext* owner = &context;
    auto chain = std::make_shared<LoadingChain>();
    lua_createtable(L, 1, 0);
    LuaIntf::pushFunction(L, [owner, chain](lua_State* S) -> int { return searchModule(S, *owner, chain); });
    lua_rawseti(L, -2, 1);
    lua_setfield(L, -2, "searchers");
    lua_settop(L, top);
}

void installRequireLua(LuaContext& context) {
    lua_State* L = context.state();
    const int top = lua_gettop(L);
    // Kept from the first run only: a second init of the world would
    // otherwise take the host's require for the library's, and the host's
    // require would call itself.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &libraryRequireKey) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        if (lua_getglobal(L, "require") != LUA_TFUNCTION) {
            lua_settop(L, top);
            return;
        }
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &libraryRequireKey);
    }
    lua_setglobal(L, "require_lua");
    lua_settop(L, top);
}

void installRequire(LuaContext& context) {
    lua_State* L = context.state();
    const int top = lua_gettop(L);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &libraryRequireKey) != LUA_TFUNCTION) {
        lua_settop(L, top);
        return;
    }
    LuaContext* owner = &context;
    LuaIntf::LuaRef libraryRequire = LuaIntf::LuaRef::popFromStack(L);
    LuaIntf::pushFunction(L, [owner, libraryRequire](lua_State* S) -> int {
        return requireModule(S, *owner, libraryRequire);
    });
    lua_setglobal(L, "require");
    lua_settop(L, top);
}

}  // namespace luaUnit
