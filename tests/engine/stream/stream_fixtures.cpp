#include "stream_fixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <SDL2/SDL_audio.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace stream_test {

const Mp3Sample& sweepMp3() {
    static const Mp3Sample sample = [] {
        Mp3Sample made;
        static sound_test::TempDir dir;
        const std::string wav = dir.path("sweep.wav");
        const std::string mp3 = dir.path("sweep.mp3");
        const std::string raw = dir.path("sweep.f32");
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

std::string id3v2Tag(size_t payload, bool footer) {
    const auto syncsafe = [](size_t size) {
        std::string bytes(4, '\0');
        for (int i = 3; i >= 0; --i, size >>= 7)
            bytes[static_cast<size_t>(i)] = static_cast<char>(size & 0x7f);
        return bytes;
    };
    const std::string title = "a sweep";
    std::string body = "TIT2" + syncsafe(title.size() + 1) + std::string(2, '\0') + '\3' + title;
    // MPEG-1 layer III headers, 128 kbit/s, 44.1 kHz, and some bytes between.
    const std::string fakeHeader = "\xff\xfb\x90\x64";
    while (body.size() < payload)
        body += fakeHeader + std::string(60, '\x55');
    body.resize(payload);
    const std::string flags(1, footer ? '\x10' : '\0');
    std::string tag = "ID3" + std::string("\4\0", 2) + flags + syncsafe(payload) + body;
    if (footer)
        tag += "3DI" + std::string("\4\0", 2) + flags + syncsafe(payload);
    return tag;
}

Alignment align(const std::vector<float>& decoded, const std::vector<float>& reference, int channels,
                size_t maxOffset) {
    Alignment best;
    const size_t probe = 8192;
    for (size_t frames = 0; frames <= maxOffset; ++frames) {
        const size_t offset = frames * static_cast<size_t>(channels);
        if (offset + probe > decoded.size() || probe > reference.size())
            break;
        float largest = 0;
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
        _stopping = true;
    }
    _released.notify_all();
    if (_listenFd >= 0)
        ::shutdown(_listenFd, SHUT_RDWR);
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
        const int number = ++_connections;
        _answering.emplace_back([this, fd, number] { answer(fd, number); });
    }
}

void ChunkedServer::answer(int fd, int number) {
    char request[4096];
    (void)::recv(fd, request, sizeof(request), 0);
    auto send = [fd](const char* data, size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL) == ssize_t(size); };
    if (static_cast<size_t>(number) > _answers.size()) {
        const std::string missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send(missing.data(), missing.size());
        ::close(fd);
        return;
    }
    const Answer& reply = _answers[static_cast<size_t>(number) - 1];
    const std::string head = "HTTP/1.1 " + reply.status + "\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n";
    const std::string& body = reply.body;
    std::vector<size_t> holds;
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
    std::lock_guard lock(_mutex);
    return _pushed;
}

size_t CaptureSoundSystem::pushedSamples() {
    std::lock_guard lock(_mutex);
    return _pushed.samples.size();
}

}  // namespace stream_test
