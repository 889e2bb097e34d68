// The remote configuration against loopback servers, with an injected
// clock: what is applied and cached, what a bad cache does, and the walk
// over the configured locations.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <memory>
#include <random>

#include "base/params_settings.h"
#include "base/vek_params.h"
#include "config_files.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/http/http_request_task.h"
#include "net/remote_config/remote_config.h"
#include "tests/net/update/file_peer.h"
#include "tests/support/log_capture.h"
#include "tests/support/source_dir.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"

namespace {

namespace fs = std::filesystem;
using namespace remote_config_test;
using update_test::readFileBytes;
using update_test::writeFileBytes;

fs::path makeTemp(const char* what) {
    std::string pattern = (fs::temp_directory_path() / (std::string("quva-") + what + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

class RemoteConfigSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pump = new http_test::MainThreadPump();
        engine::HttpRequestTask::init();
        remote = new fs::path(makeTemp("config-remote"));
        server = new http_test::LoopbackServer(remote->string());
    }
    static void TearDownTestSuite() {
        engine::HttpRequestTask::release();
        delete server;
        std::error_code ignored;
        fs::remove_all(*remote, ignored);
        delete remote;
        delete pump;
    }
    void SetUp() override {
        ASSERT_TRUE(testKeys().made());
        ASSERT_TRUE(server->started());
        server->reset();
        for (const auto& entry : fs::directory_iterator(*remote))
            fs::remove_all(entry.path());
        cache = makeTemp("config-cache");
        params = newStore();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(cache, ignored);
    }

    static std::shared_ptr<base::VekParams> newStore() {
        base::ParamsSettings s = base::ParamsSettings::builtIn();
        s.locationName = "loc";
        s.hiddenTextName = "urls";
        s.localPrefix = "local:";
        s.defaultLocation = "";
        auto store = std::make_shared<base::VekParams>(s);
        // The loopback peers of these cases speak plain http.
        EXPECT_TRUE(store->runChunk("allow_plain_http = true"));
        return store;
    }
    vek::RemoteConfig::Settings settings() {
        vek::RemoteConfig::Settings s;
        s.cacheFolder = cache.string();
        s.publicKey = testKeys().publicDer();
        s.tick = [this] { return now; };
        return s;
    }
    void serve(const std::string& subPath, const std::string& file) const {
        writeFileBytes(*remote / subPath / "config_1.cfg", file);
    }
    // One fetch step and, when it started a fetch, the frames until it ended.
    std::string fetchStep(vek::RemoteConfig& config) {
        const uint32_t before = config.fetchCount();
        config.tryFetch();
        EXPECT_TRUE(pump->runUntil([&] { return !config.busy(); }));
        return config.fetchCount() != before ? config.lastUrl() : std::string();
    }

    static inline http_test::MainThreadPump* pump = nullptr;
    static inline fs::path* remote = nullptr;
    static inline http_test::LoopbackServer* server = nullptr;
    fs::path cache;
    std::shared_ptr<base::VekParams> params;
    uint32_t now = 1000;
};

TEST_F(RemoteConfigSuite, ANewerFileIsRunCachedAndAppliedAgainAtTheNextStart) {
    ASSERT_TRUE(params->runChunk("loc = '" + server->url("/files/") + "'"));
    serve("config", configFile(5, 1, "fetched = 5"));
    {
        vek::RemoteConfig config(settings(), params);
        EXPECT_NE(fetchStep(config).find("/files/config/config_1.cfg"), std::string::npos);
        EXPECT_EQ(params->getInt("fetched", 0), 5);
        EXPECT_EQ(config.appliedNumber(), 5u);
        EXPECT_EQ(readFileBytes(cache / "config_1.cfg"), readFileBytes(*remote / "config" / "config_1.cfg"));
        // The same number again is not run again, also when its text differs.
        serve("config", configFile(5, 1, "fetched = 6"));
        now += 300 * 1000;
        fetchStep(config);
        EXPECT_EQ(params->getInt("fetched", 0), 5);
    }
    std::shared_ptr<base::VekParams> next = newStore();
    vek::RemoteConfig again(settings(), next);
    EXPECT_EQ(next->getInt("fetched", 0), 5) << "the cache is applied before anything is fetched";
    EXPECT_EQ(again.appliedNumber(), 5u);
}

TEST_F(RemoteConfigSuite, ABadCacheIsDeletedAndIgnored) {
    for (const std::string& bad : {std::string("x;1\nzz"), std::string("garbage"), configFile(5, 2, "y = 1"),
                                   configFile(5, 1, "error('fails')")}) {
        SCOPED_TRACE(bad.substr(0, 20));
        writeFileBytes(cache / "config_1.cfg", bad);
        std::unique_ptr<vek::RemoteConfig> config;
        ASSERT_NO_THROW(config = std::make_unique<vek::RemoteConfig>(settings(), params));
        EXPECT_EQ(config->appliedNumber(), 0u);
        EXPECT_FALSE(fs::exists(cache / "config_1.cfg"));
    }
}

// A process that does not keep the data folder (another terminal process
// keeps it, or its disk is missing) takes nothing of it away: a cache that
// does not pass for this process stays for the process that keeps it.
TEST_F(RemoteConfigSuite, ACacheOfAFolderThisProcessDoesNotKeepIsNeverDeleted) {
    writeFileBytes(cache / "config_1.cfg", "garbage");
    engine::file::markDataFolderAbsent(cache.string() + "/", "kept by another terminal process");
    std::unique_ptr<vek::RemoteConfig> config;
    EXPECT_NO_THROW(config = std::make_unique<vek::RemoteConfig>(settings(), params));
    engine::file::markDataFolderAbsent("", "");
    EXPECT_EQ(config->appliedNumber(), 0u);
    EXPECT_TRUE(fs::exists(cache / "config_1.cfg"));
}

TEST_F(RemoteConfigSuite, ARefusedReplyChangesNothing) {
    ASSERT_TRUE(params->runChunk("loc = '" + server->url("/files/") + "'"));
    vek::ConfigPayload payload = signedPayload(5, 1, "fetched = 5");
    payload.script = "fetched = 7";  // not what was signed
    serve("config", configFile("5;1", payload));
    vek::RemoteConfig config(settings(), params);
    fetchStep(config);
    EXPECT_EQ(params->getInt("fetched", 0), 0);
    EXPECT_FALSE(fs::exists(cache / "config_1.cfg"));
    // A first line that does not convert is caught too.
    serve("config", "x;1\n00");
    now += 300 * 1000;
    fetchStep(config);
    EXPECT_FALSE(config.busy());
}

// A file the terminal refuses is a failed fetch: one line with the URL and
// the reason, and the next fetch 5 s later, from the next location once
// this one has had its two; a file past the bound is cut off unread.
TEST_F(RemoteConfigSuite, ARefusedFileIsOneLineAndTheNextLocationIsAskedAsAfterAFailure) {
    std::mt19937 random(85);
    std::string noise;
    for (int i = 0; i < 300; ++i)
        noise.push_back(static_cast<char>(random()));
    vek::ConfigPayload forged = signedPayload(5, 1, "fetched = 5");
    forged.script = "fetched = 7";
    struct Case {
        const char* what;
        update_test::Answer served;
        std::string reason;  // "" : any
    };
    const std::vector<Case> cases = {
        {"64 MiB", update_test::whole(configFile(4, 1, "fetched = 4"), size_t{64} << 20), "larger than 524288 bytes"},
        {"300 random bytes", update_test::whole(noise), ""},
        {"another signature", update_test::whole(configFile("5;1", forged)), "its signature does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(cache / "config_1.cfg");
        update_test::FilePeer peer;
        std::shared_ptr<base::VekParams> store = newStore();
        ASSERT_TRUE(store->runChunk("loc = '" + peer.url("/a/") + "'"));
        peer.answer("/a/config/config_1.cfg", c.served);
        peer.answer("/a/config/list/config_1.cfg", update_test::whole(configFile(6, 1, "fetched = 6")));
        test_support::LogCapture log;
        vek::RemoteConfig config(settings(), store);
        EXPECT_EQ(fetchStep(config), peer.url("/a/config/config_1.cfg"));
        const std::string line = "remote configuration: " + peer.url("/a/config/config_1.cfg") + " refused: " + c.reason;
        EXPECT_EQ(log.output.count(line), 1u) << line << "\n" << log.output.text();
        EXPECT_EQ(store->getInt("fetched", 0), 0);
        EXPECT_FALSE(fs::exists(cache / "config_1.cfg"));
        if (c.served.length)
            EXPECT_TRUE(peer.sawClose("/a/config/config_1.cfg")) << "the file was read whole";
        now += 5000;
        EXPECT_EQ(fetchStep(config), peer.url("/a/config/list/config_1.cfg")) << "not asked 5 s after the refusal";
        EXPECT_EQ(store->getInt("fetched", 0), 6);
    }
}

TEST_F(RemoteConfigSuite, TheFirstConfigFolderOnceAndEveryOtherPlaceTwiceAfterFailures) {
    // Nothing listens on these: every fetch fails at once.
    ASSERT_TRUE(params->runChunk("loc = 'http://127.0.0.1:9/a/' loc_1 = 'http://127.0.0.1:9/b/'"));
    vek::RemoteConfig config(settings(), params);
    const std::vector<std::string> expected = {
        "http://127.0.0.1:9/a/config/config_1.cfg",      "http://127.0.0.1:9/a/config/list/config_1.cfg",
        "http://127.0.0.1:9/a/config/list/config_1.cfg", "http://127.0.0.1:9/b/config/list/config_1.cfg",
        "http://127.0.0.1:9/b/config/list/config_1.cfg", "http://127.0.0.1:9/a/config/config_1.cfg",
    };
    for (const std::string& url : expected) {
        SCOPED_TRACE(url);
        EXPECT_EQ(fetchStep(config), url);
        now += 4999;
        EXPECT_EQ(fetchStep(config), "") << "a failed fetch is retried after 5 s, not sooner";
        now += 1;
    }
}

// The operator's page gives the order and the pause the terminal keeps: the
// frame step looks once a second, so a fetch that fails a moment after it
// started is followed by the next six steps later.
TEST_F(RemoteConfigSuite, TheOrderAndThePauseAreThePagesOnes) {
    std::ifstream in(test_support::sourceDir() / "docs/operator.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = std::regex_replace(text.str(), std::regex(R"(\s+)"), " ");
    EXPECT_NE(page.find("the first base location's `config/` once, then every base location's `config/list/` (the "
                        "first one's too; a local folder is skipped) and then every `service_url` entry, each twice "
                        "in a row, and the round starts again"),
              std::string::npos);
    EXPECT_NE(page.find("a fetch that fails at once is followed by the next 6 s after it started"), std::string::npos);

    ASSERT_TRUE(params->runChunk("loc = 'http://127.0.0.1:9/a/' loc_1 = 'local:/here' urls = 'http://127.0.0.1:9/u'"));
    vek::RemoteConfig config(settings(), params);
    const std::vector<std::string> expected = {
        "http://127.0.0.1:9/a/config/config_1.cfg", "http://127.0.0.1:9/a/config/list/config_1.cfg",
        "http://127.0.0.1:9/a/config/list/config_1.cfg", "http://127.0.0.1:9/u/config_1.cfg",
        "http://127.0.0.1:9/u/config_1.cfg", "http://127.0.0.1:9/a/config/config_1.cfg",
    };
    std::vector<std::string> asked;
    std::vector<uint32_t> started;
    const uint32_t first = now;
    for (int step = 0; step <= 6 * 5 && asked.size() < expected.size(); ++step) {
        now = first + uint32_t(step) * 1000;
        const uint32_t before = config.fetchCount();
        config.frameUpdate();
        if (config.fetchCount() == before)
            continue;
        asked.push_back(config.lastUrl());
        started.push_back(now);
        now += 10;  // the refusal comes a moment later
        ASSERT_TRUE(pump->runUntil([&] { return !config.busy(); }));
    }
    EXPECT_EQ(asked, expected);
    for (size_t i = 1; i < started.size(); ++i)
        EXPECT_EQ(started[i] - started[i - 1], 6000u) << "fetch " << i;
}

TEST_F(RemoteConfigSuite, TheUrlListFollowsTheLocations) {
    ASSERT_TRUE(params->runChunk("urls = '" + server->url("/files/u") + "'"));
    serve("u", configFile(3, 1, "from_list = true"));
    vek::RemoteConfig config(settings(), params);
    EXPECT_EQ(fetchStep(config), "") << "no first location: nothing this time";
    EXPECT_EQ(fetchStep(config), server->url("/files/u/config_1.cfg"));
    EXPECT_TRUE(params->getBool("from_list", false));
}

TEST_F(RemoteConfigSuite, ALocalFirstLocationMeansNoFetchesButTheCacheStillCounts) {
    writeFileBytes(cache / "config_1.cfg", configFile(4, 1, "cached = 4"));
    ASSERT_TRUE(params->runChunk("loc = 'local:/somewhere' urls = '" + server->url("/files/u") + "'"));
    vek::RemoteConfig config(settings(), params);
    EXPECT_EQ(params->getInt("cached", 0), 4);
    for (int i = 0; i < 4; ++i) {
        now += 301 * 1000;
        EXPECT_EQ(fetchStep(config), "");
    }
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(RemoteConfigSuite, TheFrameStepRunsAtMostOnceASecond) {
    ASSERT_TRUE(params->runChunk("urls = 'http://127.0.0.1:9/u'"));
    vek::RemoteConfig config(settings(), params);
    config.frameUpdate();  // the first location: none
    now += 999;
    config.frameUpdate();
    EXPECT_EQ(config.lastUrl(), "") << "less than a second later: nothing";
    now += 1;
    config.frameUpdate();
    EXPECT_EQ(config.lastUrl(), "http://127.0.0.1:9/u/config_1.cfg");
    EXPECT_TRUE(pump->runUntil([&] { return !config.busy(); }));
}

// A casino that does not publish the file: its 404 at every location and
// every round is one line, told again when the failure changes, and a
// fetch that goes through after failures says so once.
TEST_F(RemoteConfigSuite, AFailureThatRepeatsIsToldOnceAndAgainWhenItChanges) {
    ASSERT_TRUE(params->runChunk("loc = '" + server->url("/files/a/") + "' loc_1 = '" + server->url("/files/b/") + "'"));
    test_support::LogCapture log;
    vek::RemoteConfig config(settings(), params);
    auto steps = [&](int count) {
        for (int i = 0; i < count; ++i) {
            EXPECT_NE(fetchStep(config), "");
            now += 5000;
        }
    };
    steps(10);  // two rounds: each location's first folder once, every list folder twice
    EXPECT_EQ(server->requests(), 10);
    EXPECT_EQ(log.output.count("remote configuration: http rx error="), 1u) << log.text();
    EXPECT_EQ(log.output.count("code=404"), 1u) << log.text();
    // Another failure is told, and the 404 after it again.
    serve("a/config", "x;1\n00");
    steps(1);
    EXPECT_EQ(log.output.count("remote configuration: " + server->url("/files/a/config/config_1.cfg") + " refused: "), 1u)
        << log.text();
    steps(1);
    EXPECT_EQ(log.output.count("code=404"), 2u) << log.text();
    serve("a/config", configFile(3, 1, "fetched = 3"));
    steps(4);
    EXPECT_EQ(params->getInt("fetched", 0), 3);
    EXPECT_EQ(log.output.count("remote configuration: " + server->url("/files/a/config/config_1.cfg") + " answers"), 1u)
        << log.text();
}

// Every main world makes its remote configuration again: what the last one
// told is not told again by the next.
TEST_F(RemoteConfigSuite, TheNextWorldsInstanceDoesNotTellAgainWhatTheLastOneTold) {
    ASSERT_TRUE(params->runChunk("loc = '" + server->url("/files/a/") + "'"));
    vek::RemoteConfig::Settings shared = settings();
    shared.toldFailure = std::make_shared<std::string>();
    test_support::LogCapture log;
    for (int world = 0; world < 3; ++world) {
        vek::RemoteConfig config(shared, params);
        EXPECT_NE(fetchStep(config), "");
    }
    EXPECT_EQ(log.output.count("code=404"), 1u) << log.text();
}

// The file's settings are code: without allow_plain_http a location over
// plain http is never asked, and that is told once.
TEST_F(RemoteConfigSuite, APlainHttpLocationIsRefusedWithoutTheSetting) {
    ASSERT_TRUE(params->runChunk("allow_plain_http = false loc = '" + server->url("/files/") + "'"));
    serve("config", configFile(3, 1, "fetched = 3"));
    serve("config/list", configFile(3, 1, "fetched = 3"));
    test_support::LogCapture log;
    vek::RemoteConfig config(settings(), params);
    for (int i = 0; i < 6; ++i) {
        config.tryFetch();
        now += 5000;
    }
    EXPECT_EQ(server->requests(), 0);
    EXPECT_EQ(config.fetchCount(), 0u);
    EXPECT_EQ(params->getInt("fetched", 0), 0);
    EXPECT_EQ(log.output.count("remote configuration: " + server->url("/files/config/config_1.cfg") +
                               " refused: plain http is refused: remote configurations come over https unless "
                               "allow_plain_http = true"),
              1u)
        << log.text();
    EXPECT_EQ(log.output.count("refused: plain http"), 1u) << log.text();
}

}  // namespace
