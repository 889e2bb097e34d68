// Installing the compiled bundle in local mode: read at once from the base
// location; a missing, damaged or badly named bundle completes the load with
// a warning instead of leaving the host waiting.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/script_source.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "loader_environment.h"
#include "tests/support/stdout_capture.h"

using namespace loader_test;

namespace {

// Runs ResCollector::loadScripts against bundle files written to the test's own tree and checks
// the outcome as soon as the call returns, with no frames run. Each load reports through a
// callback that counts completions, while its results are read back from shared singletons: the
// collector, RunState and the current ScriptSource. Since that state outlives a single load,
// teardown clears the script source and the table-driven test resets the loader before each case.
class LocalBundleTest : public LocalSuite {
protected:
    void TearDown() override {
        LocalSuite::TearDown();
        base::ScriptSource::setCurrent(nullptr);
    }
    // Yields 0 when getWarning leaves the type untouched; the warning's text is dropped.
    static uint8_t warning() {
        uint8_t type = 0;
        std::string text;
        vek::RunState::instance().getWarning(type, text);
        return type;
    }
};

TestBundle scriptBundle() {
    TestBundle bundle;
    bundle.mainScript = "games/slot/main";
    bundle.scripts = {{"/system/main.lua", "return function() end"}};
    bundle.items = {TestItem{.name = "img", .nameHash = 1, .content = "x"}};
    return bundle;
}

TEST_F(LocalBundleTest, ReadsTheBundleAndCompletesAtOnce) {
    scriptBundle().writeFiles(tree.bundles, kBundleName, kBundleKey);
    int completed = 0;
    // The file was written without the leading slash, so this also checks that a name with one
    // finds the same file.
    bundle::ResCollector::instance().loadScripts(std::string("/") + kBundleName, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), "games/slot/main");
    EXPECT_TRUE(bundle::ResCollector::instance().isFlatCache());
    // The collector is now what script worlds read from.
    std::string text;
    auto source = base::ScriptSource::current();
    // The lock is held to the end of the test, covering both the lookup and the flag read from the
    // source.
    std::lock_guard<std::mutex> lock(source->scriptMutex());
    EXPECT_TRUE(source->findScript("/system/main.lua", text));
    EXPECT_EQ(text, "return function() end");
    EXPECT_TRUE(source->isFlatCache());
}

TEST_F(LocalBundleTest, TroubleInstallsAnEmptyBundleWithAWarning) {
    struct Case {
        const char* what;
        std::string name;
        std::function<void()> prepare;
        uint8_t warning;
    } cases[] = {
        {"missing", kBundleName, [] {}, vek::WT_RX_DATA},
        {"damaged", kBundleName,
         [&] {
             std::vector<uint8_t> bytes = scriptBundle().enciphered(kBundleKey);
             // Flipping one bit in the middle keeps the length unchanged, so the damage has to be
             // noticed from the content.
             bytes[bytes.size() / 2] ^= 0x40;
             writeHostFile(tree.bundles + "/" + kBundleName, bytes);
         },
         vek::WT_RX_DATA},
        {"wrong key", kBundleName,
         [&] { writeHostFile(tree.bundles + "/" + kBundleName, scriptBundle().enciphered(kBundleKey + 1)); },
         vek::WT_RX_DATA},
        {"bad name", "zz-not-hex", [&] { writeHostFile(tree.bundles + "/zz-not-hex", scriptBundle().enciphered(0)); },
         vek::WT_OTHER},
    };
    for (Case& c : cases) {
        resetLoaderState();
        tree.clear();
        c.prepare();
        test_support::StdoutCapture capture;
        int completed = 0;
        bundle::ResCollector::instance().loadScripts(c.name, [&] { ++completed; });
        EXPECT_EQ(completed, 1) << c.what;
        EXPECT_EQ(warning(), c.warning) << c.what;
        // Stops here on null, because the next line dereferences the bundle.
        ASSERT_NE(bundle::ResCollector::instance().bundle(), nullptr) << c.what;
        EXPECT_TRUE(bundle::ResCollector::instance().bundle()->scripts.empty()) << c.what;
        if (std::string(c.what) == "missing")
            EXPECT_NE(capture.text().find("can't read file"), std::string::npos);
    }
}

TEST_F(LocalBundleTest, EveryReadReplacesTheBundle) {
    scriptBundle().writeFiles(tree.bundles, kBundleName, kBundleKey);
    bundle::ResCollector::instance().loadScripts(kBundleName, [] {});
    // A weak pointer does not keep the bundle alive, so its expiry below shows that the second
    // load released the old one and that the held item does not own it.
    const std::weak_ptr<bundle::CompiledScripts> first = bundle::ResCollector::instance().bundle();
    auto held = bundle::ResCollector::instance().findBinary("img");
    bundle::ResCollector::instance().loadScripts(kBundleName, [] {});
    EXPECT_TRUE(first.expired());
    // Items of the old bundle live on while someone holds them.
    EXPECT_EQ(held->nameHash, 1u);
    // The old item is still held, so its address cannot have been reused and differing pointers do
    // mean a new object.
    EXPECT_NE(bundle::ResCollector::instance().findBinary("img"), held);
}

}  // namespace
