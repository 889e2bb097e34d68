/*
 * Checks the exact text the engine log sends to standard output: prefixes and line ends, the cut
 * of long text, and whole lines when threads write together. The tests run log calls while the
 * output is captured and compare the result. Text printed without a line end stays pending for its
 * thread, so the steps that test this build on one another and must keep their order.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/lines_of_threads.h"
#include "tests/support/stdout_capture.h"

namespace {

using test_support::StdoutCapture;

TEST(EngineLog, PrefixedFormsAndLineEnds) {
    struct Case {
        void (*write)();
        const char* expected;
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case. A null
    // text writes nothing, and a policy value cast from 7 is as quiet as Silent.
    const Case cases[] = {
        {[] { engine::log::message("a%d", 1); }, "a1"},
        {[] { engine::log::messageFormattedLine("b%s", "c"); }, "bc\n"},
        {[] { engine::log::warning("w %d", 2); }, "warning: w 2\n"},
        {[] { engine::log::errorFormatted("e %d", 3); }, "error: e 3\n"},
        {[] { engine::log::error("x"); }, "error: x\n"},
        {[] { engine::log::messageLine("line"); }, "line\n"},
        {[] { engine::log::write("raw"); }, "raw"},
        {[] { engine::log::writeLine("raw"); }, "raw\n"},
        {[] { engine::log::write(nullptr); }, ""},
        {[] { engine::handleErrorPolicy(engine::ReportError, "p%d", 0); }, "error: p0\n"},
        {[] { engine::handleErrorPolicy(engine::ReportWarning, "p%d", 1); }, "warning: p1\n"},
        {[] { engine::handleErrorPolicy(engine::Silent, "p%d", 2); }, ""},
        {[] { engine::handleErrorPolicy(static_cast<engine::ErrorPolicy>(7), "p%d", 7); }, ""},
    };
    for (const Case& c : cases) {
        StdoutCapture capture;
        c.write();
        EXPECT_EQ(capture.text(), c.expected);
    }
}

TEST(EngineLog, LongTextIsCutAt4095Characters) {
    const std::string longText(5000, 'x');
    StdoutCapture capture;
    // The limit includes the prefix: 9 characters of "warning: " and 4086 of the text make 4095.
    // The line end comes on top and survives the cut.
    engine::log::warning("%s", longText.c_str());
    EXPECT_EQ(capture.text(), "warning: " + std::string(4086, 'x') + "\n");
}

TEST(EngineLog, MessageLineStopsAtAnEmbeddedNul) {
    StdoutCapture capture;
    engine::log::messageLine(std::string("ab\0cd", 5));
    EXPECT_EQ(capture.text(), "ab\n");
}

TEST(EngineLog, LogFormattedLineUsesExactLength) {
    StdoutCapture capture;
    engine::logFormattedLine("%d x %d", 640, 480);
    EXPECT_EQ(capture.text(), "640 x 480\n");
}

// A line a thread prints in pieces stays one line: another thread's lines
// go ahead of it, and it goes out with the thread's line end, before the
// thread's next text of any form, at flushPrint, at the thread's end, or
// once it is 4096 bytes long.
TEST(EngineLog, APrintWithoutLineEndWaitsForItsThreadsLineEnd) {
    struct Step {
        std::function<void()> write;
        std::string out;  // what the step adds to the output
    };
    // "piece " and "and piece" wait together while the other thread's line passes them. The print
    // that begins with a line end completes them and sends "next" too, but holds "rest " back
    // until the error pushes it out. At the end 4095 bytes still wait, and one more makes 4096,
    // which go out without a line end.
    const std::vector<Step> steps = {
        {[] { engine::log::print("piece "); }, ""},
        {[] { std::thread([] { engine::log::messageLine("another thread"); }).join(); }, "another thread\n"},
        {[] { engine::log::print("and piece"); }, ""},
        {[] { engine::log::print("\nnext\nrest "); }, "piece and piece\nnext\n"},
        {[] { engine::log::error("e"); }, "rest error: e\n"},
        {[] { engine::log::print("flushed"); }, ""},
        {[] { engine::log::flushPrint(); }, "flushed"},
        {[] { engine::log::flushPrint(); }, ""},
        {[] { std::thread([] { engine::log::print("a thread's last piece"); }).join(); }, "a thread's last piece"},
        {[] { engine::log::print(std::string(4095, 'x')); }, ""},
        {[] { engine::log::print("y"); }, std::string(4095, 'x') + "y"},
    };
    StdoutCapture capture;
    std::string out;
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].write();
        out += steps[i].out;
        // Compares the whole output so far, so a step that should add nothing is checked too.
        // ASSERT stops at the first mismatch, as the later totals would be off as well.
        ASSERT_EQ(capture.text(), out) << "step " << i;
    }
}

// Threads that log at the same moment, each through another of the engine
// log's line forms: every line reaches the output whole.
TEST(EngineLog, LinesOfThreadsWritingAtOnceArriveWhole) {
    struct Form {
        const char* prefix;
        void (*write)(const std::string& text);
    };
    // Static, so that the lambdas below can use the table without capturing it.
    static const Form kForms[] = {
        {"", [](const std::string& text) { engine::log::messageLine(text); }},
        {"", [](const std::string& text) { engine::log::writeLine(text.c_str()); }},
        {"", [](const std::string& text) { engine::log::messageFormattedLine("%s", text.c_str()); }},
        {"error: ", [](const std::string& text) { engine::log::error(text); }},
        {"warning: ", [](const std::string& text) { engine::log::warning("%s", text.c_str()); }},
    };
    // One thread for each form, which lets the thread number serve as the index into kForms.
    constexpr int kThreads = static_cast<int>(std::size(kForms));
    constexpr int kLines = 400;
    const std::string captured = test_support::captureLinesOfThreads(
        kThreads, kLines, [](int thread, const std::string& text) { kForms[thread].write(text); });
    const std::vector<std::string> broken =
        test_support::brokenLines(captured, kThreads, kLines, [](int thread, const std::string& prefix) {
            return prefix == kForms[thread].prefix;
        });
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(broken.empty()) << broken.size() << " broken lines, the first: " << broken.front();
}

}  // namespace
