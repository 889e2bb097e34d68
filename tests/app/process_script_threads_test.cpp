// Script threads in the real program: a job outlives a configuration switch
// with its queue (the new world finds it by name), and the host's release
// at the end stops it.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

TEST(ProcessScriptThreads, AJobAndItsQueueOutliveAConfigurationSwitchAndStopAtTheEnd) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "local job = oxy.os.Thread('/game/counter')\n"
                    "if oxy.getParameter('current_config') == 'config' then\n"
                    "  job:send('from the first world')\n"
                    "  oxy.Run('lobby')()\n"
                    "  return\n"
                    "end\n"
                    "local answer = job:send('from the second world')\n"
                    "oxy.getAppEvents():addOnUpdate(function()\n"
                    "  if answer and not answer:busy() then\n"
                    "    oxy.log('answer ', answer:getResult(), ' starts ', oxy.share.get('counter').starts)\n"
                    "    answer = nil\n"
                    "    oxy.Run('_exit')()\n"
                    "  end\n"
                    "end)");
    folder.write("lobby.html", "main1 = '/game/main'\n");
    folder.write("game/counter.lua",
                 "local me = oxy.os.thisThread()\n"
                 "local board = oxy.share.get('counter')\n"
                 "board.starts = (board.starts or 0) + 1\n"
                 "local served = 0\n"
                 "while true do\n"
                 "  local q = me:receive()\n"
                 "  if q then served = served + 1; q:setResult(served) else oxy.sleep(1) end\n"
                 "end\n");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The second world's query is the job's second: the first world's went first.
    EXPECT_EQ(countLines(r.out, "answer 2 starts 1"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, ";INFO;thread stop script: /game/counter.lua"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "Error:"), 0) << r.out;
}

}  // namespace
