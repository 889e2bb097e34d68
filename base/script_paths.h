#pragma once
// Paths written in scripts: "/"-separated, a backslash counts as "/", an
// absolute path begins with "/". "." and empty segments carry no meaning and
// ".." removes the segment before it; climbing above the first segment is
// refused with std::logic_error("bad path").
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace luaUnit {

// Every text between two "/" and the text after the last one, empty ones
// included: "a//b/" gives a, "", b, "" and "" gives one empty segment.
// A null text is refused with std::invalid_argument. The view form keeps
// bytes after a NUL, so that a Lua string is split as a whole.
std::vector<std::string> splitPath(const char* path);
std::vector<std::string> splitPath(std::string_view path);

// Folds ".", ".." and empty segments and joins the rest with "/".
// Throws std::logic_error("bad path") when ".." climbs above the first segment.
std::string normalizeSegments(const std::vector<std::string>& segments);

// Makes `path` absolute against the folder of a Lua script on the call stack
// of `L`: C frames are passed over, `framesToSkip` Lua frames (functions or
// main chunks) are skipped, and the chunk name of the next one gives the
// folder: a path ("/a/b.lua", as the host names its scripts) or "@" and a
// file's name (dofile, loadfile). Any other chunk is no file and lies in the
// root: one named "=name", or by its own text (load(text)), whatever "/" the
// text holds. Without such a frame a relative path stays relative. The result is
// normalised and starts with "/" when `leadingSlash` is set.
// A negative `framesToSkip` is refused with std::invalid_argument.
std::string resolvePath(lua_State* L, const std::string& path, bool leadingSlash = false, int framesToSkip = 0);

// Makes `path` absolute against the folder of the file `base`; the result
// always starts with "/". A relative path needs an absolute base, else
// std::invalid_argument with the text "\"<base>\" not absolute path".
std::string absolutePath(const std::string& base, const std::string& path);

}  // namespace luaUnit
