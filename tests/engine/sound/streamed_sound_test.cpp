// Sounds played as they are decoded, on the real SDL sound system (disk
// driver): every sample of the file reaches the output in order, a looping
// play goes round again, nothing of the file is decoded whole, and a file
// that does not decode ends its plays at once with one line.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/channel_sdl.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_name_scope.h"
#include "engine/sound/sound_system_sdl.h"
#include "engine/sound/streamed_file_sound_sdl.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using namespace sound_test;

void countStreamedEnds(void* context, engine::Channel*, const engine::ChannelPlayDesc&) { ++*static_cast<int*>(context); }

// The stereo frames that are not exact silence, in order: the play may wait
// silent for its refill at the start (and, on a loaded machine, between
// steps), which this leaves out.
std::vector<int16_t> streamedSoundingFrames(const std::vector<int16_t>& interleaved) {
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2)
        if (interleaved[i] != 0 || interleaved[i + 1] != 0) {
            out.push_back(interleaved[i]);
            out.push_back(interleaved[i + 1]);
        }
    return out;
}

class StreamedSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveTool("sox") && haveTool("oggenc"));
        // About four times real time: quick, and well within the refill's pace.
        audio = std::make_unique<DiskAudio>(dir.path("out.raw"), 6);
        ASSERT_TRUE(audio->ok());
        ASSERT_TRUE(startSoundSystem(system));
    }
    void TearDown() override {
        engine::SoundSystem::instance = nullptr;
        system.release();
    }

    // The samples the whole decode makes of the file, for comparison.
    std::vector<int16_t> decodedWhole(const std::vector<uint8_t>& file) {
        engine::SoundSDL whole;
        whole.initFromBytes(file.data(), file.size(), engine::soundOutputFormat());
        return toSamples(whole.getData());
    }
    std::unique_ptr<engine::Sound> streamed(const std::vector<uint8_t>& file) {
        return system.createStreamedSound(std::make_shared<const std::vector<uint8_t>>(file));
    }
    // Plays until the finished hook runs (or, looping, until the device has
    // put out `untilMs` of sound), then stops: the device's output up to
    // there. A looping play's position stays within its round.
    std::vector<int16_t> play(engine::Sound* sound, bool looped = false, int untilMs = 0) {
        int finished = 0;
        engine::ChannelPlayDesc desc;
        desc.sound = sound;
        desc.looped = looped;
        desc.finishedHook = &countStreamedEnds;
        desc.hookContext = &finished;
        std::shared_ptr<engine::Channel> channel = system.getFreeChannel();
        channel->play(desc);
        std::error_code ignored;
        // From what the device had put out before (silence), as far as the
        // file shows it: its writes may lag behind.
        const uintmax_t untilBytes = std::filesystem::file_size(dir.path("out.raw"), ignored) +
                                     uintmax_t(untilMs) * engine::soundOutputFormat().bytesPerSecond() / 1000;
        int latest = 0;
        EXPECT_TRUE(pumpUntil(system, [&] {
            latest = std::max(latest, channel->getPosition());
            return looped ? std::filesystem::file_size(dir.path("out.raw"), ignored) >= untilBytes : finished == 1;
        }));
        if (looped)
            EXPECT_LT(latest, sound->getDuration());
        channel->stop();
        system.release();
        return toSamples(readFile(dir.path("out.raw")));
    }

    TempDir dir;
    std::unique_ptr<DiskAudio> audio;
    engine::SoundSystemSDL system;
};

TEST_F(StreamedSound, EverySampleOfTheFilePlaysInOrderWithoutAWholeDecode) {
    const std::vector<uint8_t> file = readFile(makeSineOgg(dir, "long.ogg", 44100, 2, 6.0, 440, -6.0));
    ASSERT_FALSE(file.empty());
    std::unique_ptr<engine::Sound> sound = streamed(file);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getDuration(), 6000);
    auto* made = dynamic_cast<engine::StreamedFileSoundSDL*>(sound.get());
    ASSERT_NE(made, nullptr);
    // What a play holds is less than this file's samples.
    const std::vector<int16_t> reference = decodedWhole(file);
    EXPECT_LT(made->ringBytes(), reference.size() * sizeof(int16_t));
    const std::vector<int16_t> output = play(sound.get());
    EXPECT_EQ(made->samples().totalBytes(), 0u);
    EXPECT_EQ(streamedSoundingFrames(output), streamedSoundingFrames(reference));
}

TEST_F(StreamedSound, ALoopingPlayGoesRoundAgainFromTheFirstSample) {
    const std::vector<uint8_t> file = readFile(makeSineOgg(dir, "loop.ogg", 44100, 2, 0.5, 660, -6.0));
    ASSERT_FALSE(file.empty());
    std::unique_ptr<engine::Sound> sound = streamed(file);
    ASSERT_NE(sound, nullptr);
    const std::vector<int16_t> once = streamedSoundingFrames(decodedWhole(file));
    const std::vector<int16_t> output = streamedSoundingFrames(play(sound.get(), true, 2000));
    // Two whole rounds at least, each the file from its first sample.
    ASSERT_GE(output.size(), 2 * once.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), output.begin()));
    EXPECT_TRUE(std::equal(once.begin(), once.end(), output.begin() + std::ptrdiff_t(once.size())));
}

TEST_F(StreamedSound, AFileThatDoesNotDecodeEndsEachPlayAtOnceAndIsToldOnce) {
    std::unique_ptr<engine::Sound> sound;
    {
        const engine::sound::SoundNameScope named("sfx/broken.ogg");
        sound = streamed({'n', 'o', 't', ' ', 'o', 'g', 'g'});
    }
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getDuration(), 0);
    StdoutCapture log;
    for (int round = 0; round < 2; ++round) {
        int finished = 0;
        engine::ChannelPlayDesc desc;
        desc.sound = sound.get();
        desc.finishedHook = &countStreamedEnds;
        desc.hookContext = &finished;
        system.getFreeChannel()->play(desc);
        EXPECT_TRUE(pumpUntil(system, [&] { return finished == 1; })) << "round " << round;
    }
    const std::string text = log.text();
    // Named as it was when made, though the line comes from the decode thread.
    EXPECT_NE(text.find("error: Warning: failed to open ogg vorbis data: "), std::string::npos) << text;
    EXPECT_NE(text.find(" (sound 'sfx/broken.ogg')\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
