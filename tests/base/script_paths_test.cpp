#include "base/script_paths.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using luaUnit::absolutePath;
using luaUnit::resolvePath;
using luaUnit::splitPath;

// What a path operation gave: its text, or the type and text of its error.
struct Outcome {
    std::string text;
    std::string error;  // "" on success, else "logic: <what>" or "invalid: <what>"
};

template <class Operation>
Outcome outcomeOf(Operation operation) {
    try {
        return {operation(), ""};
    } catch (const std::invalid_argument& e) {
        return {"", std::string("invalid: ") + e.what()};
    } catch (const std::logic_error& e) {
        return {"", std::string("logic: ") + e.what()};
    }
}

const std::string kBadPath = "logic: bad path";

TEST(SplitPath, KeepsEverySegmentEmptyOnesIncluded) {
    struct Case {
        std::string path;
        std::vector<std::string> segments;
    };
    const Case cases[] = {
        {"a//b/", {"a", "", "b", ""}},
        {"", {""}},
        {"/", {"", ""}},
        {"/a", {"", "a"}},
        {"abc", {"abc"}},
        {"./..", {".", ".."}},
        {std::string("x\0y/z", 5), {std::string("x\0y", 3), "z"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitPath(std::string_view(c.path)), c.segments) << '"' << c.path << '"';
    EXPECT_EQ(splitPath("a/b"), (std::vector<std::string>{"a", "b"}));
}

TEST(SplitPath, RefusesANullText) {
    EXPECT_THROW(splitPath(static_cast<const char*>(nullptr)), std::invalid_argument);
}

// A Lua state whose scripts call `resolve(path, leadingSlash, framesToSkip)`,
// which runs resolvePath on the state's own call stack.
class ScriptStack : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_register(L, "resolve", &ScriptStack::resolveFromLua);
    }
    void TearDown() override { lua_close(L); }

    // Loads `source` under the chunk name `chunkName` and runs it; gives its
    // first result as text (or the Lua error message).
    std::string run(const std::string& chunkName, const std::string& source) {
        const int base = lua_gettop(L);
        if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != LUA_OK ||
            lua_pcall(L, 0, 1, 0) != LUA_OK) {
            std::string message = lua_tostring(L, -1);
            lua_settop(L, base);
            return "error: " + message;
        }
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, base);
        return result;
    }

    static int resolveFromLua(lua_State* state) {
        const std::string path = luaL_checkstring(state, 1);
        const bool leadingSlash = lua_toboolean(state, 2);
        const int skip = int(luaL_optinteger(state, 3, 0));
        std::string failure;
        try {
            const std::string resolved = resolvePath(state, path, leadingSlash, skip);
            lua_pushlstring(state, resolved.data(), resolved.size());
            return 1;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Raised outside the handler, since a Lua error unwinds through here;
        // the message is exactly the exception's text, without a location.
        lua_pushlstring(state, failure.data(), failure.size());
        return lua_error(state);
    }

    lua_State* L = nullptr;
};

