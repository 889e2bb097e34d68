#include "lua/world/script_error_handlers.h"

#include <string>

#include "base/script_stop.h"
#include "engine/core/log.h"
#include "lua/kit/lua_exception.h"
#include "lua/kit/protected_call.h"
#include "lua/world/lua_context.h"

namespace luaUnit {
namespace {

// The text of a value for the operator, without calling metamethods.
std::string plainText(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return "(null)";
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result(text, length);
    lua_pop(L, 1);
    return result;
}

// The error at `index` as the operator reads it: a text or number as it is,
// any other value by its type, as the stock interpreter tells one.
std::string errorText(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return plainText(L, index);
    return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

// Keeps the failure for the world's owner and writes nothing. The traceback
// is Lua's own from the level that raised, not the script's debug.traceback,
// which the script may have replaced.
int keepFailure(lua_State* L, ScriptFailure& failure) {
    failure.error = errorText(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    failure.traceback = plainText(L, -1);
    return 1;
}

int scriptErrorHandler(lua_State* L) {
    auto* context = static_cast<LuaContext*>(lua_touserdata(L, lua_upvalueindex(1)));
    // After os.exit every failure is the stop's, which the script asked for.
    if (!context || !context->reportErrors || context->scriptEnded)
        return 0;
    // The stop ended the script: no error of the script's, and runFile
    // tells it by this very value.
    if (base::script_stop::isStopError(L, 1)) {
        lua_settop(L, 1);
        return 1;
    }
    if (context->keptFailure)
        return keepFailure(L, *context->keptFailure);
    // Written as plain text: a long traceback must not be cut by the
    // formatted log forms' line limit.
    engine::log::write(("Error:" + plainText(L, 1) + "\n").c_str());

    std::string report;
    bool ok = false;
    if (lua_getglobal(L, "debug") == LUA_TTABLE) {
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        ok = LuaIntf::protectedCall(L, 0, 1, nullptr) == LUA_OK;
    } else {
        lua_pop(L, 1);
        lua_pushliteral(L, "attempt to index a nil value (global 'debug')");
    }
    report = plainText(L, -1);
    lua_pop(L, 1);
    if (ok)
        engine::log::write(("C++ stack traceback: " + report + "\n").c_str());
    else
        engine::log::write(("Error in debug.traceback() call: " + report + "\n").c_str());
    lua_pushlstring(L, report.data(), report.size());
    return 1;
}

}  // namespace

void pushScriptErrorHandler(lua_State* L, LuaContext* context) {
    lua_pushlightuserdata(L, context);
    lua_pushcclosure(L, &scriptErrorHandler, 1);
}

std::string placeOfFunction(lua_State* L, const LuaIntf::LuaRef& function) {
    if (!lua_checkstack(L, 1))
        return "?";
    function.pushTo(L);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return "?";
    }
    lua_Debug info;
    lua_getinfo(L, ">S", &info);  // takes the function
    if (info.linedefined < 0)
        return info.short_src;
    return std::string(info.short_src) + ":" + std::to_string(info.linedefined);
}

int panicHandler(lua_State* L) {
    engine::log::messageLine("stack traceback:");
    lua_Debug info;
    for (int level = 0; lua_getstack(L, level, &info); ++level) {
        lua_getinfo(L, "Sl", &info);
        engine::log::messageLine("    " + std::string(info.short_src) + ":" + std::to_string(info.currentline));
    }
    throw LuaIntf::LuaException(L);
}

}  // namespace luaUnit
