#include "lua/core/string_math_lua.h"

#include <lua.hpp>

#include <cstdint>
#include <stdexcept>

#include "engine/core/rng.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/world/lua_context.h"

namespace lua::core {

std::vector<std::string_view> splitPieces(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    if (text.empty())
        return pieces;
    // No boundary can be found with an empty separator; searching for one
    // would never advance.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(separator, start);
        if (found == std::string_view::npos)
            break;
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string replacePlain(std::string_view text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(pattern, start);
        if (found == std::string_view::npos)
            break;
        result.append(text.substr(start, found - start));
        result.append(replacement);
        start = found + pattern.size();
    }
    result.append(text.substr(start));
    return result;
}

namespace {

// Message handler of the split callback: the error with the traceback of
// where it was raised.
int appendTraceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message)
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    luaL_traceback(L, L, message, 1);
    return 1;
}

int splitLua(lua_State* L) {
    const std::string_view text = LuaIntf::checkText(L, 1);
    const std::string_view separator = LuaIntf::checkText(L, 2);
    lua_settop(L, 3);
    lua_newtable(L);
    const int result = lua_gettop(L);
    if (text.empty())
        return 1;

    const int modeType = lua_type(L, 3);
    if (modeType != LUA_TNIL && modeType != LUA_TBOOLEAN && modeType != LUA_TFUNCTION)
        throw std::runtime_error("bad 3th argument");
    const std::vector<std::string_view> pieces = splitPieces(text, separator);

    if (modeType == LUA_TFUNCTION) {
        // The error is raised again as the handler left it, not as a text:
        // a value without one is described there.
        for (const std::string_view piece : pieces) {
            lua_pushvalue(L, 3);
            lua_pushlstring(L, piece.data(), piece.size());
            if (LuaIntf::protectedCall(L, 1, 0, &appendTraceback) != LUA_OK)
                return lua_error(L);
        }
        return 1;
    }

    const bool dropEmpty = lua_toboolean(L, 3) != 0;
    lua_Integer key = 1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        if (dropEmpty && !last && pieces[i].empty())
            continue;
        lua_pushlstring(L, pieces[i].data(), pieces[i].size());
        lua_rawseti(L, result, key++);
    }
    return 1;
}

int replaceLua(lua_State* L) {
    const std::string_view text = LuaIntf::checkText(L, 1);
    const std::string_view pattern = LuaIntf::checkText(L, 2);
    const std::string_view replacement = lua_isnoneornil(L, 3) ? std::string_view() : LuaIntf::checkText(L, 3);
    const std::string result = replacePlain(text, pattern, replacement);
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

// Bounds the generator takes: signed or unsigned 32-bit values, at most
// 2^32 values from the lower to the upper.
constexpr lua_Integer kLowestBound = INT32_MIN;
constexpr lua_Integer kHighestBound = UINT32_MAX;
constexpr lua_Integer kWidestSpan = UINT32_MAX;  // upper - lower

lua_Integer checkBound(lua_State* L, int index) {
    int isInteger = 0;
    lua_Integer bound = lua_tointegerx(L, index, &isInteger);
    if (!isInteger)
        bound = luaL_checkinteger(L, index);  // Lua's own error for the argument
    luaL_argcheck(L, bound >= kLowestBound && bound <= kHighestBound, index, "bound beyond 32 bits");
    return bound;
}

int drawRandom(lua_State* L) {
    // The arguments given decide the form, as Lua's own: a nil bound is the
    // argument error, not a bound left out (a bound that is nil by mistake
    // would otherwise stop every reel on its first symbol). No argument, or
    // two nils, draws a real number.
    const int given = lua_gettop(L);
    if (given > 2)
        return luaL_error(L, "wrong number of arguments");
    if (given == 0 || (given == 2 && lua_isnil(L, 1) && lua_isnil(L, 2))) {
        lua_pushnumber(L, rng::randomReal());
        return 1;
    }
    if (given == 1) {
        const lua_Integer upper = checkBound(L, 1);
        luaL_argcheck(L, upper > 0, 1, "interval is empty");
        lua_pushinteger(L, rng::randomSpan(1, upper));
        return 1;
    }
    const lua_Integer lower = checkBound(L, 1);
    const lua_Integer upper = checkBound(L, 2);
    luaL_argcheck(L, upper >= lower, 2, "interval is empty");
    luaL_argcheck(L, upper - lower <= kWidestSpan, 2, "interval beyond 2^32 values");
    lua_pushinteger(L, rng::randomSpan(lower, upper));
    return 1;
}

}  // namespace

void installStringAndMath(luaUnit::LuaContext& context) {
    lua_State* L = context.state();
    const LuaIntf::LuaRef globals = LuaIntf::LuaRef::globals(L);
    // Worlds made without the standard libraries have no such tables;
    // they get none of these additions.
    const LuaIntf::LuaRef string = globals.rawget("string");
    if (string.isTable()) {
        string.rawsetFunction("split", &splitLua);
        string.rawsetFunction("replace", &replaceLua);
    }
    const LuaIntf::LuaRef math = globals.rawget("math");
    if (math.isTable())
        // A lambda capturing nothing is bound as a light C function: the call
        // reads no upvalue. The generator's own failure (its self-test at the
        // first draw) leaves through the kit's guard as a Lua error.
        math.rawsetFunction("random", [](lua_State* L) { return drawRandom(L); });
}

}  // namespace lua::core
