#pragma once
// The stream tests' material: an MP3 of a rising sweep made by sox and lame,
// ffmpeg's float decoding of it, a server on 127.0.0.1 that sends a body in
// chunks with pauses and closes (a radio stream that ends), and a sound
// system whose streamed sounds record every block pushed into them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/sound/fake_sound_system.h"
#include "tests/support/sound/sound_test_support.h"

namespace stream_test {

struct Mp3Sample {
    std::string mp3;               // the file's bytes; empty when the tools failed
    std::vector<float> reference;  // ffmpeg's interleaved float samples
    int channels = 2;
    int rate = 44100;
};

// `seconds` of a sweep at 44.1 kHz stereo (made once per process).
const Mp3Sample& sweepMp3();

// An ID3v2.4 tag with `payload` bytes after its header (a text frame, then
// bytes that look like MP3 frame headers, so a parser that reads the tag
// finds "frames" in it), with a footer when asked.
std::string id3v2Tag(size_t payload, bool footer);

// The best match of `decoded` against `reference` for a start offset of up
// to `maxOffset` frames: the offset (in samples) and the largest difference
// over the overlap.
struct Alignment {
    size_t offset = 0;
    float largestDifference = 1e9f;
    size_t compared = 0;
};
Alignment align(const std::vector<float>& decoded, const std::vector<float>& reference, int channels,
                size_t maxOffset);

// Sends "HTTP/1.1 200" and the body in chunks of `chunk` bytes, `pauseMs`
// apart, to the first `served` connections and closes; later ones get 404.
// Or, answer by answer, the status line and body of each connection in turn.
class ChunkedServer {
public:
    struct Answer {
        std::string status;  // "200 OK"
        std::string body;
    };
    ChunkedServer(std::string body, size_t chunk, int pauseMs, int served = 1);
    ChunkedServer(std::vector<Answer> answers, size_t chunk, int pauseMs);
    ~ChunkedServer();
    std::string url() const;
    // Makes the first answer stop at each of these body offsets (rising)
    // until release() is called once more, so that a test can look at the
    // player while a transfer is surely under way, however slow the machine.
    // Call before the first connection.
    void holdAt(std::vector<size_t> offsets);
    void release();
    int connections() const { return _connections.load(); }
    int bodiesSent() const { return _sent.load(); }

private:
    void listen();
    void serve();
    void answer(int fd, int number);
    // Waits until the test has released as many holds as `held` counts.
    void waitReleased(size_t held);

    std::vector<Answer> _answers;
    size_t _chunk;
    int _pauseMs;
    int _listenFd = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _connections{0};
    std::atomic<int> _sent{0};
    std::vector<size_t> _holds;
    std::mutex _holdMutex;
    std::condition_variable _released;
    size_t _releases = 0;
    std::thread _thread;
    std::vector<std::thread> _answering;
};

// A sound system without a device whose streamed sounds keep what is pushed.
class CaptureSoundSystem : public sound_test::FakeSoundSystem {
public:
    struct Pushed {
        std::vector<float> samples;  // only AUDIO_F32LSB blocks
        uint16_t format = 0;
        int channels = 0;
        int rate = 0;
        size_t blocks = 0;
    };
    std::unique_ptr<engine::Sound> createStreamSound(const std::string& name, engine::SoundInstance* instance) override;
    Pushed pushed();
    size_t pushedSamples();

private:
    friend class CaptureSound;
    std::mutex _mutex;
    Pushed _pushed;
};

}  // namespace stream_test
