/*
 * Builds the inputs and the listening ends for stream tests. Command-line tools or files under a
 * data directory supply the encoded bytes, and a loopback HTTP server hands bodies out in paced
 * chunks, one thread per connection. At the far end, one sound system stores the float blocks
 * pushed into it, while the other passes blocks to a real stream sound and pulls the converted
 * result back out. Two measuring helpers then judge the samples, one against a reference decoding
 * and one by the frequency and purity of a tone.
 */
#include "stream_fixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <SDL2/SDL_audio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace stream_test {

const Mp3Sample& sweepMp3() {
    // The static initialiser runs once per process, so a failure is kept as well: later calls get
    // the same empty sample and the tools are not run again.
    static const Mp3Sample sample = [] {
        Mp3Sample made;
        static sound_test::TempDir dir;
        const std::string wav = dir.path("sweep.wav");
        const std::string mp3 = dir.path("sweep.mp3");
        const std::string raw = dir.path("sweep.f32");
        // Each tool reads the file the one before it wrote, so the chain stops at the first
        // failure and returns with both the bytes and the reference empty.
        if (!sound_test::run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 200-3000 gain -3") ||
            !sound_test::run("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'") ||
            !sound_test::run("ffmpeg -loglevel error -y -i '" + mp3 + "' -f f32le -acodec pcm_f32le '" + raw + "'"))
            return made;
        const std::vector<uint8_t> bytes = sound_test::readFile(mp3);
        made.mp3.assign(bytes.begin(), bytes.end());
        const std::vector<uint8_t> pcm = sound_test::readFile(raw);
        made.reference.resize(pcm.size() / sizeof(float));
        std::memcpy(made.reference.data(), pcm.data(), made.reference.size() * sizeof(float));
        return made;
    }();
    return sample;
}

const std::string& lowRateVbrTone() {
    static const std::string mp3 = [] {
        static sound_test::TempDir dir;
        const std::string wav = dir.path("tone.wav");
        const std::string made = dir.path("tone.mp3");
        // A gain of -18 dB is a factor of about 0.126, the eighth of full scale. With -t lame
        // writes no info frame, so the file holds audio frames only.
        if (!sound_test::run("sox -n -r 16000 -c 1 -b 16 '" + wav + "' synth " + std::to_string(kLowRateVbrSeconds) +
                             " sine 1000 gain -18") ||
            !sound_test::run("lame --quiet -t -V 6 -b 16 -B 32 --resample 16 '" + wav + "' '" + made + "'"))
            return std::string();
        const std::vector<uint8_t> bytes = sound_test::readFile(made);
        return std::string(bytes.begin(), bytes.end());
    }();
    return mp3;
}

std::string id3v2Tag(size_t payload, bool footer) {
    // Writes a size as four bytes of 7 bits each, highest first, leaving every top bit clear: 500
    // becomes 0, 0, 3, 116, since 3 * 128 + 116 = 500.
    const auto syncsafe = [](size_t size) {
        std::string bytes(4, '\0');
        for (int i = 3; i >= 0; --i, size >>= 7)
            bytes[static_cast<size_t>(i)] = static_cast<char>(size & 0x7f);
        return bytes;
    };
    const std::string title = "a sweep";
    // The frame's size counts the encoding byte (3, UTF-8) as well as the title, hence the + 1;
    // the two zero bytes are the frame's flags.
    std::string body = "TIT2" + syncsafe(title.size() + 1) + std::string(2, '\0') + '\3' + title;
    // MPEG-1 layer III headers, 128 kbit/s, 44.1 kHz, and some bytes between.
    const std::string fakeHeader = "\xff\xfb\x90\x64";
    while (body.size() < payload)
        body += fakeHeader + std::string(60, '\x55');
    // The loop overshoots in steps of 64 bytes and this cuts back to the exact payload: for 500
    // the body grows from 18 to 530 and is then trimmed. A payload of 0 leaves nothing after the
    // header.
    body.resize(payload);
    const std::string flags(1, footer ? '\x10' : '\0');
    // The version bytes are built with an explicit length because a plain literal would end at its
    // zero byte. The size field counts the body only, so a footer adds ten bytes that it does not
    // mention.
    std::string tag = "ID3" + std::string("\4\0", 2) + flags + syncsafe(payload) + body;
    if (footer)
        tag += "3DI" + std::string("\4\0", 2) + flags + syncsafe(payload);
    return tag;
}

