#pragma once
// Headless script worlds for tests of Lua APIs: a real world (the core API
// entries and every registered binding class) without a window.
//
// Script tests, from a test folder's CMakeLists.txt:
//
//   vek_lua_script_tests(<target> SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/scripts
//                        [SOURCES extra.cpp ...] [BINDINGS lib ...] [REGISTER function ...]
//                        [DEPS lib ...])
//
// Every "*.lua" file of SCRIPTS is one CTest case "LuaScripts/Script.Runs/<name>".
// It runs with runFile in a world made by makeHeadlessWorld, whose module
// loader reads below SCRIPTS ("/x.lua" is SCRIPTS/x.lua). A script passes
// when it runs to its end and fails with its first error, so checks are
// plain `assert(...)`; the world adds
//   expect_error(fn, text)  -- fails unless fn() raises an error whose
//                           -- message contains text (a plain find).
//   extreme_integers        -- the integers where argument handling breaks
//                           -- first: the ends of the 64-bit, 32-bit and
//                           -- byte ranges, and the values around 0.
//   sweep_integers{name =, call =, arity =, check =, errors =}
//                           -- calls call(a) with every extreme integer (every
//                           -- pair a, b when arity is 2); a call returns and
//                           -- check(a, b, results...) judges it, or raises an
//                           -- error containing one of the texts in errors.
// The worlds receive lua_world's core API entries, what the registration
// functions of the BINDINGS libraries register and what the REGISTER
// functions (the test's own binding classes) add (test_world_bindings.h).
// SOURCES are compiled into the test (binding classes made for the test, for
// example).
//
// From C++: luaUnit::testing::makeHeadlessWorld(root) and runScript(root, file).
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "tests/support/test_world_bindings.h"

namespace luaUnit::testing {

// Reads scripts from files below `root`: absolute script paths only, no "..".
inline LuaContext::ModuleLoader folderLoader(std::string root) {
    return [root](const std::string& path, const std::string&, std::string* text) {
        if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos)
            return false;
        std::ifstream file(root + path, std::ios::binary);
        if (!file)
            return false;
        if (text) {
            std::ostringstream bytes;
            bytes << file.rdbuf();
            *text = bytes.str();
        }
        return true;
    };
}

inline constexpr const char* kScriptPrelude = R"(
function expect_error(fn, text)
    local ok, message = pcall(fn)
    if ok then error("expected an error containing '" .. text .. "', got none", 2) end
    if not tostring(message):find(text, 1, true) then
        error("expected an error containing '" .. text .. "', got '" .. tostring(message) .. "'", 2)
    end
end

extreme_integers = {
    math.mininteger, math.mininteger + 1, -4294967297, -4294967296, -2147483649, -2147483648, -2147483647,
    -65536, -257, -256, -2, -1, 0, 1, 2, 3, 255, 256, 257, 65535, 65536, 2147483647, 2147483648, 4294967295,
    4294967296, 4294967297, math.maxinteger - 1, math.maxinteger,
}

function sweep_integers(case)
    -- A one-argument sweep passes one argument: a trailing nil is an
    -- argument of its own to a function that counts them (math.random).
    local function try(a, ...)
        local b = ...
        local results = table.pack(pcall(case.call, a, ...))
        if results[1] then
            if case.check then case.check(a, b, table.unpack(results, 2, results.n)) end
            return
        end
        for _, text in ipairs(case.errors or {}) do
            if tostring(results[2]):find(text, 1, true) then return end
        end
        error(string.format("%s(%s, %s) raised %s", case.name, a, b, tostring(results[2])), 3)
    end
    for _, a in ipairs(extreme_integers) do
        if case.arity == 2 then
            for _, b in ipairs(extreme_integers) do try(a, b) end
        else
            try(a)
        end
    end
end
)";

inline std::shared_ptr<LuaContext> makeHeadlessWorld(const std::string& root, unsigned mask = kMainWorldMask) {
    useTestWorldBindings();
    auto world = LuaContext::create(true, mask);
    world->moduleLoader = folderLoader(root);
    world->runString(kScriptPrelude);
    lua_settop(world->state(), 0);
    return world;
}

// The "*.lua" files directly in `root`, sorted.
inline std::vector<std::string> listScripts(const std::string& root) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(root.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0)
                names.push_back(name);
        }
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The test-case name of a listed script: the file name without ".lua", with
// every character but letters and digits turned into "_".
inline std::string scriptCaseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.size() - 4);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// Runs one script in a new world: "" when it passed, else the failure.
inline std::string runScript(const std::string& root, const std::string& file) {
    try {
        auto world = makeHeadlessWorld(root);
        world->runFile("/" + file, false);
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace luaUnit::testing
