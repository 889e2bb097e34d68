// The real mixed output, captured by SDL's disk driver, against the sum of
// the sounds at each channel's volume (SDL_MixAudioFormat's rule per
// sound), passed exactly while it stays within full scale and turned down
// by the master's limiter where it would pass it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/sound/channel_sdl.h"
#include "engine/sound/stream_sound_sdl.h"
#include "mixing_fixture.h"

namespace {

using namespace sound_test;
using Mixing = MixingTest;

std::vector<int16_t> samplesOf(const engine::SoundSDL& sound) { return toSamples(sound.getData()); }

bool allSilent(const std::vector<int16_t>& samples, size_t from) {
    return std::all_of(samples.begin() + std::ptrdiff_t(std::min(from, samples.size())), samples.end(),
                       [](int16_t s) { return s == 0; });
}

// Whether output[at..at+expected) equals expected, sample by sample.
::testing::AssertionResult matchesAt(const std::vector<int16_t>& output, size_t at,
                                     const std::vector<int16_t>& expected) {
    if (output.size() < at + expected.size())
        return ::testing::AssertionFailure() << "output too short: " << output.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (output[at + i] != expected[i])
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << output[at + i] << " instead of " << expected[i];
    return ::testing::AssertionSuccess();
}

// The sum of the sounds at their mixing volumes (SDL's rule per sound),
// before anything keeps it within full scale.
std::vector<int> unclippedSum(const std::vector<std::pair<std::vector<int16_t>, int>>& sounds) {
    std::vector<int> sum;
    for (const auto& [samples, volume] : sounds) {
        sum.resize(std::max(sum.size(), samples.size()), 0);
        for (size_t i = 0; i < samples.size(); ++i)
            sum[i] += int(samples[i]) * volume / 128;
    }
    return sum;
}

// The output against the plain sum: never louder than the sum and of its
// sign (the limiter only turns down), and never at full scale, where hard
// clipping would put it.
::testing::AssertionResult turnedDownNeverClipped(const std::vector<int16_t>& output, const std::vector<int>& sum) {
    if (output.size() < sum.size())
        return ::testing::AssertionFailure() << "output too short: " << output.size();
    for (size_t i = 0; i < sum.size(); ++i) {
        const int out = output[i];
        if ((out != 0 && (out < 0) != (sum[i] < 0)) || std::abs(out) > std::abs(sum[i]) + 1 || out == 32767 ||
            out == -32768)
            return ::testing::AssertionFailure() << "sample " << i << ": " << out << " for a sum of " << sum[i];
    }
    return ::testing::AssertionSuccess();
}

// Plays sines of the given lengths and gains together, each at its volume,
// and holds the output to softlyLimited against their plain sum.
class LoudMix : public MixingTest {
protected:
    // The last exactTail samples, where the sum is back within full scale
    // long enough, must be the sum exactly again.
    void playAndCheck(const std::vector<std::pair<double, double>>& tones, const std::vector<float>& volumes,
                      size_t exactTail = 0) {
        std::vector<std::unique_ptr<engine::SoundSDL>> made;
        std::vector<std::pair<int, engine::ChannelPlayDesc>> plays;
        std::vector<std::pair<std::vector<int16_t>, int>> mixed;
        for (size_t i = 0; i < tones.size(); ++i) {
            made.push_back(sine(tones[i].first, 440 + 110 * int(i), tones[i].second));
            ASSERT_TRUE(made.back());
            plays.push_back({int(i), describe(made.back().get(), "tone" + std::to_string(i), volumes[i])});
            mixed.push_back({samplesOf(*made.back()), engine::mixVolumeByte(volumes[i], 1.0f, false)});
        }
        playTogether(plays);
        for (size_t i = 0; i < tones.size(); ++i)
            ASSERT_TRUE(waitFinished("tone" + std::to_string(i)));
        const std::vector<int16_t> output = fromFirstSound(finish());
        const std::vector<int> sum = unclippedSum(mixed);
        ASSERT_GT(std::count_if(sum.begin(), sum.end(), [](int v) { return std::abs(v) > 32767; }), 100)
            << "the sum must pass full scale";
        EXPECT_TRUE(turnedDownNeverClipped(output, sum));
        for (size_t i = sum.size() - exactTail; i < sum.size(); ++i)
            if (output[i] != sum[i]) {
                ADD_FAILURE() << "sample " << i << " of the quiet end: " << output[i] << " instead of " << sum[i];
                break;
            }
        EXPECT_TRUE(allSilent(output, sum.size())) << "nothing after the end of the sounds";
    }
};

// The longer one plays on alone for 0.2 s: the gain is back at 1 for its
// last 0.05 s, bit for bit.
TEST_F(LoudMix, TwoLoudSoundsAreTurnedDownTogetherAndTheOneLeftPlaysAsItWasMade) {
    playAndCheck({{0.3, -0.5}, {0.5, -0.5}}, {1.0f, 0.75f}, 2 * 2205);
}

// Peaks of 0.48 each: their sum passes full scale again and again.
TEST_F(LoudMix, FourSoundsAtHalfScaleNeverClipHard) {
    playAndCheck({{0.3, -6.4}, {0.3, -6.4}, {0.3, -6.4}, {0.3, -6.4}}, {1, 1, 1, 1});
}

TEST_F(Mixing, TheCommonVolumeScalesDecodedSounds) {
    auto tone = sine(0.2, 440);
    ASSERT_TRUE(tone);
    system.setVolume(0.5f);
    playTogether({{3, describe(tone.get(), "tone")}});
    ASSERT_TRUE(waitFinished("tone"));
    const std::vector<int16_t> output = fromFirstSound(finish());
    std::vector<int16_t> expected;
    mixInto(expected, 0, samplesOf(*tone), 64);
    EXPECT_TRUE(matchesAt(output, 0, expected));
    EXPECT_TRUE(allSilent(output, expected.size()));
}

TEST_F(Mixing, AStreamPlaysAtItsChannelVolumeWhileBlocksArriveFromAnotherThread) {
    // The common volume does not apply to streams: even at 0 the stream plays.
    system.setVolume(0.0f);
    std::unique_ptr<engine::Sound> made = system.createStreamSound("web stream");
    auto* stream = dynamic_cast<engine::StreamSoundSDL*>(made.get());
    ASSERT_NE(stream, nullptr);
    playTogether({{0, describe(stream, "web stream")}});

    // No sample is 0, so the silence of waits and underruns can be told
    // apart; a twin stream fed the same blocks (under 3 s of queue, so both
    // play them 1 % slower) holds what the channel must play.
    engine::StreamSoundSDL twin;
    std::thread pusher([&] {
        for (int block = 0; block < 100; ++block) {
            std::vector<int16_t> samples(882);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t(8000 + 6000 * std::sin(double(block * 882 + int(i)) * 0.01));
            std::vector<uint8_t> bytes = toBytes(samples);
            std::vector<uint8_t> copy = bytes;
            stream->pushData(bytes, AUDIO_S16LSB, 2, 44100);
            twin.pushData(copy, AUDIO_S16LSB, 2, 44100);
        }
    });
    pusher.join();
    std::vector<uint8_t> twinBytes;
    twin.pull(twin.bufferedBytes(), twinBytes);
    const std::vector<int16_t> sent = toSamples(twinBytes);
    // Played out, or waiting on a rest under 500 ms that will never grow.
    ASSERT_TRUE(pumpUntil(system, [&] { return !stream->isPlaying() && stream->bufferedBytes() < 88200; }));
    SDL_Delay(50);
    const size_t left = stream->bufferedBytes() / 2;
    std::vector<int16_t> output = finish();
    output.erase(std::remove(output.begin(), output.end(), int16_t(0)), output.end());
    ASSERT_EQ(output.size() + left, sent.size());
    EXPECT_TRUE(std::equal(output.begin(), output.end(), sent.begin()));
    EXPECT_TRUE(hooks.calls.empty()) << "a stream never ends by itself";
}

TEST_F(Mixing, ALoopedSoundShorterThanABufferFillsEveryBuffer) {
    auto blip = sine(0.005, 880, -3.0);
    ASSERT_TRUE(blip);
    const std::vector<int16_t> data = samplesOf(*blip);
    ASSERT_LT(data.size(), kBufferSamples);
    playTogether({{0, describe(blip.get(), "blip", 1.0f, true)}});
    SDL_Delay(100);
    SDL_LockAudioDevice(system.getDeviceId());
    channel(0)->stop();
    SDL_UnlockAudioDevice(system.getDeviceId());
    const std::vector<int16_t> output = fromFirstSound(finish());

    size_t sounding = 0;
    while (sounding < output.size() && output[sounding] == data[sounding % data.size()])
        ++sounding;
    EXPECT_GE(sounding, 2 * kBufferSamples);
    EXPECT_EQ(sounding % kBufferSamples, 0u) << "a stop lands between callbacks";
    EXPECT_TRUE(allSilent(output, sounding));
    EXPECT_TRUE(hooks.calls.empty()) << "a stopped play runs no hooks";
}

TEST_F(Mixing, WhileMutedSoundsAdvanceSilentlyAndStillEnd) {
    auto tone = sine(0.2, 440);
    ASSERT_TRUE(tone);
    system.setMuted(true);
    playTogether({{0, describe(tone.get(), "tone")}});
    ASSERT_TRUE(waitFinished("tone"));
    const std::vector<int16_t> output = finish();
    EXPECT_FALSE(output.empty());
    EXPECT_TRUE(allSilent(output, 0));
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"about:tone", "finished:tone"}));
}

