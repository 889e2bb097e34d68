/*
 * Decodes small generated tone files and compares the result with outside tools, with the same
 * file undamaged, or with the exact refusal expected. Most tests go through decode() to
 * engine::decodeVorbis with an explicit target format; one sets engine::checkVorbis beside it, and
 * the last two go through SoundSDL, which needs offerDeviceFormat() called first. Damaged and
 * overlong inputs are made by editing the bytes of a good file in memory, so the file on disk
 * stays as the encoder wrote it.
 */
#include "engine/sound/vorbis_decoding.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "engine/sound/ogg_stream.h"
#include "engine/sound/sound_name_scope.h"
#include "engine/sound/sound_sdl.h"
#include "ogg_pages.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using engine::DecodedAudio;
using engine::DecodeStatus;
using engine::SoundOutputFormat;
using namespace sound_test;

// Signed 16 bit little endian, so a frame takes 2 * channels bytes. Giving a file's own rate and
// channel count here leaves the decode nothing to resample or remix.
SoundOutputFormat formatOf(int rate, int channels) {
    SoundOutputFormat format;
    format.frequency = rate;
    format.format = AUDIO_S16LSB;
    format.channels = uint8_t(channels);
    return format;
}

// Without limits of its own a test runs under the default ones of engine::DecodeLimits.
DecodedAudio decode(const std::vector<uint8_t>& file, const SoundOutputFormat& target,
                    const engine::DecodeLimits& limits = {}) {
    return engine::decodeVorbis(file.data(), file.size(), target, limits);
}

class VorbisDecoding : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a machine without the tools
    // reports that reason and not a string of failed comparisons.
    void SetUp() override {
        ASSERT_TRUE(haveTool("sox") && haveTool("oggdec") && haveTool("ogginfo"))
            << "the sound tests need sox and vorbis-tools";
    }
    TempDir dir;
};

// One generated tone: its layout, its length and its pitch in Hz.
struct FileCase {
    int rate;
    int channels;
    double seconds;
    int frequency;
};

TEST_F(VorbisDecoding, MatchesTheReferenceDecoderWithinTwoLsb) {
    const FileCase cases[] = {{44100, 2, 0.7, 440}, {22050, 1, 0.4, 300}, {48000, 2, 0.25, 1000}};
    for (const FileCase& c : cases) {
        const std::string path = makeSineOgg(dir, "ref" + std::to_string(c.rate) + ".ogg", c.rate, c.channels,
                                             c.seconds, c.frequency);
        ASSERT_FALSE(path.empty());
        const std::vector<int16_t> reference = referenceDecode(dir, path);
        ASSERT_FALSE(reference.empty());

        // The target is the file's own layout, so what differs from the reference is the decoders'
        // rounding and no resampling.
        const DecodedAudio decoded = decode(readFile(path), formatOf(c.rate, c.channels));
        ASSERT_EQ(decoded.status, DecodeStatus::Decoded);
        EXPECT_FALSE(decoded.damaged);
        const std::vector<int16_t> ours = toSamples(decoded.data);
        // The sizes have to agree before the loop below, which indexes both vectors by the length
        // of ours.
        ASSERT_EQ(ours.size(), reference.size()) << c.rate << " Hz";
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
        EXPECT_LE(worst, 2) << c.rate << " Hz, " << c.channels << " channels";
    }
}

TEST_F(VorbisDecoding, DurationsMatchOgginfo) {
    // The lengths include one that is no round number of frames (0.333 s at 22050 Hz is 7342.65)
    // and one of only about 220 frames, 5 ms at 44.1 kHz.
    const FileCase cases[] = {{44100, 2, 1.0, 440}, {22050, 1, 0.333, 300}, {8000, 1, 2.5, 200}, {44100, 2, 0.005, 440}};
    for (const FileCase& c : cases) {
        const std::string path = makeSineOgg(dir, "len.ogg", c.rate, c.channels, c.seconds, c.frequency);
        ASSERT_FALSE(path.empty());
        const int64_t expected = referenceDurationMs(path);
        // A negative length means there is nothing to compare with, and the test stops here.
        ASSERT_GE(expected, 0);
        const DecodedAudio decoded = decode(readFile(path), formatOf(c.rate, c.channels));
        ASSERT_EQ(decoded.status, DecodeStatus::Decoded);
        // One millisecond of slack covers the two sides rounding a part of a millisecond
        // differently.
        EXPECT_NEAR(decoded.durationMs, expected, 1) << c.seconds << " s";
    }
}

