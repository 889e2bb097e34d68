// The collector's lookups by name, the image options key, cache file names,
// the content check and the release of a bundle.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/cached_data.h"
#include "base/cached_item_builder.h"
#include "base/script_source.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "bundle_writer.h"
#include "engine/render/memory_texture.h"
#include "engine/render/native_texture.h"
#include "tests/support/stdout_capture.h"

using loader_test::ByteWriter;
using loader_test::TestBundle;
using loader_test::TestItem;

namespace {

// The collector is one shared instance for the whole process, so a bundle left by one test would
// be visible to the next. Releasing before and after each test keeps lookups tied to what that
// test installs.
class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override { bundle::ResCollector::instance().releaseBundle(); }
    void TearDown() override { bundle::ResCollector::instance().releaseBundle(); }

    // Takes the route of real bundle bytes: the test bundle is written out plain, parsed by
    // CompiledScripts and handed to the collector. The items that the finders return are therefore
    // the parsed ones, not the TestItem objects.
    static void install(const TestBundle& bundle) {
        auto compiled = std::make_shared<bundle::CompiledScripts>();
        compiled->read(bundle.plain());
        bundle::ResCollector::instance().setBundle(compiled);
    }
};

TEST(ResPropKey, ScaleTexts) {
    // At most four decimals are kept and trailing zeros go, with the point if nothing follows it:
    // 0.12345 gives 0.1235, 1.0001 keeps its four decimals, and 3.0 gives 3.
    const std::pair<float, const char*> cases[] = {{1.0f, "1"},     {0.5f, "0.5"},     {0.05f, "0.05"}, {2.125f, "2.125"},
                                                   {0.12345f, "0.1235"}, {3.0f, "3"}, {0.0f, "0"}, {1.0001f, "1.0001"}};
    for (const auto& [scale, text] : cases)
        EXPECT_EQ(bundle::resPropScaleText(scale), text) << scale;
}

TEST(ResPropKey, DefaultsAndFields) {
    // The first group holds trim, lossless, alpha and maskRed with no separator, then come scale
    // and background. The defaults 1, 0, 1, 0 give 1010, followed by scale 1 and background 0.
    EXPECT_EQ(bundle::ResCollectorProp().key(), "?1010?1?0?");
    bundle::ResCollectorProp fontPages;
    fontPages.trim = 0;
    fontPages.lossless = true;
    EXPECT_EQ(fontPages.key(), "?0110?1?0?");
    // Negative values keep their sign inside the unseparated group: -2, 0, 0, -5 becomes -200-5.
    // The background is written as an unsigned decimal, so 0xFF0000FF reads 4278190335 and not a
    // negative number.
    bundle::ResCollectorProp odd;
    odd.trim = -2;
    odd.maskRed = -5;
    odd.alpha = false;
    odd.scale = 0.5f;
    odd.background = 0xFF0000FFu;
    EXPECT_EQ(odd.key(), "?-200-5?0.5?4278190335?");
}

TEST_F(CollectorTest, FindersAddTheirSuffixes) {
    TestBundle bundle;
    // Each hash is the item's position counted from 1, because the size is read before the push.
    // The expected hashes below thus tell which entry a finder reached.
    for (const char* name : {"ui/logo.png?1010?1?0?", "ui/atlas.atlas", "ui/hit.mask", "fonts/a.fnt", "snd/win.ogg", "spine/x.json"})
        bundle.items.push_back(TestItem{.name = name, .nameHash = bundle.items.size() + 1, .content = "c"});
    install(bundle);
    bundle::ResCollector& c = bundle::ResCollector::instance();
    // The image is stored under its path plus the options key, so the finder must append exactly
    // the key of the properties it is given. Atlas and mask finders append their own extensions,
    // the sound finder takes one from the caller, and fonts and binaries are looked up unchanged.
    EXPECT_EQ(c.findImage("ui/logo.png", bundle::ResCollectorProp())->nameHash, 1u);
    EXPECT_EQ(c.findAtlas("ui/atlas")->nameHash, 2u);
    EXPECT_EQ(c.findMask("ui/hit")->nameHash, 3u);
    EXPECT_EQ(c.findFont("fonts/a.fnt")->nameHash, 4u);
    EXPECT_EQ(c.findVekFont("fonts/a.fnt")->nameHash, 4u);
    EXPECT_EQ(c.findSound("snd/win", ".ogg")->nameHash, 5u);
    EXPECT_EQ(c.findBinary("spine/x.json")->nameHash, 6u);
}

