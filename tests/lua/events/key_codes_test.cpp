// oxy.KeyScanCode against the SDL scan-code header installed on this
// machine: every keyboard row is SDL's, and the cabinet rows are the rest.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>

#include "engine/platform/key_codes.h"
#include "tests/lua/events/world_helpers.h"

namespace {

// The header's text without its comments: SDL keeps some codes there.
std::string withoutComments(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            const size_t close = text.find("*/", i + 2);
            if (close == std::string::npos)
                break;
            // This is the closing slash; the loop's ++i then steps past it.
            i = close + 1;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// SDL's scan codes as the header declares them: "SDL_SCANCODE_<name> = <number>".
std::map<std::string, int> sdlScanCodes() {
    // If the file cannot be opened the text stays empty and so does the map, which the size check
    // in the test then reports.
    std::ifstream file("/usr/include/SDL2/SDL_scancode.h");
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = withoutComments(text.str());
    const std::string prefix = "SDL_SCANCODE_";
    std::map<std::string, int> codes;
    // Each mention of the prefix is tried: "SDL_SCANCODE_A = 4," stores A as 4, while a mention
    // with no "=" after the name is skipped.
    for (size_t at = source.find(prefix); at != std::string::npos; at = source.find(prefix, at + 1)) {
        size_t i = at + prefix.size();
        std::string name;
        while (i < source.size() && (std::isupper(static_cast<unsigned char>(source[i])) ||
                                     std::isdigit(static_cast<unsigned char>(source[i])) || source[i] == '_'))
            name += source[i++];
        while (i < source.size() && source[i] == ' ')
            ++i;
        if (i >= source.size() || source[i] != '=')
            continue;
        ++i;
        while (i < source.size() && source[i] == ' ')
            ++i;
        std::string digits;
        while (i < source.size() && std::isdigit(static_cast<unsigned char>(source[i])))
            digits += source[i++];
        // The check for digits also keeps std::stoi from throwing on an empty string, when the
        // value is not a plain number.
        if (!name.empty() && !digits.empty())
            codes[name] = std::stoi(digits);
    }
    return codes;
}

// Reads pairs split by whitespace and stops at the first one that does not parse, so names must
// not contain spaces.
std::map<std::string, int> tableOf(const std::string& luaList) {
    std::map<std::string, int> result;
    std::istringstream lines(luaList);
    std::string name;
    int code = 0;
    while (lines >> name >> code)
        result[name] = code;
    return result;
}

TEST(KeyScanCodes, KeyboardRowsAreSdlsUpToApp2AndCabinetRowsTheRest) {
    const std::map<std::string, int> sdl = sdlScanCodes();
    ASSERT_GT(sdl.size(), 200u) << "SDL_scancode.h not readable";

    auto world = events_test::makeWorld();
    const std::string listed = events_test::eval(
        *world, "local t = {} for k, v in pairs(oxy.KeyScanCode) do t[#t + 1] = k .. ' ' .. v end "
                "return table.concat(t, '\\n')");
    const std::map<std::string, int> table = tableOf(listed);
    // 278 is the 241 keyboard rows plus the 37 cabinet rows counted below.
    ASSERT_EQ(table.size(), 278u);

    int keyboard = 0;
    int cabinet = 0;
    std::set<int> values;
    for (const auto& [name, code] : table) {
        // A set drops repeats, so two names with the same code would leave it smaller than the
        // table.
        values.insert(code);
        if (code < 512) {
            ++keyboard;
            auto it = sdl.find(name);
            ASSERT_NE(it, sdl.end()) << name << " is not an SDL scan code";
            EXPECT_EQ(it->second, code) << name;
            EXPECT_LE(code, 284) << name;
        } else {
            ++cabinet;
            // The two ranges span 12 + 26 = 38 codes, yet there are 37 rows: 1636 has none, as the
            // last loop checks.
            EXPECT_TRUE((code >= 1513 && code <= 1524) || (code >= 1613 && code <= 1638)) << name;
            // With position 0, rfind can match only at the start, which makes this a prefix test.
            EXPECT_EQ(name.rfind("ZGB", 0), 0u) << name;
        }
    }
    EXPECT_EQ(keyboard, 241);
    EXPECT_EQ(cabinet, 37);
    EXPECT_EQ(values.size(), 278u) << "two names share a code";

    // Every SDL scan code up to APP2 has its row; none of 130 to 132 (commented out in SDL).
    for (const auto& [name, code] : sdl) {
        if (code <= 284) {
            EXPECT_EQ(table.count(name), 1u) << name;
        }
    }
    for (int code : {130, 131, 132, 1636})
        EXPECT_EQ(values.count(code), 0u) << code;
}

TEST(KeyScanCodes, NativeTableIsInAscendingCodeOrder) {
    // Compares neighbours strictly, so equal codes fail as well as codes out of order.
    for (std::size_t i = 1; i < engine::platform::kKeyCodeCount; ++i)
        EXPECT_LT(engine::platform::kKeyCodeNames[i - 1].code, engine::platform::kKeyCodeNames[i].code)
            << engine::platform::kKeyCodeNames[i].name;
}

}  // namespace
