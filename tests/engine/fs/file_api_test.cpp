// The file API over the process's root file system, with the writable file
// system pointed at a temporary folder.
#include "engine/fs/file.h"

#include <gtest/gtest.h>

#include "engine/fs/temporary_files.h"
#include "fake_file_system.h"
#include "fs_test_support.h"

namespace {

namespace file = engine::file;
using file::ByteBuffer;
using fstest::StdoutCapture;
using fstest::TempFolder;

// The writable file system belongs to the whole process, so each test points it at its own folder
// and undoes that afterwards. A test that unmounts it for a while mounts it again before it ends,
// so that TearDown finds the state SetUp made. The folder is a member and therefore outlives
// TearDown.
class FileApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        file::getWritableFileSystem().setPath(folder.path().c_str());
        file::mount(&file::getWritableFileSystem());
    }
    void TearDown() override {
        file::unmount(&file::getWritableFileSystem());
        file::getWritableFileSystem().setPath("");
    }

    TempFolder folder;
};

struct PolicyCase {
    engine::ErrorPolicy policy;
    const char* linePrefix;  // null: no line
};
// The cast gives a value beyond the three named policies; it is expected to print nothing, just
// like Silent.
const PolicyCase kPolicies[] = {
    {engine::ReportError, "error: "},
    {engine::ReportWarning, "warning: "},
    {engine::Silent, nullptr},
    {static_cast<engine::ErrorPolicy>(3), nullptr},
};

// Without a prefix the result is empty, so the same comparison also proves that a silent policy
// printed nothing at all.
std::string expectedLine(const PolicyCase& c, const std::string& text) {
    return c.linePrefix ? c.linePrefix + text + "\n" : "";
}

TEST_F(FileApiTest, FailuresAreReportedOnceUnderTheCallersPolicy) {
    for (const PolicyCase& c : kPolicies) {
        SCOPED_TRACE(c.policy);
        {
            StdoutCapture capture;
            // Filled beforehand, so that finding it empty shows that a failed read clears the
            // caller's buffer.
            ByteBuffer buffer = {1, 2, 3};
            // Backslashes count as separators and "sub\.." cancels out, so the message names just
            // missing.bin.
            EXPECT_FALSE(file::readFile("sub\\..\\missing.bin", buffer, c.policy));
            EXPECT_TRUE(buffer.empty());
            EXPECT_EQ(capture.text(), expectedLine(c, "can't read file: missing.bin to buffer"));
        }
        {
            StdoutCapture capture;
            // The double slash shrinks to one and "b/.." cancels out, which leaves a/missing.bin.
            EXPECT_EQ(file::open("a//b/../missing.bin", "rb", c.policy), nullptr);
            EXPECT_EQ(capture.text(), expectedLine(c, "can't open file: a/missing.bin"));
        }
        {
            // Deleting and renaming report the caller's names as given.
            StdoutCapture capture;
            EXPECT_FALSE(file::deleteFile("x\\..\\missing.bin", c.policy));
            EXPECT_EQ(capture.text(), expectedLine(c, "can't delete file: x\\..\\missing.bin"));
        }
        {
            StdoutCapture capture;
            EXPECT_FALSE(file::rename("missing.bin", "other.bin", c.policy));
            EXPECT_EQ(capture.text(), expectedLine(c, "can't rename file: missing.bin to other.bin"));
        }
        {
            StdoutCapture capture;
            // Told with the system's reason, as every file of the data folder.
            EXPECT_FALSE(file::writeFile("no-such-folder/f.bin", "x", 1, c.policy));
            // The message names the temporary file that was to be made beside the target: a dot,
            // the file's name, and a suffix whose six X are still unfilled because the creation
            // failed.
            EXPECT_EQ(capture.text(), expectedLine(c, "can't create file " + folder.path() +
                                                          "no-such-folder/.f.bin.XXXXXX: No such file or directory"));
        }
    }
}

TEST_F(FileApiTest, NamesAreNormalisedBeforeTheLookup) {
    fstest::makeHostFolder(folder / "sub");
    fstest::writeHostFile(folder / "sub/f.txt", "content");
    ByteBuffer buffer;
    // There is no folder sub/x on the host, so this succeeds only if the name is reduced to
    // sub/f.txt before the host is asked.
    ASSERT_TRUE(file::readFile("sub\\x\\..\\f.txt", buffer, engine::ReportError));
    EXPECT_EQ(fstest::toString(buffer), "content");
    EXPECT_TRUE(file::exists("sub//f.txt"));
    file::fileHandle* handle = file::open("sub\\f.txt", "rb", engine::ReportError);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(file::size(handle), 7u);
    EXPECT_TRUE(file::close(handle));
}

