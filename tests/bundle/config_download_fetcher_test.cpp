// The parameter store's remote main configuration on the HTTP task engine:
// a real download, retries with the no-cache query, the warnings, and the
// rule that configurations come only over verified https unless plain http
// is allowed.
#include <gtest/gtest.h>

#include "bundle/config_download_fetcher.h"
#include "bundle/run_state.h"
#include "remote_suite.h"
#include "tests/support/http/test_certificates.h"
#include "tests/support/stdout_capture.h"

using namespace loader_test;
using http_test::TestCertificates;

namespace {

class ConfigDownloadTest : public RemoteSuite {
protected:
    void SetUp() override {
        RemoteSuite::SetUp();
        bundle::installConfigDownload();
        const std::string text = "from_server = 'yes'\nmain1 = 'games/remote/main'\n";
        writeHostFile(tree->bundles + "/config.html", std::vector<uint8_t>(text.begin(), text.end()));
    }
    void TearDown() override {
        base::VekParams::setDownloadHooks({});
        RemoteSuite::TearDown();
    }
    // Loads the main configuration into the current store after the chunk
    // (as the command line runs); the number of completions.
    static int load(const std::shared_ptr<base::VekParams>& store, const std::string& chunk = "") {
        int completed = 0;
        store->loadConfig(chunk, [&] { ++completed; });
        EXPECT_TRUE(frameUntil([&] { return !store->isLoading(); }));
        pump->runFor(std::chrono::milliseconds(20));
        return completed;
    }
    static uint8_t warning() {
        uint8_t type = 0;
        std::string text;
        vek::RunState::instance().getWarning(type, text);
        return type;
    }
};

TEST_F(ConfigDownloadTest, DownloadsAndRunsTheMainConfiguration) {
    auto store = makeCurrentStore(server->url("/files"));
    server->fault("config.html", "500", 1);
    EXPECT_EQ(load(store), 1);
    EXPECT_EQ(store->getString("from_server"), "yes");
    EXPECT_EQ(store->getString("main"), "games/remote/main");
    EXPECT_EQ(server->count("/files/config.html?"), 2);
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
}

TEST_F(ConfigDownloadTest, FailuresEndWithTheirWarnings) {
    struct Case {
        const char* kind;
        uint8_t warning;
        int requests;
    } cases[] = {{"500", vek::WT_INTERNET, 4}, {"reset", vek::WT_INTERNET, 4}, {"empty", vek::WT_RX_DATA, 1}};
    for (const Case& c : cases) {
        vek::RunState::instance().clear();
        server->reset();
        server->fault("config.html", c.kind, -1);
        auto store = makeCurrentStore(server->url("/files"));
        test_support::StdoutCapture capture;
        EXPECT_EQ(load(store), 1) << c.kind;
        EXPECT_EQ(warning(), c.warning) << c.kind;
        EXPECT_GE(server->count("/files/config.html"), c.requests) << c.kind;
        EXPECT_EQ(store->getString("from_server"), "") << c.kind;
    }
}

// A configuration is bounded: one past the bound is not read on, counts as a
// failed try with its reason, and none of it runs.
TEST_F(ConfigDownloadTest, AConfigurationPastTheBoundIsNotReadOn) {
    std::string text = "from_server = 'yes'\n";
    text += std::string(4u << 20, '-');
    writeHostFile(tree->bundles + "/config.html", std::vector<uint8_t>(text.begin(), text.end()));
    auto store = makeCurrentStore(server->url("/files"));
    test_support::StdoutCapture capture;
    EXPECT_EQ(load(store), 1);
    EXPECT_EQ(warning(), vek::WT_INTERNET);
    EXPECT_EQ(store->getString("from_server"), "");
    EXPECT_NE(capture.text().find("larger than 4194304 bytes"), std::string::npos) << capture.text();
}

TEST_F(ConfigDownloadTest, PlainHttpIsRefusedUnlessAllowed) {
    auto store = makeCurrentStore(server->url("/files"), false);
    test_support::StdoutCapture capture;
    EXPECT_EQ(load(store), 1);
    EXPECT_EQ(server->requests(), 0);
    EXPECT_EQ(warning(), vek::WT_INTERNET);
    EXPECT_NE(capture.text().find("https only"), std::string::npos);
}

TEST_F(ConfigDownloadTest, HttpsNeedsATrustedCertificate) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    LoopbackServer secure(tree->bundles, {certificates.serverCertificate(), certificates.serverKey()});
    ASSERT_TRUE(secure.started());
    const std::string previous = engine::HttpRequestTask::getCertificateAuthority();
    struct Case {
        std::string authority;  // the setting before the load ("": the system's store)
        std::string chunk;      // run before the download, as the command line is
        std::string host;
        bool succeeds;
    } cases[] = {{certificates.caFile(), "", "127.0.0.1", true},
                 {certificates.otherCaFile(), "", "127.0.0.1", false},
                 {certificates.caFile(), "", "localhost", true},
                 // Named by the scripts that run before the download: its first
                 // transfer already trusts it.
                 {"", "ca_certificates = '" + certificates.caFile() + "'", "127.0.0.1", true}};
    for (const Case& c : cases) {
        vek::RunState::instance().clear();
        secure.reset();
        engine::HttpRequestTask::setCertificateAuthority(c.authority);
        auto store = makeCurrentStore(secure.urlWithHost(c.host, "/files"), false);
        test_support::StdoutCapture capture;
        EXPECT_EQ(load(store, c.chunk), 1) << c.authority << c.chunk;
        EXPECT_EQ(store->getString("from_server") == "yes", c.succeeds) << c.authority << c.chunk;
        EXPECT_EQ(vek::RunState::instance().hasWarning(), !c.succeeds) << c.authority << c.chunk;
        if (c.succeeds) {
            // Not one attempt lost to an unknown authority.
            EXPECT_EQ(secure.count("/files/config.html"), 1) << c.authority << c.chunk;
            EXPECT_EQ(capture.text().find("http rx error"), std::string::npos) << c.chunk << capture.text();
        } else {
            // The line names the TLS library's reason, not only its code.
            EXPECT_NE(capture.text().find(
                          " reason=the https connection is refused (SSL certificate problem: unable to get local "
                          "issuer certificate)\n"),
                      std::string::npos)
                << capture.text();
        }
    }
    engine::HttpRequestTask::setCertificateAuthority(previous);
}

}  // namespace
