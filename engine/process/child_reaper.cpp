#include "engine/process/child_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <system_error>

#include "engine/core/log.h"
#include "engine/process/child_record.h"

namespace engine::process {

ChildReaper& ChildReaper::instance() {
    static ChildReaper reaper;
    return reaper;
}

ChildReaper::ChildReaper() : _wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChildReaper::~ChildReaper() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    wake();
    if (_thread.joinable())
        _thread.join();
    if (_wakeFd >= 0)
        close(_wakeFd);
}

bool ChildReaper::watch(std::shared_ptr<ChildRecord> record) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_wakeFd < 0 || _stopping)
        return false;
    if (!_thread.joinable()) {
        try {
            _thread = std::thread([this] { run(); });
        } catch (const std::system_error& error) {
            log::errorFormatted("process: can't start the reaper thread: %s", error.what());
            return false;
        }
    }
    _records.push_back(std::move(record));
    wake();
    return true;
}

size_t ChildReaper::watchedCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _records.size();
}

bool ChildReaper::watches(pid_t pid) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_records.begin(), _records.end(),
                       [pid](const std::shared_ptr<ChildRecord>& record) { return record->pid() == pid; });
}

void ChildReaper::wake() {
    const uint64_t one = 1;
    // A full counter already wakes the thread; nothing else can fail here.
    [[maybe_unused]] const ssize_t written = write(_wakeFd, &one, sizeof(one));
}

void ChildReaper::run() {
    std::vector<std::shared_ptr<ChildRecord>> watched;
    std::vector<pollfd> descriptors;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping)
                return;
            // The copy holds every record, and so its pidfd, open until the
            // poll below has returned.
            watched = _records;
        }
        descriptors.assign(1, pollfd{_wakeFd, POLLIN, 0});
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> nextDeadline;
        for (const auto& record : watched) {
            descriptors.push_back(pollfd{record->pidfd(), POLLIN, 0});
            const auto deadline = record->escalateIfDue(now);
            if (deadline && (!nextDeadline || *deadline < *nextDeadline))
                nextDeadline = deadline;
        }
        int timeoutMs = -1;
        if (nextDeadline) {
            // Rounded up, so that the deadline has passed when the poll returns.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*nextDeadline - now);
            timeoutMs = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 60'000));
        }
        if (poll(descriptors.data(), descriptors.size(), timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            log::errorFormatted("process: the reaper's poll failed (%d); children are no longer reaped", errno);
            return;
        }
        if (descriptors[0].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = read(_wakeFd, &count, sizeof(count));
        }
        std::vector<ChildRecord*> reaped;
        for (size_t i = 1; i < descriptors.size(); ++i) {
            // A record handed off is another's to reap: it is let go as
            // its child ends.
            if (descriptors[i].revents != 0 && (watched[i - 1]->ended() || watched[i - 1]->handedOff()))
                reaped.push_back(watched[i - 1].get());
        }
        if (!reaped.empty()) {
            std::lock_guard<std::mutex> lock(_mutex);
            std::erase_if(_records, [&](const std::shared_ptr<ChildRecord>& record) {
                return std::find(reaped.begin(), reaped.end(), record.get()) != reaped.end();
            });
        }
        // Records dropped by both sides are freed here, on this thread, after
        // the poll: no pidfd is closed while the poll may still watch it.
        watched.clear();
    }
}

}  // namespace engine::process
