/*
 * Passes the world's Lua state on to the base library's chunk loader installer.
 */
#include "lua/core/text_chunks_lua.h"

#include "base/chunk_loaders.h"
#include "lua/world/lua_context.h"

namespace lua::core {

void installTextChunks(luaUnit::LuaContext& context) { base::installChunkLoaders(context.state()); }

}  // namespace lua::core
