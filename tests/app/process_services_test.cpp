// The host's service list in the running process: the order in which the
// services start, are told to stop and are released at a restart of the
// main world and at the end; and the accounting memory's screen-flip
// setting turning the stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// The log lines of the service list, without their time stamps.
std::vector<std::string> serviceLines(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : lines(out)) {
        const size_t at = line.find(";service ");
        if (at != std::string::npos)
            found.push_back(line.substr(at + 1));
    }
    return found;
}

TEST(ProcessServices, StartInListOrderWorldServicesAgainAfterARestartStopThenReleaseLastFirst) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "oxy.memory.runs = (oxy.memory.runs or 0) + 1\n"
                    "if oxy.memory.runs == 1 then error('restart on purpose') end\n"
                    "oxy.Run('_exit')()");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> expected = {
        // With the parameter store, before its configuration is read.
        "service start: log writer",
        "service start: HTTP worker",
        // The first frame.
        "service start: updater",
        "service start: cache writer",
        "service start: texture maker",
        "service start: resource loaders",
        "service start: key panel and RFID reader",
        "service start: accounting memory",
        "service start: game board",
        "service start: back office",
        "service start: remote configuration",
        "service start: kiosk credit",
        "service start: sound system",
        "service start: web audio stream",
        "service start: terminal network",
        "service start: script threads",
        // The restart: the workers of what ends are told first (the sound
        // system's device begins its close); what scripts
        // started goes, then (after the world) what the world stood on, and
        // both come back.
        "service stop: script threads",
        "service stop: sound system",
        "service stop: game board",
        "service release: script threads",
        "service release: web audio stream",
        "service release: kiosk credit",
        "service release: remote configuration",
        "service release: game board",
        "service release: sound system",
        "service start: game board",
        "service start: remote configuration",
        "service start: kiosk credit",
        "service start: sound system",
        "service start: web audio stream",
        "service start: script threads",
        // The end: every worker told, the loaders before the HTTP worker
        // that carries their transfers; then every release, last first.
        "service stop: script threads",
        "service stop: sound system",
        "service stop: game board",
        "service stop: resource loaders",
        "service stop: updater",
        "service stop: HTTP worker",
        "service release: script threads",
        "service release: web audio stream",
        "service release: kiosk credit",
        "service release: remote configuration",
        "service release: game board",
        "service release: sound system",
        "service release: terminal network",
        "service release: back office",
        "service release: accounting memory",
        "service release: key panel and RFID reader",
        "service release: resource loaders",
        "service release: texture maker",
        "service release: cache writer",
        "service release: updater",
        "service release: HTTP worker",
        "service release: log writer",
    };
    EXPECT_EQ(serviceLines(r.out), expected) << r.out;
}

// The stage's horizontal scale as the script sees it: negative when turned.
constexpr const char* kLogScale = "oxy.log('stage scale ', oxy.getStage():getScaleX() < 0 and 'flipped' or 'upright')\n";

TEST(ProcessServices, TheMemorysScreenFlipTurnsTheStageAfterARestartAndInTheNextProcess) {
    WorkFolder folder;
    writeScriptTree(folder,
                    std::string("oxy.memory.runs = (oxy.memory.runs or 0) + 1\n") + kLogScale +
                        "if oxy.memory.runs == 1 and not oxy.getParameter('second') then\n"
                        "  sram.screenFlip = 1\n"
                        "  error('restart on purpose')\n"
                        "end\n"
                        "oxy.Run('_exit')()");
    const ProcessResult first = run(folder, {});
    ASSERT_FALSE(first.timedOut) << first.out;
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::vector<std::string> all = lines(first.out);
    std::vector<std::string> scales;
    for (const std::string& line : all)
        if (line.find("stage scale ") != std::string::npos)
            scales.push_back(line.substr(line.find("stage scale ")));
    EXPECT_EQ(scales, (std::vector<std::string>{"stage scale upright", "stage scale flipped"})) << first.out;

    // The setting is kept in the memory's image: the next process starts turned.
    const ProcessResult second = run(folder, {"second = true"});
    ASSERT_FALSE(second.timedOut) << second.out;
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(countLines(second.out, "stage scale flipped"), 1) << second.out;

    // The parameter, where it is given, decides over the memory.
    const ProcessResult given = run(folder, {"second = true", "screen_flipped = false"});
    EXPECT_EQ(given.exitCode, 0) << given.out << given.err;
    EXPECT_EQ(countLines(given.out, "stage scale upright"), 1) << given.out;
}

}  // namespace
