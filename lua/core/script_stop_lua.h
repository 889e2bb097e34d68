#pragma once
// The operator's stop in a script world: the world's state watched by the
// stop of base/script_stop.h from its creation on, and debug.sethook and
// debug.gethook as Lua's own, but with a script's hook carried by the stop
// check, which is then the coroutine's hook: the stop still ends a script
// that has a hook of its own, and debug.gethook shows only the script's
// hook. Coroutines do not inherit the script hook of the coroutine that
// creates them (as Lua's own hook table has none for them).
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installStopCheck(luaUnit::LuaContext& context);

}  // namespace lua::core
