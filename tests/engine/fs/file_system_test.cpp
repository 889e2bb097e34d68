// The lookup rules shared by every file system: mounts first (last mounted
// first), then the prefix and read-only tests, then the file system itself.
#include "engine/fs/file_system.h"

#include <gtest/gtest.h>

#include "fake_file_system.h"
#include "fs_test_support.h"

namespace {

using engine::file::ByteBuffer;
using engine::file::fileHandle;
using engine::file::FileSystem;
using fstest::FakeFileSystem;

// The marker keeps a failed read apart from an empty file, which would give an empty string.
std::string readThrough(FileSystem& fileSystem, const char* name) {
    ByteBuffer buffer;
    if (fileSystem.read(name, buffer, engine::Silent) != FileSystem::Ok)
        return "<failed>";
    return fstest::toString(buffer);
}

// Goes through a handle instead of a buffer, so tests can compare both ways of lookup. At most 64
// bytes are returned, which is enough for the short contents used here, and the handle is released
// before returning.
std::string openAndRead(FileSystem& fileSystem, const char* name) {
    fileHandle* handle = nullptr;
    if (fileSystem.open(name, "rb", engine::Silent, handle) != FileSystem::Ok)
        return "<failed>";
    EXPECT_NE(handle, nullptr);
    char bytes[64] = {};
    const uint32_t count = handle->read(bytes, sizeof bytes);
    handle->release();
    return std::string(bytes, count);
}

TEST(FileSystemLookup, LastMountedAnswersFirstAndMountsComeBeforeTheFileSystemItself) {
    // Each file system stores its own name as the contents of "x", so the text that comes back
    // tells which one answered. Root is read-only throughout, which does not hinder reading.
    FakeFileSystem root(true, "root");
    FakeFileSystem first(false, "first");
    FakeFileSystem second(false, "second");
    root.files["x"] = "root";
    first.files["x"] = "first";
    second.files["x"] = "second";
    first.files["only-first"] = "1";

    EXPECT_EQ(readThrough(root, "x"), "root");
    root.mount(&first);
    EXPECT_EQ(readThrough(root, "x"), "first");
    root.mount(&second);
    EXPECT_EQ(readThrough(root, "x"), "second");
    EXPECT_EQ(openAndRead(root, "x"), "second");
    // A name the later mount lacks falls through to the earlier one.
    EXPECT_EQ(readThrough(root, "only-first"), "1");
    EXPECT_TRUE(root.exists("only-first"));

    // Taking away the later mount uncovers the earlier one, whose entry is unaffected.
    root.unmount(&second);
    EXPECT_EQ(readThrough(root, "x"), "first");
    root.unmount(&first);
    root.unmount(&first);  // not mounted any more: no effect
    EXPECT_EQ(readThrough(root, "x"), "root");
}

TEST(FileSystemLookup, MountedTwiceIsConsultedTwiceAndUnmountRemovesOneEntry) {
    FakeFileSystem root(true);
    FakeFileSystem twice;
    root.mount(&twice);
    root.mount(&twice);
    EXPECT_EQ(readThrough(root, "missing"), "<failed>");
    // The name is missing everywhere, so the search runs through the whole mount list, and the
    // fake logs one call for each of its two entries.
    EXPECT_EQ(twice.calls.size(), 2u);

    root.unmount(&twice);
    // Cleared so that the next count covers only the lookup after the unmount, which finds the one
    // entry left.
    twice.calls.clear();
    EXPECT_EQ(readThrough(root, "missing"), "<failed>");
    EXPECT_EQ(twice.calls.size(), 1u);
}

TEST(FileSystemLookup, MountsOfMountsApplyInTurn) {
    FakeFileSystem root(true);
    FakeFileSystem middle(true);
    FakeFileSystem inner;
    middle.setPrefix("game/");
    inner.files["game/a"] = "inner";
    middle.mount(&inner);
    root.mount(&middle);
    // The middle file system's prefix only limits itself, not its mounts.
    EXPECT_EQ(readThrough(root, "game/a"), "inner");
    // This name does not begin with "game/", so middle itself would refuse it, yet it still
    // reaches inner by way of middle.
    inner.files["other"] = "inner other";
    EXPECT_EQ(readThrough(root, "other"), "inner other");
}

// The name must start with the full prefix, slash included, so "system" alone is too short and
// "xsystem/" fails at its first letter.
TEST(FileSystemPrefix, AnswersOnlyForNamesThatBeginWithItInTheSameCase) {
    FakeFileSystem system(true);
    system.setPrefix("system/");
    system.files["system/shader.glsl"] = "glsl";
    // This entry and the bare one below exist in the map, so their failed lookups can only come
    // from the prefix test and not from a missing file.
    system.files["System/shader.glsl"] = "other case";
    system.files["shader.glsl"] = "bare";

    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"system/shader.glsl", "glsl"},
        {"System/shader.glsl", "<failed>"},
        {"SYSTEM/shader.glsl", "<failed>"},
        {"shader.glsl", "<failed>"},
        {"system", "<failed>"},
        {"xsystem/shader.glsl", "<failed>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readThrough(system, c.name), c.expected);
        EXPECT_EQ(openAndRead(system, c.name), c.expected);
        EXPECT_EQ(system.exists(c.name), std::string(c.expected) != "<failed>");
    }
    // The file system sees the name with its prefix.
    EXPECT_EQ(system.calls.front(), "read system/shader.glsl 2");
}

