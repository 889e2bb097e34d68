// The player against loopback servers: the PCM it pushes for a stream sent
// in chunks with pauses, reconnection after the server closes, a paced
// retry when the server refuses, a stream that is no MP3, a certificate
// refused, and play and stop that return at once.
#include <gtest/gtest.h>

#include <SDL2/SDL_audio.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/http/http_request_task.h"
#include "engine/sound/sound_player.h"
#include "engine/stream/mp3_frame_sync.h"
#include "engine/stream/stream_player.h"
#include "engine/stream/stream_service.h"
#include "stream_fixtures.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"
#include "tests/support/http/test_certificates.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/thread_wakeups.h"

namespace {

using namespace std::chrono_literals;

class StreamPlayerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pump = new http_test::MainThreadPump();
        engine::HttpRequestTask::init();
        loopback = new http_test::LoopbackServer();
    }
    static void TearDownTestSuite() {
        engine::HttpRequestTask::release();
        delete loopback;
        delete pump;
    }
    void SetUp() override {
        sound = std::make_unique<stream_test::CaptureSoundSystem>();
        engine::StreamService::start({});
    }
    void TearDown() override {
        engine::StreamService::release();
        sound.reset();
    }
    // Frames (the stream sound player's update) until the condition holds.
    bool framesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s) {
        return pump->runUntil([&] {
            engine::StreamService::frameUpdate();
            return condition();
        }, limit);
    }

    static inline http_test::MainThreadPump* pump = nullptr;
    static inline http_test::LoopbackServer* loopback = nullptr;
    std::unique_ptr<stream_test::CaptureSoundSystem> sound;
};

TEST_F(StreamPlayerSuite, AStreamSentInChunksIsPushedAsFfmpegDecodesIt) {
    const stream_test::Mp3Sample& sample = stream_test::sweepMp3();
    ASSERT_FALSE(sample.mp3.empty()) << "sox, lame or ffmpeg failed";
    stream_test::ChunkedServer server(sample.mp3, 1500, 2);
    // The server holds the body before its first byte and again halfway, so
    // that the player is looked at before anything came and while the
    // transfer surely runs, not after a machine too slow to poll in time has
    // seen it start and end at once.
    server.holdAt({0, sample.mp3.size() / 2});
    auto player = engine::StreamPlayer::instance();
    EXPECT_FALSE(player->connected());
    player->play(server.url());
    ASSERT_TRUE(framesUntil([&] { return server.connections() == 1; }));
    EXPECT_FALSE(player->connected()) << "nothing has arrived yet";
    server.release();
    ASSERT_TRUE(framesUntil([&] { return player->connected(); }));
    server.release();
    ASSERT_TRUE(framesUntil([&] { return server.bodiesSent() == 1 && server.connections() >= 2; }))
        << "the whole file, then a new connection after the server closed";
    ASSERT_TRUE(framesUntil([&] { return !player->connected(); })) << "the second connection is refused";
    const stream_test::CaptureSoundSystem::Pushed pushed = sound->pushed();
    EXPECT_EQ(pushed.format, AUDIO_F32LSB);
    EXPECT_EQ(pushed.channels, 2);
    EXPECT_EQ(pushed.rate, 44100);
    ASSERT_EQ(sound->streamNames.size(), 1u);
    EXPECT_EQ(sound->streamNames[0], "web stream");
    const stream_test::Alignment match = stream_test::align(pushed.samples, sample.reference, 2, 4000);
    EXPECT_GT(match.compared, sample.reference.size() * 9 / 10);
    EXPECT_LT(match.largestDifference, 1e-4f) << "at offset " << match.offset;
    player->stop();
    EXPECT_FALSE(player->connected());
}

TEST_F(StreamPlayerSuite, ARefusingServerIsAskedAgainAtAGrowingPaceNotInATightLoop) {
    auto player = engine::StreamPlayer::instance();
    player->play(loopback->url("/status/404"));
    pump->runFor(1500ms);
    const int asked = loopback->count("/status/404");
    EXPECT_GE(asked, 2) << "it keeps trying";
    EXPECT_LE(asked, 6) << "but with pauses that grow";
    EXPECT_FALSE(player->connected());
    player->stop();
}

