// A task's body bound: an answer that passes it is not read on, ends as a
// failure with the bound's result and reason, and keeps nothing past it.
// The peer is written here so that it can tell how much of its answer it
// got out before the terminal closed the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "worker_suite.h"

namespace {

using engine::AsyncTask;
using engine::HttpRequestTask;

// Answers one request with status 200 and `total` bytes, announced or not
// (then the end of the connection ends the body), in blocks, and counts
// what it got out.
class FloodPeer {
public:
    FloodPeer(size_t total, bool announced) : _total(total), _announced(announced) {
        _listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(_listen, 1) != 0 ||
            getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~FloodPeer() {
        if (_thread.joinable())
            _thread.join();
        close(_listen);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/flood"; }
    // Waits until the peer has stopped sending: all of it, or the connection closed.
    size_t sentWhenDone() {
        if (_thread.joinable())
            _thread.join();
        return _sent;
    }

private:
    void serve() {
        const int fd = accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        if (_announced)
            head += "Content-Length: " + std::to_string(_total) + "\r\n";
        head += "\r\n";
        if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
            const std::string block(64 * 1024, 'x');
            while (_sent < _total) {
                const ssize_t n = send(fd, block.data(), std::min(block.size(), _total - _sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                _sent += static_cast<size_t>(n);
            }
        }
        close(fd);
    }

    size_t _total;
    bool _announced;
    int _listen = -1;
    int _port = 0;
    std::atomic<size_t> _sent{0};
    std::thread _thread;
};

class HttpBodyBound : public http_test::WorkerSuite {};

constexpr uint64_t kBound = 256 * 1024;
// Far more than the kernel's buffers on both ends can hold.
constexpr size_t kFlood = size_t{96} << 20;

TEST_F(HttpBodyBound, AnAnswerPastTheBoundIsNotReadOnAndFailsWithTheBoundsReason) {
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "unannounced");
        FloodPeer peer(kFlood, announced);
        auto task = request(peer.url());
        task->setMaxBodyBytes(kBound);
        task->run();
        ASSERT_TRUE(finish(*task));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
        EXPECT_EQ(task->getTransferResult(), HttpRequestTask::kBodyTooLarge);
        EXPECT_EQ(task->getTransferError(), "the answer is larger than 262144 bytes");
        EXPECT_LE(task->getResponse().size(), kBound);
        EXPECT_LT(peer.sentWhenDone(), kFlood) << "the connection was read to its end";
    }
}

TEST_F(HttpBodyBound, AnAnswerOfExactlyTheBoundIsTakenWhole) {
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "announced" : "unannounced");
        FloodPeer peer(kBound, announced);
        auto task = request(peer.url());
        task->setMaxBodyBytes(kBound);
        task->run();
        ASSERT_TRUE(finish(*task));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
        EXPECT_EQ(task->getResponse().size(), kBound);
        EXPECT_EQ(peer.sentWhenDone(), kBound);
    }
}

// An owner's body sink takes the body in place of the response: the bound
// holds it as it holds the response, and a sink that refuses ends the
// transfer there as a failure with a reason.
TEST_F(HttpBodyBound, ASinkIsHeldToTheBoundAndItsRefusalEndsTheTransfer) {
    struct Case {
        const char* what;
        uint64_t bound;
        bool refuses;
        int result;
    };
    const Case cases[] = {
        {"a sink that takes all, past the bound", kBound, false, HttpRequestTask::kBodyTooLarge},
        {"a sink that refuses, no bound", 0, true, 23},  // libcurl's write error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FloodPeer peer(kFlood, false);
        auto task = request(peer.url());
        task->setMaxBodyBytes(c.bound);
        auto taken = std::make_shared<std::atomic<size_t>>(0);
        task->setBodySink([taken, refuses = c.refuses](std::string_view bytes) {
            *taken += bytes.size();
            return !refuses;
        });
        task->run();
        ASSERT_TRUE(finish(*task));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
        EXPECT_EQ(task->getTransferResult(), c.result);
        if (c.bound)
            EXPECT_EQ(task->getFailureReason(), "the answer is larger than 262144 bytes");
        else
            EXPECT_FALSE(task->getFailureReason().empty());
        EXPECT_TRUE(task->getResponse().empty()) << "the sink takes the body";
        EXPECT_LE(taken->load(), kBound);
        EXPECT_LT(peer.sentWhenDone(), kFlood) << "the connection was read to its end";
    }
}

}  // namespace
