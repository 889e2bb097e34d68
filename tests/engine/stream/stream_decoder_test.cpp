// The decoder on its own: an MP3 fed in uneven pieces gives what ffmpeg
// decodes from the same file; the sample formats it can hand on.
#include <gtest/gtest.h>

#include <SDL2/SDL_audio.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cstring>

#include "engine/stream/stream_decoder.h"
#include "stream_fixtures.h"

namespace {

TEST(StreamDecoder, PiecesOfAnMp3DecodeToWhatFfmpegDecodes) {
    const stream_test::Mp3Sample& sample = stream_test::sweepMp3();
    ASSERT_FALSE(sample.mp3.empty()) << "sox, lame or ffmpeg failed";
    engine::StreamDecoder decoder;
    ASSERT_TRUE(decoder.ready());
    std::vector<float> decoded;
    int channels = 0;
    int rate = 0;
    const engine::StreamDecoder::Output collect = [&](std::vector<uint8_t>& pcm, uint16_t format, int c, int r) {
        EXPECT_EQ(format, AUDIO_F32LSB);
        channels = c;
        rate = r;
        const size_t at = decoded.size();
        decoded.resize(at + pcm.size() / sizeof(float));
        std::memcpy(decoded.data() + at, pcm.data(), pcm.size());
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(sample.mp3.data());
    size_t at = 0;
    for (size_t piece = 1; at < sample.mp3.size(); piece = piece * 3 % 4093 + 1) {
        const size_t size = std::min(piece, sample.mp3.size() - at);
        ASSERT_TRUE(decoder.feed(bytes + at, size, collect));
        at += size;
    }
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    // The stream has no container: the encoder's delay and the info frame
    // come out as leading samples, which ffmpeg's file reading trims.
    const stream_test::Alignment match = stream_test::align(decoded, sample.reference, channels, 4000);
    EXPECT_GT(match.compared, sample.reference.size() * 9 / 10);
    EXPECT_LT(match.largestDifference, 1e-4f) << "at offset " << match.offset;
}

TEST(StreamDecoder, AnId3v2TagBeforeTheFramesIsSkippedHoweverItArrives) {
    const stream_test::Mp3Sample& sample = stream_test::sweepMp3();
    ASSERT_FALSE(sample.mp3.empty()) << "sox, lame or ffmpeg failed";
    struct Case {
        const char* name;
        std::string tag;
        size_t firstPieces;  // bytes handed one at a time before the rest in big pieces
    };
    const std::vector<Case> cases = {
        {"a tag read whole", stream_test::id3v2Tag(2000, false), 0},
        {"a tag with a footer", stream_test::id3v2Tag(2000, true), 0},
        {"a tag whose header comes byte by byte", stream_test::id3v2Tag(700, false), 40},
        {"a tag of exactly one header", stream_test::id3v2Tag(0, false), 12},
        {"a footer that comes byte by byte", stream_test::id3v2Tag(300, true), 330},
    };
    // What the decoder makes of the bytes, and whether it took them all.
    const auto decodeAll = [](const std::string& stream, size_t firstPieces) {
        engine::StreamDecoder decoder;
        std::vector<float> decoded;
        const engine::StreamDecoder::Output collect = [&](std::vector<uint8_t>& pcm, uint16_t, int, int) {
            const size_t at = decoded.size();
            decoded.resize(at + pcm.size() / sizeof(float));
            std::memcpy(decoded.data() + at, pcm.data(), pcm.size());
        };
        const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
        bool fed = decoder.ready();
        for (size_t at = 0; fed && at < stream.size();) {
            const size_t size = at < firstPieces ? 1 : std::min<size_t>(4096, stream.size() - at);
            fed = decoder.feed(bytes + at, size, collect);
            at += size;
        }
        return std::make_pair(fed, decoded);
    };
    const auto [plainFed, plain] = decodeAll(sample.mp3, 0);
    ASSERT_TRUE(plainFed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [fed, decoded] = decodeAll(c.tag + sample.mp3, c.firstPieces);
        EXPECT_TRUE(fed) << "the decoder stopped";
        // Not a byte of the tag reached the frame sync: the file decodes as it
        // does without one.
        EXPECT_EQ(decoded.size(), plain.size());
        EXPECT_TRUE(decoded == plain);
    }
}

TEST(StreamDecoder, AStreamJoinedAtAnyByteFindsItsFramesAndPlays) {
    const stream_test::Mp3Sample& sample = stream_test::sweepMp3();
    ASSERT_FALSE(sample.mp3.empty()) << "sox, lame or ffmpeg failed";
    const auto* bytes = reinterpret_cast<const uint8_t*>(sample.mp3.data());
    // Every other byte of one frame (417 or 418 bytes at 128 kbit/s), then
    // points spread over the file; from each, 30 frames' worth of bytes.
    const size_t joined = 30 * 418;
    std::vector<size_t> starts;
    for (size_t start = 20000; start < 20420; start += 2)
        starts.push_back(start);
    for (size_t start = 1000; start + joined < sample.mp3.size(); start += 1499)
        starts.push_back(start);
    for (const size_t start : starts) {
        SCOPED_TRACE("from byte " + std::to_string(start));
        engine::StreamDecoder decoder;
        ASSERT_TRUE(decoder.ready());
        size_t samples = 0;
        const engine::StreamDecoder::Output count = [&](std::vector<uint8_t>& pcm, uint16_t, int, int) {
            samples += pcm.size() / sizeof(float);
        };
        bool fed = true;
        for (size_t at = start; fed && at < start + joined; at += 1500)
            fed = decoder.feed(bytes + at, std::min<size_t>(1500, start + joined - at), count);
        ASSERT_TRUE(fed);
        // Less what the search for the first frames costs (false syncs in
        // the sweep's frames, which is dithered and so differs from one file
        // to the next), the frames whose bit reservoir lay before the join,
        // and the last one, which waits for the header after it.
        EXPECT_GE(samples, 15u * 1152 * 2) << "half of the frames at least";
    }
}

TEST(StreamDecoder, AFrameCutShortOnceTheStreamIsInStepStopsIt) {
    const stream_test::Mp3Sample& sample = stream_test::sweepMp3();
    ASSERT_FALSE(sample.mp3.empty()) << "sox, lame or ffmpeg failed";
    // Neither point is a frame's start: no header follows the frame cut
    // short, which is not decoded, and the stream stops there.
    const std::string spliced = sample.mp3.substr(0, 20000) + sample.mp3.substr(30000);
    const auto* bytes = reinterpret_cast<const uint8_t*>(spliced.data());
    engine::StreamDecoder decoder;
    ASSERT_TRUE(decoder.ready());
    size_t samples = 0;
    const engine::StreamDecoder::Output count = [&](std::vector<uint8_t>& pcm, uint16_t, int, int) {
        samples += pcm.size() / sizeof(float);
    };
    size_t at = 0;
    while (at < spliced.size() && decoder.feed(bytes + at, std::min<size_t>(1500, spliced.size() - at), count))
        at += 1500;
    EXPECT_GT(at, 18000u) << "the first part decodes";
    EXPECT_LT(at, 21000u) << "the frame cut short stops the stream";
    EXPECT_GT(samples, 0u);
}

TEST(StreamDecoder, FramesTheDecoderRefusesEndTheStreamAsBytesThatAreNoMp3Do) {
    // Headers spaced exactly by their lengths (MPEG-1 layer III, 128 kbit/s,
    // 44.1 kHz: 417 bytes) around side information no decoder takes (every
    // bit set: big_values past what a granule holds). Nothing is skipped
    // between them, yet the stream must end as one with no frames does.
    std::string frame = "\xFF\xFB\x90\x44";
    frame.append(413, '\xFF');
    std::string stream;
    while (stream.size() < 4 * engine::Mp3FrameSync::kMostBytesSearched)
        stream += frame;
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    engine::StreamDecoder decoder;
    ASSERT_TRUE(decoder.ready());
    size_t samples = 0;
    const engine::StreamDecoder::Output count = [&](std::vector<uint8_t>& pcm, uint16_t, int, int) {
        samples += pcm.size();
    };
    size_t at = 0;
    while (at < stream.size() && decoder.feed(bytes + at, std::min<size_t>(1000, stream.size() - at), count))
        at += 1000;
    EXPECT_LT(at, engine::Mp3FrameSync::kMostBytesSearched + 4 * frame.size()) << "the stream goes on unheard";
    EXPECT_EQ(samples, 0u);
}

TEST(StreamDecoder, SampleFormatsMapToSdlFormatsOrStopTheStream) {
    const std::vector<std::pair<int, uint16_t>> table = {
        {AV_SAMPLE_FMT_U8, AUDIO_U8},      {AV_SAMPLE_FMT_U8P, AUDIO_U8},      {AV_SAMPLE_FMT_S16, AUDIO_S16LSB},
        {AV_SAMPLE_FMT_S16P, AUDIO_S16LSB}, {AV_SAMPLE_FMT_S32, AUDIO_S32LSB}, {AV_SAMPLE_FMT_S32P, AUDIO_S32LSB},
        {AV_SAMPLE_FMT_FLT, AUDIO_F32LSB}, {AV_SAMPLE_FMT_FLTP, AUDIO_F32LSB}, {AV_SAMPLE_FMT_DBL, 0},
        {AV_SAMPLE_FMT_DBLP, 0},           {AV_SAMPLE_FMT_S64, 0},             {AV_SAMPLE_FMT_NONE, 0},
    };
    for (const auto& [ffmpeg, sdl] : table)
        EXPECT_EQ(engine::StreamDecoder::sdlFormatOf(ffmpeg), sdl) << ffmpeg;
}

TEST(StreamDecoder, BytesThatAreNoMp3AreReadSafely) {
    engine::StreamDecoder decoder;
    ASSERT_TRUE(decoder.ready());
    std::string noise(20000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) >> 3);
    size_t samples = 0;
    decoder.feed(reinterpret_cast<const uint8_t*>(noise.data()), noise.size(),
                 [&](std::vector<uint8_t>& pcm, uint16_t, int, int) { samples += pcm.size(); });
    EXPECT_EQ(samples % 4, 0u) << "whatever comes out is whole samples";
}

}  // namespace
