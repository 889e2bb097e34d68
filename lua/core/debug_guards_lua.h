#pragma once
// The debug library of a script world without its ways into native state.
// A native function trusts what the run-time put where no script reaches:
// the upvalues of its closure, the metatable and user values of its
// userdata, the registry, the slots of its own frame. The library's calls
// that write those are refused there and keep working on the script's own
// values: debug.setupvalue on a native function, debug.setmetatable and
// debug.setuservalue on a native object (every full userdata is one: a
// script makes none), debug.setlocal in a native function's frame; and
// debug.getregistry gives a copy of the registry, whose entries a script
// reads as before but cannot replace (without "_CLIBS", Lua's handles of
// the C libraries it loaded, whose finaliser trusts its table).
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installDebugGuards(luaUnit::LuaContext& context);

}  // namespace lua::core
