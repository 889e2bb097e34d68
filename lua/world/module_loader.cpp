#include "lua/world/module_loader.h"

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/chunk_loaders.h"
#include "base/script_paths.h"
#include "base/sealed_chunks.h"
#include "base/script_text.h"
#include "engine/core/log.h"
#include "lua/kit/cpp_function.h"
#include "lua/kit/lua_exception.h"
#include "lua/kit/lua_ref.h"
#include "lua/kit/raw_api.h"
#include "lua/world/lua_context.h"
#include "lua/world/module_places.h"

namespace luaUnit {
namespace {

// The library's require, kept for the host's require of the same world.
char libraryRequireKey = 0;
// The names the scripts asked for, by the module paths the host's require
// hands the library's: the searcher takes the name for the path it is
// asked for and gives it to the chunk, as Lua's loaders give the name as
// asked. An entry lives from the hand-over to the search.
char askedNamesKey = 0;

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

// What a module's chunk is given in place of the key require searched
// under: the name the script asked for.
struct AskedFor {
    std::string key;
    std::string name;
};

// Runs a module's chunk with the arguments that require passes (the key,
// given as the name asked for, and the file's path as the loader data)
// while the file is marked as loading.
int runModuleChunk(lua_State* L, LoadingChain& chain, const LuaIntf::LuaRef& chunk, const std::string& file,
                   const AskedFor& asked) {
    const auto first = std::find(chain.begin(), chain.end(), file);
    if (first != chain.end())
        throw LuaIntf::LuaException(cycleText(chain, first, file));
    chain.push_back(file);
    // Lua errors unwind through here as C++ exceptions (the C++ build of Lua).
    struct Unmark {
        LoadingChain& chain;
        ~Unmark() { chain.pop_back(); }
    } unmark{chain};
    size_t length = 0;
    const char* given = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &length) : nullptr;
    if (given && std::string_view(given, length) == asked.key) {
        lua_pushlstring(L, asked.name.data(), asked.name.size());
        lua_replace(L, 1);
    }
    const int arguments = lua_gettop(L);
    chunk.pushTo(L);
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    return lua_gettop(L);
}

// What package.preload holds for `name`, pushed; false when it holds nil
// there (nothing is left on the stack then).
bool pushPreloader(lua_State* L, const std::string& name) {
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushlstring(L, name.data(), name.size());
    if (lua_gettable(L, -2) == LUA_TNIL) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

// The name the script asked for when the library's require searches under
// `key`, taken out of the host's notes: the one the host's require noted for
// it, else the key itself (require_lua, or a name found nowhere).
std::string takeAskedName(lua_State* L, const std::string& key) {
    const int top = lua_gettop(L);
    std::string asked = key;
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &askedNamesKey) == LUA_TTABLE) {
        lua_pushlstring(L, key.data(), key.size());
        if (lua_rawget(L, -2) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            asked.assign(text, length);
            lua_pushlstring(L, key.data(), key.size());
            lua_pushnil(L);
            lua_rawset(L, -4);
        }
    }
    lua_settop(L, top);
    return asked;
}

void noteAskedName(lua_State* L, const std::string& path, const std::string& name) {
    const int top = lua_gettop(L);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &askedNamesKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &askedNamesKey);
    }
    lua_pushlstring(L, path.data(), path.size());
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, -3);
    lua_settop(L, top);
}

