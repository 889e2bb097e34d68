#include "engine/stream/stream_player.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stop_flag.h"
#include "engine/http/http_request_task.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_player.h"
#include "engine/sound/sound_player_options.h"
#include "engine/stream/stream_decoder.h"

namespace engine {
namespace {

// The transfer's state is looked at in these steps; the end of the stream
// ends the step.
constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr auto kFirstPause = std::chrono::milliseconds(50);
constexpr auto kLongestPause = std::chrono::milliseconds(5000);

// What one stream thread shares with the main thread.
struct StreamSession {
    std::string url;
    // Set when the stream is to end: every pause of the thread ends at once.
    StopFlag ending;
    std::atomic<bool> finished{false};
    std::mutex lock;  // instance (its data pushes and its stop) and connected
    intrusive_ptr<SoundInstance> instance;
    bool connected = false;

    void setConnected(bool value) {
        std::lock_guard guard(lock);
        connected = value;
    }
};

intrusive_ptr<HttpRequestTask> makeTransfer(const std::string& url) {
    intrusive_ptr<HttpRequestTask> task = HttpRequestTask::create();
    // Its end steps run on the HTTP worker; this thread only polls.
    task->setEventsOnMainThread(false);
    // The body is decoded while it arrives, before the status is known at
    // the end: an error page (audio or not) must never get that far.
    task->setSuccessBodyOnly(true);
    task->setUrl(url);
    return task;
}

// The transfer library's reason for the end of a transfer (a certificate
// refused, a connection refused, a cut, a time-out), as the back office's
// lines give it: ": <reason>", or nothing. An error answer's transfer is
// ended by the refusal of its body, whose reason says nothing: its status
// says it all.
std::string reasonOf(const HttpRequestTask& task) {
    const std::string reason = task.getTransferError();
    return task.getHttpStatus() < 300 && !reason.empty() ? ": " + reason : std::string();
}

// Why a transfer gave no sound: its HTTP status and the reason.
std::string noStreamLine(const HttpRequestTask& task, bool delivered) {
    return std::string(delivered ? "web stream: the stream ended before it was heard (http "
                                 : "web stream: no stream (http ") +
           std::to_string(task.getHttpStatus()) + ")" + reasonOf(task) + "; trying again";
}

void runStream(StreamSession& session) {
    intrusive_ptr<HttpRequestTask> task = makeTransfer(session.url);
    task->run();
    // Each transfer is a stream of its own, decoded from its first byte: a
    // frame cut short by the end of the last one is not glued to the bytes
    // of the next (the decoder refuses such a packet), and a tag at the
    // start of each one is skipped.
    auto decoder = std::make_unique<StreamDecoder>();
    if (!decoder->ready()) {
        task->stop();
        return;
    }
    bool heard = false;  // the current transfer has given sound
    const StreamDecoder::Output push = [&session, &heard](std::vector<uint8_t>& pcm, uint16_t format, int channels,
                                                          int rate) {
        if (pcm.empty())
            return;
        heard = true;
        std::lock_guard guard(session.lock);
        session.connected = true;
        if (session.instance)
            session.instance->pushStreamData(pcm, format, channels, rate);
    };
    std::vector<uint8_t> chunk;
    bool delivered = false;        // the current transfer has brought bytes
    bool failureReported = false;  // one line per run of failed transfers
    std::string decodeFailureTold;  // the decoder's reason told in this run
    auto pause = kFirstPause;
    while (session.ending.pauseFor(kPoll)) {
        const int status = task->getStatus();
        const bool ended = status != AsyncTask::status_inprogress;
        // What arrived, also the last bytes of a transfer that has just ended.
        task->swapResponse(chunk);
        bool undecodable = false;
        if (!chunk.empty()) {
            delivered = true;
            undecodable = !decoder->feed(chunk.data(), chunk.size(), push);
            chunk.clear();
        }
        if (ended && !undecodable)
            decoder->finish(push);
        if (!ended && !undecodable)
            continue;
        // Connected only while the stream is heard: from its first sound
        // to the end of its transfer.
        session.setConnected(false);
        if (undecodable) {
            // The decoder has said why; the rest of this transfer is not
            // listened to, and a stream that keeps failing is asked again
            // ever more slowly, like one that brings nothing.
            task->stop();
            task = makeTransfer(session.url);
            // A mount that is no MP3 fails alike at every reconnect: its
            // reason is told once, and again only when it changes.
            if (std::exchange(decodeFailureTold, decoder->failure()) != decoder->failure())
                log::error(decoder->failure());
            if (!failureReported)
                log::warning("web stream: the stream could not be decoded; connecting again");
            failureReported = true;
            pause = std::min(pause * 2, kLongestPause);
        } else if (heard) {
            log::warning("web stream: the stream ended or stalled%s; connecting again", reasonOf(*task).c_str());
            pause = kFirstPause;
            failureReported = false;
            decodeFailureTold.clear();
        } else {
            // Nothing heard: no answer, an error answer, or bytes that
            // ended before they gave a sound.
            if (!failureReported)
                log::warning("%s", noStreamLine(*task, delivered).c_str());
            failureReported = true;
            pause = std::min(pause * 2, kLongestPause);
        }
        delivered = false;
        heard = false;
        if (!session.ending.pauseFor(pause))
            break;
        decoder = std::make_unique<StreamDecoder>();
        if (!decoder->ready())
            break;
        task->run();
    }
    task->stop();
}

void executeStream(std::shared_ptr<StreamSession> session) {
    pthread_setname_np(pthread_self(), "web stream");
    try {
        runStream(*session);
    } catch (const std::exception& error) {
        log::error(std::string("mp error: ") + error.what());
    }
    session->setConnected(false);
    session->finished = true;
}

std::shared_ptr<SoundPlayer>& soundPlayerSlot() {
    static std::shared_ptr<SoundPlayer> player;
    return player;
}

std::shared_ptr<StreamPlayer>& instanceSlot() {
    static std::shared_ptr<StreamPlayer> player;
    return player;
}

}  // namespace

class StreamPlayerImp {
public:
    ~StreamPlayerImp() {
        endCurrent();
        for (Retired& old : _retired)
            old.thread.join();
    }

