#pragma once
// Runs the table-reading visitor over a message in a protected call, as the
// script module does: the table (or whatever value stands for the fields)
// is on top of the stack and is popped.
#include <lua.hpp>

#include <exception>
#include <string>
#include <vector>

#include "lua/sas/lua_data_serial_pack.h"
#include "sas/codec/sas_data.h"

namespace sas_test {

// The field bytes go to out. Returns "" when the message packed, "std: "
// and the text of a C++ failure, or the message of a Lua error.
inline std::string pack_from_table(lua_State* L, sas::sas_data_t& message, std::vector<uint8_t>& out) {
    struct Call {
        sas::sas_data_t* message;
        std::vector<uint8_t>* out;
        std::string failure;
    } call{&message, &out, {}};
    lua_pushcfunction(L, [](lua_State* S) -> int {
        auto* c = static_cast<Call*>(lua_touserdata(S, 2));
        try {
            lua::sas::lua_data_serial_pack_t visitor(*c->out, S, 1);
            c->message->serialize(visitor);
        } catch (const std::exception& e) {
            c->failure = std::string("std: ") + e.what();
        }
        return 0;
    });
    lua_insert(L, -2);
    lua_pushlightuserdata(L, &call);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
        call.failure = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    return call.failure;
}

}  // namespace sas_test