// The only element of package.searchers, searching as Lua's own preload and
// Lua-file searchers do one after the other: a loader function and the
// file's path, or the text of where it looked, which require puts into its
// "module 'x' not found:" error and which lets a searcher that a script
// appended to package.searchers be asked next.
int searchModule(lua_State* L, LuaContext& context, const std::shared_ptr<LoadingChain>& chain) {
    const std::string name = std::string(LuaIntf::checkText(L, 1));
    const AskedFor asked{name, takeAskedName(L, name)};
    if (pushPreloader(L, name)) {
        lua_pushliteral(L, ":preload:");
        return 2;
    }
    std::string looked = "no field package.preload['" + name + "']";
    if (!context.moduleLoader) {
        lua_pushlstring(L, looked.data(), looked.size());
        return 1;
    }
    const std::vector<std::string> places = modulePlaces(L, name);
    std::string file;
    std::string text;
    const auto found = std::find_if(places.begin(), places.end(), [&](const std::string& place) {
        file = place + ".lua";
        if (context.moduleLoader(file, name, &text))
            return true;
        looked += "\n\tno file '" + file + "'";
        return false;
    });
    if (found == places.end()) {
        // Nothing is logged: the places go into the error the script gets,
        // and a script that catches it (asking for an optional module) has
        // decided it is no error; one it does not catch is logged by the
        // world's error path, places and all.
        lua_pushlstring(L, looked.data(), looked.size());
        return 1;
    }
    if (text.empty())
        return 0;
    // The chunk name is the path itself: Lua then shows locations as
    // [string "/a/x.lua"]:3:, like the scripts the host runs.
    const std::string_view code = base::compiledPartOf(text);
    if (base::loadChunk(L, code, file.c_str(), "bt") != LUA_OK) {
        const std::string message = LuaIntf::LuaException::textOnTop(L);
        lua_pop(L, 1);
        engine::log::error("load error: " + message);
        // As Lua's own searcher says it: the module is there but broken.
        throw LuaIntf::LuaException("error loading module '" + name + "' from file '" + file + "':\n\t" + message);
    }
    LuaIntf::LuaRef chunk = LuaIntf::LuaRef::popFromStack(L);
    LuaIntf::pushFunction(L, [chain, chunk = std::move(chunk), file, asked](lua_State* S) -> int {
        return runModuleChunk(S, *chain, chunk, file, asked);
    });
    lua_pushlstring(L, file.data(), file.size());
    return 2;
}

bool hasPreloader(lua_State* L, const std::string& name) {
    if (!pushPreloader(L, name))
        return false;
    lua_pop(L, 1);
    return true;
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

int callLibraryRequire(lua_State* L, const LuaIntf::LuaRef& libraryRequire, const std::string& key) {
    lua_settop(L, 0);
    // Pushed on the calling thread, which may be a coroutine.
    libraryRequire.pushTo(L);
    lua_pushlstring(L, key.data(), key.size());
    lua_call(L, 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Where a name asked from a folder was found at a place after its first,
// by that first place and the name: a module loaded so is not looked for
// again at the places before it, each a read that finds nothing, while it
// stays loaded (as Lua's require answers from package.loaded).
using LaterPlaces = std::unordered_map<std::string, std::string>;

int requireModule(lua_State* L, LuaContext& context, const LuaIntf::LuaRef& libraryRequire, LaterPlaces& later) {
    const std::string name = std::string(LuaIntf::checkText(L, 1));
    // What package.loaded or package.preload holds under the name itself
    // comes first, as in Lua's require: Lua's own libraries, the host's
    // modules and what a script stored there stay what they are, whatever
    // file of that name lies beside the caller.
    if (isLoaded(L, name) || hasPreloader(L, name))
        return callLibraryRequire(L, libraryRequire, name);
    // A module loaded before is not looked up again: the look-up reads the
    // whole script and waits for the script mutex, which the resource
    // loader may hold for a while, and require is often called in code that
    // runs every frame.
    const std::string first = resolvePath(L, name, true, 0);
    if (isLoaded(L, first))
        return callLibraryRequire(L, libraryRequire, first);
    const std::string laterKey = first + '\n' + name;
    const auto noted = later.find(laterKey);
    if (noted != later.end() && isLoaded(L, noted->second))
        return callLibraryRequire(L, libraryRequire, noted->second);
    // Without a loader no script exists, like in the searcher; modules that
    // bindings stored in package.loaded are still found under their names.
    for (const std::string& place : modulePlaces(L, name)) {
        if (!isLoaded(L, place) && !(context.moduleLoader && context.moduleLoader(place + ".lua", name, nullptr)))
            continue;
        if (place != first)
            later[laterKey] = place;
        if (place != name && !isLoaded(L, place))
            noteAskedName(L, place, name);
        return callLibraryRequire(L, libraryRequire, place);
    }
    return callLibraryRequire(L, libraryRequire, name);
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
    base::refuseNativeLibraries(L);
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
    auto later = std::make_shared<LaterPlaces>();
    LuaIntf::pushFunction(L, [owner, libraryRequire, later](lua_State* S) -> int {
        return requireModule(S, *owner, libraryRequire, *later);
    });
    lua_setglobal(L, "require");
    lua_settop(L, top);
}

}  // namespace luaUnit
