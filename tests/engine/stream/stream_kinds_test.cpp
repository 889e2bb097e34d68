// Every kind of MP3 stream the player takes (MPEG-1 and MPEG-2 layer III,
// mono and stereo, at several sample and bit rates), joined inside a frame
// as every listener of a live stream joins it, judged by what comes out:
// the tone of each channel within a tight band, the tone alone (no burst of
// noise), nothing near full scale, and both sides alike for a mono source.
#include <gtest/gtest.h>

#include <SDL2/SDL_audio.h>

#include <cmath>
#include <cstring>

#include "engine/http/http_request_task.h"
#include "engine/stream/stream_decoder.h"
#include "engine/stream/stream_player.h"
#include "engine/stream/stream_service.h"
#include "stream_fixtures.h"
#include "tests/engine/sound/tone_joins.h"
#include "tests/support/http/main_thread_pump.h"

namespace {

using namespace std::chrono_literals;
using stream_test::kToneStreams;
using stream_test::ToneStream;

std::string nameOf(const ToneStream& kind) { return kind.file; }

// The tone of one side from 50 ms after it starts to 50 ms before it ends
// (the joins with the silence around it are no breaks).
std::vector<float> toneInside(const std::vector<float>& side, int rate) {
    const auto sounding = [](float s) { return std::fabs(s) > 0.01f; };
    const auto first = std::find_if(side.begin(), side.end(), sounding);
    const auto last = std::find_if(side.rbegin(), side.rend(), sounding).base();
    const std::ptrdiff_t trim = rate / 20;
    if (last - first <= 2 * trim)
        return {};
    return std::vector<float>(first + trim, last - trim);
}

// The tone a channel of the stream carries.
double toneOf(const ToneStream& kind, int channel) {
    return kind.channels == 2 && channel == 1 ? stream_test::kRightTone : stream_test::kLeftTone;
}

// What the decoder gives for the bytes from `start` on, handed over in
// reads of 1,000 bytes; empty when it stopped.
struct Decoded {
    std::vector<float> samples;
    uint16_t format = 0;
    int channels = 0;
    int rate = 0;
    bool stopped = false;
};
Decoded decodeFrom(const std::string& mp3, size_t start) {
    Decoded out;
    engine::StreamDecoder decoder;
    if (!decoder.ready())
        return out;
    const engine::StreamDecoder::Output collect = [&](std::vector<uint8_t>& pcm, uint16_t format, int c, int r) {
        if (pcm.empty())
            return;
        out.format = format;
        out.channels = c;
        out.rate = r;
        const size_t at = out.samples.size();
        out.samples.resize(at + pcm.size() / sizeof(float));
        std::memcpy(out.samples.data() + at, pcm.data(), pcm.size());
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(mp3.data());
    for (size_t at = start; at < mp3.size() && !out.stopped; at += 1000)
        out.stopped = !decoder.feed(bytes + at, std::min<size_t>(1000, mp3.size() - at), collect);
    return out;
}

TEST(StreamKinds, EveryKindJoinedAtAnyByteOfAFrameDecodesToItsToneAlone) {
    for (const ToneStream& kind : kToneStreams) {
        const std::string mp3 = stream_test::readToneStream(kind);
        ASSERT_GT(mp3.size(), 40 * kind.frameBytes) << kind.file;
        // Sixteen bytes spread over the tenth frame, its first one included.
        for (size_t step = 0; step < 16; ++step) {
            const size_t start = 10 * kind.frameBytes + step * kind.frameBytes / 16;
            SCOPED_TRACE(nameOf(kind) + " from byte " + std::to_string(start));
            const Decoded decoded = decodeFrom(mp3, start);
            EXPECT_FALSE(decoded.stopped);
            EXPECT_EQ(decoded.format, AUDIO_F32LSB);
            ASSERT_EQ(decoded.channels, kind.channels);
            EXPECT_EQ(decoded.rate, kind.rate);
            for (int c = 0; c < kind.channels; ++c) {
                const double tone = toneOf(kind, c);
                const stream_test::Tone heard = stream_test::judgeTone(
                    stream_test::channelOf(decoded.samples, kind.channels, c), kind.rate, tone - 15, tone + 15);
                // Of the 1.5 s or more after the join, less its first and last
                // windows, which the tone fills in part.
                EXPECT_GE(heard.seconds, 1.2) << "channel " << c;
                EXPECT_GE(heard.lowest, tone - 1) << "channel " << c;
                EXPECT_LE(heard.highest, tone + 1) << "channel " << c;
                EXPECT_GT(heard.purity, 0.95) << "channel " << c;
                EXPECT_LT(heard.loudest, 0.2f) << "channel " << c << ": the tone is at 1/8 of full scale";
            }
        }
    }
}

// A frame that breaks off (the source switched, bytes were lost) is never
// decoded: what came before it is the tone alone, and the stream stops
// there to be asked for again.
TEST(StreamKinds, AFrameThatBreaksOffIsNeverDecoded) {
    for (const ToneStream& kind : kToneStreams) {
        SCOPED_TRACE(nameOf(kind));
        const std::string mp3 = stream_test::readToneStream(kind);
        ASSERT_GT(mp3.size(), 40 * kind.frameBytes);
        // Neither point is a frame's start.
        const size_t cut = 20 * kind.frameBytes + kind.frameBytes / 3;
        const std::string spliced = mp3.substr(0, cut) + mp3.substr(30 * kind.frameBytes + 2 * kind.frameBytes / 3);
        const Decoded decoded = decodeFrom(spliced, 0);
        EXPECT_TRUE(decoded.stopped);
        const size_t frameSamples = kind.rate >= 32000 ? 1152 : 576;
        const size_t frames = decoded.samples.size() / frameSamples / static_cast<size_t>(kind.channels);
        EXPECT_LE(frames, 20u) << "nothing of the frame cut short, nor after it";
        EXPECT_GE(frames, 18u);
        for (const float sample : decoded.samples)
            ASSERT_LT(std::fabs(sample), 0.2f);
    }
}

class StreamKindsHeard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pump = new http_test::MainThreadPump();
        engine::HttpRequestTask::init();
    }
    static void TearDownTestSuite() {
        engine::HttpRequestTask::release();
        delete pump;
    }
    void SetUp() override { engine::StreamService::start({}); }
    void TearDown() override { engine::StreamService::release(); }
    bool framesUntil(const std::function<bool()>& condition) {
        return pump->runUntil([&] {
            engine::StreamService::frameUpdate();
            return condition();
        }, 15s);
    }

