// A developer's run (show_errors, which scripts/run sets and the debug mode
// implies) shows an error no script caught in the window, with its file,
// line and traceback, and builds no world again until the game is published
// again or the terminal is ended; a cabinet's run keeps building the world
// again (process_restart_test.cpp).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

TEST(ProcessErrorScreen, ADevelopersRunShowsTheErrorInTheWindowUntilTheGameIsPublishedAgainOrTheTerminalEnds) {
    const struct {
        const char* setting;  // show_errors as scripts/run sets it, or absent in the debug mode
        bool publishAgain;    // else the operator's stop ends the terminal while the screen shows
    } cases[] = {{"show_errors = true\n", true}, {"show_errors = nil\n", false}};
    for (const auto& c : cases) {
        const char* setting = c.setting;
        SCOPED_TRACE(setting);
        WorkFolder folder;
        // The first world fails in an update handler (line 5 of main.lua, below
        // the tree's first line); oxy.memory outlives the world, so the next one
        // knows it is the next.
        writeScriptTree(folder,
                        "oxy.memory.runs = (oxy.memory.runs or 0) + 1\n"
                        "if oxy.memory.runs == 1 then\n"
                        "  local reels = {}\n"
                        "  oxy.getAppEvents():addOnUpdate(function() local symbol = reels[1].name end)\n"
                        "else\n"
                        "  oxy.log('world ', oxy.memory.runs, ' running')\n"
                        "end",
                        "", setting);
        Child child(folder, {}, "quva_probe", {{"QUVA_PROBE", "error_screen"}});
        const bool shown = child.waitForOutput("probe: error screen pixel = ");
        // The screen stays: no world is built again meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const std::string before = readText(folder.path() / "run.out");
        bool again = false;
        if (c.publishAgain) {
            folder.write("publication.files", "published again\n");
            again = child.waitForOutput("world 2 running");
        }
        child.signal(SIGTERM);
        const ProcessResult r = child.wait();
        ASSERT_TRUE(shown) << r.out << r.err;
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // The message with its file and line, and the traceback, as the screen shows them.
        const std::string place = "probe: error screen: [string \"/system/main.lua\"]:5: ";
        EXPECT_EQ(countLines(r.out, place + "attempt to index a nil value"), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "probe: error screen: stack traceback:"), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "probe: error screen: \t[string \"/system/main.lua\"]:5: in function"), 1)
            << r.out;
        // Drawn: the screen's dark red, not the stage's clear colour.
        const std::string key = "probe: error screen pixel = ";
        int red = 0, green = 0, blue = 0;
        std::istringstream(r.out.substr(r.out.find(key) + key.size())) >> red >> green >> blue;
        EXPECT_GT(red, 60) << r.out;
        EXPECT_LT(green, 30) << r.out;
        EXPECT_LT(blue, 30) << r.out;
        EXPECT_EQ(countLines(before, "world 2 running"), 0) << before;
        EXPECT_EQ(countLines(before, "error: rl error: "), 1) << before;
        EXPECT_EQ(countLines(r.out, "error: rl error: "), 1) << r.out;
        if (c.publishAgain) {
            // Published again, the game runs again.
            EXPECT_TRUE(again) << r.out;
            EXPECT_EQ(countLines(r.out, "the game was published again: its world is built again"), 1) << r.out;
        } else {
            // The stop ends the terminal in order from the screen.
            EXPECT_EQ(countLines(r.out, "the error screen ends with the terminal"), 1) << r.out;
            EXPECT_EQ(countLines(r.out, "stopped by the operator (SIGTERM): ending in order"), 1) << r.out;
            EXPECT_EQ(countLines(r.out, "world 2 running"), 0) << r.out;
        }
    }
}

}  // namespace
