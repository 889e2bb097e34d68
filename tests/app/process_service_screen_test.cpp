// The service screen across world restarts, in the terminal: what a world
// gave it (its windows, their draw lists and buffers) goes back to the
// system with the world, so that a terminal whose attendant or game starts
// the world again every day does not grow.
#include <gtest/gtest.h>

#include <regex>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// Each world logs its resident size as it starts (from /proc/self/statm,
// after a full collection), draws `lines` lines a frame split among
// `windows` windows for three frames, and starts the next world, four in
// all.
std::string restartingScreen(int windows, int lines) {
    return "local function residentMB()\n"
           "  local file = io.open('/proc/self/statm')\n"
           "  local text = file:read('a')\n"
           "  file:close()\n"
           "  local _, pages = text:match('(%d+) (%d+)')\n"
           "  return tonumber(pages) * 4096 // 1048576\n"
           "end\n"
           "oxy.memory.world = (oxy.memory.world or 0) + 1\n"
           "local world = oxy.memory.world\n"
           "collectgarbage() collectgarbage()\n"
           "oxy.log('world ', world, ' starts at ', residentMB(), ' MB')\n"
           "local screen = oxy.ImGuiActor()\n"
           "screen:setParent(oxy.getStage())\n"
           "local frames = 0\n"
           "local windows, lines = " +
           std::to_string(windows) + ", " + std::to_string(lines) +
           "\n"
           "screen:setRender(function()\n"
           "  for w = 1, windows do\n"
           "    ImGui.Begin('w' .. w)\n"
           "    for i = 1, lines // windows do\n"
           "      ImGui.ImDrawList.AddLine(0, i % 300, 300, (i * 7) % 300, 0xFF00FFFF)\n"
           "    end\n"
           "    ImGui.End()\n"
           "  end\n"
           "  frames = frames + 1\n"
           "  if frames == 3 then oxy.Run(world < 4 and 'again' or '_exit')() end\n"
           "end)\n";
}

// The resident sizes the worlds logged, in their order.
std::vector<int> startSizes(const std::string& out) {
    std::vector<int> sizes;
    const std::regex line(R"(world (\d+) starts at (\d+) MB)");
    for (std::sregex_iterator at(out.begin(), out.end(), line), end; at != end; ++at)
        sizes.push_back(std::stoi((*at)[2]));
    return sizes;
}

TEST(ProcessServiceScreen, WhatAWorldGaveTheScreenGoesBackWithTheWorld) {
    struct Case {
        const char* label;
        int windows;
        int lines;
    };
    // Each kept some 40 MB more at every start before (the freed blocks stayed
    // with the allocator); the bound is far above what a busy machine adds.
    constexpr int kBoundMB = 16;
    for (const Case& c : {Case{"one window of many lines", 1, 20000}, Case{"many windows", 2000, 20000}}) {
        WorkFolder folder;
        writeScriptTree(folder, restartingScreen(c.windows, c.lines));
        folder.write("again.html", "main1 = '/game/main'\nbuild = build or 'debug'\n");
        const ProcessResult r = run(folder, {}, std::chrono::seconds(120));
        ASSERT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << r.out << r.err;
        const std::vector<int> sizes = startSizes(r.out);
        ASSERT_EQ(sizes.size(), 4u) << c.label << "\n" << r.out;
        // The first world's start has no screen's peak behind it yet.
        for (size_t world = 2; world < sizes.size(); ++world)
            EXPECT_LE(sizes[world] - sizes[1], kBoundMB)
                << c.label << ": world " << world + 1 << " starts at " << sizes[world] << " MB, the second at "
                << sizes[1] << " MB";
    }
}

// A game folder without "tahoma.ttf" shows its screen in ImGui's own small
// letters: the log says so once, at the first world's screen, however many
// worlds make a screen again.
TEST(ProcessServiceScreen, AGameWithoutTheFontIsToldOnceAtItsFirstScreen) {
    WorkFolder folder;
    writeScriptTree(folder, restartingScreen(1, 10));
    folder.write("again.html", "main1 = '/game/main'\nbuild = build or 'debug'\n");
    const ProcessResult r = run(folder, {}, std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    ASSERT_EQ(startSizes(r.out).size(), 4u) << r.out;
    const std::string told = "no tahoma.ttf in the game: the service screen uses the built-in 13-pixel font";
    EXPECT_EQ(countLines(r.out, told), 1) << r.out;
    const size_t at = r.out.find(told);
    EXPECT_LT(r.out.find("world 1 starts"), at) << r.out;
    EXPECT_GT(r.out.find("world 2 starts"), at) << r.out;
}

}  // namespace
