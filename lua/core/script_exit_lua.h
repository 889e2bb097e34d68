#pragma once
// os.exit in a script world: instead of Lua's own (the C library's exit,
// whose exit handlers would tear down what the frame loop and the other
// threads still use), the host's stop with the script's exit code. The
// running script ends at the call; the host ends the terminal in order, as
// for the operator's stop, and exits with the code of the first os.exit that
// asked. In a script thread the thread's world runs no further script.
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installScriptExit(luaUnit::LuaContext& context);

}  // namespace lua::core
