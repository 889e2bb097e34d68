// The integrator's worked example of an update (docs/integrator.md), byte for
// byte: the update folder the page lays out, served on loopback, is fetched,
// checked against the page's signature under the example key
// (manual_example_key.der beside this file) and staged by a real check; the
// signed text is the one the page shows.
//
// The example key's private half is not kept: an example that changes needs
// a new pair (openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048;
// openssl pkey -pubout -outform DER for this file) and the page's signature
// made again (openssl dgst -sha256 -sign over the signed text).
#include <gtest/gtest.h>

#include <stdlib.h>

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
    http_test::MainThreadPump pump;
    engine::HttpRequestTask::init();
    const fs::path remote = scratchFolder("manual-update-remote");
    const fs::path staging = scratchFolder("manual-update-staging");
    {
        http_test::LoopbackServer server(remote.string());
        ASSERT_TRUE(server.started());
        const std::string list = manualBlock(kManualPage, "update-sign");
        const std::string program = manualBlock(kManualPage, "update-program");
        writeFileBytes(remote / "ver.html", manualBlock(kManualPage, "update-ver"));
        writeFileBytes(remote / "sign.html", list);
        writeFileBytes(remote / "quva_139.1", program);

        vek::AppUpdater::Settings settings;
        settings.remoteFolder = server.url("/files/");
        settings.stagingFolder = staging.string();
        settings.publicKey = exampleKey();
        settings.programBuild = 138;
        vek::AppUpdater updater(settings);
        updater.checkForUpdate();
        EXPECT_TRUE(updater.updateReady());
        EXPECT_EQ(readFileBytes(staging / "sign.html"), list);
        EXPECT_EQ(readFileBytes(staging / "quva_139"), program);
        EXPECT_EQ(updater.findStagedUpdate(), (staging / "quva_139").string());
    }
    engine::HttpRequestTask::release();
    std::error_code ignored;
    fs::remove_all(remote, ignored);
    fs::remove_all(staging, ignored);
}

}  // namespace