TEST(FileSystemPrefix, RenameTestsTheSourceNameOnly) {
    FakeFileSystem fileSystem;
    fileSystem.setPrefix("save/");
    fileSystem.files["save/a"] = "a";
    EXPECT_EQ(fileSystem.renameFile("save/a", "elsewhere/b"), FileSystem::Ok);
    EXPECT_EQ(fileSystem.files.count("elsewhere/b"), 1u);
    // The file exists under this name after the first rename, but its source name lies outside the
    // prefix. The destination does lie inside it and makes no difference.
    EXPECT_EQ(fileSystem.renameFile("elsewhere/b", "save/c"), FileSystem::Failed);
}

// An 'a' or 'w' in either case, or a plus anywhere in the mode, is enough for a refusal. "srb" has
// none of them and passes.
TEST(FileSystemReadOnly, RefusesEveryModeThatCouldChangeAFile) {
    const char* refused[] = {"w", "wb", "W", "a", "ab", "A", "r+", "r+b", "rb+", "w+", "a+b", "+"};
    for (const char* mode : refused) {
        SCOPED_TRACE(mode);
        FakeFileSystem fileSystem(true);
        fileSystem.files["f"] = "old";
        // A made-up value that is never dereferenced; it shows that a refused open sets the handle
        // to null instead of leaving it alone.
        fileHandle* handle = reinterpret_cast<fileHandle*>(1);
        EXPECT_EQ(fileSystem.open("f", mode, engine::ReportError, handle), FileSystem::Failed);
        EXPECT_EQ(handle, nullptr);
        EXPECT_TRUE(fileSystem.calls.empty()) << "the file system itself was asked";
    }
    const char* accepted[] = {"r", "rb", "srb"};
    for (const char* mode : accepted) {
        SCOPED_TRACE(mode);
        FakeFileSystem fileSystem(true);
        fileSystem.files["f"] = "old";
        fileHandle* handle = nullptr;
        ASSERT_EQ(fileSystem.open("f", mode, engine::Silent, handle), FileSystem::Ok);
        handle->release();
    }
}