// Tries each start offset on a probe of 8192 samples, then measures the whole overlap at the
// winner. With inputs shorter than the probe the offset stays 0, and with an empty one the
// difference is 0 too, so callers must also check how much was compared.
Alignment align(const std::vector<float>& decoded, const std::vector<float>& reference, int channels,
                size_t maxOffset) {
    Alignment best;
    const size_t probe = 8192;
    for (size_t frames = 0; frames <= maxOffset; ++frames) {
        // Offsets move by whole frames, so a left sample is never compared with a right one.
        const size_t offset = frames * static_cast<size_t>(channels);
        if (offset + probe > decoded.size() || probe > reference.size())
            break;
        float largest = 0;
        // The scan leaves an offset as soon as it is no better than the best so far, which keeps
        // thousands of wrong offsets cheap.
        for (size_t i = 0; i < probe && largest < best.largestDifference; ++i)
            largest = std::max(largest, std::fabs(decoded[offset + i] - reference[i]));
        if (largest < best.largestDifference) {
            best.offset = offset;
            best.largestDifference = largest;
        }
    }
    // The whole overlap at the best offset.
    best.largestDifference = 0;
    best.compared = std::min(decoded.size() - best.offset, reference.size());
    for (size_t i = 0; i < best.compared; ++i)
        best.largestDifference = std::max(best.largestDifference, std::fabs(decoded[best.offset + i] - reference[i]));
    return best;
}

ChunkedServer::ChunkedServer(std::string body, size_t chunk, int pauseMs, int served)
    : _answers(static_cast<size_t>(std::max(served, 0)), Answer{"200 OK", body}), _chunk(chunk), _pauseMs(pauseMs) {
    listen();
}

ChunkedServer::ChunkedServer(std::vector<Answer> answers, size_t chunk, int pauseMs)
    : _answers(std::move(answers)), _chunk(chunk), _pauseMs(pauseMs) {
    listen();
}

void ChunkedServer::listen() {
    // The port is left at 0 so that the system picks a free one, and getsockname reads it back.
    // The thread starts last, once the socket and port are set; if any call fails no thread runs
    // and the port stays 0.
    _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (_listenFd < 0 || ::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_listenFd, 16) != 0 || ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { serve(); });
}

ChunkedServer::~ChunkedServer() {
    {
        std::lock_guard lock(_holdMutex);
        // Set under the mutex so that an answer about to wait on a hold cannot check the flag,
        // miss the change and then sleep through the notification.
        _stopping = true;
    }
    _released.notify_all();
    if (_listenFd >= 0)
        ::shutdown(_listenFd, SHUT_RDWR);
    // The accepting thread is joined first because it appends to the list of answering threads;
    // only then can that list be walked. The socket is closed after both, so its number cannot be
    // reused while a thread still holds it.
    if (_thread.joinable())
        _thread.join();
    for (std::thread& answer : _answering)
        answer.join();
    if (_listenFd >= 0)
        ::close(_listenFd);
}

void ChunkedServer::holdAt(std::vector<size_t> offsets) {
    std::lock_guard lock(_holdMutex);
    _holds = std::move(offsets);
}

void ChunkedServer::release() {
    {
        std::lock_guard lock(_holdMutex);
        ++_releases;
    }
    _released.notify_all();
}

void ChunkedServer::waitReleased(size_t held) {
    std::unique_lock lock(_holdMutex);
    // Compares running totals, so a release made before the answer reaches its hold still counts.
    // Stopping also ends the wait, or the destructor would hang on the join.
    _released.wait(lock, [&] { return _releases >= held || _stopping; });
}

std::string ChunkedServer::url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/radio"; }

void ChunkedServer::serve() {
    for (;;) {
        const int fd = ::accept(_listenFd, nullptr, nullptr);
        if (fd < 0 || _stopping) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        // Connections are numbered from 1 in the order they are accepted, and that number picks
        // the answer.
        const int number = ++_connections;
        _answering.emplace_back([this, fd, number] { answer(fd, number); });
    }
}

