// The top screen's page (docs/top_screen.md) as written: the game serves
// its credit on loopback, a top screen's process started beside it, as the
// same user and with the page's command line, finds it and shows it, and
// never keeps the data folder, which stays the game's.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/app/process_runner.h"
#include "tests/support/manual_blocks.h"

namespace {

using namespace process_test;

// A folder whose main script is the page's block, read from the folder.
void writeGameOfBlock(const WorkFolder& folder, const std::string& configuration, const std::string& block) {
    folder.write(configuration, "main1 = '/game/main'\nbuild = build or 'debug'\n");
    folder.write("system/init.lua", "\n");
    folder.write("system/init_debug.lua", "-- the debug build's first script\n");
    folder.write("system/main.lua", test_support::manualBlock("top_screen.md", block));
}

TEST(ProcessTopScreen, ThePagesTopScreenFindsItsGameAndShowsItsCredit) {
    const std::string port = "top_port=" + std::to_string(freePort());
    WorkFolder game, top;
    writeGameOfBlock(game, "config.html", "top-screen-game");
    writeGameOfBlock(top, "config-2.html", "top-screen-main");
    Child serving(game, {port}, "quva", {}, "game");
    ASSERT_TRUE(serving.waitForOutput("game: serving the top screen on port ")) << game.read("game.out");
    // As the same user: the game's data folder.
    Child screen(top, {"top_screen_server=\"top\"", "screenDisplay=1", "fullScreen=true", port}, "quva",
                 {{"HOME", game.path().string()}, {"XDG_DATA_HOME", (game.path() / "xdg").string()}}, "top");
    EXPECT_TRUE(screen.waitForOutput("top screen: the game's credit is 0")) << top.read("top.out");

    screen.signal(SIGTERM);
    const ProcessResult shown = screen.wait();
    EXPECT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    EXPECT_EQ(countLines(shown.out, "is the game's: a top screen's process (top_screen_server 'top')"), 1)
        << shown.out;
    serving.signal(SIGTERM);
    const ProcessResult served = serving.wait();
    EXPECT_EQ(served.exitCode, 0) << served.out << served.err;
}

}  // namespace
