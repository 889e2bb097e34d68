#pragma once
// Small helpers shared by the raw Lua faces of the script utilities: native
// exceptions become Lua errors, and module constants are read-only.
#include <lua.hpp>

#include <exception>
#include <string>

namespace script_lua {

// Raises a Lua error whose message is the caller's position followed by the
// text taken as plain text, never as a format.
[[noreturn]] void raisePlain(lua_State* L, const std::string& text);

// Runs body(L); a std::exception leaving it becomes a Lua error carrying its text.
// Lua's own errors pass through untouched.
template <class Body>
int guarded(lua_State* L, Body&& body) {
    std::string message;
    try {
        return body(L);
    } catch (const std::exception& e) {
        message = e.what();
    }
    raisePlain(L, message);
}

struct Constant {
    const char* name;
    lua_Integer value;
};

// Gives the table at index `table` read-only integer constants: reading them
// works, pairs does not list them, and assigning one raises
// "property '<typeText>.<name>' is read-only". Other new fields are refused too.
// A non-null `call` becomes the table's "__call" (the constructor of a class table).
void setReadOnlyConstants(lua_State* L, int table, const char* typeText, const Constant* constants, size_t count,
                          lua_CFunction call = nullptr);

}  // namespace script_lua
