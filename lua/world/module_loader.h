#pragma once
// The host's module loader: require reads every module through the
// context's moduleLoader, by script path, absolute or relative to the
// script that asks.
//
// In each script world (the core API steps of core_api.h):
// - package.searchers holds one searcher, which reads "<name>.lua" resolved
//   against the calling script through moduleLoader and compiles it with the
//   resolved path as chunk name. The library's preload, Lua-path and C
//   searchers are gone, so no native module can be loaded; a table that a
//   binding stores straight into package.loaded is still found.
// - require_lua is the library's require.
// - require resolves its name against the calling script ("x" from
//   /a/b.lua is /a/x) and hands the resolved name to the library's require
//   when "/a/x.lua" exists (or a module is already loaded under /a/x, which
//   then is not looked up again), else the unchanged name; so a module is
//   cached in package.loaded under its resolved path without ".lua".
//
// Errors that scripts see:
// - a missing script: "load error: <resolved path>.lua" (and the error line
//   "load error (1): <resolved path>.lua");
// - a script that does not compile: the error line "load error: <message>",
//   then "module '<name>' not found:" followed by a new line, a tab and
//   Lua's message;
// - an empty script: "module '<name>' not found:";
// - a module that requires itself again while it is being loaded, directly
//   or through others: "require cycle: <path> -> ... -> <path>";
// - a name that climbs above the root: "bad path";
// - no moduleLoader installed: no script exists; tables in package.loaded
//   are still found, any other name gives "module '<name>' not found:".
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
