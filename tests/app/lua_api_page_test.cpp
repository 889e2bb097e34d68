// The Lua reference (docs/lua-api.md) is held to the worlds the host makes:
// every name a script of the main world or of a script thread's world can
// reach beyond plain Lua 5.4 has its row, every row names such a name, and
// each row's kind and worlds are what the worlds show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "lua/kit/lua_binding.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "lua_api_names.h"
#include "lua_api_table.h"
#include "lua_api_worlds.h"
#include "tests/support/manual_blocks.h"
#include "tests/support/source_dir.h"

namespace {

using lua_api_check::ReachedName;

// Holds the page and the Lua states against each other: names walked out of live worlds on one
// side, rows parsed from the page's text on the other. The first two tests check those two tools
// by themselves, the reader on a made-up page and the walk on a state built by hand, since the
// later comparisons rest on both. The fixture's tests then compare names, kinds, worlds, constant
// members and key codes, and run the page's examples. This helper puts each collected line on a
// row of its own in a failure message.
std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

TEST(LuaApiPageReader, ReadsTheNameTablesAndNamesTheRowsItCannotRead) {
    // Besides the faulty rows, the text holds three names that have to be passed over without a
    // fault: one in prose, one in a table with another heading, and one after the blank line that
    // ends the name table.
    const lua_api_check::PageTable page = lua_api_check::readApiPage(
        "Intro `not.a.row`.\n\n"
        "| Setting | Type |\n|---|---|\n| `other.table` | text |\n\n"
        "| Name | Kind | Worlds | Call → result | Errors |\n"
        "|---|---|---|---|---|\n"
        "| `oxy.log` | function | both | `(text)` | — |\n"
        "| `oxy.Actor:x` | property | main | number, `a \\| b` | — |\n"
        "| ` oxy.Sort:Keys ` | read-only | main | a list | — |\n"
        "| `oxy.twice` | function | main | `()` | |\n"
        "| `oxy.twice` | function | main | `()` | |\n"
        "| `oxy.where` | function | nowhere | `()` | |\n"
        "| `oxy.blank` | function | main | | |\n"
        "| **not a name** | | | | |\n"
        "| `oxy.short` | function | main |\n"
        "\n| `after.the.table` | function | main | `()` | |\n");
    // Only kind and worlds are kept, as a pair that the map can compare. A fault does not always
    // drop a row: `oxy.where` and `oxy.blank` are expected here although each counts as a fault,
    // while `oxy.short` is not.
    std::map<std::string, std::pair<std::string, std::string>> rows;
    for (const auto& [name, row] : page.rows)
        rows[name] = {row.kind, row.worlds};
    EXPECT_EQ(rows, (std::map<std::string, std::pair<std::string, std::string>>{
                        {"oxy.log", {"function", "both"}},
                        {"oxy.Actor:x", {"property", "main"}},
                        {"oxy.Sort:Keys", {"read-only", "main"}},
                        {"oxy.twice", {"function", "main"}},
                        {"oxy.where", {"function", "nowhere"}},
                        {"oxy.blank", {"function", "main"}}}));
    // the second oxy.twice, the worlds "nowhere", the blank call, the heading, the short row
    EXPECT_EQ(page.faults.size(), 5u) << listed(page.faults);
    EXPECT_EQ(lua_api_check::readApiPage("| Name | Kind | Worlds |\n|---|---|---|\n").faults.size(), 1u);
}

// Bound below in three ways over the same getter, so that the walk has to tell a method, a
// writable property and a read-only one apart.
struct Counter {
    int value = 0;
    int get() const { return value; }
    void set(int v) { value = v; }
};

TEST(LuaApiNameWalk, NamesEveryKindOfBindingAndLeavesOutPlainLua) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Static, so that the two lambdas of the property can use it without a capture.
    static int setting = 0;
    LuaIntf::LuaBinding(L)
        .beginModule("t")
        .addFunction("f", [] { return 1; })
        .addConstant("K", 3)
        .addProperty("p", [] { return setting; }, [](int v) { setting = v; })
        .beginModule("sub")
        .addFunction("g", [] { return 2; })
        .endModule()
        .beginModule("Modes")
        .addConstant("A", 1)
        .addConstant("B", 2)
        .endModule()
        .beginClass<Counter>("Counter")
        .addValueConstructor()
        .addStaticFunction("make", [] { return 4; })
        .addConstant("LIMIT", 9)
        .addFunction("get", &Counter::get)
        .addProperty("value", &Counter::get, &Counter::set)
        .addPropertyReadOnly("seen", &Counter::get)
        .endClass()
        .endModule();
    // Each line sets up a case for the walk. `zz.again` is a second path to `t.sub` and has to
    // come out as an alias. `only_required` can be reached through package.loaded alone, yet gets
    // its name. `made.Thing` draws its method from the registry entry of the same name. `guarded`
    // and `open` differ only in __newindex: the one that refuses writes counts as a module, the
    // one that passes them to rawset stays a table.
    ASSERT_EQ(luaL_dostring(L, R"(
        list = {10, "x"}
        holder = {f = function() end, n = 1, [1] = true}
        zz = {again = t.sub}
        function string.split() end
        math.random = function() return 4 end
        package.loaded.only_required = {h = function() end}
        package.loaded.again = t
        package.loaded.string = {shadow = function() end}
        debug.getregistry()["made.Thing"] = {__index = {use = function() end}}
        made = {Thing = setmetatable({}, {__call = function() end, __index = {LIMIT = 1}})}
        guarded = setmetatable({f = function() end}, {__newindex = function() error("refused") end})
        open = setmetatable({f = function() end}, {__newindex = rawset})
    )"), LUA_OK) << lua_tostring(L, -1);
    // `math.random` stays in the result although plain Lua has that name, because its function was
    // replaced and the signature no longer matches.
    std::map<std::string, std::string> kinds;
    for (const auto& [name, reached] : lua_api_check::hostNames(L, lua_api_check::plainLuaNames()))
        kinds[name] = reached.kind;
    // The state can go before the comparison, since the kinds were copied into strings of their
    // own.
    lua_close(L);
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{
                         {"t", "module"},
                         {"t.f", "function"},
                         {"t.K", "read-only"},
                         {"t.p", "property"},
                         {"t.sub", "module"},
                         {"t.sub.g", "function"},
                         {"t.Modes", "constants"},
                         {"zz", "table"},
                         {"zz.again", "alias"},
                         {"list", "constants"},
                         {"holder", "table"},
                         {"holder.f", "function"},
                         {"holder.n", "constant"},
                         {"holder[1]", "constant"},
                         {"t.Counter", "class"},
                         {"t.Counter.make", "function"},
                         {"t.Counter.LIMIT", "read-only"},
                         {"t.Counter:get", "method"},
                         {"t.Counter:value", "property"},
                         {"t.Counter:seen", "read-only"},
                         {"string.split", "function"},
                         {"math.random", "function"},
                         {"made", "table"},
                         {"made.Thing", "class"},
                         {"made.Thing.LIMIT", "read-only"},
                         {"made.Thing:use", "method"},
                         {"guarded", "module"},
                         {"guarded.f", "function"},
                         {"open", "table"},
                         {"open.f", "function"},
                         {"only_required", "table"},
                         {"only_required.h", "function"}}));
}