TEST_F(CollectorTest, MissesAndNoBundleThrowTheNameLookedFor) {
    test_support::StdoutCapture capture;
    // No bundle is installed yet, and the lookup must fail with the same exception type as an
    // ordinary miss.
    EXPECT_THROW(bundle::ResCollector::instance().findFont("nothing"), std::logic_error);
    // An empty bundle separates the second case from the first: now there is a bundle to search,
    // but no entry in it.
    install(TestBundle{});
    try {
        bundle::ResCollector::instance().findImage("ui/none.png", bundle::ResCollectorProp());
        FAIL() << "no throw";
    } catch (const std::logic_error& e) {
        // The message carries the full name searched for, options key included, so a mismatch in
        // the options can be told from a missing picture.
        EXPECT_STREQ(e.what(), "resource 'ui/none.png?1010?1?0?' not found");
    }
    EXPECT_NE(capture.text().find("resource 'nothing' not found"), std::string::npos);
    EXPECT_NE(capture.text().find("resource 'ui/none.png?1010?1?0?' not found"), std::string::npos);
}

TEST_F(CollectorTest, FindScriptAndNames) {
    std::string text = "untouched";
    // Without a bundle a script lookup reports false instead of throwing as the resource finders
    // do, and the main script name is empty.
    EXPECT_FALSE(bundle::ResCollector::instance().findScript("/system/main.lua", &text));
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), "");
    TestBundle bundle;
    bundle.mainScript = "games/a/main";
    bundle.mainScriptSrv = "srv";
    bundle.scripts = {{"/system/main.lua", "return 1"}};
    install(bundle);
    EXPECT_TRUE(bundle::ResCollector::instance().findScript("/system/main.lua", &text));
    EXPECT_EQ(text, "return 1");
    // Script paths match exactly, so dropping the leading slash is a miss. The null output is
    // passed where no text is expected.
    EXPECT_FALSE(bundle::ResCollector::instance().findScript("system/main.lua", nullptr));
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), "games/a/main");
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptSrvName(), "srv");
}

TEST_F(CollectorTest, CacheFileNames) {
    bundle::CompiledResInfoItem item;
    item.nameHash = 0x1F;
    // Before the first bundle load a run uses the prefixed folder.
    if (!bundle::ResCollector::instance().isFlatCache())
        EXPECT_EQ(bundle::ResCollector::instance().getCacheFileName(item), ".cache/000000000000001f.1");
    // The flat setting removes the folder prefix. It lives in the shared collector and may already
    // be on when this test starts, which is why the prefixed name is checked only conditionally.
    bundle::ResCollector::instance().setFlatCache();
    EXPECT_EQ(bundle::ResCollector::instance().getCacheFileName(item), "000000000000001f.1");
    // Zero is still padded to sixteen digits, and the next value fills all sixteen with its top
    // bit set, so neither padding nor sign may alter the name.
    item.nameHash = 0;
    EXPECT_EQ(bundle::ResCollector::instance().getCacheFileName(item), "0000000000000000.1");
    item.nameHash = 0xFEDCBA9876543210ull;
    EXPECT_EQ(bundle::ResCollector::instance().getCacheFileName(item), "fedcba9876543210.1");
}

TEST(CachedFileCheck, AcceptsGoodFilesAndRejectsBadOnes) {
    bundle::CompiledResInfoItem item;
    item.nameHash = 0x123456789ull;
    const std::vector<uint8_t> payload(300, 0x41);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int expected;
    };
    // The file is well formed but built for the neighbouring hash, so it must fail when checked
    // against this item's hash.
    std::vector<uint8_t> wrongKey = base::buildCachedItem(payload, item.nameHash + 1, false);
    std::vector<uint8_t> flipped = base::buildCachedItem(payload, item.nameHash, true);
    // One flipped bit in the fourth byte of the finished file, far from its end, must be enough
    // for rejection.
    flipped[3] ^= 0x10;
    Case cases[] = {
        {"stored", base::buildCachedItem(payload, item.nameHash, false), 1},
        {"deflated", base::buildCachedItem(payload, item.nameHash, true), 1},
        {"8 bytes", std::vector<uint8_t>(8, 0), -1},
        {"17 bytes", std::vector<uint8_t>(17, 0), -1},
        {"empty", {}, -1},
        {"wrong key", wrongKey, -1},
        {"damaged stream", flipped, -1},
    };
    // The loop variable is a mutable reference because the check decodes in place: after a result
    // of 1 the vector holds the payload itself. Nothing is asserted about the bytes of a rejected
    // file.
    for (Case& c : cases) {
        test_support::StdoutCapture quiet;
        EXPECT_EQ(bundle::ResCollector::verifyCachedFile(item, c.bytes), c.expected) << c.what;
        if (c.expected == 1)
            EXPECT_EQ(c.bytes, payload) << c.what;
    }
}

