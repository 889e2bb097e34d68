// The loader in remote mode against a loopback server with injected faults:
// requests per item, the cache, retries with the no-cache query, the
// warnings when retries run out, back-pressure, and stopping a loader.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "bundle/cache_writer.h"
#include "bundle/res_collector.h"
#include "bundle/res_collector_prop.h"
#include "bundle/run_state.h"
#include "engine/http/http_worker.h"
#include "remote_suite.h"
#include "tests/support/stdout_capture.h"
#include "tools/bundle_writer/bundle_content.h"

using namespace loader_test;

namespace {

class RemoteLoaderTest : public RemoteSuite {
protected:
    void provide(const TestBundle& bundle) {
        bundle.writeFiles(tree->bundles, kBundleName, kBundleKey);
        installBundle(bundle);
    }
    static std::shared_ptr<bundle::CompiledResInfoItem> item(const TestItem& source) {
        return bundle::ResCollector::instance().findBinary(source.name);
    }
    static bool allDelivered() { return bundle::ResAsyncLoader::isBlockLoaded(-1); }
    static uint8_t warning() {
        uint8_t type = 0;
        std::string text;
        vek::RunState::instance().getWarning(type, text);
        return type;
    }
    static std::string warningText() {
        uint8_t type = 0;
        std::string text;
        vek::RunState::instance().getWarning(type, text);
        return text;
    }
};

TEST_F(RemoteLoaderTest, DownloadsEachItemOnceAndLaterStartsReadTheCache) {
    const TestBundle bundle = numberedBundle(12, 3000);
    provide(bundle);
    std::atomic<int> done{0};
    bundle::ResAsyncLoader::start([&] { ++done; });
    ASSERT_TRUE(frameUntil([&] { return allDelivered() && done == 1; }));
    for (const TestItem& i : bundle.items) {
        EXPECT_EQ(requestsOf(i), 1) << i.name;
        EXPECT_EQ(retriesOf(i), 0) << i.name;
    }
    bundle::ThreadFileWrite::instance().flush();
    for (const TestItem& i : bundle.items)
        EXPECT_EQ(readHostFile(tree->dataFolder + "/" + i.cacheName()), i.cacheFile()) << i.name;

    // The next run finds every file in the cache.
    resetLoaderState();
    server->reset();
    installBundle(bundle);
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(frameUntil(allDelivered));
    EXPECT_EQ(server->requests(), 0);
    auto* record = dynamic_cast<bundle::CachedFileInfoBinary*>(item(bundle.items[3])->info.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->data.begin(), record->data.end()), bundle.items[3].content);
}

// A picture no consumer has asked for at the start is downloaded and
// cached, counted, and not decoded; asked for later, it is read from the
// cache and decoded on a loader thread, with no second download. One asked
// for before the start is decoded as it arrives.
TEST_F(RemoteLoaderTest, APictureNotAskedForIsCachedAndDecodedOnlyOnceAskedFor) {
    TestBundle pictures;
    for (const auto& [name, hash] : {std::pair{"art/asked.tga", 0x801}, std::pair{"art/later.tga", 0x802}}) {
        TestItem item{.name = std::string(name) + "?1010?1?0?", .nameHash = uint64_t(hash),
                      .content = bundle_writer::tgaSolid(6, 3, 0x204080FF), .kind = bundle::kResKindImage};
        item.width = 6;
        item.height = 3;
        pictures.items.push_back(item);
    }
    provide(pictures);
    const auto recordOf = [](const TestItem& source) {
        const auto found = bundle::ResCollector::instance().findImage(
            source.name.substr(0, source.name.find('?')), bundle::ResCollectorProp());
        return std::make_pair(found, std::dynamic_pointer_cast<bundle::CachedFileInfoImage>(found->info));
    };
    const auto [asked, askedRecord] = recordOf(pictures.items[0]);
    int arrived = 0;
    bundle::ResAsyncLoader::requestItem(asked, [&](std::shared_ptr<bundle::CompiledResInfoItem>) { ++arrived; });
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(frameUntil(allDelivered));
    EXPECT_EQ(arrived, 1);
    ASSERT_TRUE(askedRecord && askedRecord->image);
    EXPECT_EQ(askedRecord->image->getWidth(), 6);

    // Found by its file, without a script's name: the start never decoded it.
    const std::shared_ptr<bundle::CompiledResInfoItem> later =
        bundle::CompiledScripts::findRes(bundle::ResCollector::instance().bundle().get(), pictures.items[1].name);
    const auto laterRecord = std::dynamic_pointer_cast<bundle::CachedFileInfoImage>(later->info);
    ASSERT_TRUE(laterRecord);
    EXPECT_TRUE(later->loaded);
    EXPECT_FALSE(laterRecord->image);
    bundle::ThreadFileWrite::instance().flush();
    EXPECT_EQ(readHostFile(tree->dataFolder + "/" + pictures.items[1].cacheName()), pictures.items[1].cacheFile());
    EXPECT_EQ(requestsOf(pictures.items[1]), 1);

    // Asked for now, as a script's picture asks: read from the cache.
    ASSERT_TRUE(bundle::ResAsyncLoader::fetchAgain({later}));
    ASSERT_TRUE(frameUntil(allDelivered));
    ASSERT_TRUE(laterRecord->image);
    EXPECT_EQ(laterRecord->image->getWidth(), 6);
    EXPECT_EQ(requestsOf(pictures.items[1]), 1);
}

