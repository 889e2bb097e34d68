#include "engine/sound/sound_decode_worker.h"

#include <string>

#include "engine/sound/sound_log.h"

namespace engine {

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
    std::deque<std::unique_ptr<SoundDecode>> left;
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

void SoundDecodeWorker::add(std::unique_ptr<SoundDecode> decode) {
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
        std::unique_ptr<SoundDecode> job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping)
                return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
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
