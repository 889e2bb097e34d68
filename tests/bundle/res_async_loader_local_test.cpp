// The loader in local mode (one file thread over the base location): order
// of fetching, delivery with dependencies and its per-frame budget, progress
// figures, completions, and what a missing or damaged file does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <filesystem>
#include <thread>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "loader_environment.h"
#include "tests/support/stdout_capture.h"

using namespace loader_test;

namespace {

// Fixture for loading from local files. A test first calls provide, then may damage a file or add
// requests, then calls start, and pumps until its condition holds. Lookups through item work only
// for a bundle that provide has installed.
class LocalLoaderTest : public LocalSuite {
protected:
    // Writes the item files and installs the bundle.
    void provide(const TestBundle& bundle) {
        // The files are on disk before the bundle is installed, so a test that removes or rewrites
        // one must do it after provide and before start.
        bundle.writeFiles(tree.bundles, kBundleName, kBundleKey);
        installBundle(bundle);
    }
    // Looks the name up afresh on each call, so after a second provide it gives the record of the
    // newly installed bundle.
    static std::shared_ptr<bundle::CompiledResInfoItem> item(const std::string& name) {
        return bundle::ResCollector::instance().findBinary(name);
    }
    // Frames until the condition holds (the limit only stops a broken test);
    // without delivery when `deliver` is false.
    static bool pumpUntil(const std::function<bool()>& condition, bool deliver = true) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The condition is tested before the deadline and before any delivery, so one that already
        // holds returns true without running a frame.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // With delivery off, fetched items pile up in the loader, which lets a test wait on
            // finishedCount before the first pump.
            if (deliver)
                bundle::ResAsyncLoader::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(LocalLoaderTest, FetchesBlockByBlockFewerNamesFirst) {
    TestBundle bundle;
    auto add = [&](const char* name, int8_t block, std::vector<std::string> names) {
        // The hash is the item's position plus 100, so the six items get 100 to 105 and no two
        // share a cache file name.
        bundle.items.push_back(TestItem{.name = name, .nameHash = bundle.items.size() + 100, .content = name, .block = block, .names = names});
    };
    // The items are added out of the expected order, so the order seen later cannot simply be that
    // of insertion.
    add("b1-two", 1, {"x", "y"});
    add("b0-one", 0, {"x"});
    add("b1-none", 1, {});
    add("b0-none", 0, {});
    add("b2-asked", 2, {});
    add("b2-idle", 2, {});
    provide(bundle);

    // The completions record the order of delivery. The request also matters for b2-asked: a block
    // 2 item is fetched only when it has been asked for, and b2-idle gets no request for that
    // reason.
    std::vector<std::string> order;
    for (const char* name : {"b1-two", "b0-one", "b1-none", "b0-none", "b2-asked"})
        bundle::ResAsyncLoader::requestItem(
            item(name), [&order, name](std::shared_ptr<bundle::CompiledResInfoItem>) { order.push_back(name); });
    std::atomic<int> done{0};
    bundle::ResAsyncLoader::start([&] { ++done; });

    ASSERT_TRUE(pumpUntil([] { return bundle::ResAsyncLoader::isBlockLoaded(-1); }));
    // Lower blocks come first, and within a block the item with fewer names: block 0 gives 0 then
    // 1 names, block 1 gives 0 then 2.
    EXPECT_EQ(order, (std::vector<std::string>{"b0-none", "b0-one", "b1-none", "b1-two", "b2-asked"}));
    EXPECT_FALSE(item("b2-idle")->loaded);
    // The start's callback is waited for separately, since delivery of the last item does not show
    // that it has run.
    ASSERT_TRUE(pumpUntil([&] { return done.load() == 1; }));

    int32_t files, size, loadedFiles, loadedSize, start;
    bool ready = false;
    ASSERT_TRUE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
    // Six items are in the bundle, but b2-idle is not part of this start and so is not counted.
    EXPECT_EQ(files, 5);
    EXPECT_EQ(loadedFiles, 5);
    EXPECT_EQ(size, loadedSize);
    EXPECT_TRUE(ready);
    auto* record = dynamic_cast<bundle::CachedFileInfoBinary*>(item("b1-two")->info.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->data.begin(), record->data.end()), "b1-two");
}

TEST_F(LocalLoaderTest, ProgressAndBlockQueries) {
    int32_t files = -1, size = -1, loadedFiles = -1, loadedSize = -1, start = -1;
    bool ready = false;
    EXPECT_FALSE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
    // With no loader there is nothing to wait for, so every index, -1 for all blocks included,
    // reads as loaded.
    for (const int index : {-1, 0, 1, 2, 3})
        EXPECT_TRUE(bundle::ResAsyncLoader::isBlockLoaded(index)) << index;

    TestBundle bundle = numberedBundle(4);
    bundle.items[0].block = 0;
    provide(bundle);
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
    EXPECT_EQ(files, 4);
    // No pump has run since the start, so this zero relies on files being counted when delivered,
    // not when the file thread has read them.
    EXPECT_EQ(loadedFiles, 0);
    EXPECT_FALSE(ready);
    EXPECT_FALSE(bundle::ResAsyncLoader::isBlockLoaded(-1));
    // A block with nothing left to fetch reads as loaded at once, even while -1 is still false.
    EXPECT_TRUE(bundle::ResAsyncLoader::isBlockLoaded(2));
    EXPECT_TRUE(bundle::ResAsyncLoader::isBlockLoaded(3));

    ASSERT_TRUE(pumpUntil([] { return bundle::ResAsyncLoader::isBlockLoaded(-1); }));
    EXPECT_TRUE(bundle::ResAsyncLoader::isBlockLoaded(0));
    EXPECT_TRUE(bundle::ResAsyncLoader::isBlockLoaded(1));
    ASSERT_TRUE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
    EXPECT_TRUE(ready);
    EXPECT_EQ(loadedSize, size);

    // After a reset there is no current loader, and getProgress returns false as it did before the
    // first start.
    bundle::ResAsyncLoader::reset();
    EXPECT_FALSE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
}

TEST_F(LocalLoaderTest, AMissingFileIsReportedAndThatItemAloneIsLeftOut) {
    TestBundle bundle = numberedBundle(3);
    provide(bundle);
    std::filesystem::remove(tree.bundles + "/" + bundle.items[1].cacheName());
    std::atomic<int> done{0};
    test_support::StdoutCapture capture;
    bundle::ResAsyncLoader::start([&] { ++done; });
    ASSERT_TRUE(pumpUntil([&] { return done.load() == 1 && bundle::ResAsyncLoader::isBlockLoaded(-1); }));
    // The refused file counts as done too: 3 files loaded with 1 refused means that 2 items
    // arrived.
    EXPECT_EQ(bundle::ResCollector::instance().loader->loadedFiles, 3);
    EXPECT_EQ(bundle::ResCollector::instance().loader->refusedFiles, 1);
    // This waits for the loader's threads to end, so what they print is in the capture before it
    // is read. The counters above are read first, while the loader is still there.
    bundle::ResAsyncLoader::releaseAll();
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    EXPECT_NE(capture.text().find("item load error: 'bundles/" + bundle.items[1].cacheName() +
                                  "' cannot be read"),
              std::string::npos)
        << capture.text();
    EXPECT_TRUE(item("item0")->loaded && item("item2")->loaded);
    EXPECT_TRUE(item("item1")->refused);
}

TEST_F(LocalLoaderTest, AFileOfTheWrongSizeIsReportedAsError2) {
    TestBundle bundle = numberedBundle(1);
    provide(bundle);
    // The content stays intact and only the length is off by one. If the bundle says 40 bytes, the
    // line must report 41 against 40.
    std::vector<uint8_t> longer = bundle.items[0].cacheFile();
    longer.push_back(0);
    writeHostFile(tree.bundles + "/" + bundle.items[0].cacheName(), longer);
    std::atomic<int> done{0};
    test_support::StdoutCapture capture;
    bundle::ResAsyncLoader::start([&] { ++done; });
    ASSERT_TRUE(pumpUntil([&] { return done.load() == 1 && bundle::ResAsyncLoader::isBlockLoaded(-1); }));
    bundle::ResAsyncLoader::releaseAll();
    EXPECT_NE(capture.text().find("item load error 2: 'bundles/" + bundle.items[0].cacheName() +
                                  "' holds " + std::to_string(longer.size()) + " bytes where the bundle says " +
                                  std::to_string(longer.size() - 1)),
              std::string::npos)
        << capture.text();
    EXPECT_FALSE(vek::RunState::instance().hasWarning());
    EXPECT_FALSE(item("item0")->loaded);
    EXPECT_TRUE(item("item0")->refused);
}

TEST_F(LocalLoaderTest, APendingWarningEndsTheStartAtOnce) {
    provide(numberedBundle(3));
    vek::RunState::instance().setWarning(vek::WT_INTERNET, "");
    int done = 0;
    bundle::ResAsyncLoader::start([&] { ++done; });
    // Checked without any pump or wait: the callback has to run inside start itself, which is why
    // a plain int is enough here.
    EXPECT_EQ(done, 1);
    int32_t files, size, loadedFiles, loadedSize, start;
    bool ready = false;
    ASSERT_TRUE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
    // Ready means that loading has ended, not that the items came: here it is true with 0 of 3
    // files loaded.
    EXPECT_TRUE(ready);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(loadedFiles, 0);
    bundle::ResAsyncLoader::pump();
    EXPECT_FALSE(item("item0")->loaded);
}

TEST_F(LocalLoaderTest, RequestsCompleteAtOnceOrEachWaitsForTheItem) {
    provide(numberedBundle(2));
    std::vector<std::string> calls;
    bundle::ResAsyncLoader::requestItem(item("item0"), [&](auto) { calls.push_back("first"); });
    // A second request for the same item does not replace the first; both completions are kept and
    // run in the order of the requests.
    bundle::ResAsyncLoader::requestItem(item("item0"), [&](auto) { calls.push_back("second"); });
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(pumpUntil([] { return bundle::ResAsyncLoader::isBlockLoaded(-1); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // A delivered item completes before the request returns.
    bundle::ResAsyncLoader::requestItem(item("item0"), [&](auto) { calls.push_back("delivered"); });
    // No pump runs between the request and this check, so the completion must have been called
    // from within requestItem.
    EXPECT_EQ(calls.back(), "delivered");

    // While a shown warning waits, requests complete at once, unloaded.
    provide(numberedBundle(2));
    vek::RunState::instance().setWarning(vek::WT_RX_DATA, "");
    vek::RunState::instance().setWarningShown(true);
    bool called = false;
    // The flag becomes true only if the completion ran and the item was still unloaded; the fresh
    // bundle above ensures that item1 has not been delivered before.
    bundle::ResAsyncLoader::requestItem(item("item1"), [&](auto delivered) { called = !delivered->loaded; });
    EXPECT_TRUE(called);
}

TEST_F(LocalLoaderTest, AFailingConsumerLeavesTheOthersTheirItem) {
    provide(numberedBundle(1));
    std::vector<std::string> calls;
    bundle::ResAsyncLoader::requestItem(item("item0"), [&](auto) {
        calls.push_back("throws");
        throw std::runtime_error("consumer failed");
    });
    bundle::ResAsyncLoader::requestItem(item("item0"), [&](auto) { calls.push_back("after"); });
    bundle::ResAsyncLoader::start([] {});
    std::string failure;
    // The condition pumps by itself, with the helper's delivery off, because an exception from the
    // helper's own pump would leave the loop and end the test. Caught here, it lets later frames
    // go on to the remaining consumer.
    ASSERT_TRUE(pumpUntil([&] {
        try {
            bundle::ResAsyncLoader::pump();
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        return bundle::ResAsyncLoader::isBlockLoaded(-1);
    }, false));
    EXPECT_EQ(calls, (std::vector<std::string>{"throws", "after"}));
    EXPECT_EQ(failure, "consumer failed");
}

TEST_F(LocalLoaderTest, AnItemWaitsForItsDependencies) {
    TestBundle bundle;
    bundle.items = {TestItem{.name = "font", .nameHash = 1, .content = "font", .block = 0, .names = {"page"}},
                    TestItem{.name = "page", .nameHash = 2, .content = "page", .block = 2}};
    provide(bundle);
    // The dependency is set by hand on the installed records, so it has to follow provide. It is
    // what holds the font back.
    item("font")->dependencies.push_back(item("page"));
    std::vector<std::string> order;
    bundle::ResAsyncLoader::requestItem(item("font"), [&](auto) { order.push_back("font"); });
    bundle::ResAsyncLoader::start([] {});
    // The page is in block 2 without a request: the font is fetched but waits.
    ASSERT_TRUE(pumpUntil([] { return bundle::ResCollector::instance().loader->finishedCount() == 1; }, false));
    // Several frames show that the font stays held on each attempt, not just on the first.
    for (int i = 0; i < 5; ++i)
        bundle::ResAsyncLoader::pump();
    EXPECT_TRUE(order.empty());
    // Waiting items leave the back-pressure budget.
    EXPECT_EQ(bundle::ResCollector::instance().loader->bytesWaiting(), 0u);

    bundle::ResAsyncLoader::requestItem(item("page"), [&](auto) { order.push_back("page"); });
    // The first start left the page out, as nobody had asked for it. The request above brings it
    // into this one, and its delivery then frees the font.
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"page", "font"}));
}

TEST_F(LocalLoaderTest, DeliveredItemsAreNotFetchedAgainByALaterStart) {
    provide(numberedBundle(3));
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(pumpUntil([] { return bundle::ResAsyncLoader::isBlockLoaded(-1); }));
    bundle::ResAsyncLoader::start([] {});
    int32_t files, size, loadedFiles, loadedSize, start;
    bool ready = false;
    ASSERT_TRUE(bundle::ResAsyncLoader::getProgress(files, size, loadedFiles, loadedSize, start, ready));
    // A start counts only items not yet delivered, so its totals are those of the remaining work,
    // here none.
    EXPECT_EQ(files, 0);
    EXPECT_EQ(size, 0);
}

TEST_F(LocalLoaderTest, OneFrameDeliversWithinItsBudget) {
    provide(numberedBundle(20));
    int delivered = 0;
    for (int i = 0; i < 20; ++i)
        bundle::ResAsyncLoader::requestItem(item("item" + std::to_string(i)), [&](auto) {
            // Each consumer takes at least 20 ms, which makes the time spent in a frame large
            // enough to reach the budget.
            ++delivered;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    bundle::ResAsyncLoader::start([] {});
    // All 20 items must be ready before the measured frame, or it could end for lack of items
    // instead of time. This needs a waiting limit that lets 20 undelivered items pile up.
    ASSERT_TRUE(pumpUntil([] { return bundle::ResCollector::instance().loader->finishedCount() == 20; }, false));
    delivered = 0;
    bundle::ResAsyncLoader::pump();
    // At least one item, and none started after the 50 ms were spent.
    EXPECT_GE(delivered, 1);
    // Items start at about 0, 20 and 40 ms; a fourth would start at 60 ms, past the 50. Sleeps may
    // run longer, so only one item is certain.
    EXPECT_LE(delivered, 3);
    ASSERT_TRUE(pumpUntil([&] { return bundle::ResAsyncLoader::isBlockLoaded(-1); }));
}

TEST_F(LocalLoaderTest, AnItemWithoutARecordIsStillMarkedLoaded) {
    TestBundle bundle;
    // Kind 0 gives the item no record, yet its consumer must still be called, or it would wait
    // forever.
    bundle.items = {TestItem{.name = "raw", .nameHash = 5, .content = "raw", .kind = 0}};
    provide(bundle);
    bool completed = false;
    bundle::ResAsyncLoader::requestItem(item("raw"), [&](auto) { completed = true; });
    test_support::StdoutCapture capture;
    bundle::ResAsyncLoader::start([] {});
    ASSERT_TRUE(pumpUntil([&] { return completed; }));
    bundle::ResAsyncLoader::releaseAll();
    EXPECT_TRUE(item("raw")->loaded);
    // Being marked loaded does not hide the problem: the log still carries an error line for the
    // item.
    EXPECT_NE(capture.text().find("item load error"), std::string::npos);
}

}  // namespace
