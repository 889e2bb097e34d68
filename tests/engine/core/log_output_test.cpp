// The log's output thread: a descriptor that refuses writes for a while
// loses those texts alone (counted, and said once writing resumes), and an
// output that never takes a write holds neither the caller nor, beyond its
// bound, the stop.
#include "engine/core/log_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace std::chrono_literals;
using engine::LogOutput;

// Generous: only a fault makes a wait run out.
constexpr auto kLongWait = 30s;

struct Pipe {
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        closeRead();
        if (write >= 0)
            ::close(write);
    }
    void closeRead() {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    // What the pipe holds now, without waiting for more.
    std::string drain() const {
        const int flags = ::fcntl(read, F_GETFL);
        ::fcntl(read, F_SETFL, flags | O_NONBLOCK);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::fcntl(read, F_SETFL, flags);
        return text;
    }
    int read = -1;
    int write = -1;
};

// The process's standard output on the pipe's write end until restore()
// (or the end of the object).
class StandardOutputOn {
public:
    explicit StandardOutputOn(const Pipe& pipe) : _saved(::dup(STDOUT_FILENO)) {
        std::cout.flush();
        ::dup2(pipe.write, STDOUT_FILENO);
    }
    ~StandardOutputOn() { restore(); }
    void restore() {
        if (_saved < 0)
            return;
        ::dup2(_saved, STDOUT_FILENO);
        ::close(_saved);
        _saved = -1;
    }

private:
    int _saved;
};

// Makes the pipe full, so that a descriptor that does not block refuses
// even a short text (EAGAIN): large pieces, then single bytes.
void fillPipe(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const std::string filler(4096, 'f');
    while (::write(fd, filler.data(), filler.size()) > 0) {
    }
    while (::write(fd, filler.data(), 1) > 0) {
    }
}

// A descriptor that refuses the texts written while it fails, then takes
// them again: the texts between are lost, counted, and said before the
// first text that arrives.
TEST(LogOutput, WritingResumesOnceTheDescriptorTakesWritesAgainAndSaysHowManyWereLost) {
    struct Case {
        const char* label;
        // Makes `fd` refuse writes; returns what the reader saw before.
        std::function<std::string(Pipe& pipe, int fd)> fail;
        // Makes `fd` take writes again; returns the pipe that now reads them.
        std::function<Pipe*(Pipe& pipe, int fd, Pipe& next)> recover;
    };
    const Case cases[] = {
        {"the reader went away (EPIPE), then a new reader",
         [](Pipe& pipe, int) {
             std::string before = pipe.drain();
             pipe.closeRead();
             return before;
         },
         [](Pipe&, int fd, Pipe& next) {
             ::dup2(next.write, fd);
             return &next;
         }},
        {"a full pipe that does not block (EAGAIN), then read",
         [](Pipe&, int fd) {
             fillPipe(fd);
             return std::string();
         },
         [](Pipe& pipe, int, Pipe&) {
             pipe.drain();
             return &pipe;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pipe pipe;
        Pipe next;
        const int fd = ::dup(pipe.write);
        {
            LogOutput output(fd);
            output.write("first\n");
            ASSERT_TRUE(output.flush(kLongWait));
            const std::string before = c.fail(pipe, fd);
            if (!before.empty())
                EXPECT_EQ(before, "first\n");
            output.write("lost one\n");
            output.write("lost two\n");
            ASSERT_TRUE(output.flush(kLongWait));
            Pipe* reader = c.recover(pipe, fd, next);
            output.write("after\n");
            output.write("and more\n");
            ASSERT_TRUE(output.flush(kLongWait));
            EXPECT_EQ(reader->drain(), LogOutput::lostNotice(2) + "after\nand more\n");
            EXPECT_TRUE(output.stop(kLongWait));
        }
        ::close(fd);
    }
}

// The notice of lost texts starts a line of its own where the output was
// left inside a line: after a text without its line end, and after a text
// the output took only in part (a pipe that does not block, with room for
// one page of a longer text).
TEST(LogOutput, TheLostNoticeStartsALineOfItsOwn) {
    struct Case {
        const char* label;
        // Leaves the output inside a line and full; returns what was lost so far.
        std::function<unsigned(LogOutput& output, Pipe& pipe, int fd)> leave;
    };
    const Case cases[] = {
        {"a text without its line end",
         [](LogOutput& output, Pipe&, int fd) {
             output.write("no line end ");
             EXPECT_TRUE(output.flush(kLongWait));
             fillPipe(fd);
             return 0u;
         }},
        {"a text the output took in part",
         [](LogOutput& output, Pipe& pipe, int fd) {
             fillPipe(fd);
             // One page read frees room for one page of the text.
             char page[4096];
             EXPECT_EQ(::read(pipe.read, page, sizeof page), ssize_t(sizeof page));
             output.write(std::string(3 * sizeof page, 'c') + "\n");
             EXPECT_TRUE(output.flush(kLongWait));
             return 1u;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pipe pipe;
        const int fd = ::dup(pipe.write);
        {
            LogOutput output(fd);
            const unsigned cut = c.leave(output, pipe, fd);
            output.write("lost\n");
            ASSERT_TRUE(output.flush(kLongWait));
            const std::string before = pipe.drain();
            output.write("after\n");
            ASSERT_TRUE(output.flush(kLongWait));
            const std::string read = before + pipe.drain();
            const std::string tail = "\n" + LogOutput::lostNotice(cut + 1) + "after\n";
            ASSERT_GT(read.size(), tail.size());
            EXPECT_EQ(read.substr(read.size() - tail.size()), tail);
            EXPECT_NE(read[read.size() - tail.size() - 1], '\n') << "a line of its own, not an empty line before it";
            EXPECT_TRUE(output.stop(kLongWait));
        }
        ::close(fd);
    }
}

// An output nobody reads (a pipe whose reader sleeps, a log on a disk that
// stopped): the caller hands its texts on and returns, whatever the output
// does; what does not fit in the queue is lost and said once the output
// takes writes again.
TEST(LogOutput, AnOutputThatTakesNoWriteDoesNotHoldTheCaller) {
    Pipe pipe;
    LogOutput output(pipe.write);
    const std::string line = std::string(1000, 'x') + "\n";
    // More than the pipe and the queue hold together.
    const size_t lines = 2 * LogOutput::kQueueBytes / line.size();
    auto caller = std::async(std::launch::async, [&] {
        for (size_t i = 0; i < lines; ++i)
            output.write(line);
    });
    ASSERT_EQ(caller.wait_for(kLongWait), std::future_status::ready) << "the caller waited for the output";
    EXPECT_FALSE(output.flush(10ms));

    std::string read;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipe.read, buffer, sizeof buffer)) > 0;)
            read.append(buffer, static_cast<size_t>(n));
    });
    output.write("after\n");
    ASSERT_TRUE(output.flush(kLongWait));
    EXPECT_TRUE(output.stop(kLongWait));
    ::close(pipe.write);
    pipe.write = -1;
    reader.join();
    const std::string tail = "log lines lost: the log's output did not take them\nafter\n";
    ASSERT_GE(read.size(), tail.size());
    EXPECT_EQ(read.substr(read.size() - tail.size()), tail);
    EXPECT_LT(read.size(), lines * line.size());
}