TEST(CachedFileCheck, TooShortForTheTrailerIsRejected) {
    // 16 bytes whose pad count claims 7: the flag would lie before the start.
    bundle::CompiledResInfoItem item;
    item.nameHash = 0x42;
    std::vector<uint8_t> layout(16, 0);
    // The last eight bytes hold the hash, low byte first, and the byte before them is the pad
    // count. With a count of 7 the flag's index would be 16 - 10 - 7 = -1.
    layout[16 - 9] = 7;
    for (int i = 0; i < 8; ++i)
        layout[8 + i] = static_cast<uint8_t>(item.nameHash >> (8 * i));
    // Enciphering under the right hash keeps the key in the trailer valid, so the rejection has to
    // come from the impossible pad count.
    base::encipherCachedItem(layout, item.nameHash);
    EXPECT_EQ(bundle::ResCollector::verifyCachedFile(item, layout), -1);
}

TEST(CachedFileCheck, InflateFailureIsARejectionNotAnException) {
    // A stream that inflates to more than its declared size.
    bundle::CompiledResInfoItem item;
    item.nameHash = 0x77;
    std::vector<uint8_t> good = base::buildCachedItem(std::vector<uint8_t>(1000, 1), item.nameHash, true);
    // Rebuild the same stream with a smaller declared size.
    std::vector<uint8_t> plain = good;
    // Decoding works in place, hence the copy. It must succeed here, or the rejection at the end
    // would prove nothing about the changed size.
    ASSERT_EQ(base::decodeCachedData(plain, item.nameHash), 1);
    std::vector<uint8_t> layout = good;
    {
        // Decipher in place, patch U, encipher again.
        std::vector<uint8_t> copy = good;
        // The chain words are derived from the item's hash, so deciphering needs the same hash
        // that the file was built with.
        const base::CachedDataChain chain = base::cachedDataChainWords(item.nameHash);
        base::blockDecipher(copy, base::defaultCachedDataCipherParams().constants, chain.a, chain.b);
        const size_t pad = copy[copy.size() - 9];
        // Counted back from the end: 8 bytes of hash, 1 of pad count, the padding itself, 1 flag
        // byte and 4 bytes of size, which makes 14 plus the padding.
        const size_t u = copy.size() - 14 - pad;
        // The size is stored low byte first, so these four bytes now declare 10 while the stream
        // still inflates to 1000.
        copy[u] = 10;
        copy[u + 1] = copy[u + 2] = copy[u + 3] = 0;
        // The trailer was not touched, so after enciphering again the key still matches and the
        // check gets as far as inflating.
        base::encipherCachedItem(copy, item.nameHash);
        layout = copy;
    }
    test_support::StdoutCapture capture;
    EXPECT_EQ(bundle::ResCollector::verifyCachedFile(item, layout), -1);
    // The printed text shows that inflating was what failed, not an earlier check that also
    // returns -1.
    EXPECT_NE(capture.text().find("zlib"), std::string::npos);
}

TEST_F(CollectorTest, ReleaseBreaksDependencyCyclesAndDropsTheBundle) {
    TestBundle source;
    source.items = {TestItem{.name = "a", .nameHash = 1, .content = "a"}, TestItem{.name = "b", .nameHash = 2, .content = "b"}};
    install(source);
    auto a = bundle::ResCollector::instance().findBinary("a");
    auto b = bundle::ResCollector::instance().findBinary("b");
    // The two items now own each other, so their reference counts could not reach zero by
    // themselves. The release has to empty the dependency lists.
    a->dependencies.push_back(b);
    b->dependencies.push_back(a);
    // A weak pointer observes the bundle without keeping it alive. The local items a and b stay
    // owned by the test, so their lists can still be inspected after the release.
    std::weak_ptr<bundle::CompiledScripts> bundle = bundle::ResCollector::instance().bundle();
    bundle::ResCollector::instance().releaseBundle();
    EXPECT_TRUE(bundle.expired());
    EXPECT_TRUE(a->dependencies.empty());
    EXPECT_TRUE(b->dependencies.empty());
    EXPECT_EQ(bundle::ResCollector::instance().bundle(), nullptr);
}

// What a script thread sees: the collector as the current script source,
// read under its mutex.
class ThreadReaderTest : public CollectorTest {
protected:
    // The base set-up empties the collector first, so the script source is installed with no
    // bundle from an earlier test behind it.
    void SetUp() override {
        CollectorTest::SetUp();
        bundle::ResCollector::instance().installScriptSource();
    }
    // The script source is detached before the bundle is released, and the run state is cleared
    // because it too is shared by the whole process.
    void TearDown() override {
        base::ScriptSource::setCurrent(nullptr);
        vek::RunState::instance().clear();
        CollectorTest::TearDown();
    }
    // Follows the steps of a script thread: fetch the current source, lock its mutex, then search.
    // The source is declared before the lock, so the mutex is released before this reference to
    // its owner goes. A source must be installed, since the pointer is not checked.
    static bool threadReads(const std::string& path, std::string& text) {
        const std::shared_ptr<base::ScriptSource> source = base::ScriptSource::current();
        std::lock_guard<std::mutex> lock(source->scriptMutex());
        return source->findScript(path, text);
    }
    static TestBundle bundleWith(const std::string& path, const std::string& script) {
        TestBundle bundle;
        bundle.mainScript = "demo/main";
        bundle.scripts = {{path, script}};
        bundle.items = {TestItem{.name = "img", .nameHash = 1, .content = "x"}};
        return bundle;
    }
};

