/*
 * Tests the path of a live stream's sound from pushed blocks to the bytes the device pulls. A
 * pushed block is brought to the device's format at a speed chosen by the queue's length, then
 * waits in a byte queue that starts handing out once half a second is there. One group feeds the
 * queue raw byte patterns and checks sizes, order and waiting. The other pushes silence, tones or
 * faulty blocks through a whole stream, then checks the buffered length or judges the pulled tone.
 * Both lean on the output's byte rate, which must be set before lengths in bytes mean time.
 */
#include "engine/sound/stream_sound_sdl.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "tests/support/sound/sound_test_support.h"
#include "tone_joins.h"

namespace {

using engine::StreamQueue;
using engine::StreamSoundSDL;
using namespace sound_test;

// The device's byte rate: 44.1 kHz, stereo, 16 bit.
constexpr size_t kBytesPerSecond = 176400;

// The values run from 1 to 251, so no byte is zero and filled-in silence cannot pass for data. As
// 7 and the prime 251 share no factor, the pattern repeats after 251 bytes, which fits none of the
// block or pull sizes used here, so a shifted or lost piece shows in a comparison. The seed moves
// the start: seed 0 begins with 2, seed 1 with 15.
std::vector<uint8_t> pattern(size_t bytes, int seed = 0) {
    std::vector<uint8_t> block(bytes);
    for (size_t i = 0; i < bytes; ++i)
        block[i] = uint8_t((i * 7 + size_t(seed) * 13 + 1) % 251 + 1);
    return block;
}

void append(StreamQueue& queue, const std::vector<uint8_t>& block) { queue.append(block.data(), block.size()); }

class StreamSound : public ::testing::Test {
protected:
    void SetUp() override { offerDeviceFormat(); }
};

// GoogleTest builds a new fixture for each test, so the queue starts empty and waiting. At this
// byte rate the 500 ms needed to start are 88,200 bytes, the number the tests below count with.
class Queue : public ::testing::Test {
protected:
    void SetUp() override { queue.setBytesPerSecond(kBytesPerSecond); }
    StreamQueue queue;
};

TEST(StreamDriftSpeed, DriftsTheQueueBackBetweenThreeAndSixSeconds) {
    struct Case {
        uint64_t queuedMs;
        double speed;
    };
    // Both limits belong to the middle range: 3000 and 6000 ms still give 1.0, and one millisecond
    // outside them changes the speed.
    const Case cases[] = {{0, 0.99}, {2999, 0.99}, {3000, 1.0}, {4000, 1.0}, {6000, 1.0}, {6001, 1.01}, {60000, 1.01}};
    for (const Case& c : cases)
        EXPECT_EQ(engine::streamDriftSpeed(c.queuedMs), c.speed) << c.queuedMs << " ms";
}

TEST_F(StreamSound, BlocksPlaySlowerOrFasterByTheQueueLength) {
    StreamSoundSDL stream;
    EXPECT_NEAR(stream.speed(), 1.0, 1e-9);
    // One second into an empty queue: 1 % slower, about 1 % longer (less
    // the frames held back for the next block).
    std::vector<uint8_t> second(kBytesPerSecond, 0);
    stream.pushData(second, AUDIO_S16LSB, 2, 44100);
    // 176,400 / 0.99 is about 178,182 bytes. The 200 bytes of tolerance are 50 stereo frames, room
    // for those held back.
    EXPECT_NEAR(double(stream.bufferedBytes()), kBytesPerSecond / 0.99, 200.0);
    EXPECT_NEAR(stream.speed(), 0.99, 1e-9);

    // Filled to a little over 3.5 s: the speed glides to 1, and the next
    // second is a second.
    std::vector<uint8_t> fill(size_t(2.5 * kBytesPerSecond), 0);
    // The new speed fits the length with this push counted in: about 1.01 s queued and 2.5 s more
    // make 3.51 s, inside the middle range. The 1.01 s alone would still ask for 0.99.
    stream.pushData(fill, AUDIO_S16LSB, 2, 44100);
    EXPECT_NEAR(stream.speed(), 1.0, 1e-9);
    const size_t before = stream.bufferedBytes();
    std::vector<uint8_t> middle(kBytesPerSecond, 0);
    stream.pushData(middle, AUDIO_S16LSB, 2, 44100);
    EXPECT_EQ(stream.bufferedBytes() - before, kBytesPerSecond);

    // Past 6 s queued: 1 % faster, about 1 % shorter.
    std::vector<uint8_t> more(size_t(2 * kBytesPerSecond), 0);
    stream.pushData(more, AUDIO_S16LSB, 2, 44100);
    EXPECT_NEAR(stream.speed(), 1.01, 1e-9);
    const size_t atSix = stream.bufferedBytes();
    std::vector<uint8_t> last(kBytesPerSecond, 0);
    stream.pushData(last, AUDIO_S16LSB, 2, 44100);
    // Frames are held back before and after this push alike, so they cancel out in the difference
    // and two frames of tolerance are enough.
    EXPECT_NEAR(double(stream.bufferedBytes() - atSix), kBytesPerSecond / 1.01, 8.0);
}

// A stream's tone in the formats, layouts and rates decoders give, in MP3
// frames pushed as fast as a server's first burst brings them: the queue
// fills past 3 s and then past 6 s, so the drift control steps from 1 %
// slower to 1 % faster on the way. All of it is heard as one tone, at no
// speed beyond 1 %, a mono one alike on both sides.
TEST_F(StreamSound, ATonePushedInFramesIsHeardWithoutABreakThroughTheDriftSteps) {
    struct Case {
        uint16_t format;
        int channels;
        int rate;
        size_t frameSamples;
    };
    const Case cases[] = {{AUDIO_F32LSB, 1, 8000, 576}, {AUDIO_S16LSB, 1, 11025, 576}, {AUDIO_S16LSB, 2, 48000, 1152}};
    const double tones[2] = {1000, 1500};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        StreamSoundSDL stream;
        // Nothing is pulled while pushing, so the queue only grows, and seven seconds carry it
        // past both limits with about one second left to play at 1.01.
        const size_t frames = size_t(7 * c.rate);
        for (size_t at = 0; at < frames; at += c.frameSamples) {
            std::vector<uint8_t> block;
            for (size_t i = at; i < at + c.frameSamples; ++i)
                for (int ch = 0; ch < c.channels; ++ch) {
                    const double value = 0.5 * std::sin(2 * M_PI * tones[ch] * double(i) / c.rate);
                    if (c.format == AUDIO_F32LSB) {
                        const float sample = float(value);
                        const auto* bytes = reinterpret_cast<const uint8_t*>(&sample);
                        block.insert(block.end(), bytes, bytes + sizeof sample);
                    } else {
                        // The tone peaks at half of full scale, 16,384 after rounding, so the
                        // value fits 16 bits. The bytes go in low one first, as S16LSB asks.
                        const auto sample = int16_t(std::lround(value * 32767));
                        block.push_back(uint8_t(sample & 0xFF));
                        block.push_back(uint8_t((sample >> 8) & 0xFF));
                    }
                }
            stream.pushData(block, c.format, c.channels, c.rate);
        }
        EXPECT_NEAR(stream.speed(), 1.01, 1e-9);
        std::vector<int16_t> heard;
        std::vector<uint8_t> out;
        // A pull shorter than asked means the queue has run dry. If the length is a multiple of
        // 4096, the last pull gives nothing and ends the loop as well.
        do {
            stream.pull(4096, out);
            const std::vector<int16_t> samples = toSamples(out);
            heard.insert(heard.end(), samples.begin(), samples.end());
        } while (out.size() == 4096);
        // The samples alternate left and right, and the loop starts at an even index, so the
        // remainder by 2 is the side.
        std::vector<float> sides[2];
        // Without the first and last 50 ms: the tone's start and end.
        for (size_t i = 2 * 2205; i + 2 * 2205 < heard.size(); ++i)
            sides[i % 2].push_back(float(heard[i]) / 32768.0f);
        if (c.channels == 1)
            EXPECT_TRUE(sides[0] == sides[1]) << "a mono stream sounds alike on both sides";
        for (int side = 0; side < 2; ++side) {
            const double tone = tones[c.channels == 2 ? side : 0];
            const ToneJoins joins = judgeJoins(sides[side], 44100);
            // About 7 s come out, 6.9 s after the trimming, so 690 windows are one for every 10
            // ms. The floor keeps a tone that was cut short from passing.
            EXPECT_GE(joins.windows, 690u) << "side " << side;
            EXPECT_LT(joins.departure, 1e-3) << "side " << side;
            // Near, not just within: the lowest and highest pitch must reach 1 % to each side,
            // which shows that both drift steps took place, and must not overshoot it.
            EXPECT_NEAR(joins.lowest, tone * 0.99, 0.1) << "side " << side;
            EXPECT_NEAR(joins.highest, tone * 1.01, 0.1) << "side " << side;
        }
    }
}

