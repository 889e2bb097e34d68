#include "engine/sound/sound_system_sdl.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/sound/audio_device_close.h"
#include "engine/sound/channel_sdl.h"
#include "tests/support/sound/sound_test_support.h"
#include "tests/support/thread_wakeups.h"

namespace {

using engine::SoundSystemSDL;
using namespace sound_test;

TEST(SoundSystem, WithoutTheAudioSubsystemThereIsNoDeviceAndNoChannel) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SoundSystemSDL system;
    StdoutCapture capture;
    system.init(16, 0);
    EXPECT_EQ(capture.text(), "error: Error: SDL_INIT_AUDIO not initialized\n");
    EXPECT_EQ(system.getChannelCount(), 0);
    EXPECT_EQ(system.getFreeChannel(), nullptr);
    EXPECT_FALSE(system.isAvailable());
    EXPECT_EQ(system.createSound({1, 2, 3}, true), nullptr);
    EXPECT_EQ(system.createStreamSound("web stream"), nullptr);
}

void countFinished(void* context, engine::Channel*, const engine::ChannelPlayDesc&) { ++*static_cast<int*>(context); }

// A cabinet whose sound card failed: the sounds go to a silent output at the
// same format, so they are made, play in real time and end, and a game that
// waits for a sound's end goes on. The log says so once.
TEST(SoundSystem, WithoutADeviceSoundsPlayToTheirEndOnASilentOutput) {
    ASSERT_TRUE(haveTool("sox"));
    TempDir dir;
    DiskAudio audio(dir.path("missing-folder/out.raw"));  // the disk driver cannot open its file
    ASSERT_TRUE(audio.ok());
    SoundSystemSDL system;
    StdoutCapture capture;
    system.init(16, 0);
    const std::string text = capture.text();
    // One prefix, at the level of what happens: the terminal goes on.
    EXPECT_EQ(text.rfind("warning: no audio device could be opened (", 0), 0u) << text;
    EXPECT_NE(text.find("); sounds play on a silent output\nSound device: '"), std::string::npos) << text;
    EXPECT_NE(text.find("Driver: 'dummy' 44100 Hz format=0x8010"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

    ASSERT_TRUE(system.isAvailable());
    EXPECT_EQ(system.getObtained().freq, 44100);
    EXPECT_EQ(system.getObtained().format, AUDIO_S16LSB);
    EXPECT_EQ(system.getObtained().channels, 2);
    EXPECT_EQ(system.getChannelCount(), 16);
    std::unique_ptr<engine::Sound> sound =
        system.createSound(readFile(makeSineOgg(dir, "a.ogg", 44100, 2, 0.05, 440)), true);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getDuration(), 50);
    EXPECT_NE(system.createStreamSound("web stream"), nullptr);
    int finished = 0;
    engine::ChannelPlayDesc desc;
    desc.sound = sound.get();
    desc.finishedHook = &countFinished;
    desc.hookContext = &finished;
    const uint32_t start = SDL_GetTicks();
    system.getFreeChannel()->play(desc);
    EXPECT_TRUE(pumpUntil(system, [&] { return finished == 1; }));
    // Consumed in real time, not at once.
    EXPECT_GE(SDL_GetTicks() - start, 40u);
    system.release();
}

TEST(SoundSystem, TheDeviceLineNamesDriverRateFormatAndBuffer) {
    TempDir dir;
    DiskAudio audio(dir.path("out.raw"));
    ASSERT_TRUE(audio.ok());
    SoundSystemSDL system;
    StdoutCapture capture;
    system.init(16, 0);
    const std::string text = capture.text();
    EXPECT_EQ(text.rfind("Sound device: '", 0), 0u) << text;
    EXPECT_NE(text.find("'  Driver: 'disk' 44100 Hz format=0x8010 buf=1024\n"), std::string::npos) << text;
    EXPECT_TRUE(system.isAvailable());
    EXPECT_NE(system.getFreeChannel(), nullptr);
    system.release();
    EXPECT_EQ(system.getChannelCount(), 0);
    EXPECT_FALSE(system.isAvailable());
}

// The stop step before an ending begins the device's close and returns: SDL's
// thread, which sleeps out its last buffers and cannot be woken, ends by
// itself while the rest of the ending goes on, and the release finds the
// device closed. The next system's device opens after it.
TEST(SoundSystem, TheStopStepClosesTheDeviceWithoutWaitingForItsThread) {
    TempDir dir;
    DiskAudio audio(dir.path("out.raw"));
    ASSERT_TRUE(audio.ok());
    SoundSystemSDL system;
    StdoutCapture quiet;
    system.init(16, 0);
    ASSERT_TRUE(system.isAvailable());
    // SDL names the thread after the device (it names itself as it starts).
    const std::string thread = "SDLAudioP" + std::to_string(system.getDeviceId());
    ASSERT_TRUE(thread_wakeups::awaitThread(thread));
    system.beginClose();
    // Nobody waits in a close here, yet the device's thread ends.
    EXPECT_FALSE(thread_wakeups::awaitThread(thread, false));
    system.release();
    EXPECT_EQ(system.getChannelCount(), 0);

    SoundSystemSDL next;
    next.init(16, 0);
    EXPECT_TRUE(next.isAvailable());
    next.release();
    engine::finishAudioDeviceClose();
}

TEST(SoundSystem, OnlyTheLowSixteenBitsOfTheBufferSizeCount) {
    struct Case {
        int requested;
        int obtained;
    };
    const Case cases[] = {{0, 1024}, {2048, 2048}, {512, 512}, {65536, 1024}, {65536 + 256, 256}};
    for (const Case& c : cases) {
        TempDir dir;
        DiskAudio audio(dir.path("out.raw"));
        ASSERT_TRUE(audio.ok());
        SoundSystemSDL system;
        StdoutCapture quiet;
        system.init(16, c.requested);
        EXPECT_EQ(system.getObtained().samples, c.obtained) << c.requested;
        system.release();
    }
}

TEST(SoundSystem, PauseAndResumeSayWhatTheyDo) {
    TempDir dir;
    DiskAudio audio(dir.path("out.raw"));
    SoundSystemSDL system;
    {
        StdoutCapture quiet;
        system.init(16, 0);
    }
    StdoutCapture capture;
    system.pause();
    EXPECT_EQ(SDL_GetAudioDeviceStatus(system.getDeviceId()), SDL_AUDIO_PAUSED);
    system.resume();
    EXPECT_EQ(SDL_GetAudioDeviceStatus(system.getDeviceId()), SDL_AUDIO_PLAYING);
    EXPECT_EQ(capture.text(), "SoundSystemSDL::pause 1\nSoundSystemSDL::resume 1\n");
}

TEST(SoundSystem, ChannelCountsOutOfRangeAreClamped) {
    TempDir dir;
    DiskAudio audio(dir.path("out.raw"));
    struct Case {
        int requested;
        int built;
    };
    for (const Case c : {Case{-3, 0}, Case{0, 0}, Case{16, 16}, Case{100000, SoundSystemSDL::kMaxChannels}}) {
        SoundSystemSDL system;
        StdoutCapture quiet;
        system.init(c.requested, 0);
        EXPECT_EQ(system.getChannelCount(), c.built) << c.requested;
        for (int i = 0; i < system.getChannelCount(); ++i)
            ASSERT_EQ(system.getChannel(i)->getIndex(), i);
    }
}

TEST(SoundSystem, CreateMakesOneSystemAndDestroyClearsIt) {
    engine::SoundSystem::create();
    engine::SoundSystem* first = engine::SoundSystem::instance;
    ASSERT_NE(first, nullptr);
    engine::SoundSystem::create();
    EXPECT_EQ(engine::SoundSystem::instance, first);
    EXPECT_FLOAT_EQ(first->getVolume(), 1.0f);
    engine::SoundSystem::destroy();
    EXPECT_EQ(engine::SoundSystem::instance, nullptr);
}

TEST(SoundSystem, DeletingAnOpenSystemClosesItsDeviceFirst) {
    TempDir dir;
    DiskAudio audio(dir.path("out.raw"), 0);
    auto* system = new SoundSystemSDL();
    {
        StdoutCapture quiet;
        system->init(16, 256);
    }
    const SDL_AudioDeviceID device = system->getDeviceId();
    ASSERT_NE(device, 0u);
    // No release(): the callback must not go on running on the deleted system.
    delete system;
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_STOPPED);
    SDL_Delay(20);
}