TEST_F(FileApiTest, WriteFileReplacesTheFileAndLeavesNothingElse) {
    // At 21 bytes this is longer than the 6 that follow, so any remains of the old contents would
    // show up in the comparison.
    ByteBuffer first = fstest::toBytes("first version, longer");
    ASSERT_TRUE(file::writeFile("state.bin", first, engine::ReportError));
    ASSERT_TRUE(file::writeFile("state.bin", "second", 6, engine::ReportError));
    EXPECT_EQ(fstest::readHostFile(folder / "state.bin"), "second");
    ASSERT_TRUE(file::writeFile("empty.bin", ByteBuffer{}, engine::ReportError));
    EXPECT_EQ(fstest::readHostFile(folder / "empty.bin"), "");
    // No temporary file stays behind.
    EXPECT_EQ(fstest::listHostFolder(folder.path()), (std::vector<std::string>{"empty.bin", "state.bin"}));

    ByteBuffer buffer;
    ASSERT_TRUE(file::readFile("state.bin", buffer, engine::ReportError));
    EXPECT_EQ(fstest::toString(buffer), "second");
}

// A write cut short by a crash leaves its temporary file beside the file, in
// the shape that the next start removes.
TEST_F(FileApiTest, WriteFileGoesThroughATemporaryFileOfTheRemovedShape) {
    // Mounted after the writable file system, this one is asked first and takes the whole write,
    // so its log shows the steps in order.
    fstest::FakeFileSystem recording;
    file::mount(&recording);
    ASSERT_TRUE(file::writeFile("sub/save.bin", "new", 3, engine::ReportError));
    file::unmount(&recording);
    ASSERT_FALSE(recording.calls.empty());
    const std::string& open = recording.calls.front();
    ASSERT_EQ(open.rfind("open sub/", 0), 0u) << open;
    // The prefix "open sub/" is 9 characters long, so the name starts at index 9 and runs to the
    // space before the mode. What remains is the temporary name without its folder.
    const std::string temporary = open.substr(9, open.find(' ', 9) - 9);
    EXPECT_TRUE(file::isTemporaryNameOf(temporary, "save.bin")) << open;
    // Only the final name is left, so the temporary entry has been renamed to it rather than
    // copied.
    EXPECT_EQ(recording.files, (std::map<std::string, std::string>{{"sub/save.bin", "new"}}));
}

TEST_F(FileApiTest, WriteFileWithoutAWritableFolderFails) {
    file::unmount(&file::getWritableFileSystem());
    StdoutCapture capture;
    // The root file system is read-only.
    EXPECT_FALSE(file::writeFile("quva.test", nullptr, 0, engine::ReportError));
    EXPECT_EQ(capture.text(), "error: can't open file: quva.test\n");
    EXPECT_FALSE(fstest::hostFileExists("quva.test"));
    // Restores what SetUp did, so that the unmount in TearDown has an entry to remove.
    file::mount(&file::getWritableFileSystem());
}

