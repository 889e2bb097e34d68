#pragma once
// print in a script world: the text Lua's own print makes (each argument
// through tostring, tabs between, a line end), handed to the engine log as
// it is (engine::log::print), so that prints and log lines come out in the
// order they happened, and a slow terminal holds the script no more than it
// holds the log.
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installPrint(luaUnit::LuaContext& context);

}  // namespace lua::core
