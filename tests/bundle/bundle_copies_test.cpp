// The start's removal of the data folder's bundle and item copies that no
// configuration of the installations' runs names: the record's format, the
// rule over a folder's names, and the removal over real files, with the
// lock that keeps it from another process's fetching.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bundle/bundle_copies_tidy.h"
#include "bundle/bundle_copies_use.h"
#include "bundle/named_bundles.h"
#include "tests/bundle/bundle_writer.h"
#include "tests/support/file_faults/file_call_faults.h"

namespace {

namespace fs = std::filesystem;
using loader_test::TestBundle;
using loader_test::TestItem;

// A folder of its own for each test, removed after it.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "bundle-copies-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::permissions(_path, fs::perms::owner_all, ignored);
        fs::remove_all(_path, ignored);
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

TEST(NamedBundlesRecord, ReadsWhatItWroteAndSkipsLinesOfAnotherShape) {
    const bundle::NamedBundles record = {{"config", "000000000000c001"},
                                         {"lobby", "000000000000c0b1"},
                                         {"local_message", "00000000000a5e55"}};
    EXPECT_EQ(bundle::readNamedBundles(bundle::writeNamedBundles(record)), record);
    // A line without its tab, one with an empty side, and a last line that a
    // crash cut short are skipped; the others are kept.
    EXPECT_EQ(bundle::readNamedBundles("config\t0001\nbroken\n\t0002\npoker\t\nslots\t0003\nlobby\t00"),
              (bundle::NamedBundles{{"config", "0001"}, {"slots", "0003"}}));
    // A later line of the same configuration is the one that holds.
    EXPECT_EQ(bundle::readNamedBundles("config\t0001\nconfig\t0002\n"), (bundle::NamedBundles{{"config", "0002"}}));
}

TEST(NamedBundlesRule, RemovesOnlyUnnamedCopiesOfBundlesAndItems) {
    bundle::KeptCopies kept;
    kept.bundles = {"000000000000c002"};
    kept.items = {"00000000000000a1.1"};
    const std::vector<std::string> files = {
        "000000000000c001",          // an earlier version's bundle: removed
        "000000000000c002",          // named: kept
        "00000000000000a1.1",        // an item of the named bundle: kept
        "00000000000000a2.1",        // an item of none: removed
        "00000000000000A3.1",        // upper-case digits: no item copy, but a bundle's name to the loader
        "0000000000000a4.1",         // 15 digits: a bundle's name, as the loader takes a key from it
        "named-bundles-5c89519b",    // a record
        ".000000000000c001.A4N9IC",  // a temporary
        "readme.txt",                // no hexadecimal start
    };
    EXPECT_EQ(bundle::unnamedCopies(files, kept),
              (std::vector<std::string>{"000000000000c001", "00000000000000a2.1", "00000000000000A3.1",
                                                 "0000000000000a4.1"}));

    kept.everyItem = true;
    EXPECT_EQ(bundle::unnamedCopies(files, kept),
              (std::vector<std::string>{"000000000000c001", "00000000000000A3.1", "0000000000000a4.1"}));
    kept.everything = true;
    EXPECT_TRUE(bundle::unnamedCopies(files, kept).empty());
}

// A data/ folder as a terminal leaves it after versions of a game and a
// lobby game: bundles under their names, items under their hashes.
class BundleCopiesFolder : public ::testing::Test {
protected:
    static TestItem item(const std::string& name, uint64_t hash, const std::string& content) {
        TestItem i;
        i.name = name;
        i.nameHash = hash;
        i.content = content;
        return i;
    }
    static TestBundle bundleOf(std::vector<TestItem> items) {
        TestBundle b;
        b.mainScript = "/system/main.lua";
        b.scripts = {{"/system/main.lua", "return function() end"}};
        b.items = std::move(items);
        return b;
    }
    void keep(const TestBundle& b, const std::string& name) { b.writeFiles(data, name, std::stoull(name, nullptr, 16)); }
    void record(const std::string& identity, const bundle::NamedBundles& named) {
        const std::string text = bundle::writeNamedBundles(named);
        loader_test::writeHostFile(data + bundle::kNamedBundlesPrefix + identity,
                                   std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(data))
            all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

    Folder dir;
    std::string data = dir.path().string() + "/";
    // Three versions of the game, the second and third sharing an item,
    // and a lobby game.
    const TestItem shared = item("/art/logo.png", 0xa1, "logo");
    const TestBundle first = bundleOf({item("/art/back.png", 0xb1, "first")});
    const TestBundle second = bundleOf({item("/art/back.png", 0xb2, "second"), shared});
    const TestBundle third = bundleOf({item("/art/back.png", 0xb3, "third"), shared});
    const TestBundle poker = bundleOf({item("/art/cards.png", 0xc1, "cards")});
};

TEST_F(BundleCopiesFolder, KeepsWhatEveryRecordNamesAndRemovesTheRest) {
    keep(first, "000000000000c001");
    keep(second, "000000000000c002");
    keep(third, "000000000000c003");
    keep(poker, "00000000000000f1");
    // The game's installation ran the third version and its lobby game; a
    // top screen's (another identity) still names the first.
    record("game", {{"config", "000000000000c003"}, {"poker", "00000000000000f1"}});
    record("top", {{"config-2", "000000000000c001"}});

    const bundle::CopiesTidied tidied = bundle::tidyBundleCopies(data);
    EXPECT_EQ(tidied.bundles, 1u);
    EXPECT_EQ(tidied.items, 1u);
    EXPECT_EQ(tidied.failed, 0u);
    EXPECT_GT(tidied.bytes, 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"00000000000000a1.1", "00000000000000b1.1", "00000000000000b3.1",
                                                 "00000000000000c1.1", "00000000000000f1", "000000000000c001",
                                                 "000000000000c003", "named-bundles-game", "named-bundles-top"}));
    EXPECT_EQ(bundle::tidiedLine(tidied).rfind("data folder: 1 bundle copies and 1 item copies that no configuration "
                                               "of the installations' runs names are removed (",
                                               0),
              0u)
        << bundle::tidiedLine(tidied);
    // A second start finds nothing more to remove and says nothing.
    EXPECT_EQ(bundle::tidiedLine(bundle::tidyBundleCopies(data)), "");
}

