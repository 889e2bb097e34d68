// Hands arbitrary bytes to oxy.sas as a received poll and as a received
// answer. A peer's bytes must never raise a Lua error: each call gives a
// decoded table or false and a text. A decoded long poll or answer must pack
// again from its own table without a Lua error, into a frame that decodes.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "lua/sas/sas_module_lua.h"

namespace {

const char* const kCheck = R"(
    local frame = ...
    local sas = oxy.sas
    for _, side in ipairs({{sas.unpack_cmd, sas.pack_cmd}, {sas.unpack_ans, sas.pack_ans}}) do
        local decoded, text = side[1](frame)
        if decoded then
            assert(type(decoded) == "table")
            if decoded.type == "long_poll" or decoded.type == "response" then
                local packed = side[2](decoded)
                if packed then assert(side[1](packed), "a packed frame does not decode") end
            end
        else
            assert(decoded == false and type(text) == "string")
        end
    end
)";

lua_State* world() {
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        static lua::sas::LuaSasModuleClass module;
        module.state = state;
        module.init();
        return state;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = world();
    if (luaL_loadstring(L, kCheck) != LUA_OK)
        std::abort();
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::abort();
    }
    lua_settop(L, 0);
    return 0;
}