// Between its tries the stream thread sleeps through its pause, which only
// the next try's time or the end of the stream ends.
TEST_F(StreamPlayerSuite, BetweenTriesTheStreamThreadSleepsThroughItsPause) {
    auto player = engine::StreamPlayer::instance();
    player->play(loopback->url("/status/404"));
    ASSERT_TRUE(framesUntil([&] { return loopback->count("/status/404") >= 1; }));
    std::optional<pid_t> thread;
    ASSERT_TRUE(framesUntil([&] { return (thread = thread_wakeups::findThread("web stream")).has_value(); }));
    EXPECT_TRUE(thread_wakeups::sleepsThrough(*thread, 40ms));
    player->stop();
}

TEST_F(StreamPlayerSuite, AnErrorAnswerIsNeverDecodedHoweverMuchItsBodyLooksLikeAudio) {
    const stream_test::Mp3Sample& sample = stream_test::sweepMp3();
    ASSERT_FALSE(sample.mp3.empty()) << "sox, lame or ffmpeg failed";
    // The body arrives while the transfer runs, long before it ends.
    stream_test::ChunkedServer server({{"404 Not Found", sample.mp3}, {"503 Service Unavailable", sample.mp3},
                                       {"404 Not Found", sample.mp3}},
                                      1500, 2);
    auto player = engine::StreamPlayer::instance();
    player->play(server.url());
    bool seenConnected = false;
    ASSERT_TRUE(framesUntil([&] {
        seenConnected = seenConnected || player->connected();
        return server.connections() >= 4;
    })) << "every error answer ends its transfer and the player tries again";
    EXPECT_FALSE(seenConnected);
    EXPECT_EQ(sound->pushed().blocks, 0u) << "samples of an error page were played";
    player->stop();
}

TEST_F(StreamPlayerSuite, AFrameCutShortEndsOnlyItsTransferAndTheStreamPlaysOn) {
    const stream_test::Mp3Sample& sample = stream_test::sweepMp3();
    ASSERT_FALSE(sample.mp3.empty()) << "sox, lame or ffmpeg failed";
    // 128 kbit/s frames are 417 or 418 bytes: neither point is a frame's start.
    const std::string before = sample.mp3.substr(0, 20000);
    const std::string after = sample.mp3.substr(30000);
    struct Case {
        const char* name;
        std::vector<stream_test::ChunkedServer::Answer> answers;
        double files;  // how much of the file the answers play, at least
    };
    const std::vector<Case> cases = {
        // A radio answers a reconnection from where it is now.
        {"cut inside a frame, then the stream from elsewhere", {{"200 OK", before}, {"200 OK", after}}, 0.7},
        // The decoder refuses the glued frame in the middle of the transfer.
        {"a frame cut short inside one transfer", {{"200 OK", before + after}, {"200 OK", sample.mp3}}, 1.3},
    };
    auto player = engine::StreamPlayer::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream_test::ChunkedServer server(c.answers, 1500, 2);
        const size_t earlier = sound->pushedSamples();
        player->play(server.url());
        ASSERT_TRUE(framesUntil([&] { return server.connections() >= 3; }))
            << "the stream was not connected again";
        EXPECT_GT(static_cast<double>(sound->pushedSamples() - earlier),
                  c.files * static_cast<double>(sample.reference.size()));
        player->stop();
    }
}

TEST_F(StreamPlayerSuite, AnId3TagAtTheStartOfEachTransferIsSkipped) {
    const stream_test::Mp3Sample& sample = stream_test::sweepMp3();
    ASSERT_FALSE(sample.mp3.empty()) << "sox, lame or ffmpeg failed";
    const std::string tagged = stream_test::id3v2Tag(3000, false) + sample.mp3;
    stream_test::ChunkedServer server({{"200 OK", tagged}, {"200 OK", tagged}}, 1000, 2);
    auto player = engine::StreamPlayer::instance();
    player->play(server.url());
    ASSERT_TRUE(framesUntil([&] { return server.bodiesSent() == 2 && server.connections() >= 3; }));
    EXPECT_GT(sound->pushedSamples(), sample.reference.size() * 18 / 10) << "both transfers play whole";
    const stream_test::Alignment match = stream_test::align(sound->pushed().samples, sample.reference, 2, 4000);
    EXPECT_LT(match.largestDifference, 1e-4f) << "at offset " << match.offset;
    player->stop();
}