TEST_F(RemoteLoaderTest, ABadCacheFileIsDeletedAndDownloaded) {
    const TestBundle bundle = numberedBundle(3);
    provide(bundle);
    std::vector<uint8_t> shorter = bundle.items[0].cacheFile();
    shorter.pop_back();
    writeHostFile(tree->dataFolder + "/" + bundle.items[0].cacheName(), shorter);
    std::vector<uint8_t> damaged = bundle.items[1].cacheFile();
    damaged[0] ^= 1;
    writeHostFile(tree->dataFolder + "/" + bundle.items[1].cacheName(), damaged);
    writeHostFile(tree->dataFolder + "/" + bundle.items[2].cacheName(), bundle.items[2].cacheFile());

    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(frameUntil(allDelivered));
    EXPECT_EQ(requestsOf(bundle.items[0]), 1);
    EXPECT_EQ(requestsOf(bundle.items[1]), 1);
    EXPECT_EQ(requestsOf(bundle.items[2]), 0);
    bundle::ThreadFileWrite::instance().flush();
    EXPECT_EQ(readHostFile(tree->dataFolder + "/" + bundle.items[0].cacheName()), bundle.items[0].cacheFile());
}

TEST_F(RemoteLoaderTest, EachFaultIsRetriedWithTheNoCacheQuery) {
    const char* kinds[] = {"404", "500", "short", "wrong", "bad", "reset", "empty"};
    TestBundle bundle = numberedBundle(static_cast<int>(std::size(kinds)), 500);
    provide(bundle);
    for (size_t k = 0; k < std::size(kinds); ++k)
        server->fault(bundle.items[k].cacheName(), kinds[k], 2);
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(frameUntil(allDelivered));
    for (size_t k = 0; k < std::size(kinds); ++k) {
        EXPECT_TRUE(item(bundle.items[k])->loaded) << kinds[k];
        if (std::string(kinds[k]) == "reset") {
            // The transfer layer itself tries a reused connection that died
            // once more on a fresh one, so a reset may use up both faults in
            // one try.
            EXPECT_GE(requestsOf(bundle.items[k]), 3) << kinds[k];
            continue;
        }
        EXPECT_EQ(requestsOf(bundle.items[k]), 3) << kinds[k];
        EXPECT_EQ(retriesOf(bundle.items[k]), 2) << kinds[k];
    }
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    // A bad download of the right size was queued for the cache, but the good
    // retry is what stays there.
    bundle::ThreadFileWrite::instance().flush();
    for (const TestItem& i : bundle.items)
        EXPECT_EQ(readHostFile(tree->dataFolder + "/" + i.cacheName()), i.cacheFile()) << i.name;
}

