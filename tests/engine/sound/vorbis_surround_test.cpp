// Files of 3 to 8 channels are heard in stereo as ffmpeg's `-ac 2` mixes
// them, reading their channels in Vorbis's order: each tone of a channel on
// the side (or sides) its role puts it, at the level ffmpeg gives it, and
// the low-frequency channel left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/sound/vorbis_decoding.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using engine::DecodedAudio;
using engine::DecodeStatus;
using namespace sound_test;

// One tone a channel, in the order the WAV file holds them (which oggenc
// puts into Vorbis's order).
constexpr int kTones[] = {300, 420, 540, 660, 780, 900, 1020, 1140};

class VorbisSurround : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveTool("sox") && haveTool("oggenc") && haveTool("ffmpeg"))
            << "the sound tests need sox, vorbis-tools and ffmpeg";
    }
    TempDir dir;
};

TEST_P(VorbisSurround, EachChannelIsHeardWhereAndAsLoudAsFfmpegMixesIt) {
    const int channels = GetParam();
    const std::string wav = dir.path("surround.wav"), ogg = dir.path("surround.ogg"), mixed = dir.path("mixed.raw");
    std::string synth;
    for (int c = 0; c < channels; ++c)
        synth += " sine " + std::to_string(kTones[c]);
    ASSERT_TRUE(run("sox -q -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + wav + "' synth 1.0" + synth +
                    " gain -1 2>/dev/null && oggenc -Q -s 9 -o '" + ogg + "' '" + wav + "' 2>/dev/null"));
    ASSERT_TRUE(run("ffmpeg -v error -y -i '" + ogg + "' -ac 2 -ar 44100 -f s16le '" + mixed + "'"));
    const std::vector<int16_t> reference = toSamples(readFile(mixed));

    const std::vector<uint8_t> file = readFile(ogg);
    const DecodedAudio decoded = engine::decodeVorbis(file.data(), file.size(), deviceFormat());
    ASSERT_EQ(decoded.status, DecodeStatus::Decoded);
    EXPECT_FALSE(decoded.damaged);
    const std::vector<int16_t> ours = toSamples(decoded.data);
    ASSERT_EQ(ours.size(), reference.size());

    const size_t frames = ours.size() / 2;
    for (int c = 0; c < channels; ++c)
        for (int side = 0; side < 2; ++side) {
            const double heard = toneAmplitude(ours, 2, side, 44100, kTones[c], 4096, frames - 4096);
            const double expected = toneAmplitude(reference, 2, side, 44100, kTones[c], 4096, frames - 4096);
            EXPECT_NEAR(heard, expected, 0.01)
                << kTones[c] << " Hz (channel " << c + 1 << " of the WAV file) on side " << side;
        }
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
    EXPECT_LE(worst, 4);
}

INSTANTIATE_TEST_SUITE_P(Layouts, VorbisSurround, ::testing::Values(3, 4, 5, 6, 7, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Channels";
                         });

// Mono and stereo are not mixed: left stays left.
TEST(VorbisStereo, TheSidesOfAStereoFileStayApart) {
    ASSERT_TRUE(haveTool("sox") && haveTool("oggenc"));
    TempDir dir;
    const std::string wav = dir.path("two.wav"), ogg = dir.path("two.ogg");
    ASSERT_TRUE(run("sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.5 sine 300 sine 540 gain -1 2>/dev/null && "
                    "oggenc -Q -s 9 -o '" + ogg + "' '" + wav + "' 2>/dev/null"));
    const std::vector<uint8_t> file = readFile(ogg);
    const DecodedAudio decoded = engine::decodeVorbis(file.data(), file.size(), deviceFormat());
    ASSERT_EQ(decoded.status, DecodeStatus::Decoded);
    const std::vector<int16_t> ours = toSamples(decoded.data);
    const size_t frames = ours.size() / 2;
    EXPECT_NEAR(toneAmplitude(ours, 2, 0, 44100, 300, 2048, frames - 2048), 0.89, 0.02);
    EXPECT_NEAR(toneAmplitude(ours, 2, 0, 44100, 540, 2048, frames - 2048), 0, 0.01);
    EXPECT_NEAR(toneAmplitude(ours, 2, 1, 44100, 540, 2048, frames - 2048), 0.89, 0.02);
    EXPECT_NEAR(toneAmplitude(ours, 2, 1, 44100, 300, 2048, frames - 2048), 0, 0.01);
}

}  // namespace
