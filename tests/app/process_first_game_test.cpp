// The first game of the manual (examples/first_game, docs/first_game.md) as
// the build publishes it: a touch moves its ship from the bundle to the
// touched place and books a credit that the accounting memory keeps for the
// next process; the manual shows the example's files as they are.
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/app/process_runner.h"
#include "tests/support/manual_blocks.h"

namespace {

using namespace process_test;

fs::path publishedFirstGame() { return programPath().parent_path().parent_path() / "examples" / "first_game"; }

// One process on the folder: a touch at (500, 300) of the stage at frame 120,
// once the bundle's block has long arrived and the ship is shown; the frame
// read back well after the ship's glide; then the operator's stop. The
// engine clock runs fifty times faster than the wall clock, so that the
// 400 ms glide has ended by the frame read back however fast frames come.
// Each run writes its output to files of its own, so that the wait never
// reads the run before.
ProcessResult touchOnce(const WorkFolder& folder, const std::string& tag) {
    Child child(folder, {"timeFactor=50"}, "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_CLICK", "500,300"}, {"QUVA_PROBE_CLICK_FRAME", "120"},
                 {"QUVA_PROBE_FRAME", "320"}, {"QUVA_PROBE_POINTS", "500,300;100,100"}},
                tag);
    const bool shown = child.waitForOutput("probe: pixel 100,100", std::chrono::seconds(120));
    child.signal(SIGTERM);
    ProcessResult r = child.wait();
    EXPECT_TRUE(shown) << r.out << r.err;
    return r;
}

TEST(ProcessFirstGame, ATouchGlidesTheShipThereAndBooksACreditTheNextProcessFinds) {
    WorkFolder folder;
    folder.copyFrom(publishedFirstGame());
    const std::vector<int> ship = {0xF2, 0xB1, 0x34};        // examples/first_game/art/ship.png
    const std::vector<int> background = {0x1E, 0x2A, 0x44};  // its system/init.lua
    for (const int credit : {10, 20}) {
        const ProcessResult r = touchOnce(folder, "run" + std::to_string(credit));
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
        // The ship left its start (100, 100) for the touched place.
        EXPECT_EQ(pixelAt(r.out, "500,300"), ship) << r.out;
        EXPECT_EQ(pixelAt(r.out, "100,100"), background) << r.out;
        // Booked once per touch, on top of what the process before booked.
        EXPECT_EQ(countLines(r.out, "first game: credit "), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "first game: credit " + std::to_string(credit)), 1) << r.out;
    }
    EXPECT_TRUE(folder.exists("xdg/D11D59FE/EEFBF3BC3CC0/saves/accounting.img"));
}

TEST(ProcessFirstGame, TheManualShowsTheExamplesFilesAsTheyAre) {
    const fs::path example = sourceDir() / "examples" / "first_game";
    for (const char* file : {"config.html", "system/init.lua", "system/main.lua"})
        EXPECT_EQ(test_support::manualBlock("first_game.md", std::string("first_game/") + file),
                  readText(example / file))
            << file;
}

}  // namespace
