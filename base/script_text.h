#pragma once
// The part of a script's text that Lua compiles, as Lua's own file loader
// takes it: a leading UTF-8 byte-order mark is dropped, and a first line
// that begins with "#" (a Unix "#!" line) is read as an empty line, so that
// a script runnable from a shell compiles and keeps its line numbers.
#include <string_view>

namespace base {

// A view into `text`: after its byte-order mark, from the line feed that
// ends a "#" first line (or empty when that line is the whole text).
std::string_view compiledPartOf(std::string_view text);

}  // namespace base
