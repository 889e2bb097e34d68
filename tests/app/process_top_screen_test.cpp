// The top screen's page (docs/top_screen.md) as written: the game serves
// its credit on loopback, a top screen's process started beside it, as the
// same user and with the page's command line, finds it and shows it, and
// never keeps the data folder, which stays the game's; nor does it take the
// game's update, which is why the page has the new build installed in the
// program folder too and the top screen restarted.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/app/process_runner.h"
#include "tests/app/staged_update.h"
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

// The game's update, staged in the data folder both share, starts in place
// of the game and never of the top screen, which runs the program its
// command names: the top screen goes on with the program folder's build
// until that one is replaced and it is started again.
TEST(ProcessTopScreen, TheGamesStagedUpdateStartsOnlyInPlaceOfTheGame) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder game, top;
    const std::string key = "update_public_key = '" + keys.publicDerFile().string() + "'\n";
    writeScriptTree(game, "print('the game ran')\noxy.Run('_exit')()", "", key);
    top.write("config-2.html", "main1 = '/game/main'\nbuild = build or 'debug'\n" + key);
    top.write("system/init.lua", "\n");
    top.write("system/init_debug.lua", "-- the debug build's first script\n");
    top.write("system/main.lua", "return function()\nprint('the top screen ran')\noxy.Run('_exit')()\nend\n");
    const std::string program = "#!/bin/sh\n: > started.txt\n";
    stageBuild(game, keys, program, program);

    const ProcessResult screen =
        run(top, {"top_screen_server=\"top\""}, std::chrono::seconds(60), "quva",
            {{"HOME", game.path().string()}, {"XDG_DATA_HOME", (game.path() / "xdg").string()}});
    ASSERT_FALSE(screen.timedOut) << screen.out;
    EXPECT_EQ(countLines(screen.out, "the top screen ran"), 1) << screen.out << screen.err;
    EXPECT_EQ(countLines(screen.out, "update: build 139 started from "), 0) << screen.out;
    EXPECT_FALSE(top.exists("started.txt"));

    // The same staged build is the game's update.
    const ProcessResult updated = run(game, {});
    EXPECT_EQ(countLines(updated.out, "update: build 139 started from "), 1) << updated.out << updated.err;
    EXPECT_EQ(countLines(updated.out, "the game ran"), 0) << updated.out;
    EXPECT_TRUE(waitForFile(game.path() / "started.txt")) << updated.out;
}

}  // namespace
