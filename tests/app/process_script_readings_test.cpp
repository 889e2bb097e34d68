// What a script reads of the terminal, as a game's developer meets it: the
// frame rate of oxy.getFPS over the process's first frames and after a
// world's restart, and oxy.getParameter for the game's own settings.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// The first world logs getFPS at each of its first 200 frames and starts
// the second, which logs it at its first frame and ends.
TEST(ProcessScriptReadings, TheFrameRateReadsZeroUntilFiftyOneFramesAreMeasured) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "oxy.memory.world = (oxy.memory.world or 0) + 1\n"
                    "local world, frames, readings = oxy.memory.world, 0, {}\n"
                    "oxy.getAppEvents():addOnUpdate(function()\n"
                    "  frames = frames + 1\n"
                    "  readings[frames] = oxy.getFPS()\n"
                    "  if world == 2 then\n"
                    "    oxy.log('second world first reading ', readings[1])\n"
                    "    oxy.Run('_exit')()\n"
                    "  elseif frames == 200 then\n"
                    "    local zeros, changes = 0, 0\n"
                    "    while readings[zeros + 1] == 0 do zeros = zeros + 1 end\n"
                    "    for i = 2, frames do if readings[i] ~= readings[i - 1] then changes = changes + 1 end end\n"
                    "    oxy.log('readings: zeros ', zeros, ' changes ', changes, ' last ', readings[frames])\n"
                    "    oxy.Run('again')()\n"
                    "  end\n"
                    "end)\n");
    folder.write("again.html", "main1 = '/game/main'\nbuild = build or 'debug'\n");
    const ProcessResult r = run(folder, {}, std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(readings: zeros (\d+) changes (\d+) last (\d+))"))) << r.out;
    // The process's frames before the world's first (its loading) count
    // too, a few of them.
    EXPECT_GE(std::stoi(m[1]), 30) << r.out;
    EXPECT_LE(std::stoi(m[1]), 51) << r.out;
    // Renewed once in 51 frames: from 0, then at most three more times.
    EXPECT_GE(std::stoi(m[2]), 1) << r.out;
    EXPECT_LE(std::stoi(m[2]), 4) << r.out;
    EXPECT_GT(std::stoi(m[3]), 0) << r.out;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(second world first reading (\d+))"))) << r.out;
    EXPECT_GT(std::stoi(m[1]), 0) << r.out;
}

// A game's own settings, from its configuration and from the command line,
// are read as the terminal's are.
TEST(ProcessScriptReadings, GetParameterReadsTheGamesOwnSettings) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "for _, name in ipairs({'slot_autoplay', 'slot.lines', 'slot.skin', 'slot_bonus', 'slot_none'}) do\n"
                    "  local value = oxy.getParameter(name)\n"
                    "  oxy.log('setting ', name, ' = ', tostring(value), ' (', type(value), ')')\n"
                    "end\n"
                    "oxy.Run('_exit')()\n",
                    "", "slot_autoplay = true\nslot = {lines = 20, skin = 'gold'}\n");
    const ProcessResult r = run(folder, {"slot_bonus=false"});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* line : {"setting slot_autoplay = true (boolean)", "setting slot.lines = 20.0 (number)",
                             "setting slot.skin = gold (string)", "setting slot_bonus = false (boolean)",
                             "setting slot_none = nil (nil)"})
        EXPECT_EQ(countLines(r.out, line), 1) << line << "\n" << r.out;
}

}  // namespace