TEST_F(ScriptStack, ResolvesAgainstTheFolderOfTheScriptOnTheStack) {
    // Results go through a local: "return f()" would be a tail call, which
    // replaces the caller's frame on the stack.
    ASSERT_EQ(run("/lib/util.lua", "function util_resolve(p, lead, skip) local r = resolve(p, lead, skip) return r end"),
              "");
    ASSERT_EQ(run("/games/poker/main.lua",
                  "function poker_resolve(p, lead, skip) local r = util_resolve(p, lead, skip) return r end\n"
                  "function poker_via_pcall(p, lead, skip)\n"
                  "  local ok, r = pcall(util_resolve, p, lead, skip)\n"
                  "  return r\n"
                  "end"),
              "");
    ASSERT_EQ(run("\\win\\games\\slot.lua", "function win_resolve(p, lead) local r = resolve(p, lead, 0) return r end"),
              "");
    ASSERT_EQ(run("loose.lua", "function loose_resolve(p, lead) local r = resolve(p, lead, 0) return r end"), "");

    struct Case {
        const char* call;
        std::string expected;
    };
    const Case cases[] = {
        {"util_resolve('img/a.png', true, 0)", "/lib/img/a.png"},
        {"util_resolve('img/a.png', false, 0)", "lib/img/a.png"},
        // The nearest Lua frame is the one that calls resolve.
        {"poker_resolve('img/a.png', true, 0)", "/lib/img/a.png"},
        {"poker_resolve('img/a.png', true, 1)", "/games/poker/img/a.png"},
        {"poker_resolve('../cards/x.png', true, 1)", "/games/cards/x.png"},
        // Frame 2 is the test chunk itself, loaded under the name "/t/caller.lua".
        {"poker_resolve('img/a.png', true, 2)", "/t/img/a.png"},
        // Beyond the last Lua frame a relative path stays as it is.
        {"poker_resolve('img/a.png', true, 3)", "/img/a.png"},
        {"poker_resolve('img/a.png', false, 9)", "img/a.png"},
        // The C frame of pcall between the two scripts does not count.
        {"poker_via_pcall('img/a.png', true, 1)", "/games/poker/img/a.png"},
        {"win_resolve('img\\\\a.png', true)", "/win/games/img/a.png"},
        // A chunk name without a folder lies in the root.
        {"loose_resolve('a.png', true)", "/a.png"},
        {"util_resolve('/abs/./p//q/../r', true, 0)", "/abs/p/r"},
        {"util_resolve('/abs/x', false, 0)", "abs/x"},
        {"poker_resolve('../../../x', true, 1)", "error: bad path"},
        {"util_resolve('../..', true, 0)", "error: bad path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run("/t/caller.lua", std::string("local r = ") + c.call + " return r"), c.expected) << c.call;
}

TEST_F(ScriptStack, AMainChunkCountsAsAScript) {
    EXPECT_EQ(run("/x/y.lua", "local r = resolve('img/a.png', true, 0) return r"), "/x/img/a.png");
    EXPECT_EQ(run("/x/y.lua", "local r = resolve('z', false) return r"), "x/z");
    // A chunk run from a text has the empty name: the root.
    EXPECT_EQ(run("", "local r = resolve('a/b', true, 0) return r"), "/a/b");
}

TEST_F(ScriptStack, AChunkThatIsNoFileLiesInTheRootWhateverItsNameHolds) {
    // load(text) names the chunk by its text, whose "/" are no folders.
    const std::string text = "-- and/or\nlocal r = resolve('m.lua', true, 0) return r";
    EXPECT_EQ(run(text, text), "/m.lua");
    EXPECT_EQ(run("=games/poker", "local r = resolve('m.lua', true, 0) return r"), "/m.lua");
    EXPECT_EQ(run("a name/of the loader's", "local r = resolve('m.lua', false, 0) return r"), "m.lua");
}

TEST_F(ScriptStack, AFileThatLuaReadItselfLiesInTheFolderOfItsName) {
    // dofile and loadfile name a chunk "@" and the file's name.
    EXPECT_EQ(run("@sub/a.lua", "local r = resolve('b.lua', true, 0) return r"), "/sub/b.lua");
    EXPECT_EQ(run("@./sub/a.lua", "local r = resolve('../b.lua', true, 0) return r"), "/b.lua");
    EXPECT_EQ(run("@a.lua", "local r = resolve('b.lua', true, 0) return r"), "/b.lua");
}

TEST_F(ScriptStack, ANegativeFrameCountIsAnError) {
    EXPECT_THROW(resolvePath(L, "a", true, -1), std::invalid_argument);
}

TEST_F(ScriptStack, WithoutScriptsOnTheStackOnlyNormalises) {
    struct Case {
        std::string path;
        bool leadingSlash;
        std::string expected;  // or kBadPath
    };
    const Case cases[] = {
        {"/a/./b//c/../d", true, "/a/b/d"},
        {"/a/./b//c/../d", false, "a/b/d"},
        {"a/..", true, "/"},
        {"a/..", false, ""},
        {"", true, "/"},
        {"", false, ""},
        {"img/x.png", false, "img/x.png"},
        {"img/x.png", true, "/img/x.png"},
        {"a\\b", false, "a/b"},
        {"\\a\\..\\b", true, "/b"},
        {"a/./../b", false, "b"},
        {"a/b/c/../../d", false, "a/d"},
        {"//a///b//", true, "/a/b"},
        {"a/b/../c/./", true, "/a/c"},
        {"/a/../../b", true, kBadPath},
        {"..", false, kBadPath},
        {"a/b/../../..", true, kBadPath},
        {"../a/b", true, kBadPath},
        // Bytes after a NUL are part of the path, not cut off.
        {std::string("x\0y/../z", 8), false, "z"},
    };
    for (const Case& c : cases) {
        const Outcome o = outcomeOf([&] { return resolvePath(L, c.path, c.leadingSlash, 0); });
        EXPECT_EQ(o.error.empty() ? o.text : o.error, c.expected) << '"' << c.path << "\" " << c.leadingSlash;
    }
    EXPECT_EQ(resolvePath(nullptr, "a/./b", true, 0), "/a/b");
}

TEST(AbsolutePath, ResolvesAgainstTheFolderOfTheBaseFile) {
    struct Case {
        std::string base;
        std::string path;
        std::string expected;  // the text, kBadPath or the invalid-argument text
    };
    const Case cases[] = {
        {"/srv/app/main.lua", "../lib/x", "/srv/lib/x"},
        {"/srv/app/main.lua", "server", "/srv/app/server"},
        {"/srv/app/main.lua", "./a/./b", "/srv/app/a/b"},
        {"/srv/app/main.lua", "", "/srv/app"},
        {"/main.lua", "x", "/x"},
        {"\\srv\\app\\main.lua", "b\\c", "/srv/app/b/c"},
        // An absolute path ignores the base, even one that is not absolute.
        {"main.lua", "/abs/./p", "/abs/p"},
        {"", "\\abs\\q", "/abs/q"},
        {"/srv/main.lua", "/a/../b", "/b"},
        {"/srv/main.lua", "../../x", kBadPath},
        {"/main.lua", "../x", kBadPath},
        {"main.lua", "x", "invalid: \"main.lua\" not absolute path"},
        {"", "x", "invalid: \"\" not absolute path"},
        {"srv\\main.lua", "x", "invalid: \"srv/main.lua\" not absolute path"},
    };
    for (const Case& c : cases) {
        const Outcome o = outcomeOf([&] { return absolutePath(c.base, c.path); });
        EXPECT_EQ(o.error.empty() ? o.text : o.error, c.expected) << '"' << c.base << "\" + \"" << c.path << '"';
    }
}

}  // namespace
