// A configuration switch requested by a script: the old world goes, the
// named configuration is read into a store of its own, only `main`,
// `current_config` and `mainServer` reach the live store, and the new
// world finds `oxy.memory` as the old one left it.
#include <gtest/gtest.h>

#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// One script plays both worlds and branches on `current_config`. The first fills `oxy.memory` and
// asks for `lobby`; only the second calls `_exit`, so an exit code of 0 within the time already
// shows that the switch took place.
TEST(ProcessConfigSwitch, SwitchStartsANewWorldAndKeepsMemory) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "local config = oxy.getParameter('current_config')\n"
                    "oxy.log('world in ', config, ' main=', name, ' marker=', tostring((oxy.getParameter('marker'))),"
                    " ' lobby=', tostring((oxy.getParameter('lobby_only'))))\n"
                    "if config == 'config' then\n"
                    "  oxy.memory.credits = 250\n"
                    "  oxy.memory.nested = { a = { 'x', 'y' } }\n"
                    "  oxy.memory.fn = function() end\n"
                    "  oxy.Run('lobby')({ door = 1 })\n"
                    "else\n"
                    "  local m = oxy.memory\n"
                    "  oxy.log('memory ', tostring(m.credits == 250), ' ', m.nested.a[2], ' fn=', tostring(m.fn))\n"
                    "  oxy.Run('_exit')()\n"
                    "end");
    // `lobby_only` and `marker` are here to be left out: after the switch the script must still
    // read nil for the first and the command line's 'kept', not 'changed', for the second. `main1`
    // does get through, seen as `name` going from /game/main to /lobby/main.
    folder.write("lobby.html", "main1 = '/lobby/main'\nlobby_only = 'set'\nmarker = 'changed'\n");
    const ProcessResult r = run(folder, {"marker='kept'"});
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "world in config main=/game/main marker=kept lobby=nil"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "world in lobby main=/lobby/main marker=kept lobby=nil"), 1) << r.out;
    // The nested table arrives whole, its `a[2]` being 'y', while the function stored as `fn`
    // reads as nil in the new world. The credits are compared inside Lua, so the line doesn't
    // depend on how a number is printed.
    EXPECT_EQ(countLines(r.out, "memory true y fn=nil"), 1) << r.out;
}

// The row of oxy.Run says what the switch does: the name is that of a
// configuration, its file name.html, whose main1 names the next world's
// main script; a value the serializer cannot write reaches it as nil.
TEST(ProcessConfigSwitch, TheRowOfRunSaysWhatTheSwitchDoes) {
    // These phrases tie the manual to the run below: rewording the row in lua-api.md fails here,
    // and a change of behaviour fails in the process run, so both have to be changed together.
    const std::string row = pageRow("lua-api.md", "oxy.Run");
    EXPECT_NE(row.find("switches to the configuration of that name, the file `name.html`"), std::string::npos) << row;
    EXPECT_NE(row.find("on the main script that configuration's `main1` names"), std::string::npos) << row;
    EXPECT_NE(row.find("a value the serializer cannot write (a function, an object) goes as nil"), std::string::npos)
        << row;
    WorkFolder folder;
    // The posted table mixes a plain number with a function and a stage object. One unwritable
    // value must not cost the others: door=3 still arrives while `call` and `stage` come out nil.
    writeScriptTree(folder,
                    "if oxy.getParameter('current_config') == 'config' then\n"
                    "  oxy.Run('lobby')({ door = 3, call = print, stage = oxy.getStage() })\n"
                    "else\n"
                    "  local data = oxy.utils.serialFromStr(oxy.getParameter('scriptPar'))\n"
                    "  oxy.log('lobby world main=', name, ' door=', data.door, ' call=', tostring(data.call),"
                    " ' stage=', tostring(data.stage))\n"
                    "  oxy.Run('_exit')()\n"
                    "end");
    folder.write("lobby.html", "main1 = '/lobby/main'\n");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "lobby world main=/lobby/main door=3 call=nil stage=nil"), 1) << r.out;
}

// Three worlds run in a row, config to lobby to empty, and the data is posted only on the first
// switch.
TEST(ProcessConfigSwitch, PostedDataReachesTheNextWorldAsScriptPar) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "local config = oxy.getParameter('current_config')\n"
                    "if config == 'config' then\n"
                    "  oxy.Run('lobby')({ door = 7, seats = { 'a', 'b' } })\n"
                    "elseif config == 'lobby' then\n"
                    "  local par = oxy.getParameter('scriptPar')\n"
                    "  local value = oxy.utils.serialFromStr(par)\n"
                    "  oxy.log('lobby got door=', value.door, ' seat2=', value.seats[2])\n"
                    "  oxy.Run('empty')()\n"
                    "else\n"
                    "  oxy.log('empty got [', oxy.getParameter('scriptPar'), ']')\n"
                    "  oxy.Run('_exit')()\n"
                    "end");
    // Both configurations name the same main script as the first world, so `current_config` alone
    // decides which branch runs.
    folder.write("lobby.html", "main1 = '/game/main'\n");
    folder.write("empty.html", "main1 = '/game/main'\n");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "lobby got door=7 seat2=b"), 1) << r.out;
    // Empty data replaces what the previous switch left.
    EXPECT_EQ(countLines(r.out, "empty got []"), 1) << r.out;
}

// The script counts its starts in `oxy.memory`, which has to outlive the failure. On the first
// start `tries` goes from nil to 1 and the bad name is requested; the error is logged and the main
// script runs again, finds 2 and exits. Without the counter each start would make the same bad
// request and the run would not reach `_exit`.
TEST(ProcessConfigSwitch, UnusableConfigurationNameIsAFrameFailure) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "oxy.memory.tries = (oxy.memory.tries or 0) + 1\n"
                    "if oxy.memory.tries == 1 then oxy.Run('../outside')() else oxy.Run('_exit')() end");
    const ProcessResult r = run(folder, {});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Exactly one error line, since only the first start asks for the bad name; the exit code of 0
    // shows that the failure didn't end the process.
    EXPECT_EQ(countLines(r.out, "rl error: bad configuration name '../outside'"), 1) << r.out;
}

}  // namespace
