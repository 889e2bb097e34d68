// The program's download against a peer written here, which answers the
// update folder's three files and sends the program in steps: a program
// larger than its list says is cut off at the bound (the peer sees the
// close), a cut download stages nothing, and a genuine one is written to
// the staging folder while it still arrives.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/http/http_request_task.h"
#include "net/update/app_updater.h"
#include "net/update/sign_list.h"
#include "tests/support/http/main_thread_pump.h"
#include "log_capture.h"
#include "update_keys.h"

namespace {

namespace fs = std::filesystem;
using update_test::LogCapture;
using update_test::UpdateKeys;

// One file of the update folder as the peer sends it.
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

// An HTTP/1.1 peer on 127.0.0.1: one connection at a time, each answered by
// the path's answer (404 without one) and closed.
class UpdatePeer {
public:
    UpdatePeer() {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 8) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback port");
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~UpdatePeer() {
        _ending = true;
        ::shutdown(_listener, SHUT_RDWR);
        _thread.join();
        ::close(_listener);
    }
    std::string folder() const { return "http://127.0.0.1:" + std::to_string(_port) + "/app/"; }
    void answer(const std::string& name, Answer a) {
        std::lock_guard lock(_mutex);
        _answers[name] = std::move(a);
    }
    // Whether a send of the program found the connection closed by the
    // client; waits (boundedly) until the peer is done with the program.
    bool sawClose() const {
        for (int i = 0; i < 2000 && !_programEnded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return _sawClose;
    }
    size_t programBytesSent() const { return _programSent; }

private:
    void serve() {
        while (!_ending) {
            const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            handle(fd);
            ::close(fd);
        }
    }
    void handle(int fd) {
        std::string request;
        char block[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, block, sizeof block, 0);
            if (got <= 0)
                return;
            request.append(block, static_cast<size_t>(got));
        }
        const size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find_first_of(" ?", start) - start);
        const std::string name = path.substr(path.rfind('/') + 1);
        std::optional<Answer> found;
        {
            std::lock_guard lock(_mutex);
            if (const auto it = _answers.find(name); it != _answers.end())
                found = it->second;
        }
        if (!found) {
            sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const bool program = name.size() > 2 && name.ends_with(".1");
        const size_t length = found->length ? found->length : found->body.size();
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) +
                             "\r\nConnection: close\r\n\r\n"))
            return;
        size_t sent = 0;
        const size_t end = found->cutAt.value_or(length);
        while (sent < end) {
            size_t step = std::min<size_t>(64 * 1024, end - sent);
            if (found->pauseAt && sent < *found->pauseAt)
                step = std::min(step, *found->pauseAt - sent);
            std::string bytes;
            for (size_t i = 0; i < step; ++i)
                bytes.push_back(found->body[(sent + i) % found->body.size()]);
            if (!sendAll(fd, bytes)) {
                if (program) {
                    _sawClose = true;
                    _programEnded = true;
                }
                return;
            }
            sent += step;
            if (program)
                _programSent = sent;
            if (found->pauseAt && sent == *found->pauseAt && found->atPause)
                found->atPause();
        }
        if (program)
            _programEnded = true;
    }
    static bool sendAll(int fd, const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t put = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            at += static_cast<size_t>(put);
        }
        return true;
    }

    int _listener = -1;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _ending{false};
    std::mutex _mutex;
    std::map<std::string, Answer> _answers;
    std::atomic<bool> _sawClose{false};
    std::atomic<bool> _programEnded{false};
    std::atomic<size_t> _programSent{0};
};

Answer whole(std::string body, size_t length = 0) {
    Answer a;
    a.body = std::move(body);
    a.length = length;
    return a;
}