TEST(SoundSystem, TheDummyDriverPlaysSoundsToTheirEndWithoutOutput) {
    ASSERT_TRUE(haveTool("sox"));
    TempDir dir;
    AudioDriver audio("dummy");
    ASSERT_TRUE(audio.ok());
    SoundSystemSDL system;
    {
        StdoutCapture quiet;
        system.init(16, 0);
    }
    ASSERT_TRUE(system.isAvailable());
    std::unique_ptr<engine::Sound> sound =
        system.createSound(readFile(makeSineOgg(dir, "a.ogg", 44100, 2, 0.05, 440)), true);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getDuration(), 50);
    int finished = 0;
    engine::ChannelPlayDesc desc;
    desc.sound = sound.get();
    desc.finishedHook = &countFinished;
    desc.hookContext = &finished;
    system.getFreeChannel()->play(desc);
    EXPECT_TRUE(pumpUntil(system, [&] { return finished == 1; }));
    system.release();
}

// A sound freed by a static destructor at exit(), as a library's exit()
// under a running terminal frees what statics hold: made before the first
// system of the process, the holder is destroyed after the sound system's
// own statics would have gone. The sound must leave the channels quietly,
// with the system still open (its sound playing) or already released; the
// system itself may be released after it, at exit as well.
TEST(SoundSystemAtExitDeathTest, ASoundFreedByAStaticDestructorLeavesTheChannelsQuietly) {
    ASSERT_TRUE(haveTool("sox"));
    TempDir dir;
    const std::vector<uint8_t> ogg = readFile(makeSineOgg(dir, "a.ogg", 44100, 2, 0.05, 440));
    ASSERT_FALSE(ogg.empty());
    // A child of its own, started afresh: no system of an earlier test has
    // made the statics before the holder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool releasedFirst : {false, true}) {
        EXPECT_EXIT(
            {
                // Made first, so destroyed last: no thread of the audio
                // driver may outlive the exit.
                struct ClosedLast {
                    std::unique_ptr<AudioDriver> audio;
                    ~ClosedLast() {
                        engine::SoundSystem::destroy();
                        audio.reset();
                    }
                };
                struct HeldUntilExit {
                    std::unique_ptr<engine::Sound> sound;
                };
                static ClosedLast closer;
                static HeldUntilExit held;
                closer.audio = std::make_unique<AudioDriver>("dummy");
                if (!closer.audio->ok())
                    std::_Exit(2);
                engine::SoundSystem::create();
                {
                    StdoutCapture quiet;
                    engine::SoundSystem::instance->init(16, 0);
                }
                held.sound = engine::SoundSystem::instance->createSound(ogg, true);
                if (!held.sound)
                    std::_Exit(3);
                engine::ChannelPlayDesc desc;
                desc.sound = held.sound.get();
                desc.looped = true;
                engine::SoundSystem::instance->getFreeChannel()->play(desc);
                if (releasedFirst)
                    engine::SoundSystem::destroy();
                std::exit(0);
            },
            testing::ExitedWithCode(0), "")
            << (releasedFirst ? "system released" : "system open");
    }
}

TEST(MixVolume, ChannelTimesCommonVolumeOnA128Scale) {
    struct Case {
        float channel, common;
        bool stream;
        int byte;
    };
    const Case cases[] = {
        {1.0f, 1.0f, false, 128}, {1.0f, 0.5f, false, 64}, {0.5f, 0.5f, false, 32}, {2.0f, 1.0f, false, 128},
        {-1.0f, 1.0f, false, 0},  {0.0f, 1.0f, false, 0},  {1.0f, 0.0f, false, 0},  {1.0f, 0.0f, true, 128},
        {0.75f, 0.0f, true, 96},  {0.004f, 1.0f, false, 1}, {0.003f, 1.0f, false, 0}, {NAN, 1.0f, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::mixVolumeByte(c.channel, c.common, c.stream), c.byte)
            << c.channel << " x " << c.common << (c.stream ? " stream" : "");
}

}  // namespace