TEST_F(Queue, SmallPushesAreGatheredIntoBlocks) {
    for (int i = 0; i < 10; ++i)
        append(queue, pattern(100, i));
    EXPECT_EQ(queue.blockSizes(), (std::vector<size_t>{1000}));
    // The eleventh push opens a block of its own; it is not split to top up the first.
    append(queue, pattern(100));
    EXPECT_EQ(queue.blockSizes(), (std::vector<size_t>{1000, 100}));
    EXPECT_EQ(queue.bufferedBytes(), 1100u);

    StreamQueue whole;
    append(whole, pattern(4096));
    append(whole, pattern(100));
    EXPECT_EQ(whole.blockSizes(), (std::vector<size_t>{4096, 100}));
}

TEST_F(Queue, PlaysOnlyOnceHalfASecondIsQueued) {
    std::vector<uint8_t> out;
    // 88,196 bytes are 499.9 ms: not yet.
    append(queue, pattern(88196));
    queue.pull(4096, out);
    // A pull that comes too early takes nothing: all 88,196 bytes must still be queued.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(queue.isPlaying());
    EXPECT_EQ(queue.bufferedBytes(), 88196u);

    // Four bytes more make 500 ms: it starts and hands out the queue in order.
    append(queue, pattern(4, 9));
    queue.pull(4096, out);
    EXPECT_TRUE(queue.isPlaying());
    const std::vector<uint8_t> first = pattern(88196);
    ASSERT_EQ(out.size(), 4096u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), first.begin()));

    StreamQueue noRate;
    // These bytes would last 2 s at the device's rate, four times what a start needs, so only the
    // unset rate can hold them back.
    append(noRate, pattern(88200 * 4));
    noRate.pull(4096, out);
    EXPECT_TRUE(out.empty()) << "nothing is handed out before the output's rate is known";
}

