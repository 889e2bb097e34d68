#pragma once
// The background writer of cache files: network threads hand it copies of
// downloaded bytes and go on, so that they never wait for the disk. Its one
// thread runs only while there is work and writes the newest entry first.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bundle {

class ThreadFileWrite {
public:
    // The writer of the process.
    static ThreadFileWrite& instance();

    ThreadFileWrite() = default;
    // Lets a running thread finish the queue, then joins it.
    ~ThreadFileWrite();
    ThreadFileWrite(const ThreadFileWrite&) = delete;
    ThreadFileWrite& operator=(const ThreadFileWrite&) = delete;

    // Any thread: queues copies (replacing a queued entry of the same file)
    // and makes sure the writer thread runs.
    void add(const std::string& fileName, const std::vector<uint8_t>& bytes);
    // Waits until everything queued so far is written (release and tests).
    void flush();
    bool isRunning();

private:
    void run();

    std::thread _thread;
    std::mutex _mutex;
    // Told each time the thread clears _running and leaves its loop.
    std::condition_variable _idle;
    bool _running = false;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> _queue;
};

// A query suffix that makes a URL unique, so that no cache on the way answers
// a retry with the bytes that already failed.
std::string makeNoCacheQuery();

}  // namespace bundle
