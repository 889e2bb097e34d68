#pragma once
// The stream tests' material: an MP3 of a rising sweep made by sox and lame
// with ffmpeg's float decoding of it, a low-rate VBR tone made by them too,
// tones of every kind of MP3 stream kept in data/, a server on 127.0.0.1 that sends a body in chunks with pauses and
// closes (a radio stream that ends), a sound system whose streamed sounds
// record every block pushed into them, one whose streamed sound is the
// terminal's own (what comes out of it is what the cabinet plays), and the
// judge of a tone by ear: its frequency, its purity and its loudest sample.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/sound/stream_sound_sdl.h"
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

// Eight seconds of 1 kHz at an eighth of full scale, mono at 16 kHz, VBR of
// 16 to 32 kbit/s, frames only, as a low-rate radio mount sends them; made
// by sox and lame once per process, empty when they failed.
const std::string& lowRateVbrTone();
constexpr double kLowRateVbrSeconds = 8;

// An ID3v2.4 tag with `payload` bytes after its header (a text frame, then
// bytes that look like MP3 frame headers, so a frame sync that reads the tag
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

// A kept stream of data/ (MPEG-1, MPEG-2 and MPEG-2.5 layer III): a tone of 1 kHz (mono), or of 1 kHz on the left
// and 1.5 kHz on the right (stereo), two seconds (four at 8 and 11.025 kHz,
// whose frames last longer) at an eighth of full scale,
// frames only (no tag, no info frame), as a radio mount sends them.
struct ToneStream {
    const char* file;  // in data/
    int rate;
    int channels;
    size_t frameBytes;  // about: one frame's length at its bit rate
};
extern const ToneStream kToneStreams[9];
// The file's bytes (empty when it cannot be read).
std::string readToneStream(const ToneStream& kind);
// A stream of another codec: two seconds of 1 kHz as Ogg Vorbis.
std::string readOggStream();
constexpr double kLeftTone = 1000;
constexpr double kRightTone = 1500;

// What a channel of samples sounds like, heard in windows of 0.1 s from the
// tone's start to its end: in each, the frequency
// where the Goertzel filter hears the most, in 1 Hz steps, and the share of
// the window's energy at it.
struct Tone {
    double lowest = 0;    // the lowest and highest of the windows' frequencies
    double highest = 0;
    double purity = 0;    // the smallest share (1: a pure tone throughout)
    float loudest = 0;    // the largest magnitude of all samples, full scale 1
    double seconds = 0;   // judged
};
// Looks for the strongest frequency between `low` and `high` Hz.
Tone judgeTone(const std::vector<float>& channel, int rate, double low, double high);
// One channel of interleaved samples.
std::vector<float> channelOf(const std::vector<float>& interleaved, int channels, int channel);

// A sound system whose streamed sound is the terminal's SDL stream sound,
// converting every block to the device's format (44.1 kHz, stereo, 16 bit)
// with its drift control, as the cabinet's output does; `heard()` takes all
// it has queued, as the audio callback would.
class HearingSoundSystem : public sound_test::FakeSoundSystem {
public:
    HearingSoundSystem();
    std::unique_ptr<engine::Sound> createStreamSound(const std::string& name, engine::SoundInstance* instance) override;
    // Interleaved stereo at the device's rate, full scale 1.
    std::vector<float> heard();
    static constexpr int kRate = 44100;

private:
    std::mutex _mutex;
    // Shared with the sound given to the stream, which pushes into it.
    std::shared_ptr<engine::StreamSoundSDL> _sound;
};

}  // namespace stream_test
