#pragma once
// Dotted parameter paths over the globals of a Lua state. "a" names the
// global a; "a.b.c" reads the global a, then its field "b", then that value's
// field "c". Every component is a text key ("t.1" reads the key "1", never
// the integer 1) and an empty component is the empty text key. Each step is
// an ordinary Lua indexing, so metamethods apply; the walks run in protected
// mode, so a metamethod that raises an error, or a step through a number,
// fails cleanly instead of unwinding through the caller.
#include <lua.hpp>

#include <string>
#include <string_view>

namespace base::params {

// Pushes the value at the path (nil when a step reaches nil). Returns false
// when the walk raised a Lua error; then nil is pushed and `error` (when not
// null) receives Lua's message. One value is pushed in every case except a
// stack that cannot grow (false, nothing pushed): callers restore the top.
bool pushPathValue(lua_State* L, std::string_view path, std::string* error);

// Names the walk must not read from the globals table.
using HiddenGlobal = bool (*)(std::string_view name);

// The same walk, except that a step reading a hidden name from the globals
// table gives nil, whichever way the path reached that table ("name",
// "_G.name", "package.loaded._G.name" or any other table holding it).
bool pushPathValue(lua_State* L, std::string_view path, HiddenGlobal hidden, std::string* error);

// Assigns the value at stack index `valueIndex` to the path: a plain name sets
// the global; otherwise every component but the last is read from the globals
// table and must reach a table, and the last is assigned in the table reached.
// Returns false with `error` set when the assignment could not be made; the
// stack is left as it was found.
bool assignPathValue(lua_State* L, std::string_view path, int valueIndex, std::string* error);

}  // namespace base::params