TEST_F(Mixing, AChannelVolumeChangeTakesEffectFromTheNextBuffer) {
    auto tone = sine(1.0, 440);
    ASSERT_TRUE(tone);
    playTogether({{0, describe(tone.get(), "tone", 1.0f, true)}});
    SDL_Delay(60);
    channel(0)->setVolume(0.25f);
    SDL_Delay(60);
    SDL_LockAudioDevice(system.getDeviceId());
    channel(0)->stop();
    SDL_UnlockAudioDevice(system.getDeviceId());
    const std::vector<int16_t> output = fromFirstSound(finish());

    // Each buffer is the looped sound at full volume or at 32/128; the
    // envelope steps down once and stays down.
    const std::vector<int16_t> data = samplesOf(*tone);
    std::vector<int> levels;
    for (size_t start = 0; start + kBufferSamples <= output.size(); start += kBufferSamples) {
        std::vector<int16_t> full, quarter;
        for (size_t i = 0; i < kBufferSamples; ++i) {
            const int16_t s = data[(start + i) % data.size()];
            full.push_back(s);
            quarter.push_back(int16_t(int(s) * 32 / 128));
        }
        const std::vector<int16_t> got(output.begin() + std::ptrdiff_t(start),
                                       output.begin() + std::ptrdiff_t(start + kBufferSamples));
        if (got == full)
            levels.push_back(128);
        else if (got == quarter)
            levels.push_back(32);
        else if (allSilent(got, 0))
            break;
        else
            FAIL() << "buffer at " << start << " is neither level";
    }
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), 128);
    EXPECT_EQ(levels.back(), 32);
    EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend()));
}