TEST_F(BundleCopiesFolder, KeepsEveryItemWhileANamedBundleCannotBeRead) {
    keep(second, "000000000000c002");
    keep(third, "000000000000c003");
    record("game", {{"config", "000000000000c003"}, {"poker", "00000000000000f1"}});
    // The lobby game's bundle is not there: its items cannot be told apart.
    loader_test::writeHostFile(data + "00000000000000c1.1", poker.items[0].cacheFile());
    bundle::tidyBundleCopies(data);
    EXPECT_EQ(names(), (std::vector<std::string>{"00000000000000a1.1", "00000000000000b2.1", "00000000000000b3.1",
                                                 "00000000000000c1.1", "000000000000c003", "named-bundles-game"}));

    // Damaged under its name, it is no better.
    std::vector<uint8_t> damaged = poker.enciphered(0xf1);
    damaged[damaged.size() / 2] ^= 0x5a;
    loader_test::writeHostFile(data + "00000000000000f1", damaged);
    bundle::tidyBundleCopies(data);
    EXPECT_TRUE(fs::exists(data + "00000000000000b2.1"));
    EXPECT_TRUE(fs::exists(data + "00000000000000f1"));
}

TEST_F(BundleCopiesFolder, AFolderWithoutARecordOrWithAnUnreadableOneLosesNothing) {
    keep(first, "000000000000c001");
    // No record at all (the folder of a build that kept none): what its
    // configurations name is not known, so nothing goes.
    EXPECT_EQ(bundle::tidiedLine(bundle::tidyBundleCopies(data)), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"00000000000000b1.1", "000000000000c001"}));

    // A record that cannot be read (a disk's fault as it is opened) may
    // name anything: nothing goes either.
    VEK_SKIP_WITHOUT_FILE_FAULTS();
    record("game", {{"config", "000000000000c003"}});
    const test_support::FileCallFaults faults(dir.path().string());
    bundle::CopiesTidied tidied;
    const std::vector<test_support::FileCall> calls = faults.run([&] { tidied = bundle::tidyBundleCopies(data); });
    const auto opened = std::find_if(calls.begin(), calls.end(), [](const test_support::FileCall& call) {
        return call.call == "openat" && call.path == "named-bundles-game";
    });
    ASSERT_NE(opened, calls.end());
    keep(first, "000000000000c001");  // removed by the run that counted the calls
    faults.run([&] { tidied = bundle::tidyBundleCopies(data); }, static_cast<int>(opened - calls.begin()), EIO);
    EXPECT_EQ(tidied.bundles + tidied.items, 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"00000000000000b1.1", "000000000000c001", "named-bundles-game"}));
    // Read again, the record names another bundle, which is not there: the
    // first bundle goes, its item stays with every other.
    tidied = bundle::tidyBundleCopies(data);
    EXPECT_EQ(names(), (std::vector<std::string>{"00000000000000b1.1", "named-bundles-game"}));
}

