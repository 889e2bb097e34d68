#pragma once
// oxy.memory from one main world to the next: the table a world leaves is
// kept in the compact encoding while no world runs and becomes oxy.memory of
// the next one. An entry the encoding cannot hold (nested too deeply, a
// function in a list) is left out alone, named in a warning; the others are
// kept.
#include <lua.hpp>

#include <string>

namespace lua::core {

// Sets oxy.memory of the world: the table `kept` encodes, or a new table
// when it is empty.
void installWorldMemory(lua_State* L, const std::string& kept);

// The encoding of the world's oxy.memory; empty when it holds nothing the
// encoding can write (the loss logged as an error). Leaves the stack as it
// found it.
std::string keepWorldMemory(lua_State* L);

}  // namespace lua::core
