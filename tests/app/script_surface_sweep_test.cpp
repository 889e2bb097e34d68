// The sweep of the whole script surface in the real terminal: every name
// the main world and a script thread's world register (beyond plain Lua's
// own library) is called with hostile values (nil, the ends of the number
// ranges, NaN, infinities, empty, zero-byte, invalid UTF-8 and 1 MiB texts,
// plain, raising and 10,000-deep tables, functions, coroutines, an object of
// another class, and seeded combinations of them), each method also with
// wrong selves, each property read and assigned each value; the ImGui names
// inside the frames of an oxy.ImGuiActor. The names come from walking the
// worlds, so a name added later is swept without being listed here.
//
// The terminal must come through it all: no abort, signal, sanitizer
// report, hang, resident size over the bound, rebuilt world, nor an error
// text that is a C++ library's own; and an argument a call refuses is
// refused in Lua's own form, with the caller's place. Each world writes every call to its log
// before making it, so a call that ends the process is the log's last line.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/lua_api_names.h"
#include "tests/app/lua_api_worlds.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// Calls left out by design: what they do is their purpose, and it would end
// or stop the sweep itself.
struct LeftOut {
    const char* name;
    const char* reason;
};
const std::vector<LeftOut> kLeftOut = {
    {"os.exit", "ends the process"},
    {"oxy.Run", "switches the terminal to another configuration's world, or ends the process (\"_exit\")"},
    {"oxy.requestQuit", "ends the terminal"},
    {"oxy.sleep", "sleeps the calling world's thread for the time given (2^31 ms and more)"},
    {"oxy.HostProcess", "starts a host process running the text given as a command line"},
    {"oxy.osExecute", "starts the desktop's opener, a host process, on the text given"},
    {"oxy.sdl.showMessageBox", "a modal message box waits for a person to press a button"},
    {"oxy.sdl.showSimpleMessageBox", "a modal message box waits for a person to press a button"},
    {"debug.setmetatable", "changes the metatable of a whole type, the strings' the sweep itself reads with"},
    {"debug.setlocal", "changes the locals of the sweep's own frames"},
    {"debug.setupvalue", "changes the upvalues of the sweep's own functions"},
    {"loadfile", "without a file name reads the terminal's standard input, which waits"},
    {"dofile", "without a file name reads the terminal's standard input, which waits"},
};

// Calls made after all others, with the reason: their effect is global and
// would stop or slow the frames the rest of the sweep runs in.
const std::vector<LeftOut> kCalledLast = {
    {"oxy.sdl.*Window*", "minimising, hiding or resizing the window stops or slows the frames"},
    {"oxy.toggleFullscreen", "a change of the window's size"},
};

// Calls whose refusal names what was expected in a text of their own, with
// the reason: what they refuse is no argument but what a function the
// script handed over returned, which Lua's argument error cannot name.
const std::vector<LeftOut> kOwnForm = {
    {"qm_game.deck_t:take_random_card", "the random function's result (\"bad result from the random function ...\")"},
    {"oxy.flat_memory.Storage:create_*", "an element maker's result, which is no value of the memory image"},
};

// The resident size the terminal stays under while swept (ASan's shadow
// memory included).
constexpr int kMemoryBoundMiB = 3072;

std::string luaText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The names the sweep is to take up in each world, and the names of plain
// Lua's library that the host left as they are (the sweep leaves them to
// Lua's own tests), from the worlds made in this process.
struct WorldNames {
    std::set<std::string> main, thread, plain;
};

WorldNames worldNames() {
    const auto plain = lua_api_check::plainLuaNames();
    lua_api_check::HostWorlds worlds;
    const auto inMain = worlds.mainWorldNames(plain);
    const auto inThread = worlds.threadWorldNames(plain);
    WorldNames names;
    for (const auto& [name, reached] : plain)
        if (!inMain.count(name) && !inThread.count(name))
            names.plain.insert(name);
    const std::set<std::string> called = {"function", "class", "method", "property", "read-only", "object"};
    for (const auto& [name, reached] : inMain)
        if (called.count(reached.kind))
            names.main.insert(name);
    for (const auto& [name, reached] : inThread)
        if (called.count(reached.kind))
            names.thread.insert(name);
    return names;
}

// The names of `expected` that the logs neither swept nor left out.
std::vector<std::string> notTakenUp(const std::set<std::string>& expected, const std::string& logs) {
    std::set<std::string> taken;
    for (const std::string& line : lines(logs)) {
        if (line.rfind("name ", 0) == 0)
            taken.insert(line.substr(5, line.rfind(' ') - 5));
        else if (line.rfind("left out ", 0) == 0 && line.rfind("left out call ", 0) != 0)
            taken.insert(line.substr(9, line.find(": ") - 9));
    }
    std::vector<std::string> missing;
    for (const std::string& name : expected)
        if (!taken.count(name))
            missing.push_back(name);
    return missing;
}