TEST_F(Queue, AShortPullHandsOverWhatThereIsAndWaitsAgain) {
    std::vector<uint8_t> out;
    append(queue, pattern(88200));
    // Leaves 1000 bytes, far below 500 ms, and the queue still plays: the threshold counts for
    // starting, not for going on.
    queue.pull(88200 - 1000, out);
    ASSERT_TRUE(queue.isPlaying());

    queue.pull(4096, out);
    // The vector held 87,200 bytes from the pull before, so a size of 1000 also shows that a pull
    // replaces its contents and does not add to them.
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_FALSE(queue.isPlaying());
    EXPECT_EQ(queue.bufferedBytes(), 0u);

    append(queue, pattern(8000));
    queue.pull(4096, out);
    EXPECT_TRUE(out.empty()) << "back to waiting for 500 ms";
}

TEST_F(StreamSound, BadBlocksAreIgnoredOrRefused) {
    struct Case {
        const char* what;
        size_t bytes;
        uint16_t format;
        int channels;
        int rate;
        bool logged;
    };
    // Blocks with nothing to convert (no whole frame, or no usable rate, channel count or sample
    // size) are dropped in silence; a format, layout or rate that is given but refused is logged.
    // SDL keeps the sample size in the format's low byte, so 0x8000 has zero bits.
    const Case cases[] = {
        {"empty", 0, AUDIO_S16LSB, 2, 44100, false},
        {"rate 0", 400, AUDIO_S16LSB, 2, 0, false},
        {"negative rate", 400, AUDIO_S16LSB, 2, -5, false},
        {"no channels", 400, AUDIO_S16LSB, 0, 44100, false},
        {"format without bits", 400, 0x8000, 2, 44100, false},
        {"unknown format", 400, 0x1234, 2, 44100, true},
        {"too many channels", 400, AUDIO_S16LSB, 20, 44100, true},
        {"shorter than a frame", 3, AUDIO_S16LSB, 2, 44100, false},
        {"rate of 999 Hz", 400, AUDIO_S16LSB, 2, 999, true},
        {"rate of 384,001 Hz", 400, AUDIO_S16LSB, 2, 384001, true},
    };
    for (const Case& c : cases) {
        StreamSoundSDL stream;
        std::vector<uint8_t> block = pattern(c.bytes);
        StdoutCapture capture;
        stream.pushData(block, c.format, c.channels, c.rate);
        EXPECT_EQ(stream.bufferedBytes(), 0u) << c.what;
        const std::string text = capture.text();
        if (c.logged)
            EXPECT_EQ(text.rfind("error: Warning: failed audio build convert: ", 0), 0u) << c.what << ": " << text;
        else
            EXPECT_EQ(text, "") << c.what;
    }
}