    void play(const std::string& url) {
        endCurrent();
        reap();
        auto session = std::make_shared<StreamSession>();
        session->url = url;
        if (const std::shared_ptr<SoundPlayer> player = StreamPlayer::soundPlayer()) {
            session->instance = player->playStream(PlayOptions());
            session->instance->setVolume(_volume);
        }
        _current = session;
        _thread = std::thread(&executeStream, std::move(session));
    }

    void stop() {
        endCurrent();
        reap();
    }

    void setVolume(float volume) {
        _volume = volume;
        if (!_current)
            return;
        std::lock_guard guard(_current->lock);
        if (_current->instance)
            _current->instance->setVolume(volume);
    }

    bool connected() const {
        if (!_current)
            return false;
        std::lock_guard guard(_current->lock);
        return _current->connected;
    }

private:
    struct Retired {
        std::thread thread;
        std::shared_ptr<StreamSession> session;
    };

    // Tells the current thread to end and silences its sound; the thread is
    // joined later, once it has ended.
    void endCurrent() {
        if (!_current)
            return;
        _current->ending.set();
        {
            std::lock_guard guard(_current->lock);
            if (_current->instance)
                _current->instance->stop();
            _current->instance = nullptr;
            _current->connected = false;
        }
        _retired.push_back({std::move(_thread), std::move(_current)});
        _current.reset();
    }

    void reap() {
        for (auto it = _retired.begin(); it != _retired.end();) {
            if (it->session->finished) {
                it->thread.join();
                it = _retired.erase(it);
            } else {
                ++it;
            }
        }
    }

    float _volume = 1.0f;
    std::shared_ptr<StreamSession> _current;
    std::thread _thread;
    std::vector<Retired> _retired;
};

StreamPlayer::StreamPlayer() : _imp(std::make_unique<StreamPlayerImp>()) {}
StreamPlayer::~StreamPlayer() = default;

void StreamPlayer::play(const std::string& url) { _imp->play(url); }
void StreamPlayer::stop() { _imp->stop(); }
void StreamPlayer::setVolume(float volume) { _imp->setVolume(volume); }
bool StreamPlayer::connected() const { return _imp->connected(); }

std::shared_ptr<StreamPlayer> StreamPlayer::instance() {
    std::shared_ptr<StreamPlayer>& slot = instanceSlot();
    if (!slot)
        slot = std::make_shared<StreamPlayer>();
    return slot;
}

void StreamPlayer::dropInstance() { instanceSlot().reset(); }

void StreamPlayer::setSoundPlayer(std::shared_ptr<SoundPlayer> player) { soundPlayerSlot() = std::move(player); }

std::shared_ptr<SoundPlayer> StreamPlayer::soundPlayer() { return soundPlayerSlot(); }

}  // namespace engine