std::string listsScript(const std::set<std::string>& plain) {
    std::ostringstream out;
    out << "return {\nplain = {\n";
    for (const std::string& name : plain)
        out << "[" << luaText(name) << "] = true,\n";
    out << "},\nleftOut = {\n";
    for (const LeftOut& entry : kLeftOut)
        out << "[" << luaText(entry.name) << "] = " << luaText(std::string("left out by design: ") + entry.reason)
            << ",\n";
    out << "},\nlast = {\n";
    for (const LeftOut& entry : kCalledLast)
        out << "{" << luaText(entry.name) << ", " << luaText(entry.reason) << "},\n";
    out << "},\nownForm = {\n";
    for (const LeftOut& entry : kOwnForm)
        out << "{" << luaText(entry.name) << ", " << luaText(entry.reason) << "},\n";
    out << "},\nmemoryBoundMiB = " << kMemoryBoundMiB << ",\n}\n";
    return out.str();
}

// The lines of a world's log that begin with the word.
std::vector<std::string> logLines(const std::string& log, const std::string& word) {
    std::vector<std::string> found;
    for (const std::string& line : lines(log))
        if (line.rfind(word + " ", 0) == 0)
            found.push_back(line.substr(word.size() + 1));
    return found;
}

std::string lastLine(const std::string& log) {
    const std::vector<std::string> all = lines(log);
    return all.empty() ? "(nothing)" : all.back();
}

TEST(ScriptSurfaceSweep, EveryNameTakesHostileValuesAndWrongSelvesAndTheTerminalGoesOn) {
    WorkFolder folder;
    writeScriptTree(folder, "dofile('sweep/main_world.lua')");
    const fs::path sources = sourceDir() / "tests" / "app";
    for (const char* script : {"sweep.lua", "main_world.lua", "thread_world.lua"})
        folder.write(std::string("sweep/") + script, readText(sources / "sweep" / script));
    folder.write("sweep/walk_names.lua", readText(sources / "lua_api" / "walk_names.lua"));
    const WorldNames names = worldNames();
    folder.write("sweep/lists.lua", listsScript(names.plain));

    const ProcessResult r = run(folder, {}, std::chrono::seconds(240));
    const std::map<std::string, std::string> logs = {
        {"imgui", folder.read("sweep/imgui.log")},
        {"main", folder.read("sweep/main.log")},
        {"thread", folder.read("sweep/thread.log")},
    };
    std::string lastCalls;
    for (const auto& [world, log] : logs)
        lastCalls += "\n  " + world + ": " + lastLine(log);

    ASSERT_FALSE(r.timedOut) << "the sweep hung; the last lines of the logs:" << lastCalls;
    ASSERT_EQ(r.signal, 0) << "the terminal ended by signal " << r.signal << "; the last lines:" << lastCalls
                           << "\n" << r.err.substr(0, 20000);
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << lastCalls << "\n" << r.err.substr(0, 20000);
    EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << lastCalls << "\n" << r.err.substr(0, 20000);
    EXPECT_EQ(r.exitCode, 0) << "the last lines:" << lastCalls << "\n" << r.err.substr(0, 20000);
    EXPECT_EQ(countLines(r.out, "rl error:"), 0) << "a failing frame rebuilt the world";
    EXPECT_FALSE(folder.exists("sweep/rebuilt.log")) << "the main world started twice:\n"
                                                     << (folder.exists("sweep/rebuilt.log") ? folder.read("sweep/rebuilt.log") : "");

    std::vector<std::string> faults, forms;
    for (const auto& [world, log] : logs) {
        EXPECT_EQ(logLines(log, "done").size(), 1u) << "the " << world << " sweep did not finish; its last line: "
                                                   << lastLine(log);
        for (const std::string& fault : logLines(log, "fault"))
            faults.push_back(world + ": " + fault);
        for (const std::string& form : logLines(log, "form"))
            forms.push_back(world + ": " + form.substr(0, 300));
    }
    // Every name of the worlds was taken up: the walk reached it in the
    // running terminal's worlds as in those made here.
    for (const auto& [world, missing] :
         {std::pair{"main", notTakenUp(names.main, logs.at("imgui") + logs.at("main"))},
          std::pair{"thread", notTakenUp(names.thread, logs.at("thread"))}}) {
        std::string shown;
        for (const std::string& name : missing)
            shown += "\n  " + name;
        EXPECT_TRUE(missing.empty()) << missing.size() << " names of the " << world << " world not swept:" << shown;
    }

    std::string shown;
    for (const std::string& fault : faults)
        shown += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << faults.size() << " calls failed with a C++ library's text or past the memory bound:"
                                << shown;
    // An argument refused (a text telling what was expected and what came,
    // or one of Lua's "bad argument") is Lua's own argument error with the
    // caller's place, whichever name refused it.
    shown.clear();
    for (const std::string& form : forms)
        shown += "\n  " + form;
    EXPECT_TRUE(forms.empty()) << forms.size() << " calls refused an argument without Lua's form and place:" << shown;
}

}  // namespace
