// The stream's rate conversion, judged by ear: pure tones at every rate a
// stream comes in, mono and stereo, cut into blocks of every size, come out
// at the device's 44.1 kHz as one tone (no break where blocks meet) at the
// speed asked for, which never leaves 1 %, also while it changes.
#include "engine/sound/stream_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tone_joins.h"

namespace {

using engine::StreamResampler;
using sound_test::judgeJoins;
using sound_test::ToneJoins;

constexpr int kOutputRate = 44100;
constexpr double kLevel = 0.5;
// The left channel's tone and the right one's.
constexpr double kPairTones[2] = {1000, 1500};

std::vector<float> tone(int rate, int channels, double seconds) {
    const size_t frames = size_t(seconds * rate);
    std::vector<float> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * size_t(channels) + size_t(c)] = float(kLevel * std::sin(2 * M_PI * kPairTones[c] * double(i) / rate));
    return samples;
}

// Blocks of every size: MP3 frames of both lengths, one frame, odd ones.
constexpr size_t kBlockSizes[] = {576, 1152, 1, 333, 4000, 17, 1152, 700};

// A part of a tone played at a speed.
struct Part {
    double seconds;
    double speed;
};

// The tone of `rate` played part after part, cut into the blocks above.
std::vector<float> play(StreamResampler& resampler, int rate, int channels, const std::vector<Part>& parts) {
    std::vector<float> out;
    double start = 0;
    size_t block = 0;
    for (const Part& part : parts) {
        const std::vector<float> all = tone(rate, channels, start + part.seconds);
        size_t at = size_t(start * rate);
        const size_t end = all.size() / size_t(channels);
        while (at < end) {
            const size_t n = std::min(kBlockSizes[block++ % std::size(kBlockSizes)], end - at);
            resampler.convert(&all[at * size_t(channels)], n, rate, part.speed, out);
            at += n;
        }
        start += part.seconds;
    }
    return out;
}

// One channel, without its first and last 50 ms (the tone's start from
// silence and the frames held back).
std::vector<float> inner(const std::vector<float>& interleaved, int channels, int channel) {
    std::vector<float> one;
    const size_t trim = kOutputRate / 20;
    const size_t frames = interleaved.size() / size_t(channels);
    for (size_t i = trim; i + trim < frames; ++i)
        one.push_back(interleaved[i * size_t(channels) + size_t(channel)]);
    return one;
}

TEST(StreamResampler, EveryRateAndLayoutComesOutAsOneToneAtItsSpeed) {
    struct Layout {
        int channels;
        double speed;
    };
    for (const int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        for (const auto [channels, speed] : {Layout{1, 0.99}, Layout{2, 1.0}, Layout{2, 1.01}}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels, speed " +
                         std::to_string(speed));
            StreamResampler resampler(kOutputRate, channels);
            const std::vector<float> out = play(resampler, rate, channels, {{0.3, speed}});
            // All but the frames held back for the next block (none
            // while they pass unchanged).
            const bool passing = rate == kOutputRate && speed == 1.0;
            const double held = passing ? 0 : StreamResampler::kSide * double(kOutputRate) / rate / speed;
            EXPECT_NEAR(double(out.size() / size_t(channels)), kOutputRate * 0.3 / speed - held, 2);
            for (int c = 0; c < channels; ++c) {
                const ToneJoins joins = judgeJoins(inner(out, channels, c), kOutputRate);
                EXPECT_GE(joins.windows, 18u);
                EXPECT_LT(joins.departure, 1e-3) << "channel " << c;
                EXPECT_NEAR(joins.lowest, kPairTones[c] * speed, 0.05) << "channel " << c;
                EXPECT_NEAR(joins.highest, kPairTones[c] * speed, 0.05) << "channel " << c;
            }
        }
}

