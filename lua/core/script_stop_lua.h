#pragma once
// The operator's stop in a script world: the stop check of
// base/script_stop.h on the world's state from its creation on, and a
// debug.sethook that leaves a script's own hook alone but puts the stop check
// back on a coroutine whose hook the script removes (debug.sethook()).
// Coroutines inherit the hook of the coroutine that creates them.
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installStopCheck(luaUnit::LuaContext& context);

}  // namespace lua::core
