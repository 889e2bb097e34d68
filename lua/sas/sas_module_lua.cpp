/*
 * Registers the functions of oxy.sas and implements its two lookups, while the four frame
 * functions come in through a header. Each lookup reads a table of the codec by reference and
 * copies what it finds into fresh Lua tables, so a script may alter its result without touching
 * the codec's rows. A lookup that finds no row returns no value, which a script reads as nil.
 */
#include "lua/sas/sas_module_lua.h"

#include <lua.hpp>

#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/sas/sas_frames_lua.h"
#include "sas/codec/exception_table.h"
#include "sas/codec/meter_table.h"

namespace lua::sas {
namespace {

// A script's own code (not a peer's byte) above the table's last row is an
// error of the script, which says what the argument takes.
int getExceptionInfo(lua_State* L) {
    // Only the low 8 bits count: 256 reads row 0, and -1 becomes 255.
    const auto code = static_cast<uint8_t>(luaL_checkinteger(L, 1));
    const ::sas::exception_table_t& table = ::sas::get_exception_table();
    if (code >= table.size())
        return luaL_argerror(L, 1,
                             lua_pushfstring(L,
                                             "code %d (a code is taken as its low 8 bits) is beyond the exception "
                                             "table's codes 0 ... %d",
                                             int{code}, static_cast<int>(table.size()) - 1));
    const ::sas::exception_info_t& row = table[code];
    // A gap inside the table's range is no error of the script, unlike a code past the end.
    if (!row.defined())
        return 0;
    lua_createtable(L, 0, 3);
    LuaIntf::setField(L, "code", row.code);
    LuaIntf::setField(L, "type", ::sas::exception_type_name(row.type));
    LuaIntf::setField(L, "desc", row.desc);
    return 1;
}

void meter_info_to_table(lua_State* L, const ::sas::meter_info_t& meter) {
    lua_createtable(L, 0, 8);
    LuaIntf::setField(L, "id", meter.code);
    LuaIntf::setField(L, "size", meter.size);
    LuaIntf::setField(L, "desc", meter.desc);
    LuaIntf::setField(L, "place", ::sas::meter_place_name(meter.place));
    LuaIntf::setField(L, "per_denom", meter.per_denom);
    LuaIntf::setField(L, "per_game", meter.per_game);
    LuaIntf::setField(L, "per_machine", meter.per_machine);
    LuaIntf::setField(L, "is_string", meter.is_string);
}

int getMeterInfo(lua_State* L) {
    const ::sas::meter_table_t& meters = ::sas::get_meter_table();
    if (lua_isnoneornil(L, 1)) {
        lua_createtable(L, 0, static_cast<int>(meters.size()));
        for (const auto& [code, meter] : meters) {
            meter_info_to_table(L, meter);
            // Stores the row under its meter code and pops it, so the outer table is on top again
            // for the next round.
            lua_rawseti(L, -2, code);
        }
        return 1;
    }
    // Only the low 16 bits count, so 65537 looks up code 1. Unlike getExceptionInfo, an unknown
    // code raises nothing.
    const auto code = static_cast<uint16_t>(luaL_checkinteger(L, 1));
    const auto found = meters.find(code);
    if (found == meters.end())
        return 0;
    meter_info_to_table(L, found->second);
    return 1;
}

}  // namespace

void LuaSasModuleClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginModule("sas")
        .addFunction("unpack_cmd", &unpackCommand)
        .addFunction("unpack_ans", &unpackAnswer)
        .addFunction("pack_cmd", &packCommand)
        .addFunction("pack_ans", &packAnswer)
        .addFunction("get_exception_info", &getExceptionInfo)
        .addFunction("get_meter_info", &getMeterInfo)
        .endModule()
        .endModule();
}

}  // namespace lua::sas
