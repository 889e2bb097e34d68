#pragma once
// The one rule by which every loader of the run-time takes a chunk (load,
// loadfile, dofile, require, a script thread's script, a main script, a
// configuration): text is compiled; a binary chunk is taken only when it is
// a dump this process made and sealed, whole and unchanged. Lua does not
// check a binary chunk, and one changed byte can make its undumper or the
// virtual machine write outside any object; a function that string.dump gave
// here comes from Lua's own compiler, so its bytes are sound.
//
// A sealed dump is the dump as lua_dump writes it (it still starts with
// "\27Lua", so a caller that tells binary from text by the first byte keeps
// working) followed by a tag: a keyed hash (SipHash-2-4) of the dump under a
// key drawn from the system's random source when the process first needs it.
// Bytes from elsewhere (another interpreter's compiler, another run) or
// changed in any byte carry no matching tag and are refused with a Lua error.
#include <lua.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The error text of a binary chunk whose seal does not match.
inline constexpr const char* kUnsealedChunk =
    "bad binary chunk: only a function that string.dump gave in this run can be loaded";

// The dump with this process's tag after it.
std::string sealDump(std::string_view dump);
// The dump inside `bytes` when `bytes` is a sealed dump of this process.
std::optional<std::string_view> unsealDump(std::string_view bytes);

// Loads `bytes` as luaL_loadbufferx does, by Lua's modes ("t", "b", "bt";
// null is "bt"), with the rule above for binary chunks: LUA_OK and the
// function on top, or an error status and the message on top.
int loadChunk(lua_State* L, std::string_view bytes, const char* name, const char* mode);

// lua_dump of the function at the top of L, sealed; false (nothing written)
// when Lua cannot dump it (a C function).
bool dumpSealed(lua_State* L, bool strip, std::string* out);

}  // namespace base