TEST_F(FileApiTest, FailedWritesAreReportedAndKeepTheOldFile) {
    fstest::writeHostFile(folder / "save.bin", "old");
    struct Case {
        const char* what;
        size_t writeLimit;
        bool failClose;
    };
    // The first case accepts 3 of the 9 bytes. In the second the largest size_t sets no real
    // limit, so all 9 are taken and only the release reports failure, after the fake has already
    // stored the temporary file.
    const Case cases[] = {{"short write", 3, false}, {"failed close", static_cast<size_t>(-1), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mounted last, the failing file system takes the write.
        fstest::FakeFileSystem failing;
        failing.writeLimit = c.writeLimit;
        failing.failClose = c.failClose;
        file::mount(&failing);
        StdoutCapture capture;
        EXPECT_FALSE(file::writeFile("save.bin", "new bytes", 9, engine::ReportError));
        // Unmounted within the loop, because the fake is destroyed at the end of each pass and the
        // process's root must not keep a pointer to it.
        file::unmount(&failing);
        EXPECT_EQ(capture.text(), "error: can't write file: save.bin\n");
        // The partial temporary file was deleted again and the file itself never touched.
        EXPECT_TRUE(failing.files.empty());
        // The handle has to be released after a short write too, not only when all bytes were
        // accepted.
        EXPECT_EQ(failing.openHandles, 0);
        EXPECT_EQ(fstest::readHostFile(folder / "save.bin"), "old");
    }
}

TEST_F(FileApiTest, NamesLongerThanTheLimitFailCleanly) {
    const std::string tooLong(600, 'n');
    StdoutCapture capture;
    ByteBuffer buffer;
    EXPECT_EQ(file::open(tooLong, "wb", engine::ReportError), nullptr);
    EXPECT_FALSE(file::readFile(tooLong, buffer, engine::ReportError));
    EXPECT_FALSE(file::writeFile(tooLong, "x", 1, engine::ReportError));
    EXPECT_FALSE(file::exists(tooLong));
    // Four calls give three lines: exists stays quiet, and writeFile fails at opening, so it
    // prints the same line as open.
    EXPECT_EQ(capture.text(), "error: can't open file: " + tooLong + "\nerror: can't read file: " + tooLong +
                                  " to buffer\nerror: can't open file: " + tooLong + "\n");
    EXPECT_TRUE(fstest::listHostFolder(folder.path()).empty());

    // A long name whose normalised form fits is an ordinary name.
    std::string detour;
    // This makes 750 characters, more than the 600 refused above, but every "d/.." cancels out and
    // only short.bin is left.
    for (int i = 0; i < 150; ++i)
        detour += "d/../";
    ASSERT_TRUE(file::writeFile(detour + "short.bin", "ok", 2, engine::ReportError));
    EXPECT_EQ(fstest::readHostFile(folder / "short.bin"), "ok");
}

TEST_F(FileApiTest, HandleOperationsGoToTheHandle) {
    file::fileHandle* out = file::open("h.bin", "wb", engine::ReportError);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(file::write(out, "0123456789", 10), 10u);
    EXPECT_TRUE(file::close(out));

    file::fileHandle* in = file::open("h.bin", "rb", engine::ReportError);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(file::seek(in, 4, file::kSeekFromStart), 4);
    EXPECT_EQ(file::tell(in), 4u);
    ByteBuffer rest;
    // Reads the handle's size, but only what is left of it arrives.
    EXPECT_EQ(file::read(in, rest), 6u);
    // After the seek to 4, six of the ten bytes remain. The comparison covers the whole buffer, so
    // it must have been cut down to those six and not left at the handle's size of ten.
    EXPECT_EQ(fstest::toString(rest), "456789");
    EXPECT_EQ(file::seek(in, 0, file::kSeekFromStart), 0);
    char bytes[4];
    EXPECT_EQ(file::read(in, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    EXPECT_TRUE(file::close(in));

    ASSERT_TRUE(file::writeFile("empty.bin", nullptr, 0, engine::ReportError));
    in = file::open("empty.bin", "rb", engine::ReportError);
    // Reading an empty handle leaves the buffer as it was, unlike a failed readFile, which empties
    // it.
    ByteBuffer untouched = {7};
    EXPECT_EQ(file::read(in, untouched), 0u);
    EXPECT_EQ(untouched, ByteBuffer{7});
    file::close(in);

    // A null handle is no crash.
    EXPECT_EQ(file::read(nullptr, bytes, 4), 0u);
    EXPECT_EQ(file::seek(nullptr, 0, 0), -1);
    EXPECT_TRUE(file::close(nullptr));
}

TEST_F(FileApiTest, FoldersDeletesAndRenamesLandInTheWritableFolder) {
    EXPECT_TRUE(file::makeDirectory("data"));
    // A folder that already exists counts as a failure here.
    EXPECT_FALSE(file::makeDirectory("data"));
    EXPECT_TRUE(fstest::hostFileExists(folder / "data"));

    // A null source is allowed together with size 0 and makes an empty file.
    ASSERT_TRUE(file::writeFile("data/quva.test", nullptr, 0, engine::ReportError));
    EXPECT_TRUE(file::exists("data/quva.test"));
    EXPECT_TRUE(file::rename("data/quva.test", "data/moved.test", engine::ReportError));
    EXPECT_TRUE(file::deleteFile("data/moved.test", engine::ReportError));
    EXPECT_FALSE(file::exists("data/moved.test"));
    // The folder is empty again by now, since its only file was renamed and then deleted. This
    // call returns a Status, where the neighbouring ones return a bool.
    EXPECT_EQ(file::deleteDirectory("data"), file::FileSystem::Ok);
    EXPECT_EQ(file::deleteDirectory("data"), file::FileSystem::Failed);
}

TEST_F(FileApiTest, ReadsFallBackToTheRootFolderWhichIsReadOnly) {
    // The root resolves names against the current directory.
    const std::string absolute = folder / "root-only.txt";
    fstest::writeHostFile(absolute, "root");
    // With the writable folder out of the way only the root can answer, so the successful read
    // must come from it.
    file::unmount(&file::getWritableFileSystem());
    ByteBuffer buffer;
    EXPECT_TRUE(file::readFile(absolute, buffer, engine::ReportError));
    EXPECT_EQ(fstest::toString(buffer), "root");
    // The plus asks for writing as well, so the read-only root refuses a file that it has just
    // read.
    EXPECT_EQ(file::open(absolute, "r+b", engine::Silent), nullptr);
    EXPECT_FALSE(file::deleteFile(absolute, engine::Silent));
    EXPECT_TRUE(fstest::hostFileExists(absolute));
    file::mount(&file::getWritableFileSystem());
}

}  // namespace
