#pragma once
// The host's additions to the standard tables: string.split,
// string.replace and its own math.random over the shared generator.
//
// string.split(text, separator [, mode]): the pieces between the
// occurrences of separator, left to right. mode nil or false keeps every
// piece; true drops empty pieces except the one after the last occurrence;
// a function is called with each piece in order instead of storing it (an
// error it raises comes back with Lua's traceback appended). An empty text
// gives an empty table; an empty separator gives the whole text as its one
// piece.
#include <string>
#include <string_view>
#include <vector>

namespace luaUnit {
class LuaContext;
}

namespace lua::core {

// The pieces of text between occurrences of separator; an empty separator
// gives the whole text as one piece, an empty text no piece at all.
std::vector<std::string_view> splitPieces(std::string_view text, std::string_view separator);

// Every occurrence of pattern (plain bytes) replaced, left to right without
// overlap; an empty pattern leaves the text unchanged.
std::string replacePlain(std::string_view text, std::string_view pattern, std::string_view replacement);

void installStringAndMath(luaUnit::LuaContext& context);

}  // namespace lua::core