// The worlds as the host makes them (lua_api_worlds.h).
class LuaApiPage : public testing::Test, protected lua_api_check::HostWorlds {};

// A row of a table of constants that lists its members ("…; members: A, B")
// lists exactly the members the main world's table has.
TEST_F(LuaApiPage, AConstantsRowThatListsItsMembersListsThoseTheTableHas) {
    const lua_api_check::PageTable page = lua_api_check::readApiPage(lua_api_check::apiPageText());
    const std::string marker = "; members: ";
    int listing = 0;
    for (const auto& [name, reached] : mainWorldNames(lua_api_check::plainLuaNames())) {
        // A name without a row is skipped here; the test of all names and rows reports it.
        const auto row = page.rows.find(name);
        if (reached.kind != "constants" || row == page.rows.end())
            continue;
        const size_t at = row->second.call.find(marker);
        if (at == std::string::npos)
            continue;
        ++listing;
        std::set<std::string> listed;
        // The list runs from the marker to the end of the cell. "A, B" splits at the comma into
        // "A" and " B", and the leading space is dropped.
        std::stringstream list(row->second.call.substr(at + marker.size()));
        for (std::string member; std::getline(list, member, ',');)
            listed.insert(member.substr(member.find_first_not_of(' ')));
        // Compared as sets, so the page may list the members in an order of its own.
        EXPECT_EQ(listed, std::set<std::string>(reached.members.begin(), reached.members.end())) << name;
    }
    // Without this the test would pass with nothing compared, for instance after the marker's
    // wording changed on the page.
    EXPECT_GT(listing, 0);
}