void ChunkedServer::answer(int fd, int number) {
    char request[4096];
    (void)::recv(fd, request, sizeof(request), 0);
    // True only when every byte was taken. MSG_NOSIGNAL makes a client that has hung up a failed
    // send instead of a signal that would end the test process.
    auto send = [fd](const char* data, size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL) == ssize_t(size); };
    if (static_cast<size_t>(number) > _answers.size()) {
        const std::string missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send(missing.data(), missing.size());
        ::close(fd);
        return;
    }
    const Answer& reply = _answers[static_cast<size_t>(number) - 1];
    // No Content-Length is given, so closing the connection is what marks the end of the body.
    const std::string head = "HTTP/1.1 " + reply.status + "\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n";
    const std::string& body = reply.body;
    std::vector<size_t> holds;
    // Only the first connection has holds. They are copied under the lock, so offsets set later do
    // not affect an answer already past this point.
    if (number == 1) {
        std::lock_guard lock(_holdMutex);
        holds = _holds;
    }
    size_t held = 0;
    bool ok = send(head.data(), head.size());
    for (size_t at = 0; ok && at < body.size() && !_stopping;) {
        if (held < holds.size() && at >= holds[held])
            waitReleased(++held);
        size_t length = std::min(_chunk, body.size() - at);
        // Cuts the chunk so that it ends exactly on the next hold. With chunks of 1000 and a hold
        // at 1500, it sends 1000, then 500, then waits at 1500 for the first release.
        if (held < holds.size() && holds[held] > at)
            length = std::min(length, holds[held] - at);
        ok = send(body.data() + at, length);
        at += length;
        std::this_thread::sleep_for(std::chrono::milliseconds(_pauseMs));
    }
    if (ok)
        ++_sent;
    ::close(fd);
}

// Adds every block to the one record in its system, under that system's mutex. It keeps only a
// reference, so the system must outlive the sounds it creates.
class CaptureSound : public engine::Sound {
public:
    explicit CaptureSound(CaptureSoundSystem& system) : _system(system) {}
    int getDuration() const override { return 0; }
    void pushData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) override {
        std::lock_guard lock(_system._mutex);
        CaptureSoundSystem::Pushed& p = _system._pushed;
        ++p.blocks;
        p.format = format;
        p.channels = channels;
        p.rate = rate;
        if (format == AUDIO_F32LSB) {
            const size_t at = p.samples.size();
            // The division drops a trailing part of a sample, and the copy is sized from the
            // samples added, so it stays within both buffers.
            p.samples.resize(at + bytes.size() / sizeof(float));
            std::memcpy(p.samples.data() + at, bytes.data(), (p.samples.size() - at) * sizeof(float));
        }
    }

private:
    CaptureSoundSystem& _system;
};

std::unique_ptr<engine::Sound> CaptureSoundSystem::createStreamSound(const std::string& name,
                                                                     engine::SoundInstance* instance) {
    FakeSoundSystem::createStreamSound(name, instance);
    return std::make_unique<CaptureSound>(*this);
}

CaptureSoundSystem::Pushed CaptureSoundSystem::pushed() {
    // Returns a copy made under the lock, so the caller can read it while blocks still arrive.
    std::lock_guard lock(_mutex);
    return _pushed;
}

size_t CaptureSoundSystem::pushedSamples() {
    std::lock_guard lock(_mutex);
    return _pushed.samples.size();
}

}  // namespace stream_test

