#pragma once
// A writer thread that writes the log's texts to one descriptor, so that a
// slow or stuck output (a log on a disk that takes a second a write, a pipe
// nobody reads) never holds the thread that logged. Texts wait in a bounded
// queue; what does not fit is dropped and counted. Each text is written on
// its own with write(2): a text the descriptor refuses is dropped and
// counted, and the next one is tried again, so that writing resumes as soon
// as the output takes it. Before the first text written after any were
// lost, a warning line says how many; it starts a line of its own, also
// where the output took a text only in part.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace engine {

class LogOutput {
public:
    // What the queue holds at most, in bytes of text.
    static constexpr size_t kQueueBytes = 1 << 20;

    // Starts the thread; `fd` stays the caller's (it is never closed here).
    explicit LogOutput(int fd);
    // Stops as stop(kEndWait) does, unless stopped already.
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    static constexpr std::chrono::milliseconds kEndWait{500};

    // Queues the text, or drops and counts it when the queue is full. Never
    // waits for the output.
    void write(std::string_view text);

    // Waits at most `wait` until every text queued before the call has been
    // written or dropped; true when it was.
    bool flush(std::chrono::milliseconds wait);

    // Writes what is queued within `wait` and ends the thread. A thread still
    // inside a write when the wait is over is left to finish on its own and
    // ends after it (it holds what it needs); false then. Later texts are
    // dropped.
    bool stop(std::chrono::milliseconds wait);

    // The warning line written once output resumes after `lost` texts were
    // dropped.
    static std::string lostNotice(unsigned long long lost);

    // What the thread shares with the callers; it outlives a stop that left
    // the thread inside a write.
    struct Shared;

private:
    std::shared_ptr<Shared> _shared;
    std::thread _thread;
};

}  // namespace engine
