// The integrator's worked examples of the bundle and its cache files
// (docs/integrator.md), byte for byte: a bundle of one script and one item
// as the writer lays it out and the collector reads it, and that item's
// cache file, laid out and enciphered under its name hash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/block_decipher.h"
#include "base/cached_data.h"
#include "base/cached_item_builder.h"
#include "bundle/compiled_bundle.h"
#include "bundle/res_collector.h"
#include "bundle_writer.h"
#include "tests/support/manual_blocks.h"

namespace {

using test_support::hexBlockBytes;
using test_support::hexDump;
using test_support::manualBlock;

constexpr const char* kManualPage = "integrator.md";
constexpr uint64_t kItemHash = 0x0123456789ABCDEF;

std::string textOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

loader_test::TestBundle exampleBundle() {
    loader_test::TestBundle bundle;
    bundle.mainScript = "system/main";
    bundle.scripts = {{"/system/main.lua", "return function() end"}};
    loader_test::TestItem item;
    item.name = "notes/hello.txt";
    item.nameHash = kItemHash;
    item.content = "hello";
    item.block = 0;
    item.kind = bundle::kResKindBinary;
    bundle.items = {item};
    return bundle;
}

TEST(BundleManualExamples, TheBundleIsLaidOutAndReadAsThePageShows) {
    const std::vector<uint8_t> plain = hexBlockBytes(manualBlock(kManualPage, "bundle-plain"));
    EXPECT_EQ(exampleBundle().plain(), plain) << hexDump(textOf(exampleBundle().plain()));

    bundle::CompiledScripts read;
    read.read(plain);
    EXPECT_EQ(read.mainScript, "system/main");
    ASSERT_EQ(read.scripts.size(), 1u);
    EXPECT_EQ(read.scripts.at(bundle::compiledNameKey("/system/main.lua")), "return function() end");
    const std::shared_ptr<bundle::CompiledResInfoItem> item = bundle::CompiledScripts::findRes(&read, "notes/hello.txt");
    EXPECT_EQ(item->nameHash, kItemHash);
    EXPECT_EQ(item->kind, bundle::kResKindBinary);
    EXPECT_EQ(item->markBlock, 0);
    EXPECT_EQ(item->size, hexBlockBytes(manualBlock(kManualPage, "cache-file")).size());

    // The file's name spells its key; stored enciphered under it, it reads.
    uint64_t key = 0;
    ASSERT_TRUE(bundle::bundleKeyFromName("000000000000f125", key));
    EXPECT_EQ(key, 0xF125u);
    std::vector<uint8_t> file = base::buildCachedItem(plain, key, true);
    ASSERT_EQ(base::decodeCachedData(file, key), 1);
    EXPECT_EQ(file, plain);
}

TEST(BundleManualExamples, TheCacheFileIsLaidOutAndEncipheredAsThePageShows) {
    const std::string payload = "hello";
    const std::vector<uint8_t> file =
        base::buildCachedItem({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}, kItemHash, false);
    const std::vector<uint8_t> shown = hexBlockBytes(manualBlock(kManualPage, "cache-file"));
    EXPECT_EQ(file, shown) << hexDump(textOf(file));

    // Deciphered, the page's file is the layout the page shows before it.
    std::vector<uint8_t> deciphered = shown;
    const base::CachedDataChain chain = base::cachedDataChainWords(kItemHash);
    base::blockDecipher(deciphered, base::defaultCachedDataCipherParams().constants, chain.a, chain.b);
    EXPECT_EQ(deciphered, hexBlockBytes(manualBlock(kManualPage, "cache-file-plain"))) << hexDump(textOf(deciphered));

    std::vector<uint8_t> read = shown;
    ASSERT_EQ(base::decodeCachedData(read, kItemHash), 1);
    EXPECT_EQ(textOf(read), payload);
    loader_test::TestItem item;
    item.nameHash = kItemHash;
    EXPECT_EQ(item.cacheName(), "0123456789abcdef.1");
}

}  // namespace
