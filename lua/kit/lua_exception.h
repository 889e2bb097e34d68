#pragma once
// The exception that carries a Lua error into C++ code.
#include <lua.hpp>

#include <exception>
#include <string>

namespace LuaIntf {

class LuaException : public std::exception {
public:
    explicit LuaException(std::string message) : _message(std::move(message)) {}

    // Takes the text of the value on top of the stack (a string or a number);
    // "unknown error" when the stack is empty or the value has no text.
    // The stack is left unchanged.
    explicit LuaException(lua_State* L) : _message(textOnTop(L)) {}

    const char* what() const noexcept override { return _message.c_str(); }

    static std::string textOnTop(lua_State* L) {
        if (!L || lua_gettop(L) == 0)
            return "unknown error";
        const int type = lua_type(L, -1);
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            return "unknown error";
        // A copy is converted, so that a number on the stack stays a number.
        lua_pushvalue(L, -1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_pop(L, 1);
        return result;
    }

private:
    std::string _message;
};

}  // namespace LuaIntf