TEST_F(Mixing, APausedChannelKeepsItsPlace) {
    auto tone = sine(1.0, 440);
    ASSERT_TRUE(tone);
    playTogether({{0, describe(tone.get(), "tone", 1.0f, true)}});
    SDL_Delay(40);
    channel(0)->pause();
    const int position = channel(0)->getPosition();
    SDL_Delay(40);
    EXPECT_EQ(channel(0)->getPosition(), position);
    EXPECT_TRUE(channel(0)->isPaused());
    channel(0)->resume();
    SDL_Delay(40);
    SDL_LockAudioDevice(system.getDeviceId());
    channel(0)->stop();
    SDL_UnlockAudioDevice(system.getDeviceId());
    std::vector<int16_t> output = fromFirstSound(finish());

    // With the silent buffers of the pause taken out, the sound runs on
    // without a jump.
    std::vector<int16_t> played;
    for (size_t start = 0; start + kBufferSamples <= output.size(); start += kBufferSamples)
        if (!std::all_of(output.begin() + std::ptrdiff_t(start),
                         output.begin() + std::ptrdiff_t(start + kBufferSamples), [](int16_t s) { return s == 0; }))
            played.insert(played.end(), output.begin() + std::ptrdiff_t(start),
                          output.begin() + std::ptrdiff_t(start + kBufferSamples));
    const std::vector<int16_t> data = samplesOf(*tone);
    ASSERT_GE(played.size(), 2 * kBufferSamples);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], data[i % data.size()]) << "sample " << i;
}

