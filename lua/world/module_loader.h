#pragma once
// The host's module loader: require reads every module through the
// context's moduleLoader, by script path, absolute or relative to the
// script that asks.
//
// In each script world (the core API steps of core_api.h):
// - package.searchers holds one searcher, which looks in package.preload
//   and then reads the module's script at the places modulePlaces names
//   (module_places.h: the name beside the calling script, then as Lua's
//   searcher reads it, then from the game's top) through moduleLoader,
//   compiled with the resolved path as chunk name; it returns the loader
//   and that path. Lua's Lua-path and C searchers are gone, so no native
//   module can be loaded; a searcher that a script appends is asked after it.
// - package.loadlib raises "package.loadlib: no native library can be
//   loaded in a script world": no native code is reachable from a script.
// - require_lua is the library's require.
// - require takes what package.loaded or package.preload holds under the
//   name itself first (Lua's own libraries, the host's modules, a script's
//   own entries), as Lua's require does. Else it hands the library's
//   require the first place of the name where a module is loaded or a
//   script exists ("x" from /a/b.lua is /a/x when /a/x.lua exists), else
//   the unchanged name; so a module is cached in package.loaded under its
//   resolved path without ".lua", and two spellings of one file share one
//   load. The chunk gets the name as asked and the file's path, as Lua's
//   loaders give them, and require returns that path second.
//
// Errors that scripts see, in Lua's words:
// - a missing module: "module '<name>' not found:" and the places looked
//   in, each on a line of its own after a tab ("no field
//   package.preload['<name>']", "no file '<place>.lua'" for every place),
//   and no log line of its own: a script may catch it, and one that does
//   not has it logged as every error it does not catch;
// - a script that does not compile: "error loading module '<name>' from
//   file '<resolved path>.lua':", a new line, a tab and Lua's message (and
//   the error line "load error: <message>");
// - an empty script: "module '<name>' not found:";
// - a module that requires itself again while it is being loaded, directly
//   or through others: "require cycle: <path> -> ... -> <path>";
// - a name that climbs above the root: "bad path".
// A run-time error of a module's chunk goes on out of require as it is.

namespace luaUnit {

class LuaContext;

// The three installers, each once per world; the world's registration
// function (world_bindings.cpp) enters them as core API steps. A world without the package library (made
// without the standard libraries) is left without them.
void installLuaSearcher(LuaContext& context);
void installRequireLua(LuaContext& context);
void installRequire(LuaContext& context);

}  // namespace luaUnit