TEST(BundleCopiesTidy, AMissingFolderHasNothingToRemove) {
    Folder dir;
    const bundle::CopiesTidied tidied = bundle::tidyBundleCopies(dir.path().string() + "/data/");
    EXPECT_EQ(bundle::tidiedLine(tidied), "");
}

TEST(BundleCopiesTidy, ACopyThatCannotBeRemovedIsOneLineAndTheRestGoes) {
    VEK_SKIP_WITHOUT_FILE_FAULTS();
    Folder dir;
    const std::string data = dir.path().string() + "/";
    const auto fill = [&] {
        loader_test::writeHostFile(data + "named-bundles-game", {});
        loader_test::writeHostFile(data + "000000000000c001", {1, 2, 3});
        loader_test::writeHostFile(data + "000000000000c002", {4, 5});
    };
    fill();
    const test_support::FileCallFaults faults(dir.path().string());
    bundle::CopiesTidied tidied;
    const std::vector<test_support::FileCall> calls = faults.run([&] { tidied = bundle::tidyBundleCopies(data); });
    const auto removal = std::find_if(calls.begin(), calls.end(),
                                      [](const test_support::FileCall& call) { return call.call.find("unlink") == 0; });
    ASSERT_NE(removal, calls.end()) << [&] {
        std::string all;
        for (const test_support::FileCall& call : calls)
            all += call.describe() + "\n";
        return all;
    }();
    const std::string failing = removal->path;
    // The first removal fails as a broken disk's would: counted, said in
    // the line, and the other copy goes all the same.
    fill();
    faults.run([&] { tidied = bundle::tidyBundleCopies(data); }, static_cast<int>(removal - calls.begin()), EIO);
    EXPECT_EQ(tidied.failed, 1u);
    EXPECT_EQ(tidied.bundles, 1u);
    EXPECT_NE(bundle::tidiedLine(tidied).find("; 1 could not be removed (first: " + data + failing + ": "),
              std::string::npos)
        << bundle::tidiedLine(tidied);
    EXPECT_TRUE(fs::exists(data + failing));
    EXPECT_EQ(fs::exists(data + "000000000000c001") + fs::exists(data + "000000000000c002"), 1);
}

// The lock between the start that removes and every process that fetches.
TEST(BundleCopiesUse, AloneOnlyWhileNoOtherHolderUsesTheCopies) {
    Folder dir;
    const std::string folder = dir.path().string() + "/";
    std::string why;
    EXPECT_EQ(bundle::useCopiesAlone(folder, std::chrono::milliseconds(0), &why), bundle::CopiesUse::Alone) << why;
    // Another process's open file (a second descriptor is another holder):
    // it cannot take its share while the removal holds the lock...
    const int other = ::open((folder + bundle::kBundleCopiesLockFile).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0);
    // ...and takes it once the removal is over.
    bundle::shareCopies();
    EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
    bundle::stopUsingCopies();

    // A start beside a process that fetches is not alone: it only shares.
    EXPECT_EQ(bundle::useCopiesAlone(folder, std::chrono::milliseconds(0), &why), bundle::CopiesUse::Shared) << why;
    bundle::stopUsingCopies();

    // One that cannot get its share while a removal goes on says so.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(bundle::useCopies(folder, std::chrono::milliseconds(30), &why), bundle::CopiesUse::Unlockable);
    EXPECT_NE(why.find("still held by a removal of another process"), std::string::npos) << why;
    bundle::stopUsingCopies();
    ::close(other);
}

}  // namespace