// `worlds` holds "main", "thread" or "both", the same words the page's column uses, so the two can
// be compared as text.
struct WorldName {
    std::string kind;
    std::string worlds;
};

// VEK_LUA_API_NAMES=<file> writes every name with its kind and worlds there.
void writeNameList(const std::map<std::string, WorldName>& names) {
    const char* path = std::getenv("VEK_LUA_API_NAMES");
    if (!path)
        return;
    std::ofstream out(path);
    for (const auto& [name, at] : names)
        out << name << '\t' << at.kind << '\t' << at.worlds << '\n';
}

TEST_F(LuaApiPage, EveryNameOfTheWorldsHasItsRowAndEveryRowItsName) {
    const std::map<std::string, ReachedName> plain = lua_api_check::plainLuaNames();
    const std::map<std::string, ReachedName> inMain = mainWorldNames(plain);
    const std::map<std::string, ReachedName> inThread = threadWorldNames(plain);
    std::map<std::string, WorldName> names;
    // A name that both worlds have takes its kind from the main world; the second loop adds just
    // the names that the main world lacks.
    for (const auto& [name, reached] : inMain)
        names[name] = {reached.kind, inThread.count(name) ? "both" : "main"};
    for (const auto& [name, reached] : inThread)
        if (!inMain.count(name))
            names[name] = {reached.kind, "thread"};
    // Written before any check, so the list is there to work from even when the page turns out to
    // be wrong.
    writeNameList(names);

    const lua_api_check::PageTable page = lua_api_check::readApiPage(lua_api_check::apiPageText());
    EXPECT_TRUE(page.faults.empty()) << "docs/lua-api.md:" << listed(page.faults);

    // Differences are gathered first and reported together, so one run shows every row that needs
    // work.
    std::vector<std::string> missing, unknown, wrong;
    for (const auto& [name, at] : names) {
        const auto row = page.rows.find(name);
        if (row == page.rows.end())
            missing.push_back("`" + name + "` " + at.kind + ", " + at.worlds);
        else if (row->second.kind != at.kind || row->second.worlds != at.worlds)
            wrong.push_back("`" + name + "` says " + row->second.kind + ", " + row->second.worlds + "; it is " +
                            at.kind + ", " + at.worlds);
    }
    // The opposite direction: a row left behind after its name was removed from the worlds shows
    // up here.
    for (const auto& [name, row] : page.rows)
        if (!names.count(name))
            unknown.push_back("`" + name + "`");
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << names.size()
                                 << " names without their row in docs/lua-api.md:" << listed(missing);
    EXPECT_TRUE(unknown.empty()) << "rows of docs/lua-api.md for names no world has:" << listed(unknown);
    EXPECT_TRUE(wrong.empty()) << "rows of docs/lua-api.md whose kind or worlds differ:" << listed(wrong);
}

