#include "engine/sound/stream_sound_sdl.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/support/sound/sound_test_support.h"

namespace {

using engine::StreamSoundSDL;
using namespace sound_test;

// The device's byte rate: 44.1 kHz, stereo, 16 bit.
constexpr size_t kBytesPerSecond = 176400;
// While fewer than 3 s are queued, blocks are converted to this rate; a
// block sent at it passes unchanged, which keeps byte counts exact.
constexpr int kStretchRate = 44545;

std::vector<uint8_t> pattern(size_t bytes, int seed = 0) {
    std::vector<uint8_t> block(bytes);
    for (size_t i = 0; i < bytes; ++i)
        block[i] = uint8_t((i * 7 + size_t(seed) * 13 + 1) % 251 + 1);
    return block;
}

void pushUnchanged(StreamSoundSDL& stream, std::vector<uint8_t> block) {
    stream.pushData(block, AUDIO_S16LSB, 2, kStretchRate);
}

class StreamSound : public ::testing::Test {
protected:
    void SetUp() override { offerDeviceFormat(); }
};

TEST(StreamTargetRate, DriftsTheQueueBackBetweenThreeAndSixSeconds) {
    struct Case {
        uint64_t queuedMs;
        int rate;
    };
    const Case cases[] = {{0, 44545},    {2999, 44545}, {3000, 44100}, {4000, 44100},
                          {6000, 44100}, {6001, 43663}, {60000, 43663}};
    for (const Case& c : cases)
        EXPECT_EQ(engine::streamTargetRate(44100, c.queuedMs), c.rate) << c.queuedMs << " ms";
}

TEST_F(StreamSound, BlocksAreStretchedOrShrunkByTheQueueLength) {
    StreamSoundSDL stream;
    // One second into an empty queue: converted to 44,545 Hz, about 1 % longer.
    std::vector<uint8_t> second(kBytesPerSecond, 0);
    stream.pushData(second, AUDIO_S16LSB, 2, 44100);
    const double stretched = double(stream.bufferedBytes());
    EXPECT_NEAR(stretched, kBytesPerSecond * 44545.0 / 44100.0, 16.0);

    // Fill to a little over 3.5 s; the next second lands at 4.5 s: unchanged.
    std::vector<uint8_t> fill(size_t(2.5 * kBytesPerSecond), 0);
    pushUnchanged(stream, fill);
    const size_t before = stream.bufferedBytes();
    std::vector<uint8_t> middle(kBytesPerSecond, 0);
    stream.pushData(middle, AUDIO_S16LSB, 2, 44100);
    EXPECT_EQ(stream.bufferedBytes() - before, kBytesPerSecond);
    EXPECT_EQ(middle.size(), kBytesPerSecond);

    // Past 6 s queued: converted to 43,663 Hz, about 1 % shorter.
    std::vector<uint8_t> more(size_t(2 * kBytesPerSecond), 0);
    stream.pushData(more, AUDIO_S16LSB, 2, 44100);
    const size_t atSix = stream.bufferedBytes();
    std::vector<uint8_t> last(kBytesPerSecond, 0);
    stream.pushData(last, AUDIO_S16LSB, 2, 44100);
    EXPECT_NEAR(double(stream.bufferedBytes() - atSix), kBytesPerSecond * 43663.0 / 44100.0, 16.0);
}

TEST_F(StreamSound, SmallPushesAreGatheredIntoBlocks) {
    StreamSoundSDL gathered;
    for (int i = 0; i < 10; ++i)
        pushUnchanged(gathered, pattern(100, i));
    EXPECT_EQ(gathered.blockSizes(), (std::vector<size_t>{1000}));
    pushUnchanged(gathered, pattern(100));
    EXPECT_EQ(gathered.blockSizes(), (std::vector<size_t>{1000, 100}));
    EXPECT_EQ(gathered.bufferedBytes(), 1100u);

    StreamSoundSDL whole;
    pushUnchanged(whole, pattern(4096));
    pushUnchanged(whole, pattern(100));
    EXPECT_EQ(whole.blockSizes(), (std::vector<size_t>{4096, 100}));
}

TEST_F(StreamSound, PlaysOnlyOnceHalfASecondIsQueued) {
    StreamSoundSDL stream;
    std::vector<uint8_t> out;
    // 88,196 bytes are 499.9 ms: not yet.
    pushUnchanged(stream, pattern(88196));
    stream.pull(4096, out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_EQ(stream.bufferedBytes(), 88196u);

    // Four bytes more make 500 ms: it starts and hands out the queue in order.
    pushUnchanged(stream, pattern(4, 9));
    stream.pull(4096, out);
    EXPECT_TRUE(stream.isPlaying());
    const std::vector<uint8_t> first = pattern(88196);
    ASSERT_EQ(out.size(), 4096u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), first.begin()));
}

