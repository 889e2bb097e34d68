// The player on the real SDL sound system (disk driver): resources read from
// a description, the mixed output at the instance's volume, a fade-in as an
// envelope, the channel pool running out, and done notifications delivered
// on the main thread, once each, in the order the sounds end.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_time.h"
#include "engine/fs/file.h"
#include "engine/res/resources.h"
#include "engine/scene/event_ids.h"
#include "engine/sound/channel_sdl.h"
#include "engine/sound/res_sound.h"
#include "engine/sound/sound_player.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_system_sdl.h"
#include "fake_sound_system.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using engine::PlayOptions;
using engine::ResSound;
using engine::SoundInstance;
using namespace sound_test;

constexpr size_t kBufferSamples = 2048;  // 1,024 stereo frames

class PlayerOnDevice : public ::testing::Test {
protected:
    // 23 ms per buffer plays about in real time, so that the engine time
    // that times the fades and the device's output keep pace.
    explicit PlayerOnDevice(int diskDelayMs = 23) : _diskDelayMs(diskDelayMs) {}

    void SetUp() override {
        ASSERT_TRUE(haveTool("sox") && haveTool("oggenc")) << "the sound tests need sox and oggenc";
        files.setPath(dir.path("").c_str());
        engine::file::mount(&files);
        engine::registerSoundResourceType();
        audio = std::make_unique<DiskAudio>(dir.path("out.raw"), _diskDelayMs);
        ASSERT_TRUE(audio->ok());
        ASSERT_TRUE(startSoundSystem(system));
        player = std::make_unique<engine::SoundPlayer>();
    }
    void TearDown() override {
        player.reset();
        resources.reset();
        engine::SoundSystem::instance = nullptr;
        system.release();
        engine::unregisterSoundResourceType();
        engine::file::unmount(&files);
    }

    // Sine files of the given lengths, each described by a "sound" element
    // named after it, read as one collection.
    void describe(const std::vector<std::pair<std::string, double>>& sounds, double gainDb = -1.0) {
        std::string xml = "<resources><set path='sfx'/>";
        std::filesystem::create_directories(dir.path("sfx"));
        int frequency = 440;
        for (const auto& [name, seconds] : sounds) {
            ASSERT_FALSE(makeSineOgg(dir, "sfx/" + name + ".ogg", 44100, 2, seconds, frequency, gainDb).empty());
            frequency += 110;
            xml += "<sound file='" + name + ".ogg'/>";
        }
        xml += "</resources>";
        writeFile(dir.path("res.xml"), std::vector<uint8_t>(xml.begin(), xml.end()));
        resources = new engine::Resources();
        StdoutCapture quiet;
        ASSERT_TRUE(resources->loadFromXml("res.xml"));
        // The player's clock moves at its updates; bring it up to the time
        // the files took, as the host's frames would have.
        frame();
    }
    ResSound* res(const std::string& name) { return resources->getT<ResSound>(name); }

    // One frame of the host: the engine time, the sound system's update
    // (which delivers the ends of sounds) and the player's.
    void frame() {
        engine::updateTimeMS();
        system.update();
        player->update();
    }
    // Frames until the condition holds, or about 20 s; a bound for hung tests.
    bool framesUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 10000; ++i) {
            frame();
            if (condition())
                return true;
            SDL_Delay(2);
        }
        return false;
    }
    std::vector<int16_t> finish() {
        system.release();
        return toSamples(readFile(dir.path("out.raw")));
    }

    TempDir dir;
    engine::file::STDFileSystem files{true};
    std::unique_ptr<DiskAudio> audio;
    engine::SoundSystemSDL system;
    engine::intrusive_ptr<engine::Resources> resources;
    std::unique_ptr<engine::SoundPlayer> player;

private:
    int _diskDelayMs;
};

// Ten times faster than real time, for tests that do not time fades.
class FastPlayerOnDevice : public PlayerOnDevice {
protected:
    FastPlayerOnDevice() : PlayerOnDevice(2) {}
};

