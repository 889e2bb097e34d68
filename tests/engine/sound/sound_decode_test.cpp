// Sound files are decoded on the sound system's decode thread: the call
// that makes a sound returns with its length known and its samples to come,
// a play may start at once and waits, silent, wherever it catches up with
// the decode, and a sound freed mid-decode leaves its decode to end there.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/sound/sound_decode.h"
#include "engine/sound/sound_decode_worker.h"
#include "engine/sound/vorbis_decoding.h"
#include "mixing_fixture.h"

namespace sound_decode {

using namespace sound_test;

class DecodeThread : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveTool("sox") && haveTool("oggenc")) << "the sound tests need sox and vorbis-tools";
        offerDeviceFormat();
    }
    std::shared_ptr<const std::vector<uint8_t>> sineFile(const std::string& name, double seconds) {
        const std::string path = makeSineOgg(dir, name, 44100, 2, seconds, 440);
        EXPECT_FALSE(path.empty());
        return std::make_shared<const std::vector<uint8_t>>(readFile(path));
    }
    TempDir dir;
};

TEST_F(DecodeThread, TheCallReturnsWithTheLengthAndTheThreadDecodesTheSamples) {
    const auto file = sineFile("long.ogg", 3.0);
    engine::SoundDecodeWorker worker;  // not started yet: nothing decodes
    engine::SoundSDL sound;
    sound.decodeOn(worker, file, deviceFormat());
    EXPECT_FALSE(sound.isDecoded());
    EXPECT_TRUE(sound.getData().empty());
    EXPECT_TRUE(sound.isDurationKnown());
    EXPECT_EQ(sound.getDuration(), 3000);
    EXPECT_EQ(worker.pending(), 1u);

    worker.start();
    ASSERT_TRUE(waitDecoded(&sound));
    const engine::DecodedAudio whole = engine::decodeVorbis(file->data(), file->size(), deviceFormat());
    EXPECT_TRUE(sound.getData() == whole.data);
    EXPECT_EQ(sound.getDuration(), whole.durationMs);
}

TEST_F(DecodeThread, ASoundFreedMidDecodeLeavesItsDecodeToEndThere) {
    const auto file = sineFile("long.ogg", 4.0);
    engine::SoundDecodeWorker worker;
    auto freed = std::make_unique<engine::SoundSDL>();
    freed->decodeOn(worker, file, deviceFormat());
    engine::SoundSDL kept;
    kept.decodeOn(worker, sineFile("short.ogg", 0.2), deviceFormat());
    freed.reset();
    worker.start();
    ASSERT_TRUE(waitDecoded(&kept));
    EXPECT_FALSE(kept.getData().empty());
    for (int i = 0; i < 20000 && worker.pending() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(worker.pending(), 0u);
}

TEST_F(DecodeThread, ADecodeLeftAtTheCloseKeepsWhatItDecodedAndEnds) {
    const auto file = sineFile("long.ogg", 3.0);
    engine::SoundSDL sound;
    {
        engine::SoundDecodeWorker worker;
        std::unique_ptr<engine::SoundDecode> decode = sound.prepareDecode(file, deviceFormat());
        ASSERT_TRUE(decode->step());
        worker.add(std::move(decode));
        // Destroyed without having run: the decode is abandoned.
    }
    EXPECT_TRUE(sound.isDecoded());
    EXPECT_FALSE(sound.getData().empty());
    EXPECT_TRUE(sound.samples().isDamaged());
}

// A play on a real channel, the device paused and the mix run by the test,
// so that the decode's steps and the buffers interleave as the test says.
class DecodeEdge : public MixingTest {};

TEST_F(DecodeEdge, APlayWaitsSilentWhereItCatchesUpWithTheDecodeAndGoesOnFromThere) {
    SDL_PauseAudioDevice(system.getDeviceId(), 1);
    ASSERT_TRUE(engine::makeSoundOutputFormatReady());
    const std::string path = makeSineOgg(dir, "tone.ogg", 44100, 2, 1.0, 440);
    engine::SoundSDL sound;
    std::unique_ptr<engine::SoundDecode> decode = sound.prepareDecode(std::make_shared<const std::vector<uint8_t>>(readFile(path)), engine::soundOutputFormat());
    ASSERT_TRUE(decode->step());
    const size_t first = sound.samples().readyBytes();
    ASSERT_GT(first, 0u);
    ASSERT_FALSE(sound.isDecoded());
    channel(0)->play(describe(&sound, "tone"));

    constexpr size_t kBuffer = 4096;
    std::vector<uint8_t> played;
    const auto mixBuffer = [&] {
        std::vector<uint8_t> buffer(kBuffer);
        system.mixInto(buffer.data(), int(buffer.size()));
        played.insert(played.end(), buffer.begin(), buffer.end());
    };
    while (played.size() < first + 3 * kBuffer)
        mixBuffer();
    const std::vector<uint8_t> decoded = sound.getData();
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + std::ptrdiff_t(first), played.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(channel(0)->isFinished());
    const int waitedAt = channel(0)->getPosition();
    mixBuffer();
    EXPECT_EQ(channel(0)->getPosition(), waitedAt);

    decode->runToEnd();
    ASSERT_TRUE(sound.isDecoded());
    const size_t resumedAt = played.size();
    while (!channel(0)->isFinished() && played.size() < resumedAt + sound.samples().totalBytes() + 2 * kBuffer)
        mixBuffer();
    EXPECT_TRUE(channel(0)->isFinished());
    // The rest follows without a gap.
    const std::vector<uint8_t> all = sound.getData();
    ASSERT_GE(played.size(), resumedAt + (all.size() - first));
    EXPECT_TRUE(std::equal(all.begin() + std::ptrdiff_t(first), all.end(), played.begin() + std::ptrdiff_t(resumedAt)));
}

}  // namespace sound_decode
