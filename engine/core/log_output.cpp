#include "engine/core/log_output.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

struct LogOutput::Shared {
    explicit Shared(int descriptor) : fd(descriptor) {}

    struct Entry {
        std::string text;
        // Texts dropped for a full queue just before this one: the notice
        // stands where they would have been.
        unsigned long long lostBefore = 0;
    };

    const int fd;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Entry> queue;
    size_t queuedBytes = 0;
    // Texts taken from the queue so far and texts ever queued: a flush waits
    // until the first reaches what the second was at its call.
    unsigned long long done = 0;
    unsigned long long queued = 0;
    unsigned long long droppedSinceQueued = 0;  // for a full queue, since the last text queued
    unsigned long long refusedUnsaid = 0;       // refused by the descriptor, not yet said; the thread's own
    bool ending = false;
    bool ended = false;
};

namespace {

// The whole text, or false at the first refusal. EINTR is a retry; any
// other failure (EAGAIN on a descriptor that does not block, EIO, ENOSPC,
// EPIPE) drops the rest of the text. `atLineStart` follows what the output
// has taken: false after a text without its line end, or one cut short.
bool writeWhole(int fd, std::string_view text, bool& atLineStart) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written > 0)
            atLineStart = text[static_cast<size_t>(written) - 1] == '\n';
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The notice of `lost` texts starts a line of its own, also after a text
// the output took only in part.
std::string noticeAt(bool atLineStart, unsigned long long lost) {
    return (atLineStart ? "" : "\n") + LogOutput::lostNotice(lost);
}

void run(const std::shared_ptr<LogOutput::Shared>& shared) {
    LogOutput::Shared& s = *shared;
    bool atLineStart = true;  // the thread's own
    std::unique_lock hold(s.mutex);
    for (;;) {
        s.changed.wait(hold, [&] { return !s.queue.empty() || s.ending; });
        if (s.queue.empty())
            break;
        LogOutput::Shared::Entry entry = std::move(s.queue.front());
        s.queue.pop_front();
        s.queuedBytes -= entry.text.size();
        hold.unlock();
        const unsigned long long lost = s.refusedUnsaid + entry.lostBefore;
        const bool noticed = lost == 0 || writeWhole(s.fd, noticeAt(atLineStart, lost), atLineStart);
        const bool written = noticed && writeWhole(s.fd, entry.text, atLineStart);
        s.refusedUnsaid = (noticed ? 0 : lost) + (written ? 0 : 1);
        hold.lock();
        ++s.done;
        s.changed.notify_all();
    }
    s.ended = true;
    s.changed.notify_all();
}

}  // namespace

LogOutput::LogOutput(int fd) : _shared(std::make_shared<Shared>(fd)) {
    // A reader that went away must not end the process through SIGPIPE: the
    // write fails with EPIPE instead, and the signal stays with this thread.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    _thread = std::thread(&run, _shared);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

LogOutput::~LogOutput() {
    if (_thread.joinable())
        stop(kEndWait);
}

void LogOutput::write(std::string_view text) {
    Shared& s = *_shared;
    std::lock_guard hold(s.mutex);
    if (s.ending || s.queuedBytes + text.size() > kQueueBytes) {
        ++s.droppedSinceQueued;
        return;
    }
    s.queue.push_back({std::string(text), s.droppedSinceQueued});
    s.droppedSinceQueued = 0;
    s.queuedBytes += text.size();
    ++s.queued;
    s.changed.notify_all();
}

bool LogOutput::flush(std::chrono::milliseconds wait) {
    Shared& s = *_shared;
    std::unique_lock hold(s.mutex);
    const unsigned long long target = s.queued;
    return s.changed.wait_for(hold, wait, [&] { return s.done >= target || s.ended; });
}

bool LogOutput::stop(std::chrono::milliseconds wait) {
    Shared& s = *_shared;
    std::unique_lock hold(s.mutex);
    s.ending = true;
    s.changed.notify_all();
    const bool ended = s.changed.wait_for(hold, wait, [&] { return s.ended; });
    hold.unlock();
    if (_thread.joinable()) {
        if (ended)
            _thread.join();
        else
            _thread.detach();
    }
    return ended;
}

std::string LogOutput::lostNotice(unsigned long long lost) {
    return "warning: " + std::to_string(lost) + " log line" + (lost == 1 ? "" : "s") +
           " lost: the log's output did not take them\n";
}

}  // namespace engine