TEST_F(PlayerOnDevice, DoneNotificationsArriveOnTheMainThreadOnceEachInTheOrderTheSoundsEnd) {
    describe({{"longest", 0.8}, {"middle", 0.4}, {"shortest", 0.1}});
    struct Notice {
        std::string name;
        int type;
        std::thread::id thread;
    };
    std::vector<Notice> notices;
    auto record = [&](const std::string& name) {
        return engine::EventCallback::fromFunction([&notices, name](engine::Event* event) {
            notices.push_back({name, event->type, std::this_thread::get_id()});
        });
    };
    std::vector<engine::intrusive_ptr<SoundInstance>> playing;
    // The longest first, so that the order of play and the order of the ends differ.
    for (const char* name : {"longest", "middle", "shortest"}) {
        ASSERT_NE(res(name), nullptr) << name;
        auto instance = player->play(res(name), PlayOptions().setVolume(0.3f));
        ASSERT_TRUE(instance->isPlaying());
        instance->setDoneCallback(record(name));
        instance->setAboutDoneCallback(record(name));
        playing.push_back(instance);
    }
    ASSERT_TRUE(framesUntil([&] { return player->getInstances().empty(); }));
    for (int i = 0; i < 20; ++i) {
        frame();
        SDL_Delay(1);
    }
    const int about = engine::event_ids::SOUND_ABOUT_DONE;
    const int done = engine::event_ids::SOUND_DONE;
    ASSERT_EQ(notices.size(), 6u);
    const std::vector<std::pair<std::string, int>> expected = {{"shortest", about}, {"shortest", done},
                                                               {"middle", about},   {"middle", done},
                                                               {"longest", about},  {"longest", done}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(notices[i].name, expected[i].first) << i;
        EXPECT_EQ(notices[i].type, expected[i].second) << i;
        EXPECT_EQ(notices[i].thread, std::this_thread::get_id()) << i;
    }
    for (const auto& instance : playing)
        EXPECT_FALSE(instance->isPlaying());
    EXPECT_EQ(system.countBusyChannels(), 0);
}

