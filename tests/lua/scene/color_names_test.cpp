// The named-colour table against an independent list of the CSS colour
// keywords, with the table's own differences: no "grey" spellings and
// darkseagreen with blue 139. Checked in the table and through oxy.Color.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "lua/scene/color_lua.h"
#include "tests/support/lua_script_test.h"

namespace {

// Reads the colour list from a Python script, adjusts it to the table's known differences and
// compares the result with the engine's table and with what Lua scripts get. Values are kept as
// 0xRRGGBBAA throughout, with alpha 0xFF added while reading. A script that can't run yields an
// empty or short map, which both tests catch by requiring 140 entries first.
std::map<std::string, uint32_t> cssColors() {
    const std::string command = std::string("/usr/bin/python3 ") + VEK_SCENE_TEST_DIR + "/css_color_names.py";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::map<std::string, uint32_t> colors;
    if (!pipe)
        return colors;
    char name[64];
    unsigned rgb = 0;
    // The width 63 leaves room for the terminator in name. Reading ends at the end of the output
    // or at the first line that doesn't fit; a line "red ff0000" is stored as 0xFF0000FF.
    while (std::fscanf(pipe.get(), "%63s %x", name, &rgb) == 2)
        colors[name] = (rgb << 8) | 0xFFu;
    return colors;
}

std::map<std::string, uint32_t> expectedTable() {
    std::map<std::string, uint32_t> expected = cssColors();
    for (const char* grey : {"darkgrey", "darkslategrey", "dimgrey", "grey", "lightgrey", "lightslategrey", "slategrey"})
        expected.erase(grey);
    // Erasing a missing key does nothing, so the source list may include this name or not.
    expected.erase("rebeccapurple");
    // Without the check, operator[] would insert the colour into a list that lacks it and hide the
    // gap from the size test.
    if (expected.count("darkseagreen"))
        expected["darkseagreen"] = 0x8FBC8BFF;
    return expected;
}

TEST(NamedColors, MatchTheCssKeywordsWithTheTablesOwnDifferences) {
    const auto expected = expectedTable();
    ASSERT_EQ(expected.size(), 140u) << "the independent list could not be read (python3-webcolors)";
    const auto& table = engine::namedColors();
    EXPECT_EQ(table.size(), 140u);
    // With equal sizes, finding every expected name also proves that the table has no extra ones.
    for (const auto& [name, value] : expected) {
        const auto found = table.find(name);
        ASSERT_NE(found, table.end()) << name;
        EXPECT_EQ(found->second, value) << name;
    }
    for (const char* absent : {"grey", "lightslategrey", "rebeccapurple"})
        EXPECT_EQ(table.count(absent), 0u) << absent;
}

TEST(NamedColors, ReachScriptsThroughTheColourClassInAnyCase) {
    const auto expected = expectedTable();
    ASSERT_EQ(expected.size(), 140u);
    auto world = luaUnit::testing::makeHeadlessWorld(VEK_SCENE_TEST_DIR);
    lua_State* L = world->state();
    for (const auto& [name, value] : expected) {
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& form : {name, upper}) {
            const std::string chunk = "return oxy.Color('" + form + "'):getRGBA()";
            ASSERT_EQ(luaL_dostring(L, chunk.c_str()), LUA_OK) << lua_tostring(L, -1);
            const uint32_t word = static_cast<uint32_t>(lua_tointeger(L, -1));
            // Each chunk leaves one result; popping it keeps the stack level over all 280 chunks.
            lua_pop(L, 1);
            // getRGBA is 0xAABBGGRR; the table holds 0xRRGGBBAA.
            EXPECT_EQ(engine::Color::fromVertexWord(word).rgba(), value) << form;
        }
    }
}

}  // namespace
