#pragma once
// The Lua face of the card-game package: card functions, the deck class and
// the two poker evaluator classes, reached by require("qm_game").
#include <lua.hpp>

namespace qm_game {

// The package's plain functions (card_value, card_suit, card_make).
extern const luaL_Reg kLuaFunctions[];

// Fills the table at `table` with the functions and the classes deck_t,
// poker_comb_t and poker_rus_comb_t.
void fillLuaPackage(lua_State* L, int table);

// Builds a fresh package table, stores it in package.loaded["qm_game"] (no
// global of that name) and leaves it on the stack.
int openQmGamePackage(lua_State* L);

}  // namespace qm_game
