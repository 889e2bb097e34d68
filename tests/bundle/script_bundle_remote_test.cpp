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

// Runs loadScripts against a loopback server, with copies of the bundle placed in the data folder,
// on the server or in the working folder. Downloads finish while frames are pumped, so tests that
// expect one wait with frameUntil, whereas a good local copy or a refusal is expected to complete
// inside the call. The server's request counters show whether the network was used, and the main
// script's name shows which bundle was installed. Store, collector and warning are shared state,
// so looped cases reset them before loading.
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
    // Counts first tries and retries together: five failed tries below give 5 here and 4 from
    // bundleRetries, which matches just the addresses carrying a query.
    static int bundleRequests() { return server->count(std::string("/files/") + kBundleName); }
    static int bundleRetries() { return server->count(std::string("/files/") + kBundleName + "?"); }
    // Loads the bundle and frames until its completion ran, and a little
    // after it; how many times it ran (0 when it never did).
    static int loadAndSettle() {
        int completed = 0;
        bundle::ResCollector::instance().loadScripts(kBundleName, [&] { ++completed; });
        // The extra 30 ms of frames let a wrongly repeated completion show up as a count of 2.
        if (frameUntil([&] { return completed > 0; }))
            pump->runFor(std::chrono::milliseconds(30));
        return completed;
    }
    void TearDown() override {
        // The collector is a singleton, so the flag set by the working folder test would otherwise
        // carry over into later tests.
        bundle::ResCollector::instance().setWorldFromWorkingFolder(false);
        RemoteSuite::TearDown();
        base::ScriptSource::setCurrent(nullptr);
    }
};

TEST_F(RemoteBundleTest, AGoodCopyInTheDataFolderNeedsNoDownload) {
    // Nothing is written to the server's folder, so the load can succeed from this copy alone.
    writeHostFile(tree->dataFolder + "/" + kBundleName, scriptBundle().enciphered(kBundleKey));
    int completed = 0;
    bundle::ResCollector::instance().loadScripts(std::string("/") + kBundleName, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), "games/remote/main");
    // Gives a late background request time to reach the server before the counter is read.
    pump->runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(RemoteBundleTest, DownloadsRetryAndStoreTheCopy) {
    scriptBundle().writeFiles(tree->bundles, kBundleName, kBundleKey);
    // A damaged copy is said, deleted and fetched again.
    writeHostFile(tree->dataFolder + "/" + kBundleName, {1, 2, 3});
    // The fault applies to one request: the first download gets 404 and the second the real file,
    // hence 2 requests of which 1 is a retry.
    server->fault(kBundleName, "404", 1);
    int completed = 0;
    test_support::StdoutCapture log;
    bundle::ResCollector::instance().loadScripts(kBundleName, [&] { ++completed; });
    EXPECT_EQ(log.count(std::string("bundle '") + kBundleName +
                        "': the data folder's copy is damaged; it is deleted and fetched again\n"),
              1u)
        << log.text();
    // The damaged copy must not complete the load; completion has to wait for the download, which
    // needs frames.
    EXPECT_EQ(completed, 0);
    ASSERT_TRUE(frameUntil([&] { return completed > 0; }));
    pump->runFor(std::chrono::milliseconds(30));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(bundleRequests(), 2);
    EXPECT_EQ(bundleRetries(), 1);
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), "games/remote/main");
    // The stored copy is the enciphered file as served, not the decoded bundle, so a later start
    // can check it the same way.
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
        // The counters must start from zero here, or the 5 and 4 expected below would add up over
        // the cases.
        server->reset();
        scriptBundle().writeFiles(tree->bundles, kBundleName, kBundleKey);
        // With -1 the fault stays on for all tries, unlike the single 404 above, so the retries
        // run out.
        server->fault(kBundleName, c.kind, -1);
        test_support::StdoutCapture capture;
        EXPECT_EQ(loadAndSettle(), 1) << c.kind;
        EXPECT_EQ(bundleRequests(), 5) << c.kind;
        EXPECT_EQ(bundleRetries(), 4) << c.kind;
        // An HTTP error status gives the internet warning, while a reply that arrives but fails
        // its check gives the data warning.
        EXPECT_EQ(warning(), c.warning) << c.kind;
        uint8_t type = 0;
        std::string text;
        vek::RunState::instance().getWarning(type, text);
        // Compares the whole text, so the address shown must be the plain one, without the retry
        // query.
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
    // Checked before any frame has run: a bad name is turned down inside the call.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(warning(), vek::WT_OTHER);
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(RemoteBundleTest, PlainHttpIsRefusedUnlessAllowed) {
    // Replaces the store with one for the same plain http address but with false as the second
    // argument, the setting under which the load is refused.
    makeCurrentStore(server->url("/files"), false);
    // The bundle is available on the server, so the failure below can only come from the refusal.
    scriptBundle().writeFiles(tree->bundles, kBundleName, kBundleKey);
    int completed = 0;
    test_support::StdoutCapture capture;
    bundle::ResCollector::instance().loadScripts(kBundleName, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(warning(), vek::WT_OTHER);
    pump->runFor(std::chrono::milliseconds(30));
    EXPECT_EQ(server->requests(), 0);
    // A refused load leaves no bundle at all, unlike the local mode failures, which install an
    // empty one; code reading bundle() has to allow for null.
    EXPECT_EQ(bundle::ResCollector::instance().bundle(), nullptr);
}

TEST_F(RemoteBundleTest, HttpsWorksWithTheRightAuthorityOnly) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    LoopbackServer secure(tree->bundles, {certificates.serverCertificate(), certificates.serverKey()});
    ASSERT_TRUE(secure.started());
    scriptBundle().writeFiles(tree->bundles, kBundleName, kBundleKey);
    // The authority is a static setting of HttpRequestTask, shared with other tests, so the old
    // value is kept and put back after the loop.
    const std::string previous = engine::HttpRequestTask::getCertificateAuthority();

    struct Case {
        std::string authority;
        bool succeeds;
    } cases[] = {{certificates.caFile(), true}, {certificates.otherCaFile(), false}};
    for (const Case& c : cases) {
        resetLoaderState();
        // The first case stores its download here; left in place, that copy would satisfy the
        // second case without any connection and hide the certificate check.
        std::filesystem::remove(tree->dataFolder + "/" + kBundleName);
        makeCurrentStore(secure.url("/files"), false);
        engine::HttpRequestTask::setCertificateAuthority(c.authority);
        int completed = 0;
        test_support::StdoutCapture capture;
        bundle::ResCollector::instance().loadScripts(kBundleName, [&] { ++completed; });
        ASSERT_TRUE(frameUntil([&] { return completed > 0; })) << c.authority;
        EXPECT_EQ(vek::RunState::instance().hasWarning(), !c.succeeds) << c.authority;
        // When the certificate is not accepted, no main script is known and the name is empty.
        EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), c.succeeds ? "games/remote/main" : "")
            << c.authority;
    }
    engine::HttpRequestTask::setCertificateAuthority(previous);
}

}  // namespace

