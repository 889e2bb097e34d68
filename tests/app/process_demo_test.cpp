// The demo as the build publishes it: it runs for a few hundred frames
// without an error line, and a frame read back shows its scene, with the
// atlas's pictures and the bitmap font's glyphs where the scene puts them.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// The demo says what it leaves out when a class it needs is not in the
// build ("... is not part of this build", "no shader pieces") or its bundle
// lacks a resource ("no text font in the bundle"): this build and its
// bundle have them all, so every check below runs.
void expectTheWholeDemo(const std::string& out) {
    EXPECT_EQ(countLines(out, "is not part of this build") + countLines(out, "are not part of this build") +
                  countLines(out, "no shader pieces in this build") + countLines(out, "no text font in the bundle"),
              0)
        << out;
}

TEST(ProcessDemo, RunsThreeHundredFramesWithoutAnError) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    const ProcessResult r = run(folder, {"demo_exit_after_frames=300"}, std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "demo: 300 frames drawn, exiting"), 1) << r.out;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    expectTheWholeDemo(r.out);
    // Its script thread ran beside it and was stopped at the release.
    EXPECT_EQ(countLines(r.out, "demo: script thread started"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, ";INFO;thread stop script: /demo/primes.lua"), 1) << r.out;
}

TEST(ProcessDemo, RunsAsTheReadmeStartsIt) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    // No parameters: the frame probe ends the run with a quit request once
    // it has timed its frames.
    const ProcessResult r = run(folder, {}, std::chrono::seconds(120), "quva_probe",
                                {{"QUVA_PROBE", "frames"}, {"QUVA_PROBE_FRAMES", "20"}});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "probe: frames=20 "), 1) << r.out;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
}

TEST(ProcessDemo, ButtonReactsToATouch) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    // The button's centre in stage coordinates: the panel's origin (40, 10)
    // plus the button's place (panel width - 200, 90) plus half of 180 x 60
    // (demo/demo/layout.lua); the stage is the offscreen display's 1024 x 768
    // made to the 800 x 480 window's shape, 1280 x 768.
    const ProcessResult r = run(folder, {"demo_exit_after_frames=60"}, std::chrono::seconds(120), "quva_probe",
                                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_CLICK", "1130,130"}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    expectTheWholeDemo(r.out);
    EXPECT_EQ(countLines(r.out, "demo: button touched, 1 touches"), 1) << r.out;
    // The touch plays the click: the bundle's "sounds/click.ogg" is found
    // under the name the scripts use, and the player takes it.
    EXPECT_EQ(countLines(r.out, "demo: sound '"), 0) << r.out;
    EXPECT_EQ(countLines(r.out, "demo: click not played"), 0) << r.out;
}

// The demo keeps its touches in a flat-memory image whose file is in the
// data folder: the next process on the same folder counts on from there.
TEST(ProcessDemo, TouchesOfAllRunsAreKeptAcrossProcesses) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        const ProcessResult r = run(folder, {"demo_exit_after_frames=60"}, std::chrono::seconds(120), "quva_probe",
                                    {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_CLICK", "1130,130"}});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        expectTheWholeDemo(r.out);
        EXPECT_EQ(countLines(r.out, "demo: " + std::to_string(runNumber) + " touches over all runs"), 1) << r.out;
    }
}

// The demo books a bill, a bet and a win in the accounting memory, one per
// process on the same data folder: every process starts with the figures the
// one before it left, also when that one was killed right after its booking.
TEST(ProcessDemo, CreditAndMetersComeBackAfterARestartAndAKill) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    // The buttons' centres in stage coordinates: the panel's origin (40, 10)
    // plus the column's place (panel width - 200, 166 + 64 i) plus half of
    // 180 x 52.
    const struct Step {
        const char* click;
        bool killed;
        const char* before;
        const char* after;
    } steps[] = {
        {"1130,202", false, "credit 0, played 0, won 0", "booked insert: credit 100, played 0, won 0"},
        {"1130,266", true, "credit 100, played 0, won 0", "booked bet: credit 90, played 10, won 0"},
        {"1130,330", false, "credit 90, played 10, won 0", "booked win: credit 110, played 10, won 20"},
    };
    for (const Step& step : steps) {
        const std::map<std::string, std::string> env = {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_CLICK", step.click}};
        ProcessResult r;
        if (step.killed) {
            Child child(folder, {"demo_exit_after_frames=600"}, "quva_probe", env);
            ASSERT_TRUE(child.waitForOutput(std::string("demo: ") + step.after, std::chrono::seconds(120)));
            child.signal(SIGKILL);
            r = child.wait();
        } else {
            r = run(folder, {"demo_exit_after_frames=60"}, std::chrono::seconds(120), "quva_probe", env);
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        }
        expectTheWholeDemo(r.out);
        EXPECT_EQ(countLines(r.out, std::string("demo: kept figures: ") + step.before), 1) << step.click << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, std::string("demo: ") + step.after), 1) << step.click << "\n" << r.out;
        EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    }
    // The service screen (F3) shows as played and won the game's own
    // figures, beside the accounting memory's money in and out and the
    // pulses it still has to send to the cabinet's meters.
    const ProcessResult r = run(folder, {"demo_exit_after_frames=60"}, std::chrono::seconds(120), "quva_probe",
                                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_PRESS", "F3"}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "demo: service screen shows credit 110, played (the game's count) 10, won (the game's "
                                "count) 20, money in since clearing 100, money out since clearing 0, money in, "
                                "lifetime 100, money out, lifetime 0, bet pulses still to go to the meter 10, win "
                                "pulses still to go to the meter 20"),
              1)
        << r.out;
}

