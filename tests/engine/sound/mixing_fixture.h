#pragma once
// A sound system on SDL's disk driver, whose file receives the real mixed
// output, with helpers to start plays in one callback and read the result.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/channel_sdl.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_system_sdl.h"
#include "tests/support/sound/sound_test_support.h"

namespace sound_test {

// Records the hooks of the plays that name it as their context.
struct HookRecorder {
    std::vector<std::string> calls;  // "about:<name>" and "finished:<name>"
    std::vector<std::thread::id> threads;
    bool finished(const std::string& name) const;
};

void recordAboutEnd(void* context, engine::Channel* channel, const engine::ChannelPlayDesc& desc);
void recordFinished(void* context, engine::Channel* channel, const engine::ChannelPlayDesc& desc);

class MixingTest : public ::testing::Test {
protected:
    static constexpr size_t kBufferSamples = 2048;  // 1,024 stereo frames

    void SetUp() override;

    // A decoded sound of a sine, made by sox and decoded by the system.
    std::unique_ptr<engine::SoundSDL> sine(double seconds, int frequency, double gainDb = -1.0);
    engine::ChannelPlayDesc describe(engine::Sound* sound, const std::string& name, float volume = 1.0f,
                                     bool looped = false);
    // Starts every play within one audio callback.
    void playTogether(const std::vector<std::pair<int, engine::ChannelPlayDesc>>& plays);
    std::shared_ptr<engine::ChannelSDL> channel(int index) { return system.getChannel(index); }
    bool waitFinished(const std::string& name);
    // Closes the device and returns everything it played.
    std::vector<int16_t> finish();

    // The disk driver's pause per buffer; 2 ms plays about ten times faster
    // than real time, 23 ms about in real time.
    int diskDelayMs = 2;
    TempDir dir;
    std::unique_ptr<DiskAudio> audio;
    engine::SoundSystemSDL system;
    HookRecorder hooks;
    int soundCount = 0;
};

// The samples from the first sounding device buffer on.
std::vector<int16_t> fromFirstSound(const std::vector<int16_t>& output);

}  // namespace sound_test