// Script threads outlive the world that started them, and the host builds
// its next world on the bundle it loads next: a thread that reads a script
// between the two still finds the scripts it runs on.
TEST_F(ThreadReaderTest, ScriptsStayReadableFromTheWorldsReleaseToTheNextBundle) {
    install(bundleWith("/demo/primes.lua", "return 'first'"));
    std::weak_ptr<bundle::CompiledResInfoItem> item = bundle::ResCollector::instance().findBinary("img");
    // Unlike releaseBundle, this drops the bundle and its items but keeps the scripts readable
    // through the script source.
    bundle::ResCollector::instance().release();

    // The world's resources and names are gone with it.
    EXPECT_EQ(bundle::ResCollector::instance().bundle(), nullptr);
    EXPECT_TRUE(item.expired());
    EXPECT_EQ(bundle::ResCollector::instance().getMainScriptName(), "");
    std::string text;
    ASSERT_TRUE(threadReads("/demo/primes.lua", text));
    EXPECT_EQ(text, "return 'first'");

    // The next bundle replaces them.
    install(bundleWith("/demo/other.lua", "return 'second'"));
    // The new bundle's scripts replace the kept ones as a whole and are not merged with them, so
    // the old path is now a miss.
    EXPECT_FALSE(threadReads("/demo/primes.lua", text));
    ASSERT_TRUE(threadReads("/demo/other.lua", text));
    EXPECT_EQ(text, "return 'second'");
}

// Dropping the bundle itself, or a load that installs none, leaves no script
// of the bundle before: a world built after a failed load never runs the
// former configuration's scripts.
TEST_F(ThreadReaderTest, NoScriptOutlivesADroppedBundleOrAFailedLoad) {
    const std::function<void()> ends[] = {
        [] { bundle::ResCollector::instance().releaseBundle(); },
        [] {
            test_support::StdoutCapture quiet;
            bundle::ResCollector::instance().loadScriptsAttempt("not-a-key", 0);
        },
    };
    for (const std::function<void()>& end : ends) {
        // Each pass first recreates the state in which scripts outlive their bundle, so both
        // endings are tested against kept scripts.
        install(bundleWith("/demo/primes.lua", "return 'first'"));
        bundle::ResCollector::instance().release();
        end();
        std::string text = "untouched";
        EXPECT_FALSE(threadReads("/demo/primes.lua", text));
        EXPECT_EQ(text, "untouched");
    }
}

TEST(ContentRecords, AnImageThatCannotBeDecodedBecomesThePlaceholder) {
    bundle::CachedFileInfoImage image;
    std::vector<uint8_t> garbage{1, 2, 3, 4, 5};
    {
        test_support::StdoutCapture quiet;
        image.takeData(garbage);
    }
    // A failed decode still leaves a texture, 16 pixels wide, so code that uses the record does
    // not meet a null image.
    ASSERT_NE(image.image.get(), nullptr);
    EXPECT_EQ(image.image->getWidth(), 16);
    bundle::CachedFileInfoSound sound;
    std::vector<uint8_t> bytes{9, 8, 7};
    sound.takeData(bytes);
    EXPECT_EQ(sound.data, (std::vector<uint8_t>{9, 8, 7}));
    // The sound record keeps the bytes undecoded and takes them over, leaving the caller's vector
    // empty.
    EXPECT_TRUE(bytes.empty());
}

TEST_F(CollectorTest, BundleKeysFromNames) {
    // Leading hex digits are read in either case up to the first other character, so 12zz gives
    // 0x12. At least one digit is required, and a value beyond 64 bits is refused: sixteen f
    // digits fit, a 1 before them does not.
    const std::tuple<const char*, bool, uint64_t> cases[] = {
        {"0000000000001234", true, 0x1234}, {"abcDEF", true, 0xABCDEF}, {"12zz", true, 0x12},
        {"ffffffffffffffff", true, ~0ull},  {"1ffffffffffffffff", false, 0}, {"zz", false, 0}, {"", false, 0}};
    for (const auto& [name, ok, expected] : cases) {
        uint64_t key = 99;
        EXPECT_EQ(bundle::bundleKeyFromName(name, key), ok) << name;
        if (ok)
            EXPECT_EQ(key, expected) << name;
    }
}

}  // namespace
