/*
 * One background thread accepts loopback connections and sees each through to its end before
 * taking the next, while test threads set answers and read progress under one mutex. A request
 * copies its path's answer when it arrives, so the answer must be set beforehand, and replacing it
 * affects later requests alone. Socket writes happen outside the lock, which lets a test read the
 * counters while a body is still on its way.
 */
#include "file_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace update_test {
namespace {

bool sendAll(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL turns a client's close into an error return; otherwise SIGPIPE could end
        // the whole test process. A send may also take fewer bytes than offered, hence the loop.
        const ssize_t put = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        at += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

Answer whole(std::string body, size_t length) {
    Answer a;
    a.body = std::move(body);
    a.length = length;
    return a;
}

FilePeer::FilePeer() {
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port asks the kernel for a free one, which getsockname then writes back here.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listener, 8) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(_listener);
        throw std::runtime_error("no loopback port");
    }
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { serve(); });
}

FilePeer::~FilePeer() {
    // The flag goes first, so the thread stops whether it is in accept4, which the shutdown wakes,
    // or still in handle. Closing waits for the join because the thread uses the descriptor until
    // then.
    _ending = true;
    ::shutdown(_listener, SHUT_RDWR);
    _thread.join();
    ::close(_listener);
}

std::string FilePeer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

void FilePeer::answer(const std::string& path, Answer a) {
    std::lock_guard lock(_mutex);
    _answers[path] = std::move(a);
}

FilePeer::Sent FilePeer::sent(const std::string& path) {
    std::lock_guard lock(_mutex);
    return _sent[path];
}

int FilePeer::requests(const std::string& path) { return sent(path).requests; }

size_t FilePeer::bytesSent(const std::string& path) { return sent(path).bytes; }

bool FilePeer::sawClose(const std::string& path) {
    // Waits at most about 20 seconds (2000 times 10 ms); a path never requested gives false at
    // once.
    for (int i = 0; i < 2000 && sent(path).requests > 0 && !sent(path).ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sent(path).closedOn;
}

void FilePeer::serve() {
    while (!_ending) {
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        handle(fd);
        ::close(fd);
    }
}

void FilePeer::handle(int fd) {
    std::string request;
    char block[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(fd, block, sizeof block, 0);
        if (got <= 0)
            return;
        request.append(block, static_cast<size_t>(got));
    }
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find_first_of(" ?", start) - start);
    std::optional<Answer> found;
    {
        std::lock_guard lock(_mutex);
        Sent& record = _sent[path];
        const int before = record.requests;
        // Progress describes the latest request, while the count carries on across them.
        record = Sent{};
        record.requests = before + 1;
        if (const auto it = _answers.find(path); it != _answers.end())
            found = it->second;
    }
    auto note = [&](size_t bytes, bool closedOn, bool ended) {
        std::lock_guard lock(_mutex);
        Sent& record = _sent[path];
        record.bytes = bytes;
        record.closedOn = record.closedOn || closedOn;
        record.ended = ended;
    };
    // An empty body ends here whatever its length, so the modulo below never divides by zero.
    if (!found || found->body.empty()) {
        sendAll(fd, found ? "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                          : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        note(0, false, true);
        return;
    }
    const size_t length = found->length ? found->length : found->body.size();
    if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n")) {
        note(0, true, true);
        return;
    }
    size_t sent = 0;
    // The header still announces the full length, so a cut shows to the client as an early close.
    const size_t end = std::min(found->cutAt.value_or(length), length);
    while (sent < end) {
        size_t step = std::min<size_t>(64 * 1024, end - sent);
        // Shortens the step to land exactly on the pause: for 100000, steps of 65536 and 34464.
        if (found->pauseAt && sent < *found->pauseAt)
            step = std::min(step, *found->pauseAt - sent);
        std::string bytes;
        bytes.reserve(step);
        for (size_t i = 0; i < step; ++i)
            bytes.push_back(found->body[(sent + i) % found->body.size()]);
        if (!sendAll(fd, bytes)) {
            note(sent, true, true);
            return;
        }
        sent += step;
        note(sent, false, false);
        // Runs without the mutex, so the callback may query the peer.
        if (found->pauseAt && sent == *found->pauseAt && found->atPause)
            found->atPause();
    }
    note(sent, false, true);
}

}  // namespace update_test
