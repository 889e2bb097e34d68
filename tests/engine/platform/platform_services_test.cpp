// The desktop opener and full-screen switching of the engine core.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/core.h"
#include "engine_session.h"
#include "tests/support/display_required.h"

namespace engine::platform {
namespace {

namespace fs = std::filesystem;

// A stand-in opener first on PATH that writes its argument count and
// arguments to a file, and the signals it ignores to another.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("opener-" + std::to_string(getpid()));
        fs::create_directories(folder);
        report = folder / "report.txt";
        ignored = folder / "ignored.txt";
        const fs::path opener = folder / "xdg-open";
        // The temporary stream closes at the end of this statement, before chmod and any run.
        // Linux refuses to execute a file still open for writing. The script prints the argument
        // count first, then each argument on a line of its own.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << report.string() << "'\n"
                              << "sed -n 's/^SigIgn:\\t//p' /proc/$$/status > '" << ignored.string() << "'\n";
        chmod(opener.c_str(), 0755);
        const char* path = getenv("PATH");
        // The copy is needed because setenv may invalidate the pointer that getenv returned.
        oldPath = path ? path : "";
        // The folder goes in front so that the fake wins the search; the old entries stay behind
        // it because the script itself calls sed.
        setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(folder);
    }
    // Gives an empty string when the opener never wrote its report, so a test that expects text
    // fails instead of crashing.
    std::string reported() const {
        std::ifstream in(report);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    fs::path report;
    fs::path ignored;
    std::string oldPath;
};

TEST_F(FakeOpener, TextIsOneArgumentThatNoShellSees) {
    const fs::path marker = folder / "injected";
    // A shell would end the command at the semicolon and run touch, and would expand the
    // substitutions too. The expected report is a count of 1 followed by these very characters.
    const std::string hostile = "http://x/?a=1&b=2; touch '" + marker.string() + "' $(id) `id` | cat";
    osExecute(hostile.c_str());
    EXPECT_EQ(reported(), "1\n" + hostile + "\n");
    EXPECT_FALSE(fs::exists(marker));
}

// The terminal ignores SIGPIPE; the opener, a shell script whose pipes
// rely on it, gets it back at its default.
TEST_F(FakeOpener, TheOpenerDoesNotIgnoreSigpipe) {
    // An ignored signal stays ignored across exec, so the host must ignore SIGPIPE here for the
    // test to have something to detect. The former action is put back before the first assertion,
    // which may leave the test early.
    struct sigaction before = {};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    osExecute("document.pdf");
    sigaction(SIGPIPE, &before, nullptr);
    std::ifstream in(ignored);
    std::string mask;
    in >> mask;
    ASSERT_FALSE(mask.empty()) << "the opener did not run";
    // The mask is hexadecimal with signal n at bit n - 1. SIGPIPE is 13 on Linux, so an ignored
    // one would show as 0x1000.
    EXPECT_EQ(std::stoull(mask, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << mask;
}

TEST_F(FakeOpener, MissingOpenerIsIgnored) {
    setenv("PATH", "/nonexistent-folder", 1);
    testing::internal::CaptureStdout();
    osExecute("document.pdf");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(report));
    osExecute(nullptr);
}

TEST(Fullscreen, SwitchesOnceAndReturnsToTheFormerWindow) {
    test::EngineSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    SDL_Window* window = getWindow();
    int w0 = 0, h0 = 0;
    SDL_GetWindowSize(window, &w0, &h0);

    toggleFullscreen(0);
    EXPECT_FALSE(isFullscreen()) << "windowed already: nothing happens";

    // Whether the driver has a full screen shows only by trying: the request is made, and a state
    // that stays windowed skips the rest.
    toggleFullscreen(1);
    if (!isFullscreen())
        VEK_SKIP_WITHOUT_DISPLAY("this video driver has no full screen");
    toggleFullscreen(1);
    EXPECT_TRUE(isFullscreen());

    // From full screen, -1 leads back to the window, whose size must equal the one measured before
    // the first switch.
    toggleFullscreen(-1);
    EXPECT_FALSE(isFullscreen());
    int w1 = 0, h1 = 0;
    SDL_GetWindowSize(window, &w1, &h1);
    EXPECT_EQ(w1, w0);
    EXPECT_EQ(h1, h0);
}

}  // namespace
}  // namespace engine::platform