// Each group's example runs in a main world of its own.
TEST_F(LuaApiPage, TheExamplesOfTheGroupsRun) {
    for (const char* name : {"scene", "particles", "events", "resources", "text", "accounting", "links", "devices", "data", "imgui", "utilities"}) {
        SCOPED_TRACE(name);
        // Made anew for each example, so globals that one example sets cannot help or disturb the
        // next.
        luaUnit::LuaContext world(true);
        world.init(luaUnit::kMainWorldMask, registry);
        const std::string block = test_support::manualBlock("lua-api.md", name);
        // Caught inside the loop, so that one failing example is reported by name and the others
        // still run.
        try {
            world.runString(block);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the example " << name << " of docs/lua-api.md fails: " << error.what();
        }
    }
}

// The page lists every name of oxy.KeyScanCode with its code, as the
// table of a main world holds them: a key or button added to the terminal
// or renamed has to be listed.
TEST_F(LuaApiPage, ListsEveryNameOfTheKeyScanCodesWithItsCode) {
    std::map<std::string, lua_Integer> listed;
    // The block is read as pairs of words split at white space, a name and then its code.
    std::istringstream words(test_support::manualBlock("lua-api.md", "key-scan-codes"));
    for (std::string name; words >> name;) {
        lua_Integer code = 0;
        // Stops the test, because after a word that is not a number the names and codes would no
        // longer pair up.
        ASSERT_TRUE(words >> code) << "no code after " << name;
        // emplace keeps the first code and returns false for a repeated name, which would
        // otherwise go unnoticed in the map.
        EXPECT_TRUE(listed.emplace(name, code).second) << name << " is listed twice";
    }
    luaUnit::LuaContext world(true);
    world.init(luaUnit::kMainWorldMask, registry);
    lua_State* L = world.state();
    std::map<std::string, lua_Integer> table;
    lua_getglobal(L, "oxy");
    ASSERT_EQ(lua_getfield(L, -1, "KeyScanCode"), LUA_TTABLE);
    // lua_next needs the previous key on top of the stack, so each round pops the value alone. The
    // keys must be strings: lua_tostring changes a number key in place, which would confuse the
    // next lua_next.
    for (lua_pushnil(L); lua_next(L, -2) != 0; lua_pop(L, 1))
        table[lua_tostring(L, -2)] = lua_tointeger(L, -1);
    lua_pop(L, 2);
    EXPECT_EQ(listed, table);
}

// The row of oxy.Ease writes out every name of the table with its value
// ("`outCubic` 7"), so that no name has to be worked out from a pattern.
TEST_F(LuaApiPage, TheEaseRowListsEveryNameOfTheTableWithItsValue) {
    const lua_api_check::PageTable page = lua_api_check::readApiPage(lua_api_check::apiPageText());
    const auto row = page.rows.find("oxy.Ease");
    // Has to stop the test, since the row is dereferenced below.
    ASSERT_NE(row, page.rows.end());
    std::map<std::string, lua_Integer> listed;
    // For "`outCubic` 7" the first group is outCubic and the second is 7; other text in the cell
    // is passed over.
    const std::regex named("`(\\w+)` (\\d+)");
    for (std::sregex_iterator at(row->second.call.begin(), row->second.call.end(), named), end; at != end; ++at)
        EXPECT_TRUE(listed.emplace((*at)[1], std::stoll((*at)[2])).second) << (*at)[1] << " is listed twice";
    luaUnit::LuaContext world(true);
    world.init(luaUnit::kMainWorldMask, registry);
    lua_State* L = world.state();
    std::map<std::string, lua_Integer> table;
    // As a script walks it, with pairs.
    ASSERT_EQ(luaL_dostring(L, "local t = {} for name, value in pairs(oxy.Ease) do t[name] = value end return t"), LUA_OK)
        << lua_tostring(L, -1);
    // lua_next ignores metamethods such as __pairs, so it walks the plain copy that the chunk
    // returned and not oxy.Ease itself.
    for (lua_pushnil(L); lua_next(L, -2) != 0; lua_pop(L, 1))
        table[lua_tostring(L, -2)] = lua_tointeger(L, -1);
    lua_pop(L, 1);
    // Equal maps mean that no name is missing from the row, none is left over and each value
    // agrees.
    EXPECT_EQ(listed, table);
}

}  // namespace
