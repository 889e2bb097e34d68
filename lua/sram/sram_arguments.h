#pragma once
// How sram's arguments cross from Lua: a money amount is an unsigned 32-bit
// integer, never cut to its low bits; a credit source is a byte from 0 to
// 18. Both are converted before the memory is touched, so a refused argument
// changes nothing.
#include <lua.hpp>

#include <cstdint>

#include "board/memory/credit_from.h"
#include "lua/kit/lua_kit.h"

namespace lua::sram {

// A whole number from 0 to 4294967295; a float must have an integer value
// (Lua's argument error otherwise), anything outside the range is the error
// "bad parameter: 'amount'".
struct Amount {
    uint32_t value;
};

// An integer whose low 8 bits name the source; above 18 the error
// "bad parameter: 'from'".
struct Source {
    board::TCreditFrom value;
};

Amount checkAmount(lua_State* L, int index);
Source checkSource(lua_State* L, int index);

}  // namespace lua::sram

namespace LuaIntf {

template <>
struct LuaValue<lua::sram::Amount> {
    static lua::sram::Amount get(lua_State* L, int index) { return lua::sram::checkAmount(L, index); }
};

template <>
struct LuaValue<lua::sram::Source> {
    static lua::sram::Source get(lua_State* L, int index) { return lua::sram::checkSource(L, index); }
};

}  // namespace LuaIntf
