// oxy.loader with a bundle: what start queues and the progress record the
// scripts read, with its rounding and capping.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "tests/bundle/loader_environment.h"
#include "tests/support/lua_script_test.h"

using namespace loader_test;

namespace {

// Gives each test a scratch tree and a world rooted in it. The loader state is process-wide, so it
// is reset both before and after.
class LoaderLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetLoaderState();
        makeCurrentStore("local:bundles");
        world = luaUnit::testing::makeHeadlessWorld(tree.root);
    }
    void TearDown() override {
        world.reset();
        resetLoaderState();
        base::VekParams::setCurrent(nullptr);
    }
    void run(const std::string& chunk) {
        world->runString(chunk);
        // Drops whatever the chunk returned, so the next one starts on an empty stack.
        lua_settop(world->state(), 0);
    }

    // Declared before the world and so destroyed after it: the folder outlasts the world that
    // reads from it.
    ScratchTree tree;
    std::shared_ptr<luaUnit::LuaContext> world;
};

TEST_F(LoaderLuaTest, StartQueuesTheBundleAndProgressFollowsDelivery) {
    TestBundle bundle = numberedBundle(4);
    // An item in block 0 is queued as well, so the total below stays at 4.
    bundle.items[0].block = 0;
    bundle.writeFiles(tree.bundles, kBundleName, kBundleKey);
    installBundle(bundle);
    run("oxy.loader.start()\n"
        "local p = oxy.loader.getProgress()\n"
        "assert(p.totalFiles == 4 and p.loadedFiles == 0 and p.loaderReady == false)\n"
        "assert(p.totalSize > 0 and p.loadedSize == 0 and p.progress == 0)\n"
        "assert(math.type(p.time) == 'integer')");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Delivery needs pump() calls from this thread. The deadline turns a stuck load into a failed
    // assert below instead of an endless loop.
    while (!bundle::ResAsyncLoader::isBlockLoaded(-1) && std::chrono::steady_clock::now() < deadline) {
        bundle::ResAsyncLoader::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run("local p = oxy.loader.getProgress()\n"
        "assert(p.loadedFiles == 4 and p.loaderReady == true)\n"
        "assert(p.progress == 100 and math.type(p.progress) == 'integer')");
    // After a reset the getter gives nil, not a record full of zeros.
    bundle::ResAsyncLoader::reset();
    run("assert(oxy.loader.getProgress() == nil)");
}

TEST_F(LoaderLuaTest, ProgressIsCappedAndSizeZeroCountsAsDone) {
    installBundle(numberedBundle(1));
    vek::RunState::instance().setWarning(vek::WT_INTERNET, "");  // queue and count, fetch nothing
    run("oxy.loader.start()");
    // The loader that getProgress reads: counters written here show up in the next script call.
    bundle::ResAsyncLoader& loader = *bundle::ResCollector::instance().loader;
    // Progress follows sizes, not file counts: 999 of 1000 reads as 99 with only half the files
    // loaded. A total size of 0 reads as 100, with no division by zero. A finished load gives the
    // integer 100, while 99 stays a float, so the checks look at the Lua subtype too.
    struct Case {
        int32_t files, loadedFiles, size, loadedSize;
        const char* check;
        int32_t refusedFiles = 0;
    } cases[] = {
        {20, 10, 1000, 999, "p.progress == 99 and math.type(p.progress) == 'float'"},
        {20, 10, 1000, 500, "p.progress == 50"},
        {20, 10, 0, 0, "p.progress == 100 and math.type(p.progress) == 'integer'"},
        {20, 20, 1000, 1000, "p.progress == 100 and math.type(p.progress) == 'integer'"},
        // An item refused for its damaged file counts as loaded, failed: the load is done without it.
        {20, 20, 1000, 1000, "p.progress == 100 and p.loadedFiles == 20", 1},
        {20, 18, 1000, 900, "p.progress == 90", 1},
    };
    for (const Case& c : cases) {
        loader.totalFiles = c.files;
        loader.loadedFiles = c.loadedFiles;
        loader.refusedFiles = c.refusedFiles;
        loader.totalSize = c.size;
        loader.loadedSize = c.loadedSize;
        run(std::string("local p = oxy.loader.getProgress() assert(") + c.check + ", tostring(p.progress))");
    }
    // With a warning pending the start counted its items but fetched none.
    run("local p = oxy.loader.getProgress() assert(p.loaderReady == true)");
}

TEST_F(LoaderLuaTest, TheMarkBlockIdDoesNotChangeWhatStartQueues) {
    TestBundle bundle = numberedBundle(3);
    // Start leaves block 2 out, so two of the three items count. The total is still 2 on the
    // second and third start, which shows that each start counts afresh instead of adding to the
    // last.
    bundle.items[2].block = 2;
    installBundle(bundle);
    // This bundle's files were never written, so start must not try to fetch them.
    vek::RunState::instance().setWarning(vek::WT_INTERNET, "");
    for (const char* mark : {"markBlockLoader", "markBlockAll", "markBlockPartial"})
        run(std::string("oxy.loader.") + mark + "() oxy.loader.start() assert(oxy.loader.getProgress().totalFiles == 2)");
}

}  // namespace
