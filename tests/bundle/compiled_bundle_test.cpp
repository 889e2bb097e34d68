// Reading compiled bundles: the tables, the per-kind records, repeated keys
// and bundles that are cut short or announce more than they hold.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "base/murmur_hash.h"
#include "bundle/compiled_bundle.h"
#include "bundle_writer.h"

using loader_test::ByteWriter;
using loader_test::TestBundle;
using loader_test::TestItem;

namespace {

// Scripts and items are stored under this 32-bit key, not under their names, so a test has to make
// the key the same way to find an entry.
uint32_t key(const std::string& name) { return bundle::compiledNameKey(name); }

// The result has to own its texts: callers pass a temporary from plain(), which is gone by the
// time they look at the bundle.
bundle::CompiledScripts readBundle(const std::vector<uint8_t>& bytes) {
    bundle::CompiledScripts bundle;
    bundle.read(bytes);
    return bundle;
}

TEST(BundleReader, ReadsScriptsItemsAndNames) {
    TestBundle source;
    source.mainScript = "games/slot/main";
    source.mainScriptSrv = "srv/main";
    source.scripts = {{"/system/init.lua", "print('init')"}, {"/system/main.lua", "return function() end"}};
    TestItem image{.name = "ui/logo.png?1010?1?0?", .nameHash = 0xABCDEF, .content = "png", .block = 0, .kind = 1};
    image.width = 320;
    image.height = 200;
    TestItem sound{.name = "snd/win.ogg", .nameHash = 7, .content = "ogg", .block = 2, .kind = 2, .duration = 1500};
    TestItem font{.name = "fonts/big.fnt", .nameHash = 8, .content = "fnt", .kind = 4, .names = {"page0", "page1"}};
    source.items = {image, sound, font};

    const bundle::CompiledScripts bundle = readBundle(source.plain());
    EXPECT_EQ(bundle.mainScript, "games/slot/main");
    EXPECT_EQ(bundle.mainScriptSrv, "srv/main");
    ASSERT_EQ(bundle.scripts.size(), 2u);
    EXPECT_EQ(bundle.scripts.at(key("/system/init.lua")), "print('init')");
    ASSERT_EQ(bundle.items.size(), 3u);

    const auto& img = *bundle.items.at(key(image.name));
    EXPECT_EQ(img.nameHash, 0xABCDEFu);
    EXPECT_EQ(img.size, image.cacheFile().size());
    EXPECT_EQ(img.markBlock, 0);
    // The stored kind decides the record's class. dynamic_cast gives null for another class, and
    // the ASSERT then ends the test before the pointer is used.
    auto* record = dynamic_cast<bundle::CachedFileInfoImage*>(img.info.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->extraByte, 7);
    EXPECT_EQ(record->storedWidth, 320);
    EXPECT_EQ(record->displayHeight, 200);

    const auto& snd = *bundle.items.at(key(sound.name));
    ASSERT_NE(dynamic_cast<bundle::CachedFileInfoSound*>(snd.info.get()), nullptr);
    EXPECT_EQ(static_cast<bundle::CachedFileInfoSound*>(snd.info.get())->duration, 1500u);
    EXPECT_EQ(snd.markBlock, 2);

    const auto& fnt = *bundle.items.at(key(font.name));
    EXPECT_NE(dynamic_cast<bundle::CachedFileInfoFont*>(fnt.info.get()), nullptr);
    EXPECT_EQ(fnt.names, (std::vector<std::string>{"page0", "page1"}));
    EXPECT_FALSE(fnt.loaded);
    EXPECT_EQ(fnt.tries, 0);
}

// Kinds 3 to 6 must come back with a record, and 0, 7 and 255 without one. A kind that has no
// record still yields its item, so an item is never dropped for its kind here.
TEST(BundleReader, EachKindGetsItsRecord) {
    struct Case {
        uint8_t kind;
        bool hasRecord;
    } cases[] = {{0, false}, {3, true}, {4, true}, {5, true}, {6, true}, {7, false}, {255, false}};
    for (const Case& c : cases) {
        TestBundle source;
        source.items = {TestItem{.name = "x", .nameHash = 1, .content = "c", .kind = c.kind, .names = {"dep"}}};
        const bundle::CompiledScripts bundle = readBundle(source.plain());
        // ASSERT rather than EXPECT, as begin() of an empty table must not be dereferenced. The
        // cast prints the kind as a number, where a uint8_t would come out as a character.
        ASSERT_EQ(bundle.items.size(), 1u) << int(c.kind);
        const auto& item = *bundle.items.begin()->second;
        EXPECT_EQ(item.info != nullptr, c.hasRecord) << int(c.kind);
        // The name list follows every kind, with or without a record.
        EXPECT_EQ(item.names, std::vector<std::string>{"dep"}) << int(c.kind);
    }
}

// The writer holds every text and list to its 16-bit count: the longest
// reads back whole, one more is refused rather than written cut.
TEST(BundleWriter, TextsAndListsReadBackWholeUpToTheirCountAndLongerAreRefused) {
    const size_t longest = ByteWriter::kMaxCount;
    TestBundle source;
    source.mainScript = std::string(longest, 'm');
    source.mainScriptSrv = std::string(longest, 's');
    source.scripts = {{"/long.lua", std::string(longest, '-')}};
    source.items = {
        TestItem{.name = "x", .nameHash = 1, .content = "c", .names = std::vector<std::string>(longest, "p")}};
    const bundle::CompiledScripts bundle = readBundle(source.plain());
    EXPECT_EQ(bundle.mainScript.size(), longest);
    EXPECT_EQ(bundle.mainScriptSrv.size(), longest);
    EXPECT_EQ(bundle.scripts.at(key("/long.lua")).size(), longest);
    EXPECT_EQ(bundle.items.at(key("x"))->names.size(), longest);

    // Each change pushes one text or list a single element past the limit it sits exactly on. The
    // last leaves the list's length alone and makes one name in it too long, so texts inside a
    // list are held to the limit too.
    const std::vector<std::function<void(TestBundle&)>> longer = {
        [&](TestBundle& b) { b.mainScript += 'm'; },
        [&](TestBundle& b) { b.mainScriptSrv += 's'; },
        [&](TestBundle& b) { b.scripts[0].second += '-'; },
        [&](TestBundle& b) { b.items[0].names.push_back("p"); },
        [&](TestBundle& b) { b.items[0].names[0] = std::string(longest + 1, 'p'); },
    };
    for (size_t i = 0; i < longer.size(); ++i) {
        // Each case needs a fresh copy: in a reused bundle the first excess would throw again and
        // hide whether the later ones are refused.
        TestBundle over = source;
        longer[i](over);
        EXPECT_THROW(over.plain(), std::length_error) << "case " << i;
    }
}

// Equal names give equal keys, and a table keeps one entry per key. Of the two items one is left,
// and its nameHash of 2 shows that it is the second.
TEST(BundleReader, LaterEntriesWithTheSameKeyWin) {
    TestBundle source;
    source.scripts = {{"/a.lua", "first"}, {"/a.lua", "second"}};
    source.items = {TestItem{.name = "same", .nameHash = 1, .content = "a"},
                    TestItem{.name = "same", .nameHash = 2, .content = "b"}};
    const bundle::CompiledScripts bundle = readBundle(source.plain());
    EXPECT_EQ(bundle.scripts.at(key("/a.lua")), "second");
    ASSERT_EQ(bundle.items.size(), 1u);
    EXPECT_EQ(bundle.items.at(key("same"))->nameHash, 2u);
}

TEST(BundleReader, NonPositiveScriptCountsStillReadTheItems) {
    // The count has to be taken as signed. -1 is stored as 0xFFFFFFFF; read as unsigned, it would
    // announce over four billion scripts and swallow the item table, which here follows the count
    // directly.
    for (const int32_t count : {0, -1, INT32_MIN}) {
        ByteWriter w;
        w.u16(1).str("main").u32(static_cast<uint32_t>(count));
        w.u32(1).u32(key("item")).u16(0).u64(9).u32(16).u8(1).u8(6).u16(0);
        w.str("srv");
        const bundle::CompiledScripts bundle = readBundle(w.bytes);
        EXPECT_TRUE(bundle.scripts.empty()) << count;
        ASSERT_EQ(bundle.items.size(), 1u) << count;
        EXPECT_EQ(bundle.mainScriptSrv, "srv") << count;
    }
}

TEST(BundleReader, CutBundlesReadAsFewerEntries) {
    TestBundle source;
    source.mainScript = "main";
    source.scripts = {{"/a.lua", "aaaa"}, {"/b.lua", "bbbb"}};
    source.items = {TestItem{.name = "i", .nameHash = 3, .content = "x", .names = {"n1"}}};
    source.mainScriptSrv = "srv";
    const std::vector<uint8_t> whole = source.plain();
    // Every prefix reads without failing, and never yields more than the whole.
    for (size_t length = 0; length <= whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        const bundle::CompiledScripts bundle = readBundle(cut);
        // Only upper limits are checked, because a cut can fall inside an entry and leave it in
        // the table with its missing bytes read as zero.
        EXPECT_LE(bundle.scripts.size(), 2u);
        EXPECT_LE(bundle.items.size(), 1u);
    }
    const bundle::CompiledScripts empty = readBundle({});
    EXPECT_TRUE(empty.mainScript.empty());
    EXPECT_TRUE(empty.scripts.empty());
    EXPECT_TRUE(empty.items.empty());
}

TEST(BundleReader, CutStringsKeepTheirBytesAndReadZerosAfter) {
    ByteWriter w;
    w.u16(1).u16(6).u8('m').u8('a');
    const bundle::CompiledScripts bundle = readBundle(w.bytes);
    // Six bytes are announced and two are there, so four zeros fill the rest. The expected string
    // needs its explicit length, as the bare literal would end at the first zero.
    EXPECT_EQ(bundle.mainScript, std::string("ma\0\0\0\0", 6));
}

TEST(BundleReader, HugeCountsStopAtTheEndOfTheBytes) {
    // A hostile bundle announcing two billion entries of each table must not
    // spin or allocate for them.
    ByteWriter w;
    // 2147483647 scripts are announced and one follows. Reading on past the end would give entries
    // of zeros, which all share key 0, so the table would hold 2 entries instead of 1.
    w.u16(1).str("m").u32(0x7FFFFFFF).u32(key("/a.lua")).str("x");
    const bundle::CompiledScripts scriptsOnly = readBundle(w.bytes);
    EXPECT_EQ(scriptsOnly.scripts.size(), 1u);

    ByteWriter items;
    // The same for items, and one level down: the item announces 65535 names and one is present,
    // so one is kept.
    items.u16(1).str("m").u32(0).u32(0x7FFFFFFF).u32(key("i")).u16(0).u64(1).u32(8).u8(0).u8(6).u16(0xFFFF).str("n");
    const bundle::CompiledScripts bundle = readBundle(items.bytes);
    ASSERT_EQ(bundle.items.size(), 1u);
    EXPECT_EQ(bundle.items.begin()->second->names.size(), 1u);
}

TEST(BundleReader, MarkBlocksOutsideTheLoadersBlocksAreClamped) {
    // Blocks run from 0 to 2, and the stored byte behaves as a signed one: 3 comes down to 2,
    // while 200 means -56 and 255 means -1, so both come up to 0.
    for (const auto& [stored, expected] : std::vector<std::pair<uint8_t, int8_t>>{{0, 0}, {2, 2}, {3, 2}, {200, 0}, {255, 0}}) {
        ByteWriter w;
        w.u16(1).str("").u32(0).u32(1).u32(key("i")).u16(0).u64(1).u32(8).u8(stored).u8(6).u16(0).str("");
        const bundle::CompiledScripts bundle = readBundle(w.bytes);
        ASSERT_EQ(bundle.items.size(), 1u);
        EXPECT_EQ(bundle.items.begin()->second->markBlock, expected) << int(stored);
    }
}

TEST(BinaryReaderTest, ReadsLittleEndianAndZerosPastTheEnd) {
    const std::vector<uint8_t> bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    bundle::BinaryReader reader(bytes);
    EXPECT_EQ(reader.readU16(), 0x0201);
    EXPECT_EQ(reader.readU32(), 0x06050403u);
    // Six of the nine bytes are used by now, which leaves 07 08 09 for an eight-byte read. The
    // five missing high bytes count as zero, giving 0x090807.
    EXPECT_EQ(reader.readU64(), 0x090807u);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.readU8(), 0);
    EXPECT_EQ(reader.readString(), "");
}

}  // namespace
