#include "engine/sound/streamed_file_sound_sdl.h"

#include <algorithm>
#include <climits>

#include "engine/sound/ogg_stream.h"
#include "engine/sound/sound_decode_worker.h"
#include "engine/sound/sound_name_scope.h"
#include "engine/sound/sound_system_sdl.h"

namespace engine {

StreamedFileSoundSDL::StreamedFileSoundSDL(std::shared_ptr<const std::vector<uint8_t>> encoded,
                                           const SoundOutputFormat& target, SoundDecodeWorker& worker)
    : _source(std::make_shared<StreamedSource>()), _worker(worker) {
    if (!encoded)
        encoded = std::make_shared<const std::vector<uint8_t>>();
    _source->encoded = std::move(encoded);
    _source->target = target;
    _source->note = sound::soundNameNote();
    // The length, for the fades that instances place by it, from a look at
    // the headers: a few reads, whatever the file's length.
    OggStream probe;
    if (probe.openMemory(_source->encoded->data(), _source->encoded->size())) {
        const int64_t ms = probe.getInfo().durationMs;
        announceDuration(ms >= 0 ? int32_t(std::min<int64_t>(ms, INT32_MAX)) : 0);
    } else {
        announceDuration(0);
    }
    probe.close();
}

StreamedFileSoundSDL::~StreamedFileSoundSDL() {
    // Every play's ring is cancelled with its channel; their refills end by
    // themselves, keeping the bytes alive until they do.
    SoundSystemSDL::forgetSoundEverywhere(this);
}

size_t StreamedFileSoundSDL::ringBytes() const {
    return size_t(_source->target.bytesPerSecond()) * size_t(kRingSeconds);
}

std::shared_ptr<SampleRing> StreamedFileSoundSDL::startPlay(bool looped) {
    auto ring = std::make_shared<SampleRing>(ringBytes());
    if (!ring->ok())
        return nullptr;
    _worker.add(std::make_unique<StreamedPlay>(_source, ring, looped));
    return ring;
}

}  // namespace engine
