#include "tools/game_bundle/game_scripts.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "base/script_text.h"
#include "tools/bundle_writer/bundle_writer.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {
namespace {

// A string constant of a script: where it begins and its bytes in the text,
// its quotes or brackets included.
struct StringConstant {
    size_t line = 0;
    size_t bytes = 0;
};

// The longest string constant of a script that compiles: quoted strings
// with their escapes, long brackets ("[==[ ... ]==]"), comments skipped.
StringConstant longestStringConstant(std::string_view code) {
    StringConstant longest;
    size_t line = 1;
    // The level of a long bracket opening at `at` ("[", "=" n times, "["), or -1.
    const auto levelAt = [&](size_t at) {
        size_t i = at + 1;
        while (i < code.size() && code[i] == '=')
            ++i;
        return i < code.size() && code[i] == '[' ? int(i - at - 1) : -1;
    };
    // Past the long bracket of that level opening at `at`, counting its lines.
    const auto pastLong = [&](size_t at, int level) {
        const std::string close = "]" + std::string(size_t(level), '=') + "]";
        const size_t found = code.find(close, at + size_t(level) + 2);
        const size_t end = found == std::string_view::npos ? code.size() : found + close.size();
        for (size_t i = at; i < end; ++i)
            line += code[i] == '\n' ? 1 : 0;
        return end;
    };
    const auto note = [&](size_t from, size_t to, size_t at) {
        if (to - from > longest.bytes)
            longest = StringConstant{at, to - from};
    };
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        const size_t from = i, at = line;
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '-' && i + 1 < code.size() && code[i + 1] == '-') {
            i += 2;
            const int level = i < code.size() && code[i] == '[' ? levelAt(i) : -1;
            if (level >= 0)
                i = pastLong(i, level);
            else
                while (i < code.size() && code[i] != '\n')
                    ++i;
        } else if (c == '"' || c == '\'') {
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] != '\\' || i + 1 >= code.size())
                    continue;
                ++i;
                // "\" before a line end, and "\z" before white space, go on over lines.
                if (code[i] == 'z')
                    while (i + 1 < code.size() && std::isspace(static_cast<unsigned char>(code[i + 1])))
                        line += code[++i] == '\n' ? 1 : 0;
                else if (code[i] == '\n')
                    ++line;
            }
            i = std::min(i + 1, code.size());
            note(from, i, at);
        } else if (const int level = c == '[' ? levelAt(i) : -1; level >= 0) {
            i = pastLong(i, level);
            note(from, i, at);
        } else {
            ++i;
        }
    }
    return longest;
}

}  // namespace

void addScript(GameFolder& folder, const std::string& path) {
    const std::string text = folder.read(path);
    // What the terminal hands Lua: the text after a byte-order mark, a "#"
    // first line read as empty.
    const std::string_view code = base::compiledPartOf(text);
    const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
    if (!state)
        throw std::runtime_error("no Lua state to compile the script in");
    // Text only, as the bundle holds scripts; the chunk named by its path.
    if (luaL_loadbufferx(state.get(), code.data(), code.size(), ("@/" + path).c_str(), "t") != LUA_OK)
        throw std::runtime_error(std::string("not a Lua script: ") + lua_tostring(state.get(), -1));
    try {
        folder.addScript(path, text);
    } catch (const std::runtime_error& e) {
        // Too long: modules help unless one string constant is too long by
        // itself, which is then cut into pieces that modules return.
        constexpr size_t kLongest = bundle_writer::ByteWriter::kMaxCount;
        constexpr size_t kReturn = sizeof "return " - 1;
        const StringConstant constant = text.size() > kLongest ? longestStringConstant(code) : StringConstant{};
        if (constant.bytes + kReturn <= kLongest)
            throw;
        throw std::runtime_error(std::string(e.what()) + "; its string constant at line " +
                                 std::to_string(constant.line) + " alone is " + std::to_string(constant.bytes) +
                                 " bytes: cut it into pieces that modules of their own return, and join them where "
                                 "it is used (require(\"part1\") .. require(\"part2\"))");
    }
}

}  // namespace game_bundle