TEST_F(RemoteLoaderTest, FourFailedDownloadsRaiseTheWarningAndStopLoading) {
    struct Case {
        const char* kind;
        uint8_t warning;
        const char* cause;  // what the warning's text says after the item
    } cases[] = {{"500", vek::WT_INTERNET, " is not downloaded: HTTP status 500"},
                 {"reset", vek::WT_INTERNET, " is not downloaded: "},
                 {"bad", vek::WT_RX_DATA, " is not downloaded: it does not check"},
                 {"wrong", vek::WT_RX_DATA, " is not downloaded: it does not check: "}};
    for (const Case& c : cases) {
        resetLoaderState();
        tree->clear();
        server->reset();
        // One thread: the failing item is taken first, so what follows its
        // last failure shows whether the queue was emptied.
        bundle::ResAsyncLoader::limits().networkThreads = 1;
        TestBundle bundle = numberedBundle(10);
        bundle.items[0].block = 0;
        provide(bundle);
        server->fault(bundle.items[0].cacheName(), c.kind, -1);
        std::atomic<int> done{0};
        bundle::ResAsyncLoader::start([&] { ++done; });
        ASSERT_TRUE(frameUntil([&] { return done.load() == 1; })) << c.kind;
        // A reset may be tried twice by the transfer layer (see above).
        const int perTry = std::string(c.kind) == "reset" ? 2 : 1;
        EXPECT_GE(requestsOf(bundle.items[0]), 4) << c.kind;
        EXPECT_LE(requestsOf(bundle.items[0]), 4 * perTry) << c.kind;
        EXPECT_GE(retriesOf(bundle.items[0]), 3) << c.kind;
        EXPECT_EQ(warning(), c.warning) << c.kind;
        // The item named, and why, as a bundle that does not come is.
        const std::string text = warningText();
        EXPECT_EQ(text.rfind("the item ", 0), 0u) << text;
        EXPECT_NE(text.find(bundle.items[0].cacheName() + c.cause), std::string::npos) << text;
        if (std::string(c.kind) == "wrong") {
            const std::string sizes = std::to_string(bundle.items[0].cacheFile().size() + 1) +
                                      " bytes where the bundle says " +
                                      std::to_string(bundle.items[0].cacheFile().size());
            EXPECT_NE(text.find(sizes), std::string::npos) << text;
        }
        EXPECT_FALSE(bundle::ResAsyncLoader::isBlockLoaded(0)) << c.kind;
        EXPECT_EQ(server->requests(), requestsOf(bundle.items[0])) << c.kind;
        pump->runFor(std::chrono::milliseconds(50));
        EXPECT_EQ(done.load(), 1) << c.kind;
    }
}

TEST_F(RemoteLoaderTest, BackPressureHoldsTheThreadsUntilDelivery) {
    bundle::ResAsyncLoader::limits().maxWaitingItems = 2;
    bundle::ResAsyncLoader::limits().networkThreads = 2;
    const TestBundle bundle = numberedBundle(30);
    provide(bundle);
    bundle::ResAsyncLoader::start([] {});
    // Without delivery the fetched items pile up only to the limit.
    ASSERT_TRUE(pump->runUntil([] { return bundle::ResCollector::instance().loader->finishedCount() >= 3; }));
    pump->runFor(std::chrono::milliseconds(300));
    EXPECT_LE(bundle::ResCollector::instance().loader->finishedCount(), 2u + 2u);
    EXPECT_LT(server->requests(), 30);
    ASSERT_TRUE(frameUntil(allDelivered));
    EXPECT_EQ(server->requests(), 30);
}

TEST_F(RemoteLoaderTest, TheByteBudgetHoldsTheThreadsToo) {
    bundle::ResAsyncLoader::limits().maxWaitingBytes = 1000;
    bundle::ResAsyncLoader::limits().networkThreads = 1;
    const TestBundle bundle = numberedBundle(10, 600);
    provide(bundle);
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(pump->runUntil([] { return bundle::ResCollector::instance().loader->bytesWaiting() > 1000; }));
    pump->runFor(std::chrono::milliseconds(200));
    EXPECT_LE(bundle::ResCollector::instance().loader->finishedCount(), 2u);
    ASSERT_TRUE(frameUntil(allDelivered));
}

