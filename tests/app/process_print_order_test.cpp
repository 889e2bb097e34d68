// A script's print and the log are one story on the terminal's output:
// their lines come out in the order they happened, though the log is
// written by a thread of its own, and print writes exactly what Lua's own
// print writes.
#include <gtest/gtest.h>

#include <regex>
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

}  // namespace