TEST_F(StreamSound, AShortPullHandsOverWhatThereIsAndWaitsAgain) {
    StreamSoundSDL stream;
    std::vector<uint8_t> out;
    pushUnchanged(stream, pattern(88200));
    stream.pull(88200 - 1000, out);
    ASSERT_TRUE(stream.isPlaying());

    stream.pull(4096, out);
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_EQ(stream.bufferedBytes(), 0u);

    pushUnchanged(stream, pattern(8000));
    stream.pull(4096, out);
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
    const Case cases[] = {
        {"empty", 0, AUDIO_S16LSB, 2, 44100, false},
        {"rate 0", 400, AUDIO_S16LSB, 2, 0, false},
        {"negative rate", 400, AUDIO_S16LSB, 2, -5, false},
        {"no channels", 400, AUDIO_S16LSB, 0, 44100, false},
        {"format without bits", 400, 0x8000, 2, 44100, false},
        {"unknown format", 400, 0x1234, 2, 44100, true},
        {"too many channels", 400, AUDIO_S16LSB, 20, 44100, true},
        {"shorter than a frame", 3, AUDIO_S16LSB, 2, kStretchRate, false},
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

TEST_F(StreamSound, ATrailingPartialFrameIsCutOff) {
    StreamSoundSDL stream;
    pushUnchanged(stream, pattern(102));
    EXPECT_EQ(stream.bufferedBytes(), 100u);
}

TEST_F(StreamSound, ConvertsOtherLayoutsToTheDeviceFormat) {
    StreamSoundSDL stream;
    // Mono 8-bit at the stretch rate: only the layout changes, 4 bytes a frame.
    std::vector<uint8_t> block(1000, 0x80);
    stream.pushData(block, AUDIO_U8, 1, kStretchRate);
    EXPECT_EQ(stream.bufferedBytes(), 4000u);
    EXPECT_EQ(block.size(), 4000u);
}

TEST_F(StreamSound, BlocksPushedFromAnotherThreadComeOutWholeAndInOrder) {
    StreamSoundSDL stream;
    std::vector<uint8_t> sent;
    for (int i = 0; i < 300; ++i) {
        const std::vector<uint8_t> block = pattern(size_t(200 + (i % 7) * 52), i);
        sent.insert(sent.end(), block.begin(), block.end());
    }
    std::thread pusher([&stream] {
        for (int i = 0; i < 300; ++i)
            pushUnchanged(stream, pattern(size_t(200 + (i % 7) * 52), i));
    });
    // Pull while the pusher runs; the stream may wait and restart in between.
    std::vector<uint8_t> received;
    std::vector<uint8_t> out;
    while (received.size() < sent.size()) {
        stream.pull(1024, out);
        received.insert(received.end(), out.begin(), out.end());
        if (out.empty()) {
            if (stream.bufferedBytes() == sent.size() - received.size() && received.size() + 88200 > sent.size()) {
                // The rest is under 500 ms: waiting for more that never comes.
                pusher.join();
                break;
            }
            std::this_thread::yield();
        }
    }
    if (pusher.joinable())
        pusher.join();
    const size_t rest = stream.bufferedBytes();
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
    EXPECT_EQ(block.size(), 400u);
}

}  // namespace
