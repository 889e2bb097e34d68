/*
 * Plays sounds through the SDL sound system into a raw file and gives the mixed samples back to a
 * test. SetUp opens the disk device and then the system on it. A test makes sounds, describes
 * plays whose hooks all write into one shared recorder, starts them, and pumps the system until an
 * end is recorded. Reading the output comes last, because finish releases the system.
 */
#include "mixing_fixture.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace sound_test {

bool HookRecorder::finished(const std::string& name) const {
    return std::find(calls.begin(), calls.end(), "finished:" + name) != calls.end();
}

// Both hooks push to calls and threads together, so threads[i] is the thread that delivered
// calls[i].
void recordAboutEnd(void* context, engine::Channel*, const engine::ChannelPlayDesc& desc) {
    auto* recorder = static_cast<HookRecorder*>(context);
    recorder->calls.push_back("about:" + desc.name);
    recorder->threads.push_back(std::this_thread::get_id());
}

void recordFinished(void* context, engine::Channel*, const engine::ChannelPlayDesc& desc) {
    auto* recorder = static_cast<HookRecorder*>(context);
    recorder->calls.push_back("finished:" + desc.name);
    recorder->threads.push_back(std::this_thread::get_id());
}

void MixingTest::SetUp() {
    ASSERT_TRUE(haveTool("sox")) << "the sound tests need sox";
    audio = std::make_unique<DiskAudio>(dir.path("out.raw"), diskDelayMs);
    ASSERT_TRUE(audio->ok());
    StdoutCapture quiet;
    system.init(16, 0);
    ASSERT_TRUE(system.isAvailable());
}

std::unique_ptr<engine::SoundSDL> MixingTest::sine(double seconds, int frequency, double gainDb) {
    const std::string path =
        makeSineOgg(dir, "s" + std::to_string(++soundCount) + ".ogg", 44100, 2, seconds, frequency, gainDb);
    std::unique_ptr<engine::Sound> made = system.createSound(readFile(path), true);
    auto* decoded = dynamic_cast<engine::SoundSDL*>(made.get());
    if (!decoded || !waitDecoded(decoded) || decoded->getData().empty())
        return nullptr;
    // Up to here made owns the sound and frees it on a failed decode; from here the typed pointer
    // is the only owner.
    made.release();
    return std::unique_ptr<engine::SoundSDL>(decoded);
}

engine::ChannelPlayDesc MixingTest::describe(engine::Sound* sound, const std::string& name, float volume,
                                             bool looped) {
    engine::ChannelPlayDesc desc;
    desc.sound = sound;
    desc.name = name;
    desc.finishedHook = &recordFinished;
    desc.aboutEndHook = &recordAboutEnd;
    desc.hookContext = &hooks;
    desc.volume = volume;
    desc.looped = looped;
    return desc;
}

void MixingTest::playTogether(const std::vector<std::pair<int, engine::ChannelPlayDesc>>& plays) {
    // The audio callback can't run while the device is locked, so no buffer is mixed between the
    // first play and the last.
    SDL_LockAudioDevice(system.getDeviceId());
    for (const auto& [index, desc] : plays)
        system.getChannel(index)->play(desc);
    SDL_UnlockAudioDevice(system.getDeviceId());
}

bool MixingTest::waitFinished(const std::string& name) {
    return pumpUntil(system, [&] { return hooks.finished(name); });
}

std::vector<int16_t> MixingTest::finish() {
    system.release();
    return toSamples(readFile(dir.path("out.raw")));
}

std::vector<int16_t> fromFirstSound(const std::vector<int16_t>& output) {
    // 2,048 samples are 1,024 stereo frames, so the cut falls on a buffer's start and may keep
    // some silence before the sound. An output that is silent throughout gives an empty result.
    const size_t start = firstSoundingBuffer(output, 2048);
    return {output.begin() + std::ptrdiff_t(start), output.end()};
}

}  // namespace sound_test