// Blocks that each end in half a sample frame: were the half kept, every
// later sample would be shifted (the sides swapped, bytes misread).
TEST_F(StreamSound, ATrailingPartialFrameIsCutOff) {
    StreamSoundSDL stream;
    // 200 blocks of 441 frames are 2 s, which keeps the queue under 3 s and the speed at 0.99
    // throughout. Hence the pitches expected below, 990 and 1485 Hz.
    for (int block = 0; block < 200; ++block) {
        std::vector<int16_t> samples;
        for (int i = 0; i < 441; ++i) {
            const double t = double(block * 441 + i) / 44100;
            samples.push_back(int16_t(std::lround(16000 * std::sin(2 * M_PI * 1000 * t))));
            samples.push_back(int16_t(std::lround(16000 * std::sin(2 * M_PI * 1500 * t))));
        }
        std::vector<uint8_t> bytes = toBytes(samples);
        // Two bytes are half of a four-byte frame, and as a sample they would be nearly full
        // scale, so a kept one would be plain to hear.
        bytes.push_back(0x7F);
        bytes.push_back(0x7F);
        stream.pushData(bytes, AUDIO_S16LSB, 2, 44100);
    }
    std::vector<uint8_t> out;
    stream.pull(stream.bufferedBytes(), out);
    const std::vector<int16_t> heard = toSamples(out);
    std::vector<float> sides[2];
    for (size_t i = 4410; i + 4410 < heard.size(); ++i)
        sides[i % 2].push_back(float(heard[i]) / 32768.0f);
    const double tones[2] = {1000 * 0.99, 1500 * 0.99};
    for (int side = 0; side < 2; ++side) {
        const ToneJoins joins = judgeJoins(sides[side], 44100);
        EXPECT_LT(joins.departure, 1e-3) << "side " << side;
        EXPECT_NEAR(joins.lowest, tones[side], 0.1) << "side " << side;
        EXPECT_NEAR(joins.highest, tones[side], 0.1) << "side " << side;
    }
}

