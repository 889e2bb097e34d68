#pragma once
// The allocator of a script world's Lua state. A running script makes and
// drops small blocks all the time (tables, closures, userdata of the engine
// objects handed to listeners, short strings); the collector gives them back
// in bulk. Taken from the general heap one by one, every frame of a script
// would allocate; here the small blocks come from chunks the state keeps and
// go back onto one free list per size, so that a script whose working set
// has stopped growing reuses its own storage and never reaches the heap.
//
// Lua tells the allocator the size of every block it frees or resizes, so a
// block needs no header: its size names its list. Blocks above
// kLargestPooled go to the heap as before. Chunks are returned when the
// state is closed; until then the state keeps what its peak needed.
#include <lua.hpp>

#include <cstddef>

namespace luaUnit {

struct LuaArenaChunkSource {
    void* (*obtain)(size_t bytes);
    void (*giveBack)(void* chunk, size_t bytes);
};

constexpr size_t kLuaArenaLargestPooled = 1024;  // larger blocks come from the heap
constexpr size_t kLuaArenaGranule = 16;          // pooled sizes are multiples of it
constexpr size_t kLuaArenaChunkBytes = 64 * 1024;

// A new Lua state whose small blocks come from an arena of its own, with the
// standard library's panic and warning handlers, as luaL_newstate gives them.
// The arena goes with the state's last block at lua_close. Null when memory
// runs out. The chunk source is for tests that watch or starve the arena;
// the default takes chunks from malloc.
lua_State* newPooledLuaState();
lua_State* newPooledLuaState(LuaArenaChunkSource source);

}  // namespace luaUnit
