#pragma once
// An HTTP/1.1 peer on 127.0.0.1 written for the updater's and the remote
// configuration's tests: one connection at a time, each GET answered by its
// path's answer (404 without one, the query ignored) and closed. A body is
// sent in steps, so that a test may pause it midway, cut it, or announce far
// more than it holds; the peer says whether the client closed on it.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace update_test {

struct Answer {
    std::string body;
    // Bytes the header announces and the peer means to send (the body
    // repeated as far as needed); 0: the body's own size.
    size_t length = 0;
    // The connection closes after this many body bytes (a cut download).
    std::optional<size_t> cutAt;
    // Called once after this many body bytes were sent, before the rest.
    std::optional<size_t> pauseAt;
    std::function<void()> atPause;
};

// The body, announced as `length` bytes (0: its own size).
Answer whole(std::string body, size_t length = 0);

class FilePeer {
public:
    FilePeer();
    ~FilePeer();
    FilePeer(const FilePeer&) = delete;
    FilePeer& operator=(const FilePeer&) = delete;

    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;
    void answer(const std::string& path, Answer a);
    // Requests of the path so far.
    int requests(const std::string& path);
    // Whether a send of the path's body found the connection closed by the
    // client; waits (boundedly) until the peer is done with that body.
    bool sawClose(const std::string& path);
    // Body bytes of the path sent so far.
    size_t bytesSent(const std::string& path);

private:
    struct Sent {
        int requests = 0;
        size_t bytes = 0;
        bool closedOn = false;
        bool ended = false;
    };
    void serve();
    void handle(int fd);
    Sent sent(const std::string& path);

    int _listener = -1;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _ending{false};
    std::mutex _mutex;
    std::map<std::string, Answer> _answers;
    std::map<std::string, Sent> _sent;
};

}  // namespace update_test