TEST_F(VorbisDecoding, ConvertsToTheDeviceFormatKeepingTheToneAndItsLength) {
    const std::string path = makeSineOgg(dir, "mono.ogg", 22050, 1, 0.5, 300);
    ASSERT_FALSE(path.empty());
    const std::vector<int16_t> reference = referenceDecode(dir, path);
    ASSERT_FALSE(reference.empty());

    const DecodedAudio decoded = decode(readFile(path), deviceFormat());
    ASSERT_EQ(decoded.status, DecodeStatus::Decoded);
    const std::vector<int16_t> ours = toSamples(decoded.data);
    // Twice the frames, in two channels.
    ASSERT_EQ(ours.size(), reference.size() * 4);
    // Positions are in frames. Skipping 1000 at each end here and 2000 in the output, which has
    // twice the rate, measures the same stretch of time in both and keeps clear of the edges.
    const double level = toneAmplitude(reference, 1, 0, 22050, 300, 1000, reference.size() - 1000);
    // Without this a silent reference would agree with a silent output.
    ASSERT_GT(level, 0.5);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(toneAmplitude(ours, 2, channel, 44100, 300, 2000, ours.size() / 2 - 2000), level, 0.01)
            << "channel " << channel;
    // In time with the file: the same sample half-way through, give or take
    // what the filter's rounding makes of it.
    const size_t middle = reference.size() / 2;
    // Frame m of the mono file is frame 2m of the output, whose left sample sits at index 4m. For
    // 11025 reference samples middle is 5512, compared with index 22048.
    EXPECT_NEAR(ours[middle * 4], reference[middle], 200);
}

TEST_F(VorbisDecoding, BytesThatAreNotVorbisGiveNothing) {
    const std::string wav = dir.path("tone.wav");
    ASSERT_TRUE(run("sox -q -n -r 8000 -c 1 '" + wav + "' synth 0.1 sine 300"));
    const std::string ogg = makeSineOgg(dir, "good.ogg", 8000, 1, 0.1, 300);
    std::vector<uint8_t> headerOnly = readFile(ogg);
    // The first page of a Vorbis file is a 28 byte page header and a 30 byte identification
    // packet, so 40 bytes end inside that packet.
    headerOnly.resize(40);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(5000);
    for (auto& b : noise)
        b = uint8_t(random());
    // From nothing at all, through a bare capture pattern, to a valid file of another kind. The
    // empty vector may hand over a null pointer along with its size of 0.
    const std::vector<std::vector<uint8_t>> inputs = {{}, {'O', 'g', 'g', 'S'}, readFile(wav), headerOnly, noise};
    for (const auto& input : inputs) {
        const DecodedAudio decoded = decode(input, deviceFormat());
        EXPECT_EQ(decoded.status, DecodeStatus::NotVorbis) << input.size() << " bytes";
        EXPECT_TRUE(decoded.data.empty());
        EXPECT_EQ(decoded.durationMs, 0);
        EXPECT_STREQ(decoded.messageFormat, "Warning: failed to open ogg vorbis data: %s\n");
    }
}

TEST_F(VorbisDecoding, AFileWhoseConverterCannotBeBuiltIsRefused) {
    // Vorbis carries up to 255 channels and gives roles to 8.
    const std::string path = makeSineOgg(dir, "ten.ogg", 44100, 10, 0.1, 440);
    ASSERT_FALSE(path.empty());
    const DecodedAudio decoded = decode(readFile(path), deviceFormat());
    // A status apart from NotVorbis: the stream itself opens, and it is the way from its ten
    // channels to the output that is missing.
    EXPECT_EQ(decoded.status, DecodeStatus::Unconvertible);
    EXPECT_TRUE(decoded.data.empty());
    EXPECT_STREQ(decoded.messageFormat, "Warning: failed audio build convert: %s\n");
    EXPECT_EQ(decoded.detail, "10 channels, of which Vorbis gives roles to at most 8");
}

TEST_F(VorbisDecoding, SoundsBeyondTheLimitAreRefusedBeforeAnythingIsAllocated) {
    const std::string path = makeSineOgg(dir, "one.ogg", 44100, 2, 20.0, 440);
    engine::DecodeLimits limits;
    // 3 MB is 3145728 bytes, or 786432 stereo frames of 4 bytes, about 17.8 s; the tone's 20 s are
    // 882000 frames. The message cuts the seconds down to 17.
    limits.maxOutputBytes = size_t(3) << 20;
    const DecodedAudio decoded = decode(readFile(path), deviceFormat(), limits);
    EXPECT_EQ(decoded.status, DecodeStatus::TooLong);
    EXPECT_TRUE(decoded.data.empty());
    // Said as the limit it is, with its value, and the way round it.
    EXPECT_EQ(decoded.detail,
              "882000 sample frames at 44100 Hz, over the limit of a sound decoded whole: 786432 sample frames at the "
              "output's 44100 Hz (3 MB of samples, 17 s); a streamed sound has no such limit");

    // A last page that claims an absurd length is refused the same way (the
    // file needs several audio pages, or the claim shifts its start as well).
    std::vector<uint8_t> file = readFile(makeSineOgg(dir, "long.ogg", 44100, 2, 6.0, 440));
    const std::vector<size_t> pages = oggPageOffsets(file);
    ASSERT_GE(pages.size(), 5u);
    // The granule position of the last page tells the length of the stream in frames, so this one
    // field turns 6 s into 2^50 frames. The default limits apply here.
    setOggGranule(file, pages.back(), int64_t(1) << 50);
    EXPECT_EQ(decode(file, deviceFormat()).status, DecodeStatus::TooLong);
}

