// A decoded file of another rate than the device's is resampled with a
// filter that follows the lower rate: what lies above the device's band is
// taken out rather than folded back into it, and a file converted in pieces
// comes out as it would whole.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/sound/rate_converter.h"
#include "engine/sound/soxr_library.h"
#include "engine/sound/vorbis_decoding.h"
#include "mixing_fixture.h"
#include "tests/support/sound/sound_test_support.h"

namespace rate_conversion {

using engine::DecodedAudio;
using engine::DecodeStatus;
using namespace sound_test;

double rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return std::sqrt(sum / double(to - from)) / 32768.0;
}

// A 96 kHz file whose tone, 30 kHz, lies within its band and above 44.1
// kHz's (22.05 kHz): folded, it would sound at 14.1 kHz. The encoder is told
// to keep it (it would cut above 17 kHz by itself). Its path, and the tone's
// level in the reference decode.
std::string topToneFile(const TempDir& dir, double& level) {
    const std::string wav = dir.path("top.wav");
    const std::string path = dir.path("top.ogg");
    if (!run("sox -q -r 96000 -n -c 1 -b 16 '" + wav + "' synth 1 sine 30000 gain -1 && oggenc -Q "
             "--advanced-encode-option lowpass_frequency=45 -o '" + path + "' '" + wav + "' 2>/dev/null"))
        return {};
    const std::vector<int16_t> reference = referenceDecode(dir, path);
    if (reference.size() < 90000)
        return {};
    level = rms(reference, 10000, reference.size() - 10000);
    return path;
}

TEST(RateConversion, ATopAboveTheDeviceBandFoldsNothingBack) {
    ASSERT_TRUE(haveTool("sox") && haveTool("oggenc") && haveTool("oggdec")) << "the sound tests need sox and vorbis-tools";
    TempDir dir;
    double level = 0;
    const std::string path = topToneFile(dir, level);
    ASSERT_FALSE(path.empty());
    ASSERT_GT(level, 0.5) << "the encoder kept the tone";

    const std::vector<uint8_t> file = readFile(path);
    const DecodedAudio decoded = engine::decodeVorbis(file.data(), file.size(), deviceFormat());
    ASSERT_EQ(decoded.status, DecodeStatus::Decoded);
    const std::vector<int16_t> ours = toSamples(decoded.data);
    ASSERT_NEAR(double(ours.size()), 2.0 * 44100, 4.0);
    // Nothing of it is left anywhere in the band, in either channel.
    const double left = rms(ours, 5000, ours.size() - 5000);
    EXPECT_LT(20 * std::log10(left / level), -60.0) << "level " << left << " of " << level;
}

class RateConversionOnDevice : public MixingTest {};

TEST_F(RateConversionOnDevice, ThePlayedTopOfA96kHzFileLeavesTheOutputSilent) {
    double level = 0;
    const std::string path = topToneFile(dir, level);
    ASSERT_FALSE(path.empty());
    ASSERT_GT(level, 0.5);
    // A tone in the band beside it, so that the output shows where the play is.
    const std::unique_ptr<engine::SoundSDL> marker = sine(0.2, 1000);
    ASSERT_NE(marker, nullptr);
    std::unique_ptr<engine::Sound> top = system.createSound(readFile(path), true);
    ASSERT_TRUE(waitDecoded(top.get()));
    // A second of samples, which the device plays.
    EXPECT_NEAR(double(dynamic_cast<engine::SoundSDL*>(top.get())->getData().size()), 44100.0 * 4, 16.0);
    playTogether({{0, describe(marker.get(), "marker")}, {1, describe(top.get(), "top")}});
    ASSERT_TRUE(waitFinished("top") && waitFinished("marker"));
    const std::vector<int16_t> output = fromFirstSound(finish());
    // After the marker's 0.2 s, only the top plays, for 0.8 s more.
    const size_t from = size_t(0.25 * 44100) * 2;
    const size_t to = size_t(0.95 * 44100) * 2;
    ASSERT_GT(output.size(), to);
    EXPECT_LT(20 * std::log10(std::max(rms(output, from, to), 1e-9) / level), -60.0);
}

TEST(RateConversion, PiecesOfAnySizeComeOutAsTheWhole) {
    std::vector<int16_t> input(48000 * 2);
    for (size_t i = 0; i < input.size() / 2; ++i) {
        input[2 * i] = int16_t(20000 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000));
        input[2 * i + 1] = int16_t(15000 * std::sin(2 * M_PI * 3000.0 * double(i) / 48000));
    }
    std::vector<int16_t> whole;
    {
        engine::RateConverter converter(48000, 44100, 2);
        ASSERT_TRUE(converter.error().empty()) << converter.error();
        converter.convert(input.data(), input.size() / 2, whole);
        converter.finish(whole);
    }
    EXPECT_NEAR(double(whole.size()), 44100.0 * 2, 4.0);
    std::vector<int16_t> pieces;
    engine::RateConverter converter(48000, 44100, 2);
    const size_t sizes[] = {1, 7, 480, 4096, 13, 20000};
    size_t at = 0;
    for (size_t i = 0; at < input.size() / 2; ++i) {
        const size_t count = std::min(sizes[i % std::size(sizes)], input.size() / 2 - at);
        converter.convert(input.data() + at * 2, count, pieces);
        at += count;
    }
    converter.finish(pieces);
    ASSERT_EQ(pieces.size(), whole.size());
    int worst = 0;
    for (size_t i = 0; i < whole.size(); ++i)
        worst = std::max(worst, std::abs(int(whole[i]) - int(pieces[i])));
    EXPECT_LE(worst, 1);
}

}  // namespace rate_conversion

namespace soxr_library {

// libsoxr (and the OpenMP run-time it brings) is opened by the first
// conversion, not at program start; a library that cannot be had is named,
// and the decode of a file that needs it is refused with that reason.
TEST(SoxrLibrary, IsNotLoadedAtProgramStart) {
    const std::vector<std::string> needed = sound_test::librariesNeededAtStart();
    ASSERT_FALSE(needed.empty()) << "the dynamic section could not be read";
    for (const std::string& name : needed) {
        EXPECT_NE(name.rfind("libsoxr", 0), 0u) << name;
        EXPECT_NE(name.rfind("libgomp", 0), 0u) << name;
    }
}

TEST(SoxrLibrary, OpensTheLibraryItWasBuiltAgainstAndNamesAMissingOne) {
    const engine::SoxrLibrary& library = engine::SoxrLibrary::instance();
    ASSERT_TRUE(library.ready()) << library.error();
    EXPECT_NE(library.soxr_create, nullptr);
    const struct {
        const char* soname;
        const char* named;
    } cases[] = {{"libsoxr-missing.so.0", "libsoxr-missing.so.0"}, {"libz.so.1", "lacks soxr_create"}};
    for (const auto& c : cases) {
        const engine::SoxrLibrary other(c.soname);
        EXPECT_FALSE(other.ready()) << c.soname;
        EXPECT_NE(other.error().find(c.named), std::string::npos) << other.error();
    }
}

}  // namespace soxr_library
