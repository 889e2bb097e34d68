// The integrator's worked example of an update (docs/integrator.md), byte for
// byte: the update folder the page lays out, served on loopback, is fetched,
// checked against the page's signature under the example key
// (manual_example_key.der beside this file) and staged by a real check; the
// signed text is the one the page shows; and the page's publishing commands,
// run by the shell with a key made at test time, make a folder the terminal
// takes.
//
// The example key's private half is not kept: an example that changes needs
// a new pair (openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048;
// openssl pkey -pubout -outform DER for this file) and the page's signature
// made again (openssl dgst -sha256 -sign over the signed text).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "engine/http/http_request_task.h"
#include "net/update/app_updater.h"
#include "net/update/sign_list.h"
#include "net/update/update_crypto.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"
#include "tests/support/manual_blocks.h"
#include "update_keys.h"

namespace {

namespace fs = std::filesystem;
using test_support::manualBlock;
using update_test::readFileBytes;
using update_test::writeFileBytes;

constexpr const char* kManualPage = "integrator.md";

fs::path scratchFolder(const char* what) {
    std::string pattern = (fs::temp_directory_path() / (std::string("quva-") + what + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string exampleKey() {
    return readFileBytes(test_support::sourceDir() / "tests/net/update/manual_example_key.der");
}

// The first `count` lines of the text, each with its line feed.
std::string firstLines(const std::string& text, int count) {
    size_t end = 0;
    for (int i = 0; i < count; ++i) {
        const size_t lineFeed = text.find('\n', end);
        if (lineFeed == std::string::npos)
            return text;
        end = lineFeed + 1;
    }
    return text.substr(0, end);
}

// Serves `remote` on loopback as the update folder of a terminal of build
// 138 that checks with `publicKey`, and lets its updater look once; the
// staged program's path, or "" when nothing was staged.
std::string fetchAndStage(const fs::path& remote, const fs::path& staging, const std::string& publicKey) {
    http_test::MainThreadPump pump;
    engine::HttpRequestTask::init();
    std::string staged;
    {
        http_test::LoopbackServer server(remote.string());
        EXPECT_TRUE(server.started());
        vek::AppUpdater::Settings settings;
        settings.remoteFolder = server.url("/files/");
        settings.allowPlainHttp = true;  // the loopback folder is plain http
        settings.stagingFolder = staging.string();
        settings.publicKey = publicKey;
        settings.programBuild = 138;
        vek::AppUpdater updater(settings);
        updater.checkForUpdate();
        if (updater.updateReady())
            staged = updater.findStagedUpdate();
    }
    engine::HttpRequestTask::release();
    return staged;
}

TEST(UpdateManualExamples, TheSignedListHoldsTheValuesAndTheSignedTextThePageShows) {
    const std::optional<vek::SignInfo> list = vek::parseSignList(manualBlock(kManualPage, "update-sign"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name, "quva_139");
    EXPECT_EQ(list->build, 139);
    EXPECT_EQ(list->system, 3);
    EXPECT_EQ(list->systemType, 1);
    const std::string program = manualBlock(kManualPage, "update-program");
    EXPECT_EQ(list->size, static_cast<int32_t>(program.size()));
    EXPECT_EQ(list->digest, vek::sha256(program, true));
    // The page shows the signed text in lines; it ends after the digest.
    EXPECT_EQ(vek::signedText(*list) + "\n", manualBlock(kManualPage, "update-signed-text"));
    EXPECT_TRUE(vek::rsaVerify(vek::sha256(vek::signedText(*list), false), list->signature, true, exampleKey()));
    EXPECT_EQ(vek::parseVersionText(manualBlock(kManualPage, "update-ver")), 139);
}

TEST(UpdateManualExamples, TheUpdateFolderAsThePageLaysItOutIsFetchedCheckedAndStaged) {
    const fs::path remote = scratchFolder("manual-update-remote");
    const fs::path staging = scratchFolder("manual-update-staging");
    const std::string list = manualBlock(kManualPage, "update-sign");
    const std::string program = manualBlock(kManualPage, "update-program");
    writeFileBytes(remote / "ver.html", manualBlock(kManualPage, "update-ver"));
    writeFileBytes(remote / "sign.html", list);
    writeFileBytes(remote / "quva_139.1", program);
    EXPECT_EQ(fetchAndStage(remote, staging, exampleKey()), (staging / "quva_139").string());
    EXPECT_EQ(readFileBytes(staging / "sign.html"), list);
    EXPECT_EQ(readFileBytes(staging / "quva_139"), program);
    std::error_code ignored;
    fs::remove_all(remote, ignored);
    fs::remove_all(staging, ignored);
}

// The page's publishing commands, run by the shell in an update folder that
// holds the page's program, signing with a key made now: the folder they
// leave is the page's (but for the signature) and the terminal takes it.
TEST(UpdateManualExamples, ThePagesPublishingCommandsMakeAnUpdateTheTerminalTakes) {
    const update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made()) << "openssl made no key";
    const fs::path remote = scratchFolder("manual-publish-remote");
    const fs::path staging = scratchFolder("manual-publish-staging");
    const std::string program = manualBlock(kManualPage, "update-program");
    writeFileBytes(remote / "quva_139.1", program);
    writeFileBytes(keys.folder() / "publish.sh", manualBlock(kManualPage, "update-publish"));
    const std::string command = "cd '" + remote.string() + "' && UPDATE_KEY='" + keys.privateKeyFile().string() +
                                "' sh -e '" + (keys.folder() / "publish.sh").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::string list = readFileBytes(remote / "sign.html");
    EXPECT_EQ(firstLines(list, 4), firstLines(manualBlock(kManualPage, "update-sign"), 4))
        << "the commands list the page's values";
    EXPECT_EQ(readFileBytes(remote / "ver.html"), manualBlock(kManualPage, "update-ver"));
    EXPECT_EQ(fetchAndStage(remote, staging, keys.publicDer()), (staging / "quva_139").string()) << list;
    EXPECT_EQ(readFileBytes(staging / "quva_139"), program);
    std::error_code ignored;
    fs::remove_all(remote, ignored);
    fs::remove_all(staging, ignored);
}

}  // namespace