// The stop does not wait beyond its bound for a write the output never
// finishes; the thread is left to end once the write does.
TEST(LogOutput, TheStopDoesNotWaitForAStuckWrite) {
    Pipe pipe;
    LogOutput output(pipe.write);
    const std::string filler(64 * 1024, 'f');
    for (int i = 0; i < 8; ++i)
        output.write(filler);
    EXPECT_FALSE(output.flush(10ms));
    EXPECT_FALSE(output.stop(50ms));
    // The reader goes: the stuck write fails, the rest is dropped and the
    // thread ends before the descriptor is closed.
    pipe.closeRead();
    EXPECT_TRUE(output.flush(kLongWait));
}

// The engine log without its thread writes to std::cout, and a write that
// failed there does not silence the ones after it.
TEST(LogOutput, TheLogWithoutItsThreadGoesOnAfterAFailedWrite) {
    test_support::StdoutCapture capture;
    std::cout.setstate(std::ios::badbit);
    engine::log::messageLine("refused");
    engine::log::messageLine("written");
    EXPECT_EQ(capture.text(), "written\n");
}

// With its thread, the engine log's lines reach the standard output's
// descriptor in their order and their format; after the stop, std::cout
// again.
TEST(LogOutput, TheLogsThreadWritesItsLinesToTheStandardOutput) {
    Pipe pipe;
    StandardOutputOn output(pipe);
    engine::log::startOutputThread();
    engine::log::messageLine("line");
    engine::log::warning("w %d", 1);
    engine::log::error("e");
    engine::log::write("no end ");
    engine::log::writeLine("then end");
    const bool stopped = engine::log::stopOutputThread(kLongWait);
    output.restore();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(pipe.drain(), "line\nwarning: w 1\nerror: e\nno end then end\n");
    test_support::StdoutCapture capture;
    engine::log::messageLine("after the stop");
    EXPECT_EQ(capture.text(), "after the stop\n");
}

// A stop that leaves the log's thread inside a write nobody takes (a pipe
// nobody reads) is the end's one wait for it: a flush after it, as the one
// at exit, answers at once instead of waiting for the same output again.
TEST(LogOutput, AStopThatLeavesTheThreadInsideAWriteIsTheEndsOnlyWait) {
    Pipe pipe;
    StandardOutputOn output(pipe);
    engine::log::startOutputThread();
    const std::string filler(64 * 1024, 'f');
    for (int i = 0; i < 8; ++i)
        engine::log::writeLine(filler.c_str());
    const bool stopped = engine::log::stopOutputThread(50ms);
    auto lateFlush = std::async(std::launch::async, [] { return engine::log::flushOutput(4 * kLongWait); });
    const bool answered = lateFlush.wait_for(kLongWait) == std::future_status::ready;
    // The reader goes: the stuck write fails, and a second stop lets the
    // ended thread go.
    pipe.closeRead();
    const bool flushed = lateFlush.get();
    const bool stoppedLater = engine::log::stopOutputThread(kLongWait);
    output.restore();
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(answered) << "a flush after the stop waited for the stuck output again";
    EXPECT_FALSE(flushed);
    EXPECT_TRUE(stoppedLater);
}

}  // namespace
