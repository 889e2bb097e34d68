#pragma once
// A fresh Lua state for the tests of the script utilities, with helpers to
// run chunks and to read their results.
#include <stdexcept>
#include <string>
#include <string_view>

#include <lua.hpp>

namespace script_test {

class LuaTestState {
public:
    LuaTestState() : L(luaL_newstate()) {
        if (!L)
            throw std::runtime_error("luaL_newstate failed");
        luaL_openlibs(L);
    }
    ~LuaTestState() { lua_close(L); }
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    lua_State* get() const { return L; }
    operator lua_State*() const { return L; }

    // Runs a chunk and leaves its first result on the stack (nil for none).
    void push(const std::string& chunk) const {
        if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            const std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw std::runtime_error(message);
        }
    }

    // Runs a chunk with the value on top of the stack as `...`, popping that
    // value, and returns the chunk's first result as a string (tostring).
    std::string apply(const std::string& chunk) const {
        if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) {
            const std::string message = lua_tostring(L, -1);
            lua_pop(L, 2);
            throw std::runtime_error(message);
        }
        lua_insert(L, -2);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            const std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw std::runtime_error(message);
        }
        size_t length = 0;
        const char* text = luaL_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_pop(L, 2);
        return result;
    }

    // Runs a chunk and returns its first result as a string (tostring).
    std::string eval(const std::string& chunk) const {
        push(chunk);
        size_t length = 0;
        const char* text = luaL_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_pop(L, 2);
        return result;
    }

private:
    lua_State* L;
};

// The bytes written as hexadecimal pairs separated by spaces, upper case.
inline std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The bytes of hexadecimal pairs, white space between them ignored.
inline std::string bytes(std::string_view hexText) {
    std::string out;
    int high = -1;
    for (char c : hexText) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else
            continue;
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    return out;
}

}  // namespace script_test
