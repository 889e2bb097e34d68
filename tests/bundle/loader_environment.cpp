/*
 * Builds and removes the surroundings of a loader test: folders on disk, a current parameter store
 * and the process-wide loader objects. The tree has to exist before files are used, since it moves
 * the whole process into its work folder. A test can then pass a numbered bundle through the real
 * reader into the collector and pump the loader until the items are in. The reset flushes the file
 * writer, so it belongs before the tree's destructor, which deletes the folders.
 */
#include "loader_environment.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/logging.h"

#include "bundle/cache_writer.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "engine/fs/file.h"

namespace loader_test {

namespace fs = std::filesystem;

ScratchTree::ScratchTree() {
    char pattern[] = "/tmp/vek-loader-XXXXXX";
    root = mkdtemp(pattern) ? pattern : "";
    fs::create_directories(root + "/work/bundles");
    fs::create_directories(root + "/data-ram/data");
    bundles = root + "/work/bundles";
    dataFolder = root + "/data-ram/data";
    _oldDirectory = fs::current_path().string();
    fs::current_path(root + "/work");
    // Comes after the directory change, so that the file systems are set up with the work folder
    // as current directory.
    engine::file::init(nullptr, nullptr);
}

ScratchTree::~ScratchTree() {
    engine::file::free();
    // The error codes keep a failed step from throwing out of the destructor. The process leaves
    // the work folder before it is deleted.
    std::error_code ignored;
    fs::current_path(_oldDirectory, ignored);
    fs::remove_all(root, ignored);
}

void ScratchTree::clear() {
    for (const std::string& folder : {bundles, dataFolder}) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
    }
}

std::shared_ptr<base::VekParams> makeCurrentStore(const std::string& location, bool allowPlainHttp) {
    base::ParamsSettings s = base::ParamsSettings::builtIn();
    s.locationName = "t_location";
    s.urlTemplateName = "t_template";
    s.hiddenTextName = "t_text";
    s.localPrefix = "local:";
    s.defaultLocation = "local:bundles";
    auto store = std::make_shared<base::VekParams>(s);
    // This name must match s.locationName above.
    store->setString("t_location", location);
    store->setBool(base::kAllowPlainHttpParameter, allowPlainHttp);
    base::VekParams::setCurrent(store);
    return store;
}

void resetLoaderState() {
    // The program's logger, so that its records reach the log as in the host.
    static std::once_flag logging;
    std::call_once(logging, [] { base::logging::setUp(); });
    bundle::ResCollector::instance().release();
    // A callback left by an earlier test could refer to locals that no longer exist.
    bundle::ResCollector::instance().onScriptsLoaded = nullptr;
    bundle::ResCollector::instance().markBlockId = 0;
    bundle::ThreadFileWrite::instance().flush();
    vek::RunState::instance().clear();
    bundle::ResAsyncLoader::limits() = bundle::ResAsyncLoader::Limits();
}

TestBundle numberedBundle(int count, size_t contentSize) {
    TestBundle bundle;
    bundle.mainScript = "main";
    for (int i = 0; i < count; ++i) {
        TestItem item;
        item.name = "item" + std::to_string(i);
        item.nameHash = 0x1000 + static_cast<uint64_t>(i);
        // Letters repeat after 26 items: item 0 and item 26 are both filled with 'a', but names
        // and hashes stay distinct.
        item.content = std::string(contentSize, static_cast<char>('a' + i % 26));
        bundle.items.push_back(item);
    }
    return bundle;
}

void installBundle(const TestBundle& bundle) {
    auto compiled = std::make_shared<bundle::CompiledScripts>();
    compiled->read(bundle.plain());
    bundle::ResCollector::instance().setBundle(compiled);
    bundle::ResCollector::instance().setFlatCache();
}

bool loadAllItems() {
    bundle::ResAsyncLoader::start(nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!bundle::ResAsyncLoader::isBlockLoaded(-1)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        bundle::ResAsyncLoader::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace loader_test
