#pragma once
// load, loadfile, dofile and string.dump of a Lua state, as Lua's base and
// string libraries have them but for binary chunks, which follow the rule of
// sealed_chunks.h: string.dump gives a sealed dump, and a binary chunk loads
// only when it is one. Modes "t", "b" and "bt" mean what they mean in Lua
// ("attempt to load a text chunk (mode is 'b')"). Installed in every script
// world and in the configuration's state.
#include <lua.hpp>

namespace base {

// luaL_loadfilex with the rule (null `file` reads the standard input).
int loadFileChunk(lua_State* L, const char* file, const char* mode);

// Replaces load, loadfile, dofile and, when the string library is open,
// string.dump.
void installChunkLoaders(lua_State* L);

// package.loadlib (when the package library is open) raises
// "package.loadlib: no native library can be loaded in a script world": no
// native code is reachable from a script, whatever library it names or
// wrote itself (a library's constructors run as soon as it is opened).
void refuseNativeLibraries(lua_State* L);

}  // namespace base
