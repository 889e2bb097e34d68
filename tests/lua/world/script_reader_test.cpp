// The script reader of a script world: refused names, the bundle before the
// files, bundle mode, the byte-order mark, and the source's mutex.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "base/script_source.h"
#include "lua/world/script_reader.h"
#include "tests/lua/world/world_test_support.h"

namespace {

using luaUnit::readWorldScript;
using worldtest::LogCapture;

// A bundle and files in memory; counts what it is asked.
class FakeSource : public base::ScriptSource {
public:
    // A miss leaves the text alone, as in readFile, so a test that finds its "untouched" changed
    // knows that the reader wrote it.
    bool findScript(const std::string& path, std::string& text) override {
        ++bundleLookups;
        // One question asked without the lock turns the flag false, and the && keeps it false from
        // then on.
        heldWhileAsked = heldWhileAsked && mutexIsHeld();
        const auto found = bundle.find(path);
        if (found == bundle.end())
            return false;
        text = found->second;
        return true;
    }
    bool isFlatCache() override { return flatCache; }
    // The reader reports here the scripts it took from a file; those from the bundle are not
    // counted.
    void noteScriptRead() override { ++scriptsRead; }
    std::mutex& scriptMutex() override { return mutex; }
    // The reader drops the leading slash for files: "/dir/main.lua" is asked for as
    // "dir/main.lua", while findScript gets the path with its slash.
    bool readFile(const std::string& name, std::string& bytes) override {
        ++fileReads;
        heldWhileAsked = heldWhileAsked && mutexIsHeld();
        const auto found = files.find(name);
        if (found == files.end())
            return false;
        bytes = found->second;
        return true;
    }

    // Asked from another thread: try_lock on a mutex the caller owns is not allowed.
    bool mutexIsHeld() {
        // Written by the probe thread and read after join, so it needs no lock of its own.
        bool locked = false;
        std::thread probe([&] {
            locked = mutex.try_lock();
            if (locked)
                mutex.unlock();
        });
        probe.join();
        return !locked;
    }

