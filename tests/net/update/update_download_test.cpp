// The program's download against a peer written for these tests, which answers the
// update folder's three files and sends the program in steps: a program
// larger than its list says is cut off at the bound (the peer sees the
// close), a cut download stages nothing, and a genuine one is written to
// the staging folder while it still arrives.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/http/http_request_task.h"
#include "net/update/app_updater.h"
#include "net/update/sign_list.h"
#include "tests/support/http/main_thread_pump.h"
#include "file_peer.h"
#include "tests/support/log_capture.h"
#include "update_keys.h"

namespace {

namespace fs = std::filesystem;
using test_support::LogCapture;
using update_test::Answer;
using update_test::FilePeer;
using update_test::UpdateKeys;
using update_test::whole;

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
        s.remoteFolder = peer.url("/app/");
        s.allowPlainHttp = true;  // the loopback peer is plain http
        s.stagingFolder = staging.string();
        s.publicKey = keys->publicDer();
        return s;
    }
    // Announces build 139 of a program whose list gives `listed` bytes.
    void publish(const std::string& program, size_t listed, Answer served) {
        peer.answer("/app/ver.html", whole("139"));
        peer.answer("/app/sign.html", whole(update_test::signedList(*keys, "prog", program, 139, [&](vek::SignInfo& i) {
                        i.size = static_cast<int32_t>(listed);
                    })));
        peer.answer("/app/prog.1", std::move(served));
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
    FilePeer peer;
};

TEST_F(UpdateDownload, AProgramLargerThanListedIsCutOffAtTheBoundAndNothingIsStaged) {
    // A list of 71 bytes before a program of 64 MiB.
    const std::string program(71, 'p');
    const size_t served = size_t{64} << 20;
    publish(program, program.size(), whole(program, served));
    LogCapture log;
    vek::AppUpdater updater(settings());
    updater.checkForUpdate();

    EXPECT_TRUE(peer.sawClose("/app/prog.1")) << "the terminal took the whole program";
    EXPECT_LT(peer.bytesSent("/app/prog.1"), served);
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
    // The fault in words in the line itself, the transfer library's in brackets.
    EXPECT_TRUE(log.output.contains(" reason=the answer ended before all of it came (")) << log.output.text();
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