TEST_F(VorbisDecoding, TheCheckOfEverySampleKeepsNoneAndHasOnlyAStreamsBound) {
    const std::vector<uint8_t> file = readFile(makeSineOgg(dir, "long.ogg", 44100, 2, 6.0, 440));
    const DecodedAudio whole = decode(file, deviceFormat());
    ASSERT_EQ(whole.status, DecodeStatus::Decoded);
    // Over the whole decode's limit (as a long sound is), not over a stream's.
    engine::DecodeLimits small;
    // Half of what the whole decode has just produced, so the same file is certain to be over it.
    small.maxOutputBytes = whole.data.size() / 2;
    EXPECT_EQ(decode(file, deviceFormat(), small).status, DecodeStatus::TooLong);
    // The check takes no limits. It has to agree with the whole decode on status and length while
    // handing back no samples.
    const DecodedAudio checked = engine::checkVorbis(file.data(), file.size(), deviceFormat());
    EXPECT_EQ(checked.status, DecodeStatus::Decoded);
    EXPECT_EQ(checked.durationMs, whole.durationMs);
    EXPECT_FALSE(checked.damaged);
    EXPECT_TRUE(checked.data.empty());

    // A last page claiming years is refused at once, naming the stream's bound.
    std::vector<uint8_t> absurd = file;
    setOggGranule(absurd, oggPageOffsets(absurd).back(), int64_t(1) << 50);
    const DecodedAudio refused = engine::checkVorbis(absurd.data(), absurd.size(), deviceFormat());
    EXPECT_EQ(refused.status, DecodeStatus::TooLong);
    // The stream's bound is a day: 86400 s * 44100 Hz = 3810240000 frames, at 4 bytes each 14534
    // MB, rounded down.
    EXPECT_NE(refused.detail.find("over the limit of a streamed sound: 3810240000 sample frames at the output's "
                                  "44100 Hz (14534 MB of samples, 86400 s)"),
              std::string::npos)
        << refused.detail;
}

