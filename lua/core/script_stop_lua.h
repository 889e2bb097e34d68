#pragma once
// The operator's stop in a script world: the stop check of
// base/script_stop.h on the world's state from its creation on, and
// debug.sethook and debug.gethook as Lua's own, but with a script's hook
// carried by the stop check, which stays on the coroutine: the stop still
// ends a script that has a hook of its own, and debug.gethook shows only the
// script's hook. Coroutines inherit the stop check of the coroutine that
// creates them, not its script hook (as Lua's own hook table has none for
// them).
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installStopCheck(luaUnit::LuaContext& context);

}  // namespace lua::core
