#pragma once
// The allocator of a script world's Lua state. A running script makes and
// drops small blocks all the time (tables, closures, userdata of the engine
// objects handed to listeners, short strings); the collector gives them back
// in bulk. Taken from the general heap one by one, every frame of a script
// would allocate; here the small blocks come from chunks the state keeps, so
// that a script whose working set has stopped growing reuses its own storage
// and never reaches the heap.
//
// A chunk is cut into pages, each holding blocks of one size, with a bit for
// each free block in the page's head. A size hands out its current page's
// lowest free block first, so the blocks a script makes one after another
// after a collection lie one after another in memory (a free list would
// hand them out in the order the collector freed them, scattered over every
// chunk, each a cache miss when the script walks what it made); a page whose
// blocks are all free again serves any size. Lua tells the allocator the
// size of every block it frees or resizes, and a block's page is found from
// its address, so a block needs no header. Blocks above kLuaArenaLargestPooled
// go to the heap. Chunks are returned when the state is closed;
// until then the state keeps what its peak needed. Each state has an arena
// of its own and nothing is shared between arenas, so states on different
// threads allocate without a lock.
#include <lua.hpp>

#include <cstddef>

namespace luaUnit {

// Where chunks come from: `obtain` gives kLuaArenaChunkBytes aligned to
// their own size (a misaligned chunk is given back and counts as memory run
// out), or null when the memory runs out.
struct LuaArenaChunkSource {
    void* (*obtain)(size_t bytes);
    void (*giveBack)(void* chunk, size_t bytes);
};

constexpr size_t kLuaArenaLargestPooled = 1024;  // larger blocks come from the heap
constexpr size_t kLuaArenaGranule = 16;          // pooled sizes are multiples of it
constexpr size_t kLuaArenaPageBytes = 16 * 1024;  // blocks of one size
constexpr size_t kLuaArenaChunkBytes = 64 * 1024;

// A new Lua state whose small blocks come from an arena of its own, with the
// standard library's panic and warning handlers, as luaL_newstate gives them.
// The arena goes with the state's last block at lua_close. Null when memory
// runs out. The chunk source is for tests that watch or starve the arena;
// the default takes chunks from the heap (aligned_alloc).
lua_State* newPooledLuaState();
lua_State* newPooledLuaState(LuaArenaChunkSource source);

}  // namespace luaUnit
