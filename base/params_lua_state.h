#pragma once
// The parameter store's own Lua state: the standard libraries and nothing
// else, but for print and io's standard output, which write through the
// engine log as in the script worlds (base/script_output.h). It runs the command line and the configuration scripts, which are
// accepted as source text only: a precompiled chunk can corrupt memory.
#include <lua.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace base::params {

// Reads the source of a script by its name ("/config.local"); returns false
// when there is no such script, or throws for a script that cannot be used.
using ScriptReader = std::function<bool(const std::string& name, std::string& text)>;

class ParamsLuaState {
public:
    // Throws std::runtime_error("can not allocate new lua state").
    ParamsLuaState();
    ~ParamsLuaState();
    ParamsLuaState(const ParamsLuaState&) = delete;
    ParamsLuaState& operator=(const ParamsLuaState&) = delete;

    lua_State* get() const { return _state; }

    // Compiles the text as a source chunk and runs it without results. A
    // compile error writes the error line "load error 1: <message>" and throws
    // std::runtime_error with Lua's message; a run-time error throws with
    // Lua's message. The stack is left as it was.
    void runText(std::string_view text, const std::string& chunkName);
    // Compiles the text as runText does, without running it.
    void compileOnly(std::string_view text, const std::string& chunkName);

    // Reads the script through the reader and runs it with its name as chunk
    // name. An unknown script writes the error line "load error file: '<name>'"
    // and throws std::runtime_error with that text; a compile error is handled
    // as in runText; a run-time error writes "lua call error: '<name>'" and
    // throws with Lua's message followed by the traceback. Errors thrown by the
    // reader pass through unchanged. The stack is left as it was.
    void runScript(const std::string& name, const ScriptReader& reader);

private:
    lua_State* _state = nullptr;
};

}  // namespace base::params
