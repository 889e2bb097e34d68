#include "engine/sound/sound_output_format.h"

#include <atomic>
#include <mutex>

namespace engine {
namespace {

// The decoding main thread, the pushing stream thread and the audio
// callback all look at the record, hence the lock and the atomic flag.
std::mutex& formatMutex() {
    static std::mutex mutex;
    return mutex;
}
SoundOutputFormat offered;
bool hasOffer = false;
SoundOutputFormat record;
std::atomic<bool> ready{false};

}  // namespace

void offerSoundOutputFormat(const SDL_AudioSpec& obtained) {
    std::lock_guard<std::mutex> lock(formatMutex());
    offered.frequency = obtained.freq;
    offered.format = obtained.format;
    offered.channels = obtained.channels;
    hasOffer = true;
}

bool makeSoundOutputFormatReady() {
    if (ready.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> lock(formatMutex());
    if (ready.load(std::memory_order_relaxed))
        return true;
    if (!hasOffer)
        return false;
    record = offered;
    ready.store(true, std::memory_order_release);
    return true;
}

bool isSoundOutputFormatReady() { return ready.load(std::memory_order_acquire); }

SoundOutputFormat soundOutputFormat() {
    if (!ready.load(std::memory_order_acquire))
        return {};
    return record;  // written once, before the flag was set
}

}  // namespace engine