    static inline http_test::MainThreadPump* pump = nullptr;
    stream_test::HearingSoundSystem sound;
};

// Through the player and the terminal's stream sound, which converts each
// block to the cabinet's 44.1 kHz stereo and plays up to 1 % slower while
// its queue is short: a stream served from inside a frame is heard as its
// tone, a mono one alike on both sides.
TEST_F(StreamKindsHeard, EveryKindServedFromInsideAFrameIsHeardAsItsTone) {
    auto player = engine::StreamPlayer::instance();
    for (const ToneStream& kind : kToneStreams) {
        SCOPED_TRACE(nameOf(kind));
        const std::string mp3 = stream_test::readToneStream(kind);
        ASSERT_GT(mp3.size(), 40 * kind.frameBytes);
        const std::string joined = mp3.substr(7 * kind.frameBytes + kind.frameBytes / 3);
        stream_test::ChunkedServer server(joined, 1500, 1);
        // Halfway the server waits until the player is heard.
        server.holdAt({joined.size() / 2});
        player->play(server.url());
        EXPECT_TRUE(framesUntil([&] { return player->connected(); }));
        server.release();
        ASSERT_TRUE(framesUntil([&] { return server.bodiesSent() == 1 && server.connections() >= 2; }));
        const std::vector<float> heard = sound.heard();
        player->stop();
        const std::vector<float> left = stream_test::channelOf(heard, 2, 0);
        const std::vector<float> right = stream_test::channelOf(heard, 2, 1);
        if (kind.channels == 1)
            EXPECT_TRUE(left == right) << "a mono stream sounds alike on both sides";
        for (int c = 0; c < 2; ++c) {
            const double tone = toneOf(kind, c);
            const stream_test::Tone judged = stream_test::judgeTone(
                c == 0 ? left : right, stream_test::HearingSoundSystem::kRate, tone * 0.97, tone * 1.02);
            EXPECT_GE(judged.seconds, 1.2) << "side " << c;
            EXPECT_GE(judged.lowest, tone * 0.985) << "side " << c;
            EXPECT_LE(judged.highest, tone * 1.005) << "side " << c;
            EXPECT_GT(judged.purity, 0.9) << "side " << c;
            EXPECT_LT(judged.loudest, 0.2f) << "side " << c << ": the tone is at 1/8 of full scale";
            // No break anywhere: where frames and blocks meet, while the
            // drift control plays it 1 % slower, and when it glides back.
            const sound_test::ToneJoins joins =
                sound_test::judgeJoins(toneInside(c == 0 ? left : right, stream_test::HearingSoundSystem::kRate),
                                       stream_test::HearingSoundSystem::kRate);
            EXPECT_GE(joins.windows, 120u) << "side " << c;
            EXPECT_LT(joins.departure, 0.01) << "side " << c;
            EXPECT_GE(joins.slowest, tone * 0.99 - 0.02) << "side " << c;
            EXPECT_LE(joins.fastest, tone * 1.01 + 0.02) << "side " << c;
        }
    }
}

// A low-rate stream whose first burst brings more than 6 s at once (as a
// radio server sends what it holds to every new listener): the drift
// control steps from 1 % slower to 1 % faster while the queue fills, and
// the tone glides between the two, never beyond 1 % and never breaking.
TEST_F(StreamKindsHeard, ALowRateStreamInOneBurstGlidesToOnePercentFasterAndNoFurther) {
    const std::string& mp3 = stream_test::lowRateVbrTone();
    ASSERT_FALSE(mp3.empty()) << "sox or lame failed";
    // Joined inside a frame, the whole of it at once.
    stream_test::ChunkedServer server(mp3.substr(333), 64 * 1024, 1);
    auto player = engine::StreamPlayer::instance();
    player->play(server.url());
    ASSERT_TRUE(framesUntil([&] { return server.bodiesSent() == 1 && server.connections() >= 2; }));
    const std::vector<float> heard = sound.heard();
    player->stop();
    const std::vector<float> left = stream_test::channelOf(heard, 2, 0);
    EXPECT_TRUE(left == stream_test::channelOf(heard, 2, 1)) << "a mono stream sounds alike on both sides";
    const sound_test::ToneJoins joins = sound_test::judgeJoins(toneInside(left, stream_test::HearingSoundSystem::kRate),
                                                               stream_test::HearingSoundSystem::kRate);
    EXPECT_GE(joins.windows, size_t(stream_test::kLowRateVbrSeconds * 100 * 0.9));
    EXPECT_LT(joins.departure, 0.01);
    EXPECT_GE(joins.slowest, 990 - 0.02);
    EXPECT_LE(joins.fastest, 1010 + 0.02);
    EXPECT_GE(joins.fastest, 1010 - 0.02) << "the queue grew past 6 s: played 1 % faster";
}

}  // namespace
