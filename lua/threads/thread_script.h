#pragma once
// The script a new script thread runs, found and compiled on the thread
// that asks for the script thread: a script that is not there or does not
// compile is that caller's error at its call, and no thread starts for it.
#include <string>

struct lua_State;

namespace lua::threads {

// The compiled chunk of the script `path` ("/"-absolute, ending in ".lua"),
// read as the new thread's world would read it (the current script source:
// the bundle, or files) and compiled in `L` with the path as its chunk
// name, so that its errors read as those of a script the host runs; the
// chunk keeps its lines; the stack of `L` is left as it was. Refused by the
// std::runtime_error "script thread <path> refused: " and "no file
// '<path>'", the compiler's message, or "out of memory".
std::string compileThreadScript(lua_State* L, const std::string& path);

}  // namespace lua::threads
