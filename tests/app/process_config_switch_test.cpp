// A configuration switch requested by a script: the old world goes, the
// named configuration is read into a store of its own, only `main`,
// `current_config` and `mainServer` reach the live store, and the new
// world finds `oxy.memory` as the old one left it.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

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
    folder.write("lobby.html", "main1 = '/lobby/main'\nlobby_only = 'set'\nmarker = 'changed'\n");
    const ProcessResult r = run(folder, {"marker='kept'"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "world in config main=/game/main marker=kept lobby=nil"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "world in lobby main=/lobby/main marker=kept lobby=nil"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "memory true y fn=nil"), 1) << r.out;
}

TEST(ProcessConfigSwitch, UnusableConfigurationNameIsAFrameFailure) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "oxy.memory.tries = (oxy.memory.tries or 0) + 1\n"
                    "if oxy.memory.tries == 1 then oxy.Run('../outside')() else oxy.Run('_exit')() end");
    const ProcessResult r = run(folder, {});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "rl error: bad configuration name '../outside'"), 1) << r.out;
}

}  // namespace