    std::map<std::string, std::string> bundle;
    std::map<std::string, std::string> files;  // names without the leading "/"
    bool flatCache = false;
    int bundleLookups = 0;
    int fileReads = 0;
    int scriptsRead = 0;
    // Starts as true and therefore proves nothing by itself: a test must also check that the
    // source was asked.
    bool heldWhileAsked = true;
    std::mutex mutex;
};

// The two texts differ only where a name holds a zero byte, which the log spells as "\0".
struct RefusedName {
    std::string path;
    std::string logged;
};

class RefusedNames : public testing::TestWithParam<RefusedName> {};

TEST_P(RefusedNames, AreLoggedAndNeverReachTheSource) {
    FakeSource source;
    // Both files exist, so a reader that let "x.lua" or a path with ".." through could succeed
    // instead of merely missing.
    source.files["x.lua"] = "x";
    source.files["etc/passwd"] = "secret";
    std::string text = "untouched";
    LogCapture log;
    EXPECT_FALSE(readWorldScript(source, GetParam().path, &text));
    EXPECT_EQ(log.text(), "error: bad file name '" + GetParam().logged + "'\n");
    EXPECT_EQ(text, "untouched");
    // The name is refused before the bundle is asked, not just before a file is opened.
    EXPECT_EQ(source.bundleLookups + source.fileReads, 0);
}

// The empty name and "x.lua" are refused because they lack the leading slash. Backslashes separate
// segments too, so ".." between them counts as a parent step. The length 11 is needed for the last
// name (6 + 1 + 4 bytes), since a plain literal would end at its zero byte.
INSTANTIATE_TEST_SUITE_P(
    ScriptReader, RefusedNames,
    testing::Values(RefusedName{"", ""}, RefusedName{"x.lua", "x.lua"},
                    // A ".." segment would reach files above the script tree.
                    RefusedName{"/../etc/passwd", "/../etc/passwd"}, RefusedName{"/a/../../x.lua", "/a/../../x.lua"},
                    RefusedName{"/a/..", "/a/.."}, RefusedName{"/a\\..\\..\\x.lua", "/a\\..\\..\\x.lua"},
                    // A zero byte would make the file system read "x.lua".
                    RefusedName{std::string("/x.lua\0.png", 11), "/x.lua\\0.png"}));

// Only a segment that is exactly ".." is a parent step; "..b" and "x...lua" just contain dots.
TEST(ScriptReader, NamesThatOnlyLookLikeParentStepsAreRead) {
    FakeSource source;
    source.files["a/..b/x...lua"] = "dots";
    std::string text;
    EXPECT_TRUE(readWorldScript(source, "/a/..b/x...lua", &text));
    EXPECT_EQ(text, "dots");
}

struct ByteOrderMarkCase {
    std::string stored;
    std::string read;
};

class ByteOrderMark : public testing::TestWithParam<ByteOrderMarkCase> {};

TEST_P(ByteOrderMark, IsDroppedFromBundleAndFileTexts) {
    FakeSource source;
    source.bundle["/bundled.lua"] = GetParam().stored;
    source.files["file.lua"] = GetParam().stored;
    std::string text;
    ASSERT_TRUE(readWorldScript(source, "/bundled.lua", &text));
    EXPECT_EQ(text, GetParam().read);
    // Without this, the text left by the bundle read would satisfy the second check even if the
    // file read wrote nothing.
    text = "old";
    ASSERT_TRUE(readWorldScript(source, "/file.lua", &text));
    EXPECT_EQ(text, GetParam().read);
}

// A single mark is dropped: a text that starts with two keeps the second. Two of the three bytes
// are no mark and stay. A text that is empty, or is only a mark, still counts as a script that was
// found.
INSTANTIATE_TEST_SUITE_P(ScriptReader, ByteOrderMark,
                         testing::Values(ByteOrderMarkCase{"\xEF\xBB\xBFreturn 1", "return 1"},
                                         ByteOrderMarkCase{"\xEF\xBB\xBF", ""},
                                         ByteOrderMarkCase{"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
                                         ByteOrderMarkCase{"\xEF\xBBreturn", "\xEF\xBBreturn"},
                                         ByteOrderMarkCase{"", ""}));

TEST(ScriptReader, TheBundleComesBeforeTheFiles) {
    FakeSource source;
    source.bundle["/main.lua"] = "from bundle";
    source.files["main.lua"] = "from file";
    std::string text;
    EXPECT_TRUE(readWorldScript(source, "/main.lua", &text));
    EXPECT_EQ(text, "from bundle");
    EXPECT_EQ(source.fileReads, 0);
    // A script found in the bundle is not noted as read.
    EXPECT_EQ(source.scriptsRead, 0);
}

TEST(ScriptReader, WithoutTheScriptInTheBundleAFileIsReadAndNoted) {
    FakeSource source;
    source.files["dir/main.lua"] = "from file";
    std::string text;
    EXPECT_TRUE(readWorldScript(source, "/dir/main.lua", &text));
    EXPECT_EQ(text, "from file");
    // A null text asks only whether the script exists, yet the file is still read and noted, which
    // makes the count 2.
    EXPECT_TRUE(readWorldScript(source, "/dir/main.lua", nullptr));
    EXPECT_EQ(source.scriptsRead, 2);

    text = "untouched";
    EXPECT_FALSE(readWorldScript(source, "/dir/missing.lua", &text));
    EXPECT_EQ(text, "untouched");
    // A miss is not noted, so the count stays where it was.
    EXPECT_EQ(source.scriptsRead, 2);
}

TEST(ScriptReader, InBundleModeFilesAreNeverRead) {
    FakeSource source;
    // The disk file below does exist, so the false result comes from bundle mode and not from a
    // missing file.
    source.flatCache = true;
    source.bundle["/in_bundle.lua"] = "bundled";
    source.files["on_disk.lua"] = "from file";
    std::string text;
    EXPECT_FALSE(readWorldScript(source, "/on_disk.lua", &text));
    EXPECT_EQ(source.fileReads, 0);
    EXPECT_TRUE(readWorldScript(source, "/in_bundle.lua", &text));
    EXPECT_EQ(text, "bundled");
}

TEST(ScriptReader, HoldsTheSourcesMutexWhileItAsks) {
    FakeSource source;
    source.files["x.lua"] = "x";
    // The script is not in the bundle, so this one call asks both the bundle and the files, and
    // the flag covers both questions.
    EXPECT_TRUE(readWorldScript(source, "/x.lua", nullptr));
    ASSERT_EQ(source.bundleLookups, 1);
    ASSERT_EQ(source.fileReads, 1);
    EXPECT_TRUE(source.heldWhileAsked);
    // The lock must be gone once the reader returns, or the next script read would block.
    EXPECT_FALSE(source.mutexIsHeld());
}

// The plain source over the engine's file system.
TEST(FileScriptSource, ReadsMountedFilesSilently) {
    worldtest::MountedScriptFolder folder;
    folder.write("scripts/main.lua", "\xEF\xBB\xBFreturn 'main'");
    folder.write("scripts/empty.lua", "");
    base::FileScriptSource source;
    std::string text;
    LogCapture log;
    EXPECT_TRUE(readWorldScript(source, "/scripts/main.lua", &text));
    EXPECT_EQ(text, "return 'main'");
    // An empty file is a script with an empty text, told apart from a missing one by the return
    // value alone.
    EXPECT_TRUE(readWorldScript(source, "/scripts/empty.lua", &text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(readWorldScript(source, "/scripts/missing.lua", &text));
    EXPECT_FALSE(readWorldScript(source, "/scripts", &text)) << "a folder is not a script";
    EXPECT_EQ(log.text(), "");
}

TEST(CurrentScriptSource, IsPlainFilesUntilAnotherIsSet) {
    auto plain = base::ScriptSource::current();
    ASSERT_NE(dynamic_cast<base::FileScriptSource*>(plain.get()), nullptr);
    auto fake = std::make_shared<FakeSource>();
    base::ScriptSource::setCurrent(fake);
    EXPECT_EQ(base::ScriptSource::current(), fake);
    // Null brings the plain file source back. It also keeps this test's fake from staying current
    // for tests that run later in the same process.
    base::ScriptSource::setCurrent(nullptr);
    EXPECT_NE(dynamic_cast<base::FileScriptSource*>(base::ScriptSource::current().get()), nullptr);
}

}  // namespace
