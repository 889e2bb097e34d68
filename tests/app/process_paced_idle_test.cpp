// Terminals left idle side by side with frame pacing on (the default two
// frames in flight) on Mesa's software driver, which the others load: their
// fences are often still unsignalled when a wait gives up, and each
// terminal keeps drawing and stops at the operator's stop with its heap
// whole, as it did not when the pacer deleted such fences.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

TEST(ProcessPacedIdle, SeveralIdleTerminalsRunPacedAndStopCleanly) {
    constexpr int kTerminals = 4;
    std::vector<std::unique_ptr<WorkFolder>> folders;
    std::vector<std::unique_ptr<Child>> terminals;
    for (int i = 0; i < kTerminals; ++i) {
        folders.push_back(std::make_unique<WorkFolder>());
        copyPublishedDemo(*folders.back());
        terminals.push_back(std::make_unique<Child>(*folders.back(), std::vector<std::string>{}));
    }
    for (int i = 0; i < kTerminals; ++i)
        EXPECT_TRUE(terminals[i]->waitForOutput("demo: script thread started", std::chrono::seconds(120)))
            << "terminal " << i << ": " << folders[i]->read("run.out") << folders[i]->read("run.err");
    // Idle and paced, all at once.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    for (const auto& terminal : terminals)
        terminal->signal(SIGTERM);
    for (int i = 0; i < kTerminals; ++i) {
        const ProcessResult r = terminals[i]->wait(std::chrono::seconds(120));
        EXPECT_FALSE(r.timedOut) << "terminal " << i;
        EXPECT_EQ(r.signal, 0) << "terminal " << i << ": " << r.err;
        EXPECT_EQ(r.exitCode, 0) << "terminal " << i << ": " << r.out << r.err;
        EXPECT_FALSE(hasErrorLine(r.out)) << "terminal " << i << ": " << r.out;
        EXPECT_EQ(countLines(r.out, "frame pacing off"), 0) << "terminal " << i;
        EXPECT_EQ(countLines(r.out, "service release: HTTP worker"), 1) << "terminal " << i << ": " << r.out;
    }
}

}  // namespace
