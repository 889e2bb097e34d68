#pragma once
// A server on loopback that takes connections and never answers: it
// listens, and the system completes each handshake, so that a client's
// request waits for an answer that never comes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace process_test {

class SilentServer {
public:
    SilentServer() {
        _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(_fd, 4) == 0 &&
            getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            _port = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (_client >= 0)
            close(_client);
        close(_fd);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return _port; }
    // The bytes of the first request, once it has come (empty when none came
    // in time). Its connection stays open and unanswered.
    std::string awaitFirstRequest(std::chrono::seconds limit) {
        pollfd incoming{_fd, POLLIN, 0};
        if (poll(&incoming, 1, static_cast<int>(limit.count() * 1000)) != 1)
            return {};
        _client = accept4(_fd, nullptr, nullptr, 0);
        if (_client < 0)
            return {};
        const timeval wait{static_cast<time_t>(limit.count()), 0};
        setsockopt(_client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char bytes[4096];
        const ssize_t got = recv(_client, bytes, sizeof bytes, 0);
        return got > 0 ? std::string(bytes, size_t(got)) : std::string();
    }

private:
    int _fd = -1;
    int _client = -1;
    int _port = 0;
};

}  // namespace process_test
