// pairs over a module or a class's static table: the names a read finds,
// with the values it gives (constants included), never the kit's own fields.
#include <gtest/gtest.h>

#include <string>

#include "lua/kit/lua_kit.h"
#include "tests/lua/kit/kit_test_support.h"

namespace {

// Lists "name=value" of pairs(t), sorted, functions as "function".
const char* const kListNames = R"(
function listNames(t)
    local names = {}
    for key, value in pairs(t) do
        names[#names + 1] = tostring(key) .. "=" .. (type(value) == "function" and "function" or tostring(value))
    end
    table.sort(names)
    return table.concat(names, " ")
end
)";

struct Walk {
    const char* table;
    const char* names;
};

const Walk kWalks[] = {
    // A module of constants alone.
    {"test.Flags", "HIGH=4 LOW=1"},
    // A class's static table: its statics and constants, not its constructor.
    {"test.Shape", "KIND=1 twice=function"},
    // A subclass's: what it reads through the class it extends too.
    {"test.Circle", "KIND=1 twice=function"},
    // Properties give what a read gives.
    {"test.Settings", "level=7 name=function"},
};

TEST(NameWalk, PairsGivesTheNamesAReadFindsWithTheirValues) {
    kit_test::KitState lua;
    auto module = LuaIntf::LuaBinding(lua.L()).beginModule("test");
    module.beginModule("Flags").addConstant("LOW", 1).addConstant("HIGH", 4).endModule();
    module.beginModule("Settings")
        .addPropertyReadOnly("level", [] { return 7; })
        .addFunction("name", [] { return 1; })
        .endModule();
    ASSERT_EQ(lua.run(kListNames), "");
    for (const Walk& walk : kWalks) {
        SCOPED_TRACE(walk.table);
        EXPECT_EQ(lua.eval(std::string("listNames(") + walk.table + ")"), walk.names);
    }
}

TEST(NameWalk, TheWholeModuleListsItsEntriesAndNoKitField) {
    kit_test::KitState lua;
    ASSERT_EQ(lua.run(kListNames), "");
    const std::string names = lua.eval("listNames(test)");
    EXPECT_NE(names.find("VERSION=3"), std::string::npos) << names;
    EXPECT_NE(names.find("Shape=table"), std::string::npos) << names;
    EXPECT_NE(names.find("int32=function"), std::string::npos) << names;
    EXPECT_EQ(names.find("__"), std::string::npos) << names;
}

TEST(NameWalk, ReadsAndTheRefusalOfNewFieldsStayAsTheyWere) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("test.VERSION, test.Shape.KIND, rawget(test, 'VERSION')"), "3 1 nil");
    EXPECT_NE(lua.run("test.VERSION = 4").find("is read-only"), std::string::npos);
    EXPECT_NE(lua.run("test.fresh = 4").find("is not found or not writable"), std::string::npos);
    EXPECT_EQ(lua.eval("next(test.Shape) ~= nil, test.VERSION"), "true 3");
}

}  // namespace
