// The Lua reader of the compact binary value encoding on arbitrary bytes: a
// value or an "unserialize error", never a crash, a Lua panic or a leak; and
// whatever the Lua writer makes of a value read must read back.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "lua/script/lua_serializer.h"

namespace {

lua_State* state() {
    static lua_State* L = luaL_newstate();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = state();
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    try {
        size_t pos = 0;
        uint8_t tag = 0;
        qm2::unserializeLuaPush(L, message, pos, tag);
        if (pos > size || lua_gettop(L) != 1)
            std::abort();
    } catch (const std::runtime_error&) {
        if (lua_gettop(L) != 0)
            std::abort();
        return 0;
    }
    std::string rewritten;
    try {
        rewritten = qm2::serializeLua(L, -1, false);
    } catch (const std::logic_error&) {
        // A table shared at two depths may nest deeper in the writer's order.
        lua_settop(L, 0);
        return 0;
    }
    lua_settop(L, 0);
    qm2::unserializeLuaPush(L, rewritten);  // must not throw: the writer's output is always readable
    lua_settop(L, 0);
    return 0;
}