// On the cabinet's 800 x 480 every text of the demo stays readable: none
// lies on another part of the scene (the spinning stone, a button, a
// picture, another text) at any moment of its tweens, none leaves the
// stage, and none (the services page's included, which F2 shows) lies under
// the statistics overlay in the window's top-left corner.
TEST(ProcessDemo, EveryTextIsReadableAt800By480) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    const ProcessResult r = run(folder, {"demo_exit_after_frames=260"}, std::chrono::seconds(120), "quva_probe",
                                {{"QUVA_PROBE", "layout"}, {"QUVA_PROBE_STAGE", "800x480"}, {"QUVA_PROBE_FRAMES", "200"}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    expectTheWholeDemo(r.out);
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    EXPECT_EQ(countLines(r.out, "probe: layout: 200 frames looked at, "), 1) << r.out;
    EXPECT_EQ(countLines(r.out, " on a stage of 800 x 480"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "probe: layout: statistics overlay at "), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "probe: layout: text"), 0) << r.out;
}

// On a stage larger than the window the overlay covers more of the stage:
// still no text, the services page's first line and heading and the title
// included, lies under it. The offscreen display's own 1024 x 768, made to
// the window's shape (1280 x 768), is shown at 0.625 in the 800 x 480 window; a desktop display's 1920 x 1080 at 0.42,
// where the title's place on the cabinet (250 stage units) would be 104
// pixels of the window, under the overlay's 230; a 1280 x 1024 display's at
// 0.47 and not moved down, where the first line's place (88) would be 41
// pixels down, under the overlay's 46.
TEST(ProcessDemo, NoTextIsUnderTheStatisticsOverlayOnALargerStage) {
    for (const std::string stage : {"", "1920x1080", "1280x1024"}) {
        WorkFolder folder;
        copyPublishedDemo(folder);
        std::map<std::string, std::string> probe = {{"QUVA_PROBE", "layout"}, {"QUVA_PROBE_FRAMES", "100"}};
        if (!stage.empty())
            probe["QUVA_PROBE_STAGE"] = stage;
        const ProcessResult r =
            run(folder, {"demo_exit_after_frames=160"}, std::chrono::seconds(120), "quva_probe", probe);
        ASSERT_EQ(r.exitCode, 0) << stage << "\n" << r.out << r.err;
        expectTheWholeDemo(r.out);
        const std::string size = stage.empty() ? "1280 x 768" : std::regex_replace(stage, std::regex("x"), " x ");
        EXPECT_EQ(countLines(r.out, " on a stage of " + size), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "probe: layout: statistics overlay at "), 1) << r.out;
        EXPECT_EQ(countLines(r.out, " under the statistics overlay"), 0) << size << "\n" << r.out;
    }
}

// The service screen (F3) is an ImGui window, laid out in the window's
// pixels whatever the stage's scale: it lies wholly inside the display ImGui
// draws on, so that its right side and the slider's label are seen. The
// offscreen display's stage is 1280 x 768, shown in the 800 x 480 window.
TEST(ProcessDemo, TheServiceScreenFitsTheWindow) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    const ProcessResult r =
        run(folder, {"demo_exit_after_frames=80"}, std::chrono::seconds(120), "quva_probe",
            {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_PRESS", "F3"}, {"QUVA_PROBE_FRAME", "60"}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string key = "probe: imgui window 'Service (F3 closes)' at ";
    int found = 0;
    for (const std::string& line : lines(r.out)) {
        if (line.rfind(key, 0) != 0)
            continue;
        ++found;
        float x = 0, y = 0, w = 0, h = 0, dw = 0, dh = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + key.size(), "%f,%f size %f x %f in a display of %f x %f", &x, &y, &w, &h,
                              &dw, &dh),
                  6)
            << line;
        EXPECT_EQ(dw, 800) << line;
        EXPECT_EQ(dh, 480) << line;
        EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= dw && y + h <= dh) << line;
    }
    EXPECT_EQ(found, 1) << r.out;
}

