/*
 * Registers the stream player binding under the main world's mask alone, without thread worlds.
 */
#include "lua/stream/stream_bindings.h"

#include "lua/stream/stream_player_lua.h"

namespace lua::stream {

void registerStreamBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<StreamPlayerClass>("StreamPlayer", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::stream
