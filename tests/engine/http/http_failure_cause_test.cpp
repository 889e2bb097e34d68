// What ended a failed transfer, in an operator's words, for transfers that
// really fail that way on loopback; and the operator's page lists every
// cause the words can be.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine/http/transfer_failure_cause.h"
#include "tests/support/source_dir.h"
#include "worker_suite.h"

namespace {

using engine::AsyncTask;

// A peer that takes each connection, reads what comes and closes it without
// a byte of answer; or, when `silent`, never takes a connection at all (the
// system completes the handshake, and the request waits in its queue).
class MutePeer {
public:
    explicit MutePeer(bool silent) {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(_fd, 4) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        _port = ntohs(address.sin_port);
        if (!silent)
            _closer = std::thread([fd = _fd] {
                for (;;) {
                    const int peer = ::accept(fd, nullptr, nullptr);
                    if (peer < 0)
                        return;
                    char request[512];
                    (void)::recv(peer, request, sizeof request, 0);
                    ::close(peer);
                }
            });
    }
    ~MutePeer() {
        ::shutdown(_fd, SHUT_RDWR);
        if (_closer.joinable())
            _closer.join();
        ::close(_fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/config.html"; }

private:
    int _fd = -1;
    int _port = 0;
    std::thread _closer;
};

class HttpFailureCause : public http_test::WorkerSuite {
protected:
    static std::string causeOf(engine::HttpRequestTask& task) {
        return engine::transferFailureCause(task.getTransferResult(), task.getHttpStatus(), task.getTransferError());
    }
};

TEST_F(HttpFailureCause, EachFaultIsSaidInWordsWithTheLibrarysInBrackets) {
    MutePeer closing(false);
    MutePeer silent(true);
    const std::string nobody = "http://127.0.0.1:1/config.html";
    struct Case {
        std::string what;
        std::string url;
        bool httpsOnly;
        long timeLimit;
        std::string cause;
    };
    const Case cases[] = {
        {"closed without a reply", closing.url(), false, 0,
         "the server closed the connection without a reply (Empty reply from server)"},
        {"a redirect to plain http", server->url("/redirect-to?" + server->url("/bytes/4")), true, 0,
         "the address or a redirect leads to a scheme that is refused ("},
        {"cut short", server->url("/cut/4000"), false, 0, "the answer ended before all of it came ("},
        {"status", server->url("/status/503"), false, 0, "HTTP status 503"},
        {"refused", nobody, false, 0, "connection refused or server unreachable ("},
        // The time limit ends a try whose server takes the request and never answers.
        {"silent", silent.url(), false, 1, "time-out: the server did not answer in time (Operation timed out after "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = request(c.url);
        task->setHttpsOnly(c.httpsOnly);
        task->setTimeLimitSeconds(c.timeLimit);
        task->run();
        ASSERT_TRUE(finish(*task));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
        EXPECT_EQ(causeOf(*task).substr(0, c.cause.size()), c.cause);
    }
}

// Every cause a transfer's end can be said with is in the operator's list,
// so that no line sends the operator elsewhere to learn what it means.
TEST(TransferFailureCauses, EveryCauseIsOnTheOperatorsPage) {
    std::ifstream file(test_support::sourceDir() / "docs/operator.md");
    std::stringstream read;
    read << file.rdbuf();
    const std::string page = std::regex_replace(read.str(), std::regex(R"(\s+)"), " ");
    std::set<std::string> causes;
    for (int result = -1; result <= CURL_LAST; ++result) {
        std::string cause = engine::transferFailureCause(result, 0, "");
        if (cause.starts_with("another transfer fault"))
            cause = "another transfer fault, transfer error";
        causes.insert(cause);
    }
    causes.insert(engine::transferFailureCause(CURLE_OK, 404, "").substr(0, 11));
    EXPECT_GT(causes.size(), 15u);
    for (const std::string& cause : causes)
        EXPECT_NE(page.find("\"" + cause), std::string::npos) << "not on the page: " << cause;
}

}  // namespace
