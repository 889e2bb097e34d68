#pragma once
// print and io's standard output in a script world: what a script writes
// there is handed to the engine log as it is (base/script_output.h), so
// that it and the log's lines come out in the order they happened, and a
// slow terminal holds the script no more than it holds the log.
namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installPrint(luaUnit::LuaContext& context);

}  // namespace lua::core
