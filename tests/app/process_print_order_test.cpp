// A script's print, its other writes to the standard output and the log
// are one story on the terminal's output: their lines come out in the order
// they happened, though the log is written by a thread of its own, and
// print writes exactly what Lua's own print writes. Like the log, a print waits for no output that takes no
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

// Everything a script writes to the standard output (print, io.write,
// io.stdout:write, io.output():write) and oxy.log come out in the order
// written, in the game's world, in a script thread writing at the same
// time and in a configuration script; a line written in pieces by all of
// them and ended by print("") stays one line, though the other world's
// lines come out meanwhile.
TEST(ProcessPrintOrder, EveryWriterOfTheStandardOutputKeepsTheOrderWrittenInEveryWorld) {
    constexpr int kTurns = 300;
    WorkFolder folder;
    folder.write("story.lua",
                 "return function(tag, turns)\n"
                 "  for i = 1, turns do\n"
                 "    print(tag .. ' print ' .. i)\n"
                 "    io.write(tag, ' write ', i, '\\n')\n"
                 "    io.stdout:write(tag, ' stdout ', i, '\\n')\n"
                 "    io.output():write(tag, ' output ', i, '\\n')\n"
                 "    if oxy then oxy.log(tag, ' log ', i) end\n"
                 "    io.write(tag, ' pieces ', i)\n"
                 "    io.stdout:write(' of')\n"
                 "    io.output():write(' one line')\n"
                 "    print('')\n"
                 "  end\n"
                 "end\n");
    // The thread and the game's world wait for each other, so that they
    // write at the same time.
    folder.write("game/writer.lua",
                 "local story = oxy.share.get('story')\n"
                 "story.ready = true\n"
                 "while not story.go do oxy.sleep(1) end\n"
                 "require('/story')('thread', " + std::to_string(kTurns) + ")\n"
                 "story.done = true\n");
    writeScriptTree(folder,
                    "local story = oxy.share.get('story')\n"
                    "oxy.os.Thread('/game/writer')\n"
                    "while not story.ready do oxy.sleep(1) end\n"
                    "story.go = true\n"
                    "require('/story')('main', " + std::to_string(kTurns) + ")\n"
                    "oxy.getAppEvents():addOnUpdate(function()\n"
                    "  if story.done then oxy.Run('_exit')() end\n"
                    "end)",
                    "", "dofile('story.lua')('config', 20)\n");
    const ProcessResult r = run(folder, {}, std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;

    const std::vector<std::string> out = lines(r.out);
    for (const std::string tag : {"main", "thread", "config"}) {
        const int turns = tag == "config" ? 20 : kTurns;
        std::vector<std::string> wanted;
        for (int i = 1; i <= turns; ++i) {
            const std::string n = std::to_string(i);
            for (const char* writer : {" print ", " write ", " stdout ", " output "})
                wanted.push_back(tag + writer + n);
            if (tag != "config")
                wanted.push_back(";INFO;" + tag + " log " + n);
            wanted.push_back(tag + " pieces " + n + " of one line");
        }
        // A line of the world's: its own as a whole, a log line from the
        // logger's prefix on.
        std::vector<std::string> got;
        for (const std::string& line : out) {
            const size_t logged = line.find(";INFO;" + tag + " log ");
            if (logged != std::string::npos)
                got.push_back(line.substr(logged));
            else if (line.rfind(tag + " ", 0) == 0)
                got.push_back(line);
        }
        ASSERT_EQ(got.size(), wanted.size()) << tag << "\n" << r.out;
        for (size_t i = 0; i < wanted.size(); ++i)
            ASSERT_EQ(got[i], wanted[i]) << tag << ", line " << i << " of its story\n" << r.out;
    }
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
