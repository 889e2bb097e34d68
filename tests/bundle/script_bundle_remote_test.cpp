// Installing the compiled bundle in remote mode: the copy in the data folder
// first, then up to five downloads (retries with the no-cache query), the
// copy stored, and the warnings when every try failed. Bundles are code, so
// they come only over verified https unless plain http is allowed.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/script_source.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "remote_suite.h"
#include "tests/support/http/test_certificates.h"
#include "tests/support/stdout_capture.h"

using namespace loader_test;
using http_test::TestCertificates;

namespace {

class RemoteBundleTest : public RemoteSuite {
protected:
    static TestBundle scriptBundle() {
        TestBundle bundle;
        bundle.mainScript = "games/remote/main";
        bundle.scripts = {{"/system/init.lua", "x = 1"}};
        return bundle;
    }
    static uint8_t warning() {
        uint8_t type = 0;
        std::string text;
        vek::RunState::instance().getWarning(type, text);
        return type;
    }
    static int bundleRequests() { return server->count(std::string("/files/") + kBundleName); }
    static int bundleRetries() { return server->count(std::string("/files/") + kBundleName + "?"); }
    void TearDown() override {
        RemoteSuite::TearDown();
        base::ScriptSource::setCurrent(nullptr);
    }
};

TEST_F(RemoteBundleTest, AGoodCopyInTheDataFolderNeedsNoDownload) {
    writeHostFile(tree->dataFolder + "/" + kBundleName, scriptBundle().enciphered(kBundleKey));
    int completed = 0;
    bundle::ResCollector::instance().loadScripts(std::string("/") + kBundleName, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), "games/remote/main");
    pump->runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(RemoteBundleTest, DownloadsRetryAndStoreTheCopy) {
    scriptBundle().writeFiles(tree->bundles, kBundleName, kBundleKey);
    // A damaged copy is deleted and fetched again.
    writeHostFile(tree->dataFolder + "/" + kBundleName, {1, 2, 3});
    server->fault(kBundleName, "404", 1);
    int completed = 0;
    bundle::ResCollector::instance().loadScripts(kBundleName, [&] { ++completed; });
    EXPECT_EQ(completed, 0);
    ASSERT_TRUE(frameUntil([&] { return completed > 0; }));
    pump->runFor(std::chrono::milliseconds(30));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(bundleRequests(), 2);
    EXPECT_EQ(bundleRetries(), 1);
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), "games/remote/main");
    EXPECT_EQ(readHostFile(tree->dataFolder + "/" + kBundleName), scriptBundle().enciphered(kBundleKey));
}

TEST_F(RemoteBundleTest, FiveFailuresRaiseTheWarningAndCompleteOnce) {
    struct Case {
        const char* kind;
        uint8_t warning;
        const char* logged;
        const char* cause;  // the warning's text ends so
    } cases[] = {{"500", vek::WT_INTERNET, "http rx error=", " is not downloaded: HTTP status 500"},
                 {"empty", vek::WT_RX_DATA, "rx wrong data url=", " is not downloaded: it does not check"},
                 {"bad", vek::WT_RX_DATA, "rx wrong data url=", " is not downloaded: it does not check"}};
    for (const Case& c : cases) {
        resetLoaderState();
        tree->clear();
        server->reset();
        scriptBundle().writeFiles(tree->bundles, kBundleName, kBundleKey);
        server->fault(kBundleName, c.kind, -1);
        int completed = 0;
        test_support::StdoutCapture capture;
        bundle::ResCollector::instance().loadScripts(kBundleName, [&] { ++completed; });
        ASSERT_TRUE(frameUntil([&] { return completed > 0; })) << c.kind;
        pump->runFor(std::chrono::milliseconds(30));
        EXPECT_EQ(completed, 1) << c.kind;
        EXPECT_EQ(bundleRequests(), 5) << c.kind;
        EXPECT_EQ(bundleRetries(), 4) << c.kind;
        EXPECT_EQ(warning(), c.warning) << c.kind;
        uint8_t type = 0;
        std::string text;
        vek::RunState::instance().getWarning(type, text);
        EXPECT_EQ(text, "the bundle " + server->url("/files/") + kBundleName + c.cause) << c.kind;
        EXPECT_NE(capture.text().find(c.logged), std::string::npos) << c.kind;
        // The query that makes a retry unique never reaches the log.
        EXPECT_EQ(capture.text().find("?nc="), std::string::npos) << c.kind;
    }
}

TEST_F(RemoteBundleTest, ABadNameCompletesWithAWarningAndNoRequest) {
    int completed = 0;
    test_support::StdoutCapture capture;
    bundle::ResCollector::instance().loadScripts("/not-a-key", [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(warning(), vek::WT_OTHER);
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(RemoteBundleTest, PlainHttpIsRefusedUnlessAllowed) {
    makeCurrentStore(server->url("/files"), false);
    scriptBundle().writeFiles(tree->bundles, kBundleName, kBundleKey);
    int completed = 0;
    test_support::StdoutCapture capture;
    bundle::ResCollector::instance().loadScripts(kBundleName, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(warning(), vek::WT_OTHER);
    pump->runFor(std::chrono::milliseconds(30));
    EXPECT_EQ(server->requests(), 0);
    EXPECT_EQ(bundle::ResCollector::instance().bundle(), nullptr);
}

TEST_F(RemoteBundleTest, HttpsWorksWithTheRightAuthorityOnly) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    LoopbackServer secure(tree->bundles, {certificates.serverCertificate(), certificates.serverKey()});
    ASSERT_TRUE(secure.started());
    scriptBundle().writeFiles(tree->bundles, kBundleName, kBundleKey);
    const std::string previous = engine::HttpRequestTask::getCertificateAuthority();

    struct Case {
        std::string authority;
        bool succeeds;
    } cases[] = {{certificates.caFile(), true}, {certificates.otherCaFile(), false}};
    for (const Case& c : cases) {
        resetLoaderState();
        std::filesystem::remove(tree->dataFolder + "/" + kBundleName);
        makeCurrentStore(secure.url("/files"), false);
        engine::HttpRequestTask::setCertificateAuthority(c.authority);
        int completed = 0;
        test_support::StdoutCapture capture;
        bundle::ResCollector::instance().loadScripts(kBundleName, [&] { ++completed; });
        ASSERT_TRUE(frameUntil([&] { return completed > 0; })) << c.authority;
        EXPECT_EQ(vek::RunState::instance().hasWarning(), !c.succeeds) << c.authority;
        EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), c.succeeds ? "games/remote/main" : "")
            << c.authority;
    }
    engine::HttpRequestTask::setCertificateAuthority(previous);
}

}  // namespace