TEST_F(StreamPlayerSuite, PlayAndStopReturnAtOnceWhileAStreamStalls) {
    const std::string tone = stream_test::readToneStream(stream_test::kToneStreams[1]);
    ASSERT_FALSE(tone.empty());
    // The first answer stalls halfway until the server goes.
    stream_test::ChunkedServer server(tone, 1500, 1, 2);
    server.holdAt({tone.size() / 2});
    auto player = engine::StreamPlayer::instance();
    player->setVolume(0.25f);
    player->play(server.url());
    ASSERT_TRUE(framesUntil([&] { return player->connected(); }));
    const auto before = std::chrono::steady_clock::now();
    player->play(loopback->url("/stall"));
    player->stop();
    player->stop();  // nothing plays: nothing happens
    // The stall never ends, so a call that waited for the transfer would not
    // return at all; the bound leaves room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_FALSE(player->connected());
    ASSERT_EQ(sound->streamNames.size(), 2u) << "the same URL again is a new stream";
}

// An Ogg Vorbis mount (or anything that is no MP3) is never heard: it is
// never told connected, each transfer ends once the search for frames gives
// up, and the stream is asked for again at the growing pause; the reason
// is told once, not at every reconnect.
TEST_F(StreamPlayerSuite, AStreamThatIsNoMp3IsNeverConnectedAndIsAskedForAgain) {
    const std::string ogg = stream_test::readOggStream();
    ASSERT_FALSE(ogg.empty());
    // A live mount: far more than the search reads before it gives up.
    std::string mount;
    while (mount.size() < 4 * engine::Mp3FrameSync::kMostBytesSearched)
        mount += ogg;
    stream_test::ChunkedServer server({{"200 OK", mount}, {"200 OK", mount}, {"200 OK", mount}}, 1500, 1);
    test_support::StdoutCapture log;
    auto player = engine::StreamPlayer::instance();
    player->play(server.url());
    bool seenConnected = false;
    ASSERT_TRUE(framesUntil([&] {
        seenConnected = seenConnected || player->connected();
        return server.connections() >= 3;
    }));
    player->stop();
    EXPECT_FALSE(seenConnected);
    EXPECT_EQ(sound->pushed().blocks, 0u);
    EXPECT_EQ(log.count("web stream: no MP3 frames in 16384 bytes (not an MP3 stream)"), 1u) << log.text();
    EXPECT_EQ(log.count("web stream: the stream could not be decoded; connecting again"), 1u)
        << "one line for the run of failures";
}

// A certificate the terminal does not trust: the line gives the transfer
// library's reason, as the back office's lines do.
TEST_F(StreamPlayerSuite, ATlsFailureIsLoggedWithItsReason) {
    const http_test::TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    const http_test::LoopbackServer server(
        http_test::LoopbackServer::Tls{certificates.serverCertificate(), certificates.serverKey()});
    test_support::StdoutCapture log;
    auto player = engine::StreamPlayer::instance();
    player->play(server.url("/bytes/3000"));
    ASSERT_TRUE(framesUntil([&] { return log.contains("web stream: no stream (http 0)"); }));
    player->stop();
    EXPECT_TRUE(log.contains("web stream: no stream (http 0): SSL certificate problem: unable to get local issuer "
                             "certificate; trying again"))
        << log.text();
}

TEST_F(StreamPlayerSuite, TheVolumeSetBeforePlayReachesTheStreamsSound) {
    auto player = engine::StreamPlayer::instance();
    player->setVolume(0.5f);
    player->play(loopback->url("/stall"));
    const std::shared_ptr<engine::SoundPlayer> sounds = engine::StreamPlayer::soundPlayer();
    ASSERT_TRUE(sounds);
    ASSERT_FALSE(sound->channels.empty());
    EXPECT_FLOAT_EQ(sound->channel(0).desc.volume, 0.5f);
    player->setVolume(0.75f);
    EXPECT_FLOAT_EQ(sound->channel(0).desc.volume, 0.75f);
    player->stop();
}

TEST_F(StreamPlayerSuite, ReleaseDropsThePlayerAndEndsItsStream) {
    std::weak_ptr<engine::StreamPlayer> held = engine::StreamPlayer::instance();
    held.lock()->play(loopback->url("/stall"));
    engine::StreamService::release();
    EXPECT_TRUE(held.expired());
    engine::StreamService::start({});
    EXPECT_NE(engine::StreamPlayer::instance(), nullptr) << "a new one for the next world";
}

}  // namespace
