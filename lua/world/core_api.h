#pragma once
// The entries of the core Lua API that every script world receives before its
// binding classes, in a fixed order of steps. Each entry lives with its own
// unit (the module loader, the oxy functions, the UTF-8 module) and its
// library's registration function adds it to the registry, so that the
// context depends on none of them:
//
//   registry.addCoreApi(luaUnit::CoreApiStep::Searchers, "luaSearcher", &installLuaSearcher);
#include <functional>
#include <string>
#include <vector>

namespace luaUnit {

class LuaContext;

enum class CoreApiStep : int {
    Searchers = 1,      // package.searchers replaced by the host's searcher
    RequireLua = 2,     // the library's require kept as require_lua
    OxyModules = 3,     // oxy, oxy.clipboard, oxy.sdl (with oxy.sdl.gl), oxy.utils
    Require = 4,        // the host's require
    StringAndMath = 5,  // string.split, string.replace, math.random
    Utf8 = 6,           // the global utf8
    StopCheck = 7,      // the operator's stop: the watch, debug.sethook beside it, os.exit
    Print = 8,          // print and io's standard output in the engine log's order
    Guards = 9,         // load of text only; the debug library's writes into native state refused
};

using CoreApiInstaller = std::function<void(LuaContext&)>;

struct CoreApiEntry {
    CoreApiStep step;
    std::string name;
    CoreApiInstaller install;
};

}  // namespace luaUnit
