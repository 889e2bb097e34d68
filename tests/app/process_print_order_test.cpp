// A script's print and the log are one story on the terminal's output:
// their lines come out in the order they happened, though the log is
// written by a thread of its own, and print writes exactly what Lua's own
// print writes. Like the log, a print waits for no output that takes no
// writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>
#include <string>
#include <vector>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

TEST(ProcessPrintOrder, PrintsAndLogLinesComeOutInTheOrderTheyHappened) {
    WorkFolder folder;
    // Many short turns, so that a print written past the log's queue would
    // overtake a line still waiting there.
    writeScriptTree(folder,
                    "for i = 1, 400 do\n"
                    "  print('turn print ' .. i)\n"
                    "  oxy.log('turn log ', i)\n"
                    "end\n"
                    "print('fields', 1, nil, true, 2.5)\n"
                    "print('zero\\0byte')\n"
                    "print()\n"
                    "oxy.log('after the prints')\n"
                    "oxy.Run('_exit')()\n");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;

    std::vector<std::string> turns;
    const std::regex turn(R"(turn (print|log) (\d+)$)");
    for (const std::string& line : lines(r.out)) {
        std::smatch m;
        if (std::regex_search(line, m, turn))
            turns.push_back(m[1].str() + " " + m[2].str());
    }
    ASSERT_EQ(turns.size(), 800u) << r.out;
    for (size_t i = 0; i < turns.size(); ++i) {
        const std::string want = std::string(i % 2 ? "log " : "print ") + std::to_string(i / 2 + 1);
        ASSERT_EQ(turns[i], want) << "line " << i << " of the turns\n" << r.out;
    }
    // Lua's own text: tostring of each argument, tabs between, the bytes as
    // they are, an empty line for no argument.
    const size_t fields = r.out.find("\nfields\t1\tnil\ttrue\t2.5\nzero");
    ASSERT_NE(fields, std::string::npos) << r.out;
    EXPECT_EQ(r.out.compare(fields, 34, std::string("\nfields\t1\tnil\ttrue\t2.5\nzero\0byte\n\n", 34)), 0) << r.out;
    EXPECT_LT(fields, r.out.find("after the prints")) << r.out;
}

// The standard output is a pipe whose reader never reads: the script
// prints far more than the pipe and the log's queue hold, goes on to its
// next line at once, and the terminal ends as asked.
TEST(ProcessPrintOrder, APrintDoesNotWaitForAnOutputThatTakesNoWrites) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "for i = 1, 20000 do print(string.rep('p', 100)) end\n"
                    "local done = io.open('printed.txt', 'w')\n"
                    "done:write('printed')\n"
                    "done:close()\n"
                    "oxy.Run('_exit')()\n");
    const fs::path stuck = folder.path() / "stuck.out";
    ASSERT_EQ(::mkfifo(stuck.c_str(), 0600), 0);
    // Open, so that the terminal's writes are taken into the pipe until it
    // is full, and never read.
    const int reader = ::open(stuck.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        Child child(folder, {}, "quva", {}, "stuck");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!folder.exists("printed.txt") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(folder.exists("printed.txt")) << "the script is held by its prints";
        // The pipe stays the terminal's output; the waiting below reads an
        // empty file of its name instead.
        fs::remove(stuck);
        writeText(stuck, "");
        const ProcessResult r = child.wait(std::chrono::seconds(60));
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    ::close(reader);
}

}  // namespace
