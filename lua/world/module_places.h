#pragma once
// Where require looks for a module, in order. Each place is a script path
// without ".lua", which is also the key package.loaded keeps the module
// under, so that two spellings of one file share one load.
//
// The name as it is, resolved against the calling script's folder, comes
// first ("x" from /a/b.lua is /a/x). Then, as Lua's own searcher reads a
// module name: its dots as folder separators ("pl.List" is pl/List), then
// the folder of that name's "init" ("i18n" is i18n/init); and the same
// three again from the game's top, the folder Lua's "./?.lua" names when a
// game runs from its own. An absolute name ("/a/x") has its places at the
// top alone; a chunk that is no file (load(text)) lies at the top
// (base/script_paths.h). Each place is named once.
#include <string>
#include <vector>

struct lua_State;

namespace luaUnit {

// The places of `name` as seen from the innermost Lua frame of `L`.
// std::logic_error("bad path") when the name itself climbs above the top
// from the caller's folder; a later place that would is left out.
std::vector<std::string> modulePlaces(lua_State* L, const std::string& name);

}  // namespace luaUnit