// Float samples that are no numbers (a decoder's fault) are heard as
// silence, and the tone around them goes on as before.
TEST_F(StreamSound, FloatSamplesThatAreNoNumbersAreSilence) {
    StreamSoundSDL stream;
    for (int block = 0; block < 100; ++block) {
        std::vector<float> samples;
        for (int i = 0; i < 441; ++i)
            samples.push_back(float(0.5 * std::sin(2 * M_PI * 1000 * double(block * 441 + i) / 44100)));
        // Input frames 22,150 to 22,159. Played at 0.99 they come out near 22,370, and the
        // infinite sample of the next block near 22,730, both in the gap between the two stretches
        // judged at the end.
        if (block == 50)
            std::fill(samples.begin() + 100, samples.begin() + 110, std::nanf(""));
        if (block == 51)
            samples[7] = INFINITY;
        std::vector<uint8_t> bytes(samples.size() * sizeof(float));
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        stream.pushData(bytes, AUDIO_F32LSB, 1, 44100);
    }
    std::vector<uint8_t> out;
    stream.pull(stream.bufferedBytes(), out);
    const std::vector<int16_t> heard = toSamples(out);
    // At least 0.9 s of the one second pushed must come out, so dropping whole blocks around the
    // faulty samples would not pass.
    ASSERT_GT(heard.size(), 2u * 44100 * 9 / 10);
    std::vector<float> left;
    for (size_t i = 0; i < heard.size(); i += 2) {
        // The gap rings a little (the tone is at half of full scale).
        EXPECT_LT(std::abs(heard[i]), 24000) << "sample " << i;
        left.push_back(float(heard[i]) / 32768.0f);
    }
    // The tone before the faulty samples (about frame 22,300 of the output)
    // and after them.
    const auto part = [&left](size_t from, size_t to) {
        return std::vector<float>(left.begin() + std::ptrdiff_t(from), left.begin() + std::ptrdiff_t(to));
    };
    EXPECT_LT(judgeJoins(part(2205, 21000), 44100).departure, 1e-3);
    EXPECT_LT(judgeJoins(part(24000, left.size()), 44100).departure, 1e-3);
}

TEST_F(Queue, BlocksAppendedFromAnotherThreadComeOutWholeAndInOrder) {
    std::vector<uint8_t> sent;
    for (int i = 0; i < 300; ++i) {
        const std::vector<uint8_t> block = pattern(size_t(200 + (i % 7) * 52), i);
        sent.insert(sent.end(), block.begin(), block.end());
    }
    // The pusher makes the same blocks again from the same seeds, so the queue is all that the two
    // threads share.
    std::thread pusher([this] {
        for (int i = 0; i < 300; ++i)
            append(queue, pattern(size_t(200 + (i % 7) * 52), i));
    });
    // Pull while the pusher runs; the queue may wait and restart in between.
    std::vector<uint8_t> received;
    std::vector<uint8_t> out;
    while (received.size() < sent.size()) {
        queue.pull(1024, out);
        received.insert(received.end(), out.begin(), out.end());
        if (out.empty()) {
            // The first condition says that every byte has been pushed, the second that the rest
            // is too short to start the queue again. With 106,644 bytes in all, a queue that
            // starts at 88,200 and runs dry before the next push leaves 18,444 that no pull will
            // hand out.
            if (queue.bufferedBytes() == sent.size() - received.size() && received.size() + 88200 > sent.size()) {
                // The rest is under 500 ms: waiting for more that never comes.
                pusher.join();
                break;
            }
            std::this_thread::yield();
        }
    }
    // The loop can also end because everything was received. The thread must be joined then too,
    // since destroying a joinable std::thread ends the program.
    if (pusher.joinable())
        pusher.join();
    const size_t rest = queue.bufferedBytes();
    // What was received and what still waits must add up to what was sent, so nothing is lost or
    // doubled wherever the waiting set in.
    EXPECT_EQ(received.size() + rest, sent.size());
    EXPECT_TRUE(std::equal(received.begin(), received.end(), sent.begin()));
}

TEST_F(StreamSound, ReportsNoDurationAndDecodedSoundsIgnorePushes) {
    StreamSoundSDL stream;
    EXPECT_EQ(stream.getDuration(), 0);
    EXPECT_TRUE(stream.isStream());
    EXPECT_TRUE(stream.getData().empty());

    engine::SoundSDL decoded;
    std::vector<uint8_t> block = pattern(400);
    decoded.pushData(block, AUDIO_S16LSB, 2, 44100);
    EXPECT_TRUE(decoded.getData().empty());
    // The decoded sound takes nothing from the push, and the caller's block keeps its length.
    EXPECT_EQ(block.size(), 400u);
}

}  // namespace
