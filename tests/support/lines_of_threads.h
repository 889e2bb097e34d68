#pragma once
// Several threads log many lines at the same moment into a captured
// standard output; the capture is then read back line by line, and every
// line must be one whole line of one thread (no piece of another's inside
// it), and none may be missing.
#include <algorithm>
#include <functional>
#include <latch>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/stdout_capture.h"

namespace test_support {

// Line n of thread t: long enough that two lines written at once overlap.
inline std::string threadLineText(int thread, int line) {
    return "thread " + std::to_string(thread) + " line " + std::to_string(line) + " " +
           std::string(300, static_cast<char>('a' + thread % 26));
}

// What `threads` threads wrote, released together, each calling
// write(thread, text) for its `lines` lines.
inline std::string captureLinesOfThreads(int threads, int lines,
                                         const std::function<void(int thread, const std::string& text)>& write) {
    StdoutCapture capture;
    std::latch start(threads);
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int n = 0; n < lines; ++n)
                write(t, threadLineText(t, n));
        });
    for (std::thread& writer : writers)
        writer.join();
    return capture.text();
}

// The faults of a capture: each line must be one thread's line text after
// a prefix that isPrefix(thread, prefix) accepts, and every line of every
// thread must be there, each as often as the others (a logger with two
// appenders writes every record twice). Empty when all is whole.
inline std::vector<std::string> brokenLines(const std::string& captured, int threads, int lines,
                                            const std::function<bool(int thread, const std::string& prefix)>& isPrefix) {
    struct Expected {
        int thread = 0;
        int seen = 0;
    };
    std::map<std::string, Expected> expected;
    for (int t = 0; t < threads; ++t)
        for (int n = 0; n < lines; ++n)
            expected[threadLineText(t, n)].thread = t;
    std::vector<std::string> faults;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);) {
        const size_t body = line.find("thread ");
        const auto found = body == std::string::npos ? expected.end() : expected.find(line.substr(body));
        if (found == expected.end() || !isPrefix(found->second.thread, line.substr(0, body)))
            faults.push_back(line);
        else
            ++found->second.seen;
    }
    const int copies = std::max(1, expected.begin()->second.seen);
    for (const auto& [text, line] : expected)
        if (line.seen != copies)
            faults.push_back(std::to_string(line.seen) + " times, not " + std::to_string(copies) + ": " +
                             text.substr(0, text.find(' ', text.find("line ") + 5)));
    if (!captured.empty() && captured.back() != '\n')
        faults.push_back("no line end at the end");
    return faults;
}

}  // namespace test_support