namespace {

// The bundle of a configuration read from the working folder (the message
// page): the working folder's when it is there, else the data folder's copy
// first and the base location's after it, as for any bundle; one line says
// which was used.
TEST_F(RemoteBundleTest, AWorkingFolderConfigurationTakesItsBundleFromThereElseAsAnyOther) {
    const std::string inWorkingFolder = tree->root + "/work/" + kBundleName;
    // The flags place the bundle in several places at once, so each case tests precedence: the
    // first has all three copies and must still use the working folder's.
    struct Case {
        const char* name;
        bool inWorkingFolder, inDataFolder, onServer;
        const char* line;
        int requests;
    } cases[] = {
        {"working folder", true, true, true, "read from the working folder, beside its configuration", 0},
        {"data folder's copy", false, true, true, "is not in the working folder: read from the data folder's copy", 0},
        {"download", false, false, true, "is not in the working folder: downloaded from ", 1},
    };
    for (const Case& c : cases) {
        resetLoaderState();
        tree->clear();
        server->reset();
        // Removes the file left by the first case, which would otherwise win in the next two.
        std::filesystem::remove(inWorkingFolder);
        TestBundle bundle = scriptBundle();
        if (c.onServer)
            bundle.writeFiles(tree->bundles, kBundleName, kBundleKey);
        if (c.inDataFolder)
            writeHostFile(tree->dataFolder + "/" + kBundleName, bundle.enciphered(kBundleKey));
        if (c.inWorkingFolder) {
            // The name is changed after the server's and the data folder's copies were written, so
            // "games/here/main" can come from the working folder's file alone.
            bundle.mainScript = "games/here/main";
            writeHostFile(inWorkingFolder, bundle.enciphered(kBundleKey));
        }
        // Set before the load, since it makes the collector look in the working folder first.
        bundle::ResCollector::instance().setWorldFromWorkingFolder(true);
        test_support::StdoutCapture capture;
        ASSERT_EQ(loadAndSettle(), 1) << c.name;
        EXPECT_FALSE(vek::RunState::instance().hasWarning()) << c.name;
        EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(),
                  c.inWorkingFolder ? "games/here/main" : "games/remote/main")
            << c.name;
        EXPECT_EQ(bundleRequests(), c.requests) << c.name;
        const std::string said = std::string("bundle '") + kBundleName + "' " + c.line;
        const std::string log = capture.text();
        EXPECT_NE(log.find(said), std::string::npos) << c.name << ": " << log;
        // First and last match being the same position means the bundle is named in one line of
        // the log; the check above has already ruled out that both are npos.
        EXPECT_EQ(log.find("bundle '" + std::string(kBundleName) + "'"), log.rfind("bundle '" + std::string(kBundleName) + "'"))
            << c.name << ": " << log;
        // The items come from where the bundle came from.
        EXPECT_EQ(bundle::ResCollector::instance().isLocalMode(), c.inWorkingFolder) << c.name;
    }
    std::filesystem::remove(inWorkingFolder);
}

}  // namespace