fs::path makeStaging() {
    std::string pattern = (fs::temp_directory_path() / "quva-update-download-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

class UpdateDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pump = new http_test::MainThreadPump();
        engine::HttpRequestTask::init();
        keys = new UpdateKeys();
    }
    static void TearDownTestSuite() {
        engine::HttpRequestTask::release();
        delete keys;
        delete pump;
    }
    void SetUp() override {
        ASSERT_TRUE(keys->made());
        staging = makeStaging();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
    }

    vek::AppUpdater::Settings settings() const {
        vek::AppUpdater::Settings s;
        s.remoteFolder = peer.folder();
        s.stagingFolder = staging.string();
        s.publicKey = keys->publicDer();
        return s;
    }
    // Announces build 139 of a program whose list gives `listed` bytes.
    void publish(const std::string& program, size_t listed, Answer served) {
        peer.answer("ver.html", whole("139"));
        peer.answer("sign.html", whole(update_test::signedList(*keys, "prog", program, 139, [&](vek::SignInfo& i) {
                        i.size = static_cast<int32_t>(listed);
                    })));
        peer.answer("prog.1", std::move(served));
    }
    std::vector<std::string> stagedNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(staging))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // The size of the program's temporary file, or nothing while there is none.
    std::optional<uintmax_t> temporarySize() const {
        std::error_code error;
        for (fs::directory_iterator it(staging, error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().starts_with(".prog."))
                return it->file_size(error);
        return std::nullopt;
    }

    static inline http_test::MainThreadPump* pump = nullptr;
    static inline UpdateKeys* keys = nullptr;
    // Before the peer, whose thread may still look at it until it is joined.
    fs::path staging;
    UpdatePeer peer;
};

TEST_F(UpdateDownload, AProgramLargerThanListedIsCutOffAtTheBoundAndNothingIsStaged) {
    // A list of 71 bytes before a program of 64 MiB.
    const std::string program(71, 'p');
    const size_t served = size_t{64} << 20;
    publish(program, program.size(), whole(program, served));
    LogCapture log;
    vek::AppUpdater updater(settings());
    updater.checkForUpdate();

    EXPECT_TRUE(peer.sawClose()) << "the terminal took the whole program";
    EXPECT_LT(peer.programBytesSent(), served);
    EXPECT_TRUE(stagedNames().empty()) << ::testing::PrintToString(stagedNames());
    EXPECT_FALSE(updater.updateReady());
    EXPECT_TRUE(log.output.contains("update: build 139 refused: the program is larger than the listed 71 bytes"))
        << log.output.text();
}

TEST_F(UpdateDownload, ACutDownloadStagesNeitherListNorProgram) {
    const std::string program(200000, 'q');
    Answer served = whole(program);
    served.cutAt = program.size() / 2;
    publish(program, program.size(), served);
    LogCapture log;
    vek::AppUpdater updater(settings());
    updater.checkForUpdate();

    EXPECT_TRUE(stagedNames().empty()) << ::testing::PrintToString(stagedNames());
    EXPECT_FALSE(updater.updateReady());
    EXPECT_TRUE(updater.findStagedUpdate().empty());
    EXPECT_TRUE(log.output.contains("update: build 139 not downloaded: http rx error=18")) << log.output.text();
}

TEST_F(UpdateDownload, AGenuineProgramIsWrittenToTheStagingFolderAsItArrivesAndStagedByteIdentical) {
    std::string program;
    for (int i = 0; i < 3 * 65536 + 17; ++i)
        program.push_back(static_cast<char>(i * 7 % 251));
    const size_t half = 2 * 65536;
    std::optional<uintmax_t> seenMidway;
    Answer served = whole(program);
    served.pauseAt = half;
    // Before the rest is sent, the first half is on the disk already, beside
    // the program's place; the download is held until it is (or a long
    // bound passes, which the assertion then shows).
    served.atPause = [&] {
        for (int i = 0; i < 2000; ++i) {
            seenMidway = temporarySize();
            if (seenMidway && *seenMidway >= half)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    publish(program, program.size(), served);
    vek::AppUpdater updater(settings());
    std::thread check([&] { updater.checkForUpdate(); });
    check.join();

    ASSERT_TRUE(seenMidway) << "no temporary file while the program arrived";
    EXPECT_GE(*seenMidway, half) << "the first half was not on the disk before the rest was sent";
    EXPECT_TRUE(updater.updateReady());
    EXPECT_EQ(update_test::readFileBytes(staging / "prog"), program);
    EXPECT_FALSE(temporarySize()) << "the temporary file was left behind";
    EXPECT_EQ(updater.findStagedUpdate(), (staging / "prog").string());
}

}  // namespace