// The drift control's steps: each new speed is glided to, the tone never
// breaking and never faster or slower than 1 %; a speed asked beyond that
// is held to it.
TEST(StreamResampler, ADriftStepGlidesWithoutABreakAndStaysWithinOnePercent) {
    for (const int rate : {11025, 44100, 48000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        StreamResampler resampler(kOutputRate, 2);
        const std::vector<float> out =
            play(resampler, rate, 2, {{0.3, 0.99}, {0.4, 1.01}, {0.3, 1.0}, {0.4, 1.5}, {0.4, 0.2}});
        for (int c = 0; c < 2; ++c) {
            const ToneJoins joins = judgeJoins(inner(out, 2, c), kOutputRate);
            EXPECT_LT(joins.departure, 1e-3) << "channel " << c;
            EXPECT_GE(joins.lowest, kPairTones[c] * 0.99 - 0.05) << "channel " << c;
            EXPECT_LE(joins.highest, kPairTones[c] * 1.01 + 0.05) << "channel " << c;
            EXPECT_LT(joins.lowest, kPairTones[c] * 0.99 + 0.05) << "channel " << c;
            EXPECT_GT(joins.highest, kPairTones[c] * 1.01 - 0.05) << "channel " << c;
        }
        // Over 0.1 s of output for each 1 %: from 1.5 held to 1.01 down to 0.99.
        EXPECT_NEAR(resampler.speed(), 0.99, 1e-9);
    }
}

// Over a long run the count of frames out is the speed's, to the frame:
// no rounding of block lengths adds up to more than 1 %.
TEST(StreamResampler, ALongRunOfSmallBlocksKeepsItsSpeedExactly) {
    for (const int rate : {8000, 22050, 48000})
        for (const double speed : {0.99, 1.01}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz at " + std::to_string(speed));
            StreamResampler resampler(kOutputRate, 1);
            const std::vector<float> block(576, 0.25f);
            std::vector<float> out;
            const size_t blocks = size_t(2 * rate / 576);
            for (size_t i = 0; i < blocks; ++i)
                resampler.convert(block.data(), block.size(), rate, speed, out);
            const double expected = double(blocks * 576) * kOutputRate / rate / speed;
            // All but the frames held back, to the frame.
            const double held = StreamResampler::kSide * double(kOutputRate) / rate / speed;
            EXPECT_NEAR(double(out.size()), expected - held, 2);
        }
}

// The tone of `rate` at `frequency`, through a new resampler at `speed`,
// without its first and last 50 ms.
std::vector<float> converted(int rate, double frequency, double speed = 1.0) {
    std::vector<float> in(size_t(rate) / 4);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(kLevel * std::sin(2 * M_PI * frequency * double(i) / rate));
    StreamResampler resampler(kOutputRate, 1);
    std::vector<float> out;
    resampler.convert(in.data(), in.size(), rate, speed, out);
    return inner(out, 1, 0);
}

// The level of one frequency in `heard` (at the output's rate), as a share
// of the tones' level.
double levelAt(const std::vector<float>& heard, double frequency) {
    double re = 0, im = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        re += heard[i] * std::cos(2 * M_PI * frequency * double(i) / kOutputRate);
        im += heard[i] * std::sin(2 * M_PI * frequency * double(i) / kOutputRate);
    }
    return 2 * std::hypot(re, im) / double(heard.size()) / kLevel;
}

// What the device cannot play is left out, not folded back into what it
// can, and a low rate's tone comes without its copies; what lies below 0.8
// of the lower rate's half passes whole.
TEST(StreamResampler, NeitherAliasesNorImagesAreHeard) {
    // 23 kHz of a 48 kHz stream would come back at 21.1 kHz.
    const std::vector<float> high = converted(48000, 23000);
    double energy = 0;
    for (const float sample : high)
        energy += double(sample) * sample;
    EXPECT_LT(std::sqrt(2 * energy / double(high.size())) / kLevel, 1e-3) << "nothing of it is heard";

    // 3 kHz of an 8 kHz stream, and where its copies would be.
    const std::vector<float> low = converted(8000, 3000);
    EXPECT_NEAR(levelAt(low, 3000), 1.0, 1e-3);
    for (const double copy : {5000, 11000, 13000, 19000})
        EXPECT_LT(levelAt(low, copy), 1e-3) << copy << " Hz";

    // 17.6 kHz of a 44.1 kHz stream played 1 % faster.
    const std::vector<float> top = converted(44100, 17640, 1.01);
    EXPECT_NEAR(levelAt(top, 17640 * 1.01), 1.0, 1e-3);
}

TEST(StreamResampler, EqualRatesAtSpeedOnePassUnchangedUntilTheSpeedChanges) {
    StreamResampler resampler(kOutputRate, 2);
    const std::vector<float> samples = tone(kOutputRate, 2, 0.6);
    const size_t half = samples.size() / 4;  // frames in 0.3 s
    std::vector<float> out;
    resampler.convert(samples.data(), 100, kOutputRate, 1.0, out);
    resampler.convert(samples.data() + 200, half - 100, kOutputRate, 1.0, out);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), samples.begin(), samples.begin() + std::ptrdiff_t(2 * half)))
        << "nothing held back, every sample as it came";
    // From there on 1 % faster, gliding, and still the same tone.
    for (size_t at = half; at < 2 * half; at += 441)
        resampler.convert(&samples[2 * at], std::min<size_t>(441, 2 * half - at), kOutputRate, 1.01, out);
    for (int c = 0; c < 2; ++c) {
        const ToneJoins joins = judgeJoins(inner(out, 2, c), kOutputRate);
        EXPECT_LT(joins.departure, 1e-3) << "channel " << c;
        EXPECT_NEAR(joins.highest, kPairTones[c] * 1.01, 0.05) << "channel " << c;
    }
}

}  // namespace
