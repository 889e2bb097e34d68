#pragma once
// The one web audio stream of the process: play(url) starts a stream thread
// that keeps an HTTP transfer running on the URL, splits the bytes into MP3
// frames, decodes them and pushes the PCM into a streamed sound ("web
// stream") of the stream sound player; stop() silences it. Only the body of
// a 2xx answer is decoded, each transfer from its own start. A transfer
// that ends (the server closed, stalled or refused) or whose bytes the
// decoder refuses is started again after a pause that grows while nothing
// is heard of it (50 ms up to 5 s), and the change is logged once, with its
// reason, not at every retry.
//
// play, stop, setVolume and connected run on the main thread and never wait
// for a decode or a connect: an old stream thread is told to end and is
// joined once it has (at the next call or at release).
#include <memory>
#include <string>

namespace engine {

class SoundPlayer;
class StreamPlayerImp;

class StreamPlayer {
public:
    StreamPlayer();
    // Stops the stream and waits for its thread.
    ~StreamPlayer();
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    // Replaces any current stream by one from the URL (the same URL starts a
    // new connection).
    void play(const std::string& url);
    void stop();
    // Given to the current stream's sound and to every later one.
    void setVolume(float volume);
    // True while the current stream is heard: from the first sound its
    // transfer decoded until that transfer ends (never for a stream that is
    // no MP3, nor for an error answer).
    bool connected() const;

    // The process's player, made on first use; null after dropInstance
    // until the next call.
    static std::shared_ptr<StreamPlayer> instance();
    static void dropInstance();

    // The sound player the streams play on (null: they decode silently).
    static void setSoundPlayer(std::shared_ptr<SoundPlayer> player);
    static std::shared_ptr<SoundPlayer> soundPlayer();

private:
    std::unique_ptr<StreamPlayerImp> _imp;
};

}  // namespace engine