TEST_F(FastPlayerOnDevice, TheOutputIsTheSoundAtTheInstancesVolume) {
    describe({{"tone", 0.3}, {"quiet", 0.5}}, -0.5);
    auto* tone = dynamic_cast<engine::SoundSDL*>(res("tone")->getSound());
    auto* quiet = dynamic_cast<engine::SoundSDL*>(res("quiet")->getSound());
    ASSERT_TRUE(tone && quiet);
    ASSERT_TRUE(waitDecoded(tone) && waitDecoded(quiet));
    // Both start in the same device buffer.
    SDL_LockAudioDevice(system.getDeviceId());
    player->setVolume(0.75f);
    auto first = player->play(res("tone"));  // the player's volume: 96 of 128
    auto second = player->play(res("quiet"), PlayOptions().setVolume(0.25f));  // 32 of 128
    SDL_UnlockAudioDevice(system.getDeviceId());
    ASSERT_TRUE(framesUntil([&] { return player->getInstances().empty(); }));
    const std::vector<int16_t> output = finish();
    const size_t start = firstSoundingBuffer(output, kBufferSamples);

    std::vector<int16_t> expected;
    mixInto(expected, 0, toSamples(tone->getData()), 96);
    mixInto(expected, 0, toSamples(quiet->getData()), 32);
    ASSERT_GE(output.size(), start + expected.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (output[start + i] != expected[i] && ++mismatches < 5)
            ADD_FAILURE() << "sample " << i << ": " << output[start + i] << " instead of " << expected[i];
    EXPECT_EQ(mismatches, 0u);
    EXPECT_TRUE(std::all_of(output.begin() + std::ptrdiff_t(start + expected.size()), output.end(),
                            [](int16_t s) { return s == 0; }));
}

// The peak of each device buffer from the first that sounds.
std::vector<int> bufferPeaks(const std::vector<int16_t>& output) {
    std::vector<int> peaks;
    for (size_t at = firstSoundingBuffer(output, kBufferSamples); at + kBufferSamples <= output.size();
         at += kBufferSamples) {
        int peak = 0;
        for (size_t i = at; i < at + kBufferSamples; ++i)
            peak = std::max(peak, std::abs(int(output[i])));
        peaks.push_back(peak);
    }
    return peaks;
}

TEST_F(FastPlayerOnDevice, AFadeInRisesFromSilenceToTheFullVolume) {
    describe({{"pad", 0.3}});
    // The engine time moves one device buffer (about 23 ms) per buffer the
    // device has mixed, whatever the speed of the machine.
    EngineClock clock;
    player->update();
    auto instance = player->play(res("pad"), PlayOptions().loop().fade(600, 0));
    auto* channel = static_cast<engine::ChannelSDL*>(instance->getChannel().get());
    int steps = 0;
    int position = channel->getPosition();
    for (int i = 0; i < 20000 && steps < 40; ++i) {
        SDL_Delay(1);
        if (channel->getPosition() == position)
            continue;
        SDL_LockAudioDevice(system.getDeviceId());
        clock.advance(23);
        system.update();
        player->update();
        position = channel->getPosition();
        SDL_UnlockAudioDevice(system.getDeviceId());
        ++steps;
    }
    ASSERT_EQ(steps, 40);
    EXPECT_EQ(instance->getState(), SoundInstance::Playing);
    instance->stop();
    std::vector<int> peaks = bufferPeaks(finish());
    while (!peaks.empty() && peaks.back() == 0)
        peaks.pop_back();
    ASSERT_GT(peaks.size(), 30u);
    const int full = *std::max_element(peaks.begin(), peaks.end());
    // Starts near silence, never falls (within a sine's sampling of its
    // peak) and ends at the full volume.
    EXPECT_LT(peaks.front(), full / 10);
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_GE(peaks[i], peaks[i - 1] - full / 20) << "buffer " << i;
    for (size_t i = peaks.size() - 5; i < peaks.size(); ++i)
        EXPECT_GE(peaks[i], full - full / 20) << "buffer " << i;
}

TEST_F(FastPlayerOnDevice, SixteenPlaysTakeEveryChannelAndTheSeventeenthFindsNone) {
    describe({{"loop", 0.2}});
    std::vector<engine::intrusive_ptr<SoundInstance>> playing;
    for (int i = 0; i < 16; ++i) {
        playing.push_back(player->play(res("loop"), PlayOptions().loop().setVolume(0.05f)));
        ASSERT_TRUE(playing.back()->isPlaying()) << i;
    }
    EXPECT_EQ(system.countBusyChannels(), 16);
    std::string log;
    {
        StdoutCapture capture;
        auto extra = player->play(res("loop"));
        EXPECT_FALSE(extra->isPlaying());
        log = capture.text();
    }
    EXPECT_NE(log.find("warning: sound play: no free channels"), std::string::npos) << log;
    frame();
    EXPECT_EQ(player->getInstances().size(), 16u);
    // A stopped instance gives its channel back to the next play.
    playing[5]->stop();
    auto again = player->play(res("loop"), PlayOptions().loop());
    EXPECT_TRUE(again->isPlaying());
    EXPECT_EQ(again->getChannel(), system.getChannel(5));
    player->stop();
    EXPECT_EQ(system.countBusyChannels(), 0);
}

TEST_F(FastPlayerOnDevice, APositionIsReportedWhilePlayingAndAStreamTakesPushedBlocks) {
    describe({{"tone", 1.0}});
    // Looped: at this device's pace the tone lasts some 90 ms, which a busy
    // machine can let pass between two frames; a loop is past 100 ms most
    // of the time.
    auto instance = player->play(res("tone"), PlayOptions().loop());
    ASSERT_TRUE(framesUntil([&] { return instance->getPosition() > 100; }));
    EXPECT_LE(instance->getPosition(), instance->getDuration());
    instance->stop();
    EXPECT_EQ(instance->getPosition(), 0);

    auto stream = player->playStream();
    ASSERT_TRUE(stream->isPlaying());
    std::thread feeder([&] {
        // One second of a square wave, 44.1 kHz stereo signed 16-bit.
        std::vector<int16_t> samples(44100 * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (i / 200) % 2 ? 4000 : -4000;
        for (int block = 0; block < 4; ++block) {
            std::vector<int16_t> part(samples.begin() + block * 22050, samples.begin() + (block + 1) * 22050);
            std::vector<uint8_t> bytes = toBytes(part);
            stream->pushStreamData(bytes, AUDIO_S16LSB, 2, 44100);
        }
    });
    feeder.join();
    ASSERT_TRUE(framesUntil([&] { return stream->getPosition() > 200; }));
    stream->stop();
    frame();
    EXPECT_TRUE(player->getInstances().empty());
    const std::vector<int16_t> output = finish();
    EXPECT_TRUE(std::any_of(output.begin(), output.end(), [](int16_t s) { return s != 0; }));
}

}  // namespace
