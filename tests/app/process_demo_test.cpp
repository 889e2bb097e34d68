// The bundled demo: it runs for a few hundred frames without an error line,
// and a frame read back shows its scene.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

bool hasErrorLine(const std::string& out) {
    return countLines(out, ";ERROR;") + countLines(out, "error:") + countLines(out, "Error:") > 0;
}

TEST(ProcessDemo, RunsThreeHundredFramesWithoutAnError) {
    WorkFolder folder;
    folder.copyFrom(sourceDir() / "demo");
    const ProcessResult r = run(folder, {"demo_exit_after_frames=300"}, std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "demo: 300 frames drawn, exiting"), 1) << r.out;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
}

TEST(ProcessDemo, RunsAsTheReadmeStartsIt) {
    WorkFolder folder;
    folder.copyFrom(sourceDir() / "demo");
    // No parameters: the frame probe ends the run with a quit request once
    // it has timed its frames.
    const ProcessResult r = run(folder, {}, std::chrono::seconds(120), "quva_probe",
                                {{"QUVA_PROBE", "frames"}, {"QUVA_PROBE_FRAMES", "20"}});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "probe: frames=20 "), 1) << r.out;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
}

// The colour of a reported pixel, or {-1} when it was not reported.
std::vector<int> pixelAt(const std::string& out, const std::string& point) {
    for (const std::string& line : lines(out)) {
        const std::string key = "probe: pixel " + point + " = ";
        if (line.rfind(key, 0) == 0) {
            std::istringstream in(line.substr(key.size()));
            int r = 0, g = 0, b = 0;
            in >> r >> g >> b;
            return {r, g, b};
        }
    }
    return {-1};
}

TEST(ProcessDemo, ButtonReactsToATouch) {
    WorkFolder folder;
    folder.copyFrom(sourceDir() / "demo");
    // The button's centre in stage coordinates: the panel's origin (40, 40)
    // plus the button's place (stage width - 320, 120) plus half its size;
    // the stage is the offscreen display's 1024 x 768.
    const ProcessResult r = run(folder, {"demo_exit_after_frames=60"}, std::chrono::seconds(120), "quva_probe",
                                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_CLICK", "844,200"}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    if (countLines(r.out, "scene classes are not part of this build") == 0)
        EXPECT_EQ(countLines(r.out, "demo: button touched, 1 touches"), 1) << r.out;
}

TEST(ProcessDemo, FrameShowsBackgroundAndPanelUprightAndFlipped) {
    // A corner outside the panel, and a point of the panel that no other
    // part of the scene covers, both given in stage coordinates: the probe
    // maps them through the stage's scale and position, so a flipped stage
    // placed off the window reports no pixel at all.
    for (const std::string flipped : {"false", "true"}) {
        WorkFolder folder;
        folder.copyFrom(sourceDir() / "demo");
        const ProcessResult r =
            run(folder, {"demo_exit_after_frames=60", "screen_flipped=" + flipped}, std::chrono::seconds(120),
                "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "30"}, {"QUVA_PROBE_POINTS", "2,2;60,380"}});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(pixelAt(r.out, "2,2"), (std::vector<int>{0x1E, 0x2A, 0x44})) << "flipped=" << flipped << "\n" << r.out;
        if (countLines(r.out, "scene classes are not part of this build") == 0)
            EXPECT_EQ(pixelAt(r.out, "60,380"), (std::vector<int>{0x2E, 0x4A, 0x7A}))
                << "flipped=" << flipped << "\n" << r.out;
    }
}

}  // namespace
