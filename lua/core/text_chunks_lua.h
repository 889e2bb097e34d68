#pragma once
// load, loadfile and dofile in a script world take source text only. Lua
// does not check a precompiled chunk: damaged bytes (string.dump's output
// changed) run as they are and corrupt the heap. A binary chunk is refused
// with Lua's own error ("attempt to load a binary chunk (mode is 't')"),
// whatever mode the script asks for; the host's own loading of the game's
// scripts is not these calls and is as it was.
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installTextChunks(luaUnit::LuaContext& context);

}  // namespace lua::core
