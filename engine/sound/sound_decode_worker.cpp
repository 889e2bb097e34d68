#include "engine/sound/sound_decode_worker.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/sound/sound_log.h"

namespace engine {
namespace {

// How often a thread whose jobs all wait for room looks again: a small
// part of the seconds a streamed play keeps ready.
constexpr std::chrono::milliseconds kRoomPoll{10};

}  // namespace

SoundDecodeWorker::~SoundDecodeWorker() {
    stop();
    join();
}

void SoundDecodeWorker::start() {
    if (isRunning())
        return;
    // A thread told to stop (a close without its release) ends first; the
    // decodes added since then are its successor's.
    if (_thread.joinable())
        _thread.join();
    std::lock_guard<std::mutex> lock(_mutex);
    _stopping = false;
    _thread = std::thread([this] { run(); });
}

void SoundDecodeWorker::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
}

void SoundDecodeWorker::join() {
    if (_thread.joinable())
        _thread.join();
    // Whatever was not decoded is not going to be: such sounds play as empty.
    std::deque<std::unique_ptr<DecodeJob>> left;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        left.swap(_jobs);
        _active = 0;
    }
    for (const auto& job : left)
        job->abandon();
}

bool SoundDecodeWorker::isRunning() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _thread.joinable() && !_stopping;
}

size_t SoundDecodeWorker::pending() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _jobs.size() + _active;
}

void SoundDecodeWorker::add(std::unique_ptr<DecodeJob> decode) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_stopping) {
            _jobs.push_back(std::move(decode));
            _wake.notify_one();
            return;
        }
    }
    sound::logFormattedError("Warning: failed to open ogg vorbis data: %s\n", "the sound system is closing");
    decode->abandon();
}

void SoundDecodeWorker::run() {
    for (;;) {
        std::unique_ptr<DecodeJob> job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            for (;;) {
                if (_stopping)
                    return;
                // The first in line that has work; the others keep their places.
                const auto ready =
                    std::find_if(_jobs.begin(), _jobs.end(), [](const auto& queued) { return queued->canStep(); });
                if (ready != _jobs.end()) {
                    job = std::move(*ready);
                    _jobs.erase(ready);
                    break;
                }
                if (_jobs.empty())
                    _wake.wait(lock);
                else
                    _wake.wait_for(lock, kRoomPoll);
            }
            ++_active;
        }
        const bool more = job->step();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            --_active;
            // To the back of the line: the decodes take turns.
            if (more)
                _jobs.push_back(std::move(job));
        }
        // A job that ended frees its bytes (and the samples, when their
        // sound is gone) here, off the main thread.
        job.reset();
    }
}

}  // namespace engine
