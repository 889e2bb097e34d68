#pragma once
// The world the loader tests run in: a scratch tree with the engine's file
// systems over it, a current parameter store naming the base location, and
// the process-wide loader state put back between tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/vek_params.h"
#include "bundle_writer.h"

namespace loader_test {

// <root>/work is the current directory and the root file system,
// <root>/data-ram the writable folder (with the cache folder "data"), and
// <root>/work/bundles the local base location and the server's folder.
class ScratchTree {
public:
    ScratchTree();
    ~ScratchTree();
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    // Empties the bundle and cache folders.
    void clear();

    std::string root;
    std::string bundles;     // host path of the base location
    std::string dataFolder;  // host path of the cache folder

private:
    std::string _oldDirectory;
};

// A store whose base location is `location` ("local:bundles" or a URL), made
// current. Plain http is allowed unless said otherwise.
std::shared_ptr<base::VekParams> makeCurrentStore(const std::string& location, bool allowPlainHttp = true);

// Loaders stopped, bundle dropped, run state cleared, writer flushed, limits default.
void resetLoaderState();

// A bundle of `count` binary items named "item<i>" in block 1.
TestBundle numberedBundle(int count, size_t contentSize = 64);

constexpr const char* kBundleName = "00000000000b0001";
constexpr uint64_t kBundleKey = 0xb0001;

// Installs the bundle straight into the collector (no file, no download).
void installBundle(const TestBundle& bundle);

// Starts the collector's loader and delivers frame by frame until every
// queued item has arrived; false when that did not happen within 15 s (a
// bound for a broken test, not a timing check).
bool loadAllItems();

// A test against the local base location "local:bundles" in a scratch tree
// of its own, with the loader state put back before and after.
class LocalSuite : public ::testing::Test {
protected:
    void SetUp() override {
        resetLoaderState();
        makeCurrentStore("local:bundles");
    }
    void TearDown() override {
        resetLoaderState();
        base::VekParams::setCurrent(nullptr);
    }

    ScratchTree tree;
};

}  // namespace loader_test