namespace stream_test {

// The last figure is the frame length rounded: 144 * 128000 / 44100 gives 418 for MPEG-1, while
// the lower-rate kinds use 72, as in 72 * 64000 / 22050 = 209.
const ToneStream kToneStreams[9] = {
    {"mpeg1-48k-mono-64k.mp3", 48000, 1, 192},    {"mpeg1-44k-stereo-128k.mp3", 44100, 2, 418},
    {"mpeg1-32k-stereo-80k.mp3", 32000, 2, 360},  {"mpeg2-24k-mono-32k.mp3", 24000, 1, 96},
    {"mpeg2-22k-stereo-64k.mp3", 22050, 2, 209},  {"mpeg2-16k-mono-24k.mp3", 16000, 1, 108},
    {"mpeg25-12k-mono-16k.mp3", 12000, 1, 96},    {"mpeg25-11k-mono-16k.mp3", 11025, 1, 104},
    {"mpeg25-8k-mono-8k.mp3", 8000, 1, 72},
};

namespace {

std::string readData(const std::string& name) {
    const std::vector<uint8_t> bytes = sound_test::readFile(std::string(VEK_STREAM_DATA) + "/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The Goertzel filter's power at one frequency over a window, normalised
// so that a pure tone of any loudness filling the window gives its energy.
double goertzelEnergy(const float* x, size_t size, int rate, double frequency) {
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < size; ++i) {
        const double s0 = x[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A over N samples has a power near (A * N / 2) squared, so this gives A *
    // A * N / 2, the same as its sum of squares. Dividing by the window's energy therefore gives
    // about 1 for a pure tone.
    return 2 * power / static_cast<double>(size);
}

}  // namespace

std::string readToneStream(const ToneStream& kind) { return readData(kind.file); }

std::string readOggStream() { return readData("tone.ogg"); }

Tone judgeTone(const std::vector<float>& channel, int rate, double low, double high) {
    const size_t kWindow = static_cast<size_t>(rate) / 10;
    Tone tone;
    for (const float sample : channel)
        tone.loudest = std::max(tone.loudest, std::fabs(sample));
    std::vector<double> energies;
    // Only whole windows are measured; a remainder shorter than a tenth of a second is left out.
    for (size_t at = 0; at + kWindow <= channel.size(); at += kWindow) {
        double energy = 0;
        for (size_t i = at; i < at + kWindow; ++i)
            energy += double(channel[i]) * channel[i];
        energies.push_back(energy);
    }
    const double loudestWindow = energies.empty() ? 0 : *std::max_element(energies.begin(), energies.end());
    // From the first to the last window with nearly the loudest one's
    // energy: the tone's start and end, cut by a frame, are not judged, but
    // every window between them is, a silent one too.
    size_t first = energies.size();
    size_t last = 0;
    for (size_t w = 0; w < energies.size(); ++w)
        if (energies[w] >= loudestWindow * 0.9) {
            first = std::min(first, w);
            last = w;
        }
    tone.purity = 1;
    for (size_t w = first; w <= last && w < energies.size(); ++w) {
        // A silent window has no frequency and would divide by zero below. It pins the purity to
        // 0, which later minimums cannot raise, and adds nothing to the judged time.
        if (energies[w] <= 0) {
            tone.purity = 0;
            continue;
        }
        double best = -1;
        double frequency = 0;
        for (double f = low; f <= high; f += 1) {
            const double heard = goertzelEnergy(channel.data() + w * kWindow, kWindow, rate, f);
            if (heard > best) {
                best = heard;
                frequency = f;
            }
        }
        // Zero judged seconds marks the first window, which must set the lowest frequency because
        // the field starts at 0 and a minimum would stay there.
        tone.lowest = tone.seconds == 0 ? frequency : std::min(tone.lowest, frequency);
        tone.highest = std::max(tone.highest, frequency);
        tone.purity = std::min(tone.purity, best / energies[w]);
        tone.seconds += 0.1;
    }
    // With no samples or only silence nothing was judged, so the starting purity of 1 must not
    // stand.
    if (tone.seconds == 0)
        tone.purity = 0;
    return tone;
}

std::vector<float> channelOf(const std::vector<float>& interleaved, int channels, int channel) {
    std::vector<float> one;
    // The channel count is the step, so it must be above zero, and the channel index counts from
    // 0.
    for (size_t i = static_cast<size_t>(channel); i < interleaved.size(); i += static_cast<size_t>(channels))
        one.push_back(interleaved[i]);
    return one;
}

namespace {

// Forwards blocks to a sound it shares with the system, so the queued audio can still be pulled
// after the stream has destroyed this wrapper.
class HeardSound : public engine::Sound {
public:
    explicit HeardSound(std::shared_ptr<engine::StreamSoundSDL> sound) : _sound(std::move(sound)) {}
    int getDuration() const override { return 0; }
    void pushData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) override {
        _sound->pushData(bytes, format, channels, rate);
    }

private:
    std::shared_ptr<engine::StreamSoundSDL> _sound;
};

}  // namespace

HearingSoundSystem::HearingSoundSystem() { sound_test::offerDeviceFormat(); }

std::unique_ptr<engine::Sound> HearingSoundSystem::createStreamSound(const std::string& name,
                                                                     engine::SoundInstance* instance) {
    FakeSoundSystem::createStreamSound(name, instance);
    auto sound = std::make_shared<engine::StreamSoundSDL>();
    {
        std::lock_guard lock(_mutex);
        // Each new stream replaces the sound kept here, so listening covers the latest one only.
        _sound = sound;
    }
    return std::make_unique<HeardSound>(std::move(sound));
}

std::vector<float> HearingSoundSystem::heard() {
    std::shared_ptr<engine::StreamSoundSDL> sound;
    {
        std::lock_guard lock(_mutex);
        // Only the pointer is copied under the lock; the pulling below runs without it, and the
        // copy keeps the sound alive if another stream replaces it meanwhile.
        sound = _sound;
    }
    std::vector<float> samples;
    if (!sound)
        return samples;
    // The callback's pulls of 1,024 frames; the last, short one ends the play.
    std::vector<uint8_t> bytes;
    // A pull of 4096 bytes is 1024 frames of two 16-bit channels. A full one means more may
    // follow, so a queue that is an exact multiple costs one further pull.
    do {
        sound->pull(4096, bytes);
        const std::vector<int16_t> pcm = sound_test::toSamples(bytes);
        for (const int16_t s : pcm)
            samples.push_back(static_cast<float>(s) / 32768.0f);
    } while (bytes.size() == 4096);
    return samples;
}

}  // namespace stream_test
