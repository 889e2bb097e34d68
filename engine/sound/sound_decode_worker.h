#pragma once
// The sound system's decode thread: every sound file is decoded here, so
// that no frame of the main thread waits for a long file. The sounds being
// decoded take turns, one step (about a third of a second of sound) each,
// so that a short sound asked for during a long one's decode is ready after
// a step or two rather than after the whole long one. A sound may play
// while its decode goes on (decoded_samples.h). The plays of streamed
// sounds are refilled here too; while every job waits for room the thread
// sleeps, looking again every few milliseconds. A refused file is logged
// from here, as it was found.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/sound/decode_job.h"
#include "engine/sound/decoded_samples.h"
#include "engine/sound/sound_decode.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/vorbis_decoding.h"

namespace engine {

class SoundDecodeWorker {
public:
    SoundDecodeWorker() = default;
    ~SoundDecodeWorker();
    SoundDecodeWorker(const SoundDecodeWorker&) = delete;
    SoundDecodeWorker& operator=(const SoundDecodeWorker&) = delete;

    // Main thread. start() begins the thread; stop() asks it to end after its
    // step and returns at once; join() waits for that end (the system's
    // release, after the rest of the ending has run) and abandons the
    // decodes left, whose sounds keep what was decoded.
    void start();
    void stop();
    void join();
    bool isRunning() const;

    // Any thread: queues the decode, which runs once the thread does. A
    // decode added after stop() is abandoned at once, with a line.
    void add(std::unique_ptr<DecodeJob> decode);

    // The decodes waiting or under way; for tests and diagnostics.
    size_t pending() const;

private:
    void run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::unique_ptr<DecodeJob>> _jobs;
    bool _stopping = false;
    size_t _active = 0;
    std::thread _thread;
};

}  // namespace engine