// The service screen's window takes the focus as F3 opens it; F3 closes it
// all the same, and Left-Ctrl+F12 ends the demo while it is open, without a
// click outside it first.
TEST(ProcessDemo, TheServiceScreensKeyAndTheQuitKeyWorkWhileItHasTheFocus) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    const ProcessResult r =
        run(folder, {}, std::chrono::seconds(120), "quva_probe", {{"QUVA_PROBE", "service_keys"}});
    ASSERT_FALSE(r.timedOut) << r.out;
    // Ended by the quit key, not by the probe's own stop (exit 3).
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const std::string line : {"probe: f3: service screen shown, a window focused",
                                   "probe: f3 again: service screen hidden",
                                   "probe: f3 a third time: service screen shown, a window focused"})
        EXPECT_EQ(countLines(r.out, line), 1) << line << "\n" << r.out;
    EXPECT_EQ(countLines(r.out, "probe: still running"), 0) << r.out;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
}

TEST(ProcessDemo, FrameShowsBackgroundAndPanelUprightAndFlipped) {
    // A point on the left edge outside the panel (the statistics overlay
    // covers the window's top-left corner, upright or flipped), and a point
    // of the panel that no other part of the scene covers, both given in
    // stage coordinates: the probe maps them through the stage's scale and
    // position, so a flipped stage placed off the window reports no pixel
    // at all.
    for (const std::string flipped : {"false", "true"}) {
        WorkFolder folder;
        copyPublishedDemo(folder);
        const ProcessResult r =
            run(folder, {"demo_exit_after_frames=60", "screen_flipped=" + flipped}, std::chrono::seconds(120),
                "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "30"}, {"QUVA_PROBE_POINTS", "2,384;60,500"}});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(pixelAt(r.out, "2,384"), (std::vector<int>{0x1E, 0x2A, 0x44})) << "flipped=" << flipped << "\n" << r.out;
        expectTheWholeDemo(r.out);
        EXPECT_EQ(pixelAt(r.out, "60,500"), (std::vector<int>{0x2E, 0x4A, 0x7A})) << "flipped=" << flipped << "\n"
                                                                                 << r.out;
    }
}

TEST(ProcessDemo, FrameShowsTheAtlasPicturesAndTheTitlesGlyphs) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    // Stage coordinates (the panel is at 40, 10): the middle of each stone
    // of the row (panel 150 + 76 i, 230, 64 x 64: demo/demo/layout.lua's
    // strip under five lines) and the gap after the first; in the title
    // (panel 338, 10, right of the statistics overlay that covers the
    // window's top-left corner; the font at its own size, each letter 5 x 7
    // cells of 6 pixels 36 apart, a space 24, whose first row lies 42 above
    // the baseline at 48) the middle of the E's top cell and the gap between
    // E and R.
    const std::string points = "222,272;298,272;374,272;450,272;260,272;585,29;615,41";
    const ProcessResult r =
        run(folder, {"demo_exit_after_frames=130"}, std::chrono::seconds(120), "quva_probe",
            {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "120"}, {"QUVA_PROBE_POINTS", points}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ASSERT_EQ(countLines(r.out, "demo: pictures and title from the bundle shown"), 1) << r.out;
    const std::vector<int> panel = {0x2E, 0x4A, 0x7A};
    const struct Expected {
        const char* point;
        std::vector<int> colour;
    } expected[] = {
        {"222,272", {0xD6, 0x30, 0x4A}}, {"298,272", {0x2E, 0xBD, 0x6B}}, {"374,272", {0x3A, 0x6F, 0xE0}},
        {"450,272", {0x9B, 0x4F, 0xD6}}, {"260,272", panel},             {"585,29", {0xFF, 0xFF, 0xFF}},
        {"615,41", panel},
    };
    for (const Expected& e : expected) {
        const std::vector<int> drawn = pixelAt(r.out, e.point);
        ASSERT_EQ(drawn.size(), 3u) << e.point << "\n" << r.out;
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(drawn[c], e.colour[c], 3) << e.point << " channel " << c;
    }
}

}  // namespace