TEST_F(Mixing, ThePositionCountsTheBytesMixed) {
    auto tone = sine(1.0, 440);
    ASSERT_TRUE(tone);
    playTogether({{0, describe(tone.get(), "tone")}});
    ASSERT_TRUE(pumpUntil(system, [&] { return channel(0)->getPosition() >= 100; }));
    SDL_LockAudioDevice(system.getDeviceId());
    const int position = channel(0)->getPosition();
    channel(0)->stop();
    SDL_UnlockAudioDevice(system.getDeviceId());
    EXPECT_EQ(channel(0)->getPosition(), 0) << "a free channel plays nothing";
    EXPECT_LT(position, tone->getDuration());

    const std::vector<int16_t> output = fromFirstSound(finish());
    size_t sounding = output.size();
    while (sounding > 0 && output[sounding - 1] == 0)
        --sounding;
    const size_t mixedBytes = (sounding + kBufferSamples - 1) / kBufferSamples * kBufferSamples * 2;
    EXPECT_EQ(position, int(mixedBytes * 1000 / 176400));
}

TEST_F(Mixing, SixteenBusyChannelsLeaveNoneFree) {
    auto tone = sine(0.5, 440);
    ASSERT_TRUE(tone);
    std::vector<std::shared_ptr<engine::Channel>> taken;
    for (int i = 0; i < 16; ++i) {
        std::shared_ptr<engine::Channel> free = system.getFreeChannel();
        ASSERT_NE(free, nullptr) << i;
        free->play(describe(tone.get(), "tone" + std::to_string(i), 0.05f, true));
        taken.push_back(free);
    }
    EXPECT_EQ(system.getFreeChannel(), nullptr);
    EXPECT_EQ(system.countBusyChannels(), 16);

    static std::vector<std::string> traced;
    engine::SoundSystemSDL::setTraceSink([](const std::string& line) { traced.push_back(line); });
    system.update();
    taken[5]->stop();
    taken[9]->stop();
    system.update();
    engine::SoundSystemSDL::setTraceSink(nullptr);
    EXPECT_EQ(traced, (std::vector<std::string>{"channels: 16", "channels: 14"}));
    EXPECT_EQ(system.getFreeChannel(), taken[5]) << "the first free channel in pool order";
}

TEST_F(Mixing, SoundsWithoutSamplesEndInTheirFirstCallback) {
    std::unique_ptr<engine::Sound> empty = system.createSound({'n', 'o', 'p', 'e'}, true);
    ASSERT_NE(empty, nullptr);
    // Looped or not: a looped play of nothing must not spin in the callback.
    playTogether({{0, describe(empty.get(), "once")}, {1, describe(empty.get(), "looped", 1.0f, true)}});
    ASSERT_TRUE(waitFinished("once") && waitFinished("looped"));
    EXPECT_EQ(hooks.calls,
              (std::vector<std::string>{"about:once", "finished:once", "about:looped", "finished:looped"}));
    EXPECT_EQ(system.countBusyChannels(), 0);
}

}  // namespace