TEST_F(RemoteLoaderTest, AResetStopsAStalledLoaderAndReleaseWaitsForIt) {
    TestBundle bundle = numberedBundle(4);
    provide(bundle);
    for (const TestItem& i : bundle.items)
        server->fault(i.cacheName(), "stall", -1);
    std::atomic<int> done{0};
    bundle::ResAsyncLoader::start([&] { ++done; });
    ASSERT_TRUE(pump->runUntil([&] { return server->requests() == 4; }));
    std::weak_ptr<bundle::ResAsyncLoader> stalled = bundle::ResCollector::instance().loader;
    bundle::ResAsyncLoader::reset();
    EXPECT_FALSE(stalled.expired());  // its threads still wind down
    bundle::ResAsyncLoader::releaseAll();
    EXPECT_TRUE(stalled.expired());
    EXPECT_EQ(done.load(), 1);
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    EXPECT_EQ(server->requests(), 4);
}

// The host's stop step tells the loaders first and the HTTP worker right
// after: the loaders' cancels must reach the worker before its quit, or a
// thread would wait out its grace for a transfer the worker abandoned.
TEST_F(RemoteLoaderTest, ACancelRightBeforeTheHttpWorkersStopEndsEveryStalledTransfer) {
    constexpr int kLongGraceMs = 120000;
    bundle::ResAsyncLoader::limits().stopGraceMs = kLongGraceMs;
    TestBundle bundle = numberedBundle(4);
    provide(bundle);
    for (const TestItem& i : bundle.items)
        server->fault(i.cacheName(), "stall", -1);
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(pump->runUntil([&] { return server->requests() == 4; }));

    const auto began = std::chrono::steady_clock::now();
    bundle::ResAsyncLoader::cancelAll();
    engine::http_worker::requestStop();
    bundle::ResAsyncLoader::releaseAll();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(kLongGraceMs / 2));
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    // The next tests' worker; the start joins the stopped one.
    engine::HttpRequestTask::init();
}

TEST_F(RemoteLoaderTest, ARestartStopsTheFormerLoaderAndKeepsWhatWasDelivered) {
    TestBundle bundle = numberedBundle(6);
    provide(bundle);
    server->fault(bundle.items[5].cacheName(), "stall", 1);
    bundle::ResAsyncLoader::start([] {});
    // The restart comes once the former loader's request of the last item has
    // reached the server and stalls there: a restart before it would send the
    // new loader's request first, and that one would meet the stall.
    ASSERT_TRUE(frameUntil([&] {
        int loaded = 0;
        for (const TestItem& i : bundle.items)
            loaded += item(i)->loaded ? 1 : 0;
        return loaded == 5 && requestsOf(bundle.items[5]) == 1;
    }));
    bundle::ResAsyncLoader::start([] {});
    int32_t files, size, loadedFiles, loadedSize, start;
    bool ready = false;
    ASSERT_TRUE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
    EXPECT_EQ(files, 1);
    ASSERT_TRUE(frameUntil(allDelivered));
    EXPECT_EQ(requestsOf(bundle.items[5]), 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(requestsOf(bundle.items[static_cast<size_t>(i)]), 1);
}

TEST_F(RemoteLoaderTest, SimpleItemsAreDeliveredBeforeCompositeOnes) {
    TestBundle bundle;
    bundle.items = {TestItem{.name = "font", .nameHash = 1, .content = "f", .names = {"page"}},
                    TestItem{.name = "plain", .nameHash = 2, .content = "p"}};
    provide(bundle);
    bundle::ResAsyncLoader::limits().networkThreads = 1;
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(pump->runUntil([] { return bundle::ResCollector::instance().loader->finishedCount() == 2; }));
    std::vector<std::string> order;
    for (const char* name : {"font", "plain"})
        bundle::ResAsyncLoader::requestItem(bundle::ResCollector::instance().findBinary(name),
                                            [&order, name](auto) { order.push_back(name); });
    bundle::ResAsyncLoader::pump();
    EXPECT_EQ(order, (std::vector<std::string>{"plain", "font"}));
}

}  // namespace
