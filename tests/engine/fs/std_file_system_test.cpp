// The host-folder file system over real temporary folders.
#include "engine/fs/std_file_system.h"

#include <gtest/gtest.h>

#include "fs_test_support.h"

namespace {

using engine::file::ByteBuffer;
using engine::file::fileHandle;
using engine::file::FileSystem;
using engine::file::STDFileSystem;
using fstest::TempFolder;

// Backslashes become slashes, doubled slashes and ".." steps inside the path collapse, and one
// final separator is added if missing. A leading ".." has nothing to cancel and stays. The empty
// folder stays empty, because a lone "/" would mean the host's root.
TEST(STDFileSystemPath, SetPathNormalisesAndEndsWithASeparator) {
    struct Case {
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {"a\\b", "a/b/"},
        {"data/", "data/"},
        {"", ""},
        {"../data-ram", "../data-ram/"},
        {"x//y/../z", "x/z/"},
        {"/abs\\dir\\", "/abs/dir/"},
    };
    for (const Case& c : cases) {
        STDFileSystem fileSystem(false);
        fileSystem.setPath(c.folder);
        EXPECT_EQ(fileSystem.getPath(), c.expected) << c.folder;
    }
}

TEST(STDFileSystemPath, FullPathIsTheFolderFollowedDirectlyByTheName) {
    STDFileSystem fileSystem(false);
    fileSystem.setPath("../data-ram/");
    EXPECT_EQ(fileSystem.getFullPath("saves"), "../data-ram/saves");
    EXPECT_EQ(fileSystem.getFullPath("a/b/c.bin"), "../data-ram/a/b/c.bin");

    // The folder takes 12 characters, so "short" needs 12 + 5 + 1 = 18 bytes and fits in 20.
    // "much-too-long" needs 26, and the refused call must leave an empty string instead of a
    // shortened path.
    char buffer[20];
    ASSERT_TRUE(fileSystem.getFullPath("short", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "../data-ram/short");
    EXPECT_FALSE(fileSystem.getFullPath("much-too-long", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

// Gives each test a writable file system over its own scratch folder. The folder is declared
// first, so it is destroyed last, after the file system that points into it.
class STDFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { fileSystem.setPath(folder.path().c_str()); }

    // Turns a failed open into null, so tests can check a single value. The caller has to release
    // the handle it gets.
    fileHandle* open(const char* name, const char* mode) {
        fileHandle* handle = nullptr;
        if (fileSystem.open(name, mode, engine::Silent, handle) != FileSystem::Ok)
            return nullptr;
        return handle;
    }

    TempFolder folder;
    STDFileSystem fileSystem{false};
};

TEST_F(STDFileSystemTest, WritesAndReadsBackThroughHandles) {
    const std::string bytes = fstest::patternBytes(1000);
    fileHandle* out = open("data.bin", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->write(bytes.data(), 1000), 1000u);
    EXPECT_TRUE(out->release());
    // Compared after the release, when buffered bytes must have reached the host file.
    EXPECT_EQ(fstest::readHostFile(folder / "data.bin"), bytes);

    fileHandle* in = open("data.bin", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->getSize(), 1000u);
    char part[300];
    EXPECT_EQ(in->read(part, 300), 300u);
    EXPECT_EQ(std::string(part, 300), bytes.substr(0, 300));
    EXPECT_EQ(in->tell(), 300u);
    // The read left the position at 300, so 100 further is 400, and the next read ends at 700. At
    // the end, 1000, a read returns 0, and from 990 a request for 300 bytes gets the 10 that are
    // left.
    EXPECT_EQ(in->seek(100, engine::file::kSeekFromCurrent), 400);
    EXPECT_EQ(in->read(part, 300), 300u);
    EXPECT_EQ(std::string(part, 300), bytes.substr(400, 300));
    EXPECT_EQ(in->seek(0, engine::file::kSeekFromEnd), 1000);
    EXPECT_EQ(in->tell(), 1000u);
    EXPECT_EQ(in->read(part, 300), 0u);
    EXPECT_EQ(in->seek(990, engine::file::kSeekFromStart), 990);
    EXPECT_EQ(in->read(part, 300), 10u);
    // 7 is none of the three seek origins, so the call must answer -1.
    EXPECT_EQ(in->seek(0, 7), -1);
    EXPECT_EQ(in->write("x", 1), 0u);  // opened for reading only
    EXPECT_TRUE(in->release());
}

// The extra "s" in front of the mode must not stop the open. The buffer is larger than the file,
// so the returned count has to be the 4 bytes present, not the 8 requested.
TEST_F(STDFileSystemTest, StreamingModeOpensTheHostFileForReading) {
    fstest::writeHostFile(folder / "sound.ogg", "OggS");
    fileHandle* handle = open("sound.ogg", "srb");
    ASSERT_NE(handle, nullptr);
    char bytes[8];
    EXPECT_EQ(handle->read(bytes, sizeof bytes), 4u);
    EXPECT_EQ(std::string(bytes, 4), "OggS");
    handle->release();
}

TEST_F(STDFileSystemTest, ReadsWholeFilesIncludingEmptyOnes) {
    const std::string bytes = fstest::patternBytes(70000);
    fstest::writeHostFile(folder / "big.bin", bytes);
    fstest::writeHostFile(folder / "empty.bin", "");
    // The old contents show that a read replaces the buffer: first the three bytes must go, then
    // the 70000 of the big file when the empty one is read.
    ByteBuffer buffer = {1, 2, 3};
    ASSERT_EQ(fileSystem.read("big.bin", buffer, engine::Silent), FileSystem::Ok);
    EXPECT_EQ(fstest::toString(buffer), bytes);
    ASSERT_EQ(fileSystem.read("empty.bin", buffer, engine::Silent), FileSystem::Ok);
    EXPECT_TRUE(buffer.empty());
}

// A folder must not pass for a file, with or without the final slash, and neither must a name
// whose parent folder is missing. A failed read also has to leave the buffer empty.
TEST_F(STDFileSystemTest, MissingFilesAndFoldersAreNotFiles) {
    fstest::makeHostFolder(folder / "sub");
    ByteBuffer buffer = {1};
    for (const char* name : {"missing.bin", "sub", "sub/", "nowhere/x"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fileSystem.read(name, buffer, engine::Silent), FileSystem::Failed);
        EXPECT_TRUE(buffer.empty());
        EXPECT_EQ(open(name, "rb"), nullptr);
        EXPECT_FALSE(fileSystem.exists(name));
    }
    EXPECT_EQ(open("sub", "wb"), nullptr);
}

TEST_F(STDFileSystemTest, HostPathsOver511CharactersFailWithoutTouchingTheHost) {
    // Nested folders keep every path component within the host's limits.
    std::string name;
    // Adds folders while at least one character remains for the file name. With a scratch path of
    // 19 characters the name grows to 201 and then 402; a third folder would reach 622, so the
    // loop stops and the file name gets 511 - 19 - 402 = 90 characters.
    while (folder.path().size() + name.size() + 201 < 511) {
        name += std::string(200, 'd') + "/";
        fstest::makeHostFolder(folder / name);
    }
    const std::string fits = name + std::string(511 - folder.path().size() - name.size(), 'f');
    ASSERT_EQ((folder / fits).size(), 511u);
    // One character over the limit, 512 in all.
    const std::string tooLong = fits + "g";

    fileHandle* handle = open(fits.c_str(), "wb");
    ASSERT_NE(handle, nullptr);
    handle->release();
    EXPECT_TRUE(fileSystem.exists(fits.c_str()));

    // Without the limit this would create the truncated name.
    EXPECT_EQ(open((tooLong).c_str(), "wb"), nullptr);
    EXPECT_EQ(open((fits + "/x").c_str(), "rb"), nullptr);
    EXPECT_FALSE(fileSystem.exists(tooLong.c_str()));
    ByteBuffer buffer;
    EXPECT_EQ(fileSystem.read(tooLong.c_str(), buffer, engine::Silent), FileSystem::Failed);
    EXPECT_EQ(fileSystem.makeDirectory(tooLong.c_str()), FileSystem::Failed);
    EXPECT_EQ(fileSystem.deleteFile(tooLong.c_str()), FileSystem::Failed);
    // The source fits here and the target doesn't, so the limit has to cover both names, and the
    // source must still exist afterwards.
    EXPECT_EQ(fileSystem.renameFile(fits.c_str(), tooLong.c_str()), FileSystem::Failed);
    EXPECT_TRUE(fileSystem.exists(fits.c_str()));
    // The innermost folder holds just the one file that fitted, so none of the refused calls left
    // anything there.
    EXPECT_EQ(fstest::listHostFolder(folder / name), std::vector<std::string>{fits.substr(name.size())});
}

// The steps build on each other: the file makes the first folder removal fail, the rename takes
// away the old name so that a second rename has no source, and the folder can go once the file is
// deleted.
TEST_F(STDFileSystemTest, FolderOperationsAndRenameStayInsideTheFolder) {
    EXPECT_EQ(fileSystem.makeDirectory("saves"), FileSystem::Ok);
    EXPECT_EQ(fileSystem.makeDirectory("saves"), FileSystem::Failed);  // exists already
    EXPECT_TRUE(fstest::hostFileExists(folder / "saves"));

    fstest::writeHostFile(folder / "saves/a.bin", "a");
    EXPECT_EQ(fileSystem.deleteDirectory("saves"), FileSystem::Failed);  // not empty
    EXPECT_EQ(fileSystem.renameFile("saves/a.bin", "saves/b.bin"), FileSystem::Ok);
    EXPECT_EQ(fstest::readHostFile(folder / "saves/b.bin"), "a");
    EXPECT_EQ(fileSystem.renameFile("saves/a.bin", "saves/c.bin"), FileSystem::Failed);
    EXPECT_EQ(fileSystem.deleteFile("saves/b.bin"), FileSystem::Ok);
    EXPECT_EQ(fileSystem.deleteFile("saves/b.bin"), FileSystem::Failed);
    EXPECT_EQ(fileSystem.deleteDirectory("saves"), FileSystem::Ok);
    EXPECT_FALSE(fstest::hostFileExists(folder / "saves"));
}

// The file is written through the host helper, and a second, read-only file system is set on the
// same folder. The four modes all allow writing, and "wb" would also empty the file, so the
// content check shows that the refusal comes before the host file is touched.
TEST_F(STDFileSystemTest, ReadOnlyFolderRefusesUpdatesAndKeepsTheFile) {
    fstest::writeHostFile(folder / "program.bin", "original");
    STDFileSystem readOnly(true);
    readOnly.setPath(folder.path().c_str());
    for (const char* mode : {"wb", "r+b", "a", "ab+"}) {
        fileHandle* handle = nullptr;
        EXPECT_EQ(readOnly.open("program.bin", mode, engine::Silent, handle), FileSystem::Failed) << mode;
    }
    EXPECT_EQ(readOnly.deleteFile("program.bin"), FileSystem::Failed);
    EXPECT_EQ(readOnly.renameFile("program.bin", "moved.bin"), FileSystem::Failed);
    EXPECT_EQ(fstest::readHostFile(folder / "program.bin"), "original");
    ByteBuffer buffer;
    EXPECT_EQ(readOnly.read("program.bin", buffer, engine::Silent), FileSystem::Ok);
    EXPECT_EQ(fstest::toString(buffer), "original");
}

// The second line must land behind the first, so the existing four bytes may not be truncated or
// overwritten.
TEST_F(STDFileSystemTest, AppendModeAppends) {
    fstest::writeHostFile(folder / "log.txt", "one\n");
    fileHandle* handle = open("log.txt", "a");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->write("two\n", 4), 4u);
    EXPECT_TRUE(handle->release());
    EXPECT_EQ(fstest::readHostFile(folder / "log.txt"), "one\ntwo\n");
}

}  // namespace