TEST_F(VorbisDecoding, AFileShorterThanItsAnnouncedLengthEndsInSilence) {
    const std::string path = makeSineOgg(dir, "short.ogg", 44100, 2, 6.0, 440);
    std::vector<uint8_t> file = readFile(path);
    const DecodedAudio clean = decode(file, deviceFormat());
    ASSERT_EQ(clean.status, DecodeStatus::Decoded);

    const std::vector<size_t> pages = oggPageOffsets(file);
    ASSERT_GE(pages.size(), 5u);
    const int64_t extraFrames = 44100;
    // Only the announced length grows, by one second; no audio is added to the file.
    setOggGranule(file, pages.back(), oggGranule(file, pages.back()) + extraFrames);
    const DecodedAudio longer = decode(file, deviceFormat());
    ASSERT_EQ(longer.status, DecodeStatus::Decoded);
    // The extra second is 44100 frames of 4 bytes, 176400 bytes more than the clean decode.
    ASSERT_EQ(longer.data.size(), clean.data.size() + size_t(extraFrames) * 4);
    // The real samples come first, unchanged; the announced rest is silence
    // (but for the encoder's padding of the last block).
    const size_t realBytes = clean.data.size() - 4096 * 4;
    EXPECT_TRUE(std::equal(clean.data.begin(), clean.data.begin() + std::ptrdiff_t(realBytes), longer.data.begin()));
    const size_t tailStart = clean.data.size() + 4096 * 4;
    EXPECT_TRUE(std::all_of(longer.data.begin() + std::ptrdiff_t(tailStart), longer.data.end(),
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(VorbisDecoding, DamagedAudioPagesDecodeIntoTheAnnouncedLength) {
    const std::string path = makeSineOgg(dir, "damaged.ogg", 44100, 2, 8.0, 440);
    const std::vector<uint8_t> original = readFile(path);
    const DecodedAudio clean = decode(original, deviceFormat());
    ASSERT_EQ(clean.status, DecodeStatus::Decoded);
    const std::vector<size_t> pages = oggPageOffsets(original);
    // With five pages the two damaged below are at indexes 2 and 3, so the last page, which
    // carries the announced length, is left alone.
    ASSERT_GE(pages.size(), 5u);

    // Garbage inside two audio pages in the middle: their checksums fail, the
    // decoder loses them (holes), and what it still finds fills a buffer of
    // the announced length, which it never leaves.
    std::vector<uint8_t> file = original;
    std::mt19937 random(3);
    // Starting 60 bytes in spares the fixed 27 byte start of each page, with its capture pattern
    // and granule position.
    for (const size_t page : {pages[pages.size() / 2], pages[pages.size() / 2 + 1]})
        for (size_t i = page + 60; i < page + 260; ++i)
            file[i] = uint8_t(random());
    engine::OggStream stream;
    ASSERT_TRUE(stream.openMemory(file.data(), file.size()));
    // Read from the damaged bytes themselves: the length the file still claims, which the decode
    // has to fill whatever it loses.
    const int64_t announcedFrames = stream.getInfo().sampleFrames;
    stream.close();
    const DecodedAudio damaged = decode(file, deviceFormat());
    ASSERT_EQ(damaged.status, DecodeStatus::Decoded);
    EXPECT_TRUE(damaged.damaged);
    EXPECT_EQ(damaged.data.size(), size_t(announcedFrames) * 4);
    EXPECT_EQ(damaged.data.size(), clean.data.size());
    // Shows that the damage reached the samples; equal data would mean that the test had spoilt
    // nothing that is heard.
    EXPECT_NE(damaged.data, clean.data);
}

TEST_F(VorbisDecoding, TruncatedFilesNeverFailHard) {
    const std::string path = makeSineOgg(dir, "cut.ogg", 22050, 1, 1.0, 440);
    const std::vector<uint8_t> original = readFile(path);
    // The shortest cuts may end within the headers, the longer ones within the audio. Either
    // outcome is accepted, as long as status and data agree.
    for (const double fraction : {0.1, 0.3, 0.5, 0.7, 0.9, 0.99}) {
        std::vector<uint8_t> file(original.begin(), original.begin() + std::ptrdiff_t(original.size() * fraction));
        const DecodedAudio decoded = decode(file, deviceFormat());
        if (decoded.status == DecodeStatus::Decoded) {
            // Whole stereo frames, at most as long as the full file.
            EXPECT_EQ(decoded.data.size() % 4, 0u) << fraction;
            EXPECT_LE(decoded.durationMs, 1000) << fraction;
        } else {
            // A refusal hands back no samples, not even those decoded before it.
            EXPECT_TRUE(decoded.data.empty()) << fraction;
        }
    }
}

TEST_F(VorbisDecoding, ASoundThatDoesNotDecodeIsEmptyAndSaysWhyNamingItsFile) {
    // Has to come before any sound is made: initFromBytes is given no format here and decodes into
    // the one offered.
    offerDeviceFormat();
    // Made within a name's scope (as a resource makes its sound), the line
    // ends with that name; without one, with the decoder's words.
    for (const std::string name : {"", "sfx/broken.ogg"}) {
        SCOPED_TRACE(name);
        StdoutCapture capture;
        engine::SoundSDL sound;
        {
            // The name has to be in force while initFromBytes runs; the sound itself is made
            // before the scope opens and read after it closes.
            const engine::sound::SoundNameScope named(name);
            sound.initFromBytes(std::vector<uint8_t>{1, 2, 3});
        }
        EXPECT_TRUE(sound.getData().empty());
        EXPECT_EQ(sound.getDuration(), 0);
        EXPECT_FALSE(sound.isStream());
        const std::string text = capture.text();
        // rfind with position 0 matches only at the very start, so nothing may be printed ahead of
        // this line.
        EXPECT_EQ(text.rfind("error: Warning: failed to open ogg vorbis data: ", 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // Compares two truths: the suffix has to be there exactly when the scope's name is not
        // empty.
        EXPECT_EQ(text.find(" (sound '") != std::string::npos, !name.empty()) << text;
        if (!name.empty())
            EXPECT_NE(text.find(" (sound 'sfx/broken.ogg')\n"), std::string::npos) << text;
    }
}

TEST_F(VorbisDecoding, ASoundDecodesIntoTheOfferedDeviceFormat) {
    offerDeviceFormat();
    const std::string path = makeSineOgg(dir, "mono8k.ogg", 8000, 1, 0.5, 200);
    engine::SoundSDL sound;
    sound.initFromBytes(readFile(path));
    EXPECT_EQ(sound.getDuration(), 500);
    // Half a second at 44.1 kHz stereo 16 bit, give or take the resampler's rounding.
    EXPECT_NEAR(double(sound.getData().size()), 0.5 * 176400, 64.0);
    EXPECT_EQ(sound.getData().size() % 4, 0u);
}

}  // namespace
