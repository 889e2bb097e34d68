// Feeds arbitrary bytes to the UTF-8 module as subject, pattern and
// replacement: every call ends in a value or a Lua error, never a crash.
#include "lua/script/utf8_lua.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char kCalls[] = R"(
local s, p, r = ...
local calls = {
  function() return utf8.find(s, p) end,
  function() return utf8.find(s, p, -3) end,
  function() return utf8.match(s, p, 2) end,
  function() return utf8.gsub(s, p, r) end,
  function() return utf8.gsub(s, p, function(a) return a end) end,
  function() local n = 0 for a in utf8.gmatch(s, p) do n = n + 1 if n > 1000 then break end end return n end,
  function() return utf8.len(s), utf8.len(s, 1, -1, true) end,
  function() return utf8.reverse(s), utf8.reverse(s, true) end,
  function() return utf8.upper(s), utf8.fold(s), utf8.width(s, true, 1) end,
  function() return utf8.escape(s) end,
  function() return utf8.sub(s, 2, -2), utf8.remove(s, 1, 2), utf8.insert(s, 2, p) end,
  function() return utf8.next(s, #p - 3, #r - 2), utf8.charpos(s, #p - 3, #r - 2) end,
  function() return utf8.offset(s, #p - 2), utf8.widthindex(s, #p) end,
  function() return utf8.ncasecmp(s, p) end,
  function() return utf8.codepoint(s, 1, -1, true) end,
}
for _, call in ipairs(calls) do pcall(call) end
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512)
        return 0;  // backtracking patterns grow fast; short inputs cover the code
    std::string input(reinterpret_cast<const char*>(data), size);
    // Subject, pattern and replacement are separated by the first two newlines.
    size_t first = input.find('\n');
    size_t second = first == std::string::npos ? std::string::npos : input.find('\n', first + 1);
    std::string subject = input.substr(0, first);
    std::string pattern = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    std::string replacement = second == std::string::npos ? "%0" : input.substr(second + 1);
    // Matching backtracks like Lua's own patterns: each quantifier multiplies
    // the work by the subject's length, so many of them only find slowness
    // that scripts share with string.match, not faults.
    size_t quantifiers = 0;
    for (char c : pattern)
        quantifiers += c == '*' || c == '+' || c == '-' || c == '?';
    if (quantifiers > 3)
        return 0;

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    openUtf8Module(L);
    lua_setglobal(L, "utf8");
    if (luaL_loadbuffer(L, kCalls, sizeof kCalls - 1, "=fuzz") == LUA_OK) {
        lua_pushlstring(L, subject.data(), subject.size());
        lua_pushlstring(L, pattern.data(), pattern.size());
        lua_pushlstring(L, replacement.data(), replacement.size());
        lua_pcall(L, 3, 0, 0);
    }
    lua_close(L);
    return 0;
}
