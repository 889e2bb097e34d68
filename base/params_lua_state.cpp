#include "base/params_lua_state.h"

#include <stdexcept>

#include "base/chunk_loaders.h"
#include "base/logging.h"
#include "base/script_output.h"
#include "base/script_stop.h"
#include "engine/core/log.h"

namespace base::params {
namespace {

// The error value on top of the stack as text, popped.
std::string popErrorText(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result = text ? std::string(text, length)
                              : std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    lua_pop(L, 1);
    return result;
}

// Message handler of script runs: the error text followed by the traceback.
int addTraceback(lua_State* L) {
    // The stop's error stays itself, for the run to tell it apart.
    if (base::script_stop::isStopError(L, 1))
        return 1;
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            message = lua_tostring(L, -1);
        else
            message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

// Compiles source text only; on failure logs and throws with Lua's message.
// An error line like every other script failure: an operator who filters the
// log for errors must see a configuration that does not compile.
void compileText(lua_State* L, std::string_view text, const std::string& chunkName) {
    if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
        const std::string message = popErrorText(L);
        engine::log::error("load error 1: " + message);
        throw std::runtime_error(message);
    }
}

// Restores the stack height when a run leaves by an exception.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : _state(L), _top(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(_state, _top); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* _state;
    int _top;
};

}  // namespace

ParamsLuaState::ParamsLuaState() : _state(luaL_newstate()) {
    if (!_state)
        throw std::runtime_error("can not allocate new lua state");
    luaL_openlibs(_state);
    // A configuration (downloaded ones too) loads chunks by the rule of every
    // script world and reaches no native code.
    installChunkLoaders(_state);
    refuseNativeLibraries(_state);
    // Collected as the stock interpreter and the script worlds collect, so
    // that a collector step costs a configuration script what it costs there.
    lua_gc(_state, LUA_GCGEN, 0, 0);
    // What a configuration script prints comes out in the log's order.
    script_output::install(_state);
    // A configuration script that never returns must not hold up the
    // operator's stop either.
    base::script_stop::watch(_state);
}

ParamsLuaState::~ParamsLuaState() { lua_close(_state); }

void ParamsLuaState::runText(std::string_view text, const std::string& chunkName) {
    StackGuard guard(_state);
    if (!lua_checkstack(_state, 4))
        throw std::runtime_error("stack overflow");
    compileText(_state, text, chunkName);
    if (lua_pcall(_state, 0, 0, 0) != LUA_OK)
        throw std::runtime_error(popErrorText(_state));
}

void ParamsLuaState::compileOnly(std::string_view text, const std::string& chunkName) {
    StackGuard guard(_state);
    if (!lua_checkstack(_state, 2))
        throw std::runtime_error("stack overflow");
    compileText(_state, text, chunkName);
}

void ParamsLuaState::runScript(const std::string& name, const ScriptReader& reader) {
    StackGuard guard(_state);
    std::string text;
    if (!reader(name, text)) {
        const std::string message = "load error file: '" + name + "'";
        engine::log::error(message);
        throw std::runtime_error(message);
    }
    if (!lua_checkstack(_state, 4))
        throw std::runtime_error("stack overflow");
    lua_pushcfunction(_state, addTraceback);
    compileText(_state, text, name);
    if (lua_pcall(_state, 0, 0, -2) != LUA_OK) {
        // An end the operator asked for, not the script's error.
        if (base::script_stop::isStopError(_state, -1))
            LOG_INFO << base::script_stop::endedLine("configuration", name);
        else
            engine::log::error("lua call error: '" + name + "'");
        throw std::runtime_error(popErrorText(_state));
    }
}

}  // namespace base::params
