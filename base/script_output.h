#pragma once
// A script world's standard output, on the engine log: print and Lua's
// io.stdout (io.write, io.stdout:write, io.output():write while the default
// output is the standard output) hand their text to engine::log::print, so
// that everything a script writes there and every log line come out in one
// order, a line written in pieces stays one line, and no write waits for a
// terminal or a pipe. The same in every world that has Lua's libraries:
// the script worlds and the parameter store's.
//
// io.stdout stays a file of Lua's own (its writes, their results and errors
// are Lua's), with a stream whose writes go to the log. Its flush (and
// io.flush while it is the default output) hands on the thread's unfinished
// line; its setvbuf takes Lua's modes: "no" hands on each write at once,
// "line" and "full" keep a line until its end. It cannot be closed, as
// Lua's standard files; it has no position, as a pipe. Files opened with
// io.open, and io.stderr, are Lua's as they were.
#include <lua.hpp>

namespace base::script_output {

// For a state with Lua's base and io libraries opened; puts in place what
// of the two it finds. Throws std::bad_alloc when no stream can be made.
void install(lua_State* L);

}  // namespace base::script_output