TEST(FileSystemReadOnly, RefusesModifyingOperationsButReads) {
    FakeFileSystem fileSystem(true);
    fileSystem.files["f"] = "old";
    EXPECT_EQ(fileSystem.deleteFile("f"), FileSystem::Failed);
    EXPECT_EQ(fileSystem.makeDirectory("d"), FileSystem::Failed);
    EXPECT_EQ(fileSystem.deleteDirectory("d"), FileSystem::Failed);
    EXPECT_EQ(fileSystem.renameFile("f", "g"), FileSystem::Failed);
    // The fake logs every operation it receives, so an empty log proves that all four were refused
    // before they reached it.
    EXPECT_TRUE(fileSystem.calls.empty());
    EXPECT_EQ(readThrough(fileSystem, "f"), "old");
    EXPECT_TRUE(fileSystem.exists("f"));

    // The same calls succeed on a writable file system, so the failures above come from the
    // read-only flag alone.
    FakeFileSystem writable(false);
    writable.files["f"] = "old";
    EXPECT_EQ(writable.deleteFile("f"), FileSystem::Ok);
    EXPECT_EQ(writable.makeDirectory("d"), FileSystem::Ok);
    EXPECT_EQ(writable.deleteDirectory("d"), FileSystem::Ok);
}

TEST(FileSystemLookup, PassesThePolicyUnchangedToMountsAndItself) {
    FakeFileSystem root(false);
    FakeFileSystem mounted;
    root.mount(&mounted);
    fileHandle* handle = nullptr;
    ByteBuffer buffer;
    root.open("missing", "rb", engine::ReportWarning, handle);
    root.read("missing", buffer, engine::ReportError);
    // The numbers at the end are the policies, 1 for ReportWarning and 0 for ReportError. Neither
    // file system has the file, so each lookup asks the mount and then root itself, and both logs
    // come out the same.
    const std::vector<std::string> expected = {"open missing rb 1", "read missing 0"};
    EXPECT_EQ(mounted.calls, expected);
    EXPECT_EQ(root.calls, expected);
}

TEST(FileSystemLookup, DefaultExistsOpensSilentlyForReadingAndReleasesTheHandle) {
    FakeFileSystem fileSystem;
    fileSystem.files["here"] = "x";
    EXPECT_TRUE(fileSystem.exists("here"));
    EXPECT_FALSE(fileSystem.exists("gone"));
    EXPECT_EQ(fileSystem.openHandles, 0);
    // Each exists call shows up as an open with mode "rb" and policy 2, which is Silent. The
    // handle count of zero above shows that the successful open was released again.
    const std::vector<std::string> expected = {"open here rb 2", "open gone rb 2"};
    EXPECT_EQ(fileSystem.calls, expected);
}

TEST(FileSystemLookup, ExistsHereNormalisesAndIgnoresMountsAndPrefix) {
    FakeFileSystem fileSystem;
    FakeFileSystem mounted;
    mounted.files["m"] = "mounted only";
    fileSystem.mount(&mounted);
    fileSystem.setPrefix("p/");
    fileSystem.files["a/c"] = "x";
    // The name is reduced to a/c, which is stored but lies outside the prefix "p/", so only a
    // lookup that skips the prefix test can find it.
    EXPECT_TRUE(fileSystem.existsHere("a\\b\\..\\c"));
    EXPECT_FALSE(fileSystem.exists("a/c"));  // the prefix applies to the lookup
    EXPECT_FALSE(fileSystem.existsHere("m"));
    // A name that is still too long after normalising is reported as absent.
    EXPECT_FALSE(fileSystem.existsHere(std::string(600, 'n').c_str()));
}

TEST(FileSystemLookup, NullArgumentsFailWithoutReachingAnyFileSystem) {
    FakeFileSystem fileSystem;
    fileHandle* handle = nullptr;
    ByteBuffer buffer;
    EXPECT_EQ(fileSystem.open(nullptr, "rb", engine::Silent, handle), FileSystem::Failed);
    EXPECT_EQ(fileSystem.open("f", nullptr, engine::Silent, handle), FileSystem::Failed);
    EXPECT_EQ(fileSystem.read(nullptr, buffer, engine::Silent), FileSystem::Failed);
    EXPECT_FALSE(fileSystem.exists(nullptr));
    EXPECT_EQ(fileSystem.renameFile("f", nullptr), FileSystem::Failed);
    // No file "f" is stored, so the calls would fail in any case; the empty log is what shows that
    // the null arguments were turned away first.
    EXPECT_TRUE(fileSystem.calls.empty());
}

}  // namespace
