#include "lua/sas/sas_module_lua.h"

#include <lua.hpp>

#include "lua/kit/lua_kit.h"
#include "lua/sas/sas_frames_lua.h"
#include "sas/codec/exception_table.h"
#include "sas/codec/meter_table.h"

namespace lua::sas {
namespace {

void setBool(lua_State* L, const char* key, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

// A script's own code (not a peer's byte) above the table's last row is an
// error of the script: the checked access raises it.
int getExceptionInfo(lua_State* L) {
    const auto code = static_cast<uint8_t>(luaL_checkinteger(L, 1));
    const ::sas::exception_info_t& row = ::sas::get_exception_table().at(code);
    if (!row.defined())
        return 0;
    lua_createtable(L, 0, 3);
    lua_pushinteger(L, row.code);
    lua_setfield(L, -2, "code");
    lua_pushstring(L, ::sas::exception_type_name(row.type));
    lua_setfield(L, -2, "type");
    lua_pushlstring(L, row.desc.data(), row.desc.size());
    lua_setfield(L, -2, "desc");
    return 1;
}

void meter_info_to_table(lua_State* L, const ::sas::meter_info_t& meter) {
    lua_createtable(L, 0, 8);
    lua_pushinteger(L, meter.code);
    lua_setfield(L, -2, "id");
    lua_pushinteger(L, meter.size);
    lua_setfield(L, -2, "size");
    lua_pushlstring(L, meter.desc.data(), meter.desc.size());
    lua_setfield(L, -2, "desc");
    lua_pushstring(L, ::sas::meter_place_name(meter.place));
    lua_setfield(L, -2, "place");
    setBool(L, "per_denom", meter.per_denom);
    setBool(L, "per_game", meter.per_game);
    setBool(L, "per_machine", meter.per_machine);
    setBool(L, "is_string", meter.is_string);
}

int getMeterInfo(lua_State* L) {
    const ::sas::meter_table_t& meters = ::sas::get_meter_table();
    if (lua_isnoneornil(L, 1)) {
        lua_createtable(L, 0, static_cast<int>(meters.size()));
        for (const auto& [code, meter] : meters) {
            meter_info_to_table(L, meter);
            lua_rawseti(L, -2, code);
        }
        return 1;
    }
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
