// The zip file system mounted in the process's file system, its inflating
// handles and its streaming handles, over archives made at test time.
#include "engine/fs/zip_file_system.h"

#include <gtest/gtest.h>

#include "engine/fs/file.h"
#include "fs_test_support.h"

namespace {

namespace file = engine::file;
using file::ByteBuffer;
using file::fileHandle;
using file::FileSystem;
using file::ZipFileSystem;
using fstest::StdoutCapture;
using fstest::TempFolder;
using fstest::ZipTool;

const std::string kSound = fstest::patternBytes(5000, 7);
// 23 + 3000 + 15 = 3038 bytes. The long run of spaces makes the text compressible, which the
// deflated archives below depend on.
const std::string kShader = "uniform sampler2D tex;\n" + std::string(3000, ' ') + "void main() {}\n";

// The names carry the "system/" prefix themselves, and no entry stands for the folder system/pp.
std::vector<fstest::ZipItem> systemItems() {
    return {{"system/shader.glsl", kShader}, {"system/click.ogg", kSound}, {"system/pp/blit_vs.glsl", "blit"}};
}

// Reads to the first 0, which a handle returns at the end of the entry and also on failure, so
// callers compare the result to tell the two apart. 333 divides none of the contents evenly: 5000
// bytes are 15 full blocks and a short one of 5.
std::string readAll(fileHandle* handle) {
    std::string bytes;
    char block[333];
    while (uint32_t count = handle->read(block, sizeof block))
        bytes.append(block, count);
    return bytes;
}

// The system archive mounted with its prefix, as the debug overlay does,
// over the writable folder in a temporary folder.
class ZipFileSystemTest : public ::testing::Test {
protected:
    // The order of the mounts matters: the archive goes on last, so lookups try it before the
    // writable folder.
    void SetUp() override {
        file::getWritableFileSystem().setPath(folder.path().c_str());
        file::mount(&file::getWritableFileSystem());
        archive = fstest::makeZipBytes(systemItems(), ZipTool::ZipStored);
        // The prefix selects names but is not cut off them: "system/shader.glsl" is looked up
        // under that full name, and "shader.glsl" alone is not found.
        system.setPrefix("system/");
        // The fixture's log has been capturing since construction. This inner capture takes what
        // adding and sorting print, so that a test can expect the log to be empty.
        StdoutCapture quiet;
        ASSERT_TRUE(system.add(archive.data(), archive.size()));
        system.getArchives().exists("");  // sorts the table, logging its size now
        file::mount(&system);
    }
    // Both systems were mounted by pointer, and the archive system is a member that dies with the
    // fixture, so it has to leave the mounts first. The writable file system is shared by the
    // whole process, hence its path is cleared for the next test.
    void TearDown() override {
        file::unmount(&system);
        file::unmount(&file::getWritableFileSystem());
        file::getWritableFileSystem().setPath("");
    }

    // Asks one file system directly, past the mounts and without a report. A failed open shows as
    // nullptr; otherwise the caller has to release the handle.
    fileHandle* open(FileSystem& fileSystem, const char* name, const char* mode) {
        fileHandle* handle = nullptr;
        fileSystem.open(name, mode, engine::Silent, handle);
        return handle;
    }

    TempFolder folder;
    // Declared before the system that is given a pointer to these bytes: members are destroyed in
    // reverse order, so the bytes outlive it.
    std::string archive;
    ZipFileSystem system;
    StdoutCapture log;
};

TEST_F(ZipFileSystemTest, EntriesAreReadThroughTheFileApi) {
    ByteBuffer buffer;
    // The entry is stored with a forward slash, so this also shows that a backslash in the asked
    // name is accepted.
    ASSERT_TRUE(file::readFile("system\\shader.glsl", buffer, engine::ReportError));
    EXPECT_EQ(fstest::toString(buffer), kShader);
    EXPECT_TRUE(file::exists("system/pp/blit_vs.glsl"));
    // Only entries count as existing: a folder that is merely part of an entry's name does not.
    EXPECT_FALSE(file::exists("system/pp"));
    // The prefix is compared with letter case, so these names pass the archive by.
    EXPECT_FALSE(file::exists("SYSTEM/shader.glsl"));
    EXPECT_FALSE(file::exists("shader.glsl"));

    fileHandle* handle = file::open("system/shader.glsl", "rb", engine::ReportError);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(file::size(handle), kShader.size());
    EXPECT_EQ(readAll(handle), kShader);
    EXPECT_TRUE(file::close(handle));
    EXPECT_EQ(log.text(), "");
}

TEST_F(ZipFileSystemTest, TheWritableFolderUnderTheArchiveTakesTheWrites) {
    fstest::makeHostFolder(folder / "system");
    // The archive on top refuses write modes, so the write lands in the folder mounted under it. 8
    // is the length of "override" without its terminating zero.
    ASSERT_TRUE(file::writeFile("system/shader.glsl", "override", 8, engine::ReportError));
    EXPECT_EQ(fstest::readHostFile(folder / "system/shader.glsl"), "override");
    // Reads still find the archive first: it was mounted last.
    ByteBuffer buffer;
    ASSERT_TRUE(file::readFile("system/shader.glsl", buffer, engine::ReportError));
    EXPECT_EQ(fstest::toString(buffer), kShader);
}

TEST_F(ZipFileSystemTest, IsReadOnlyWhateverIsAsked) {
    // "r+b" begins like a read mode, but its plus asks for writing as well, so it has to be
    // refused like the others.
    for (const char* mode : {"wb", "r+b", "a", "w+"}) {
        EXPECT_EQ(open(system, "system/shader.glsl", mode), nullptr) << mode;
    }
    EXPECT_EQ(system.deleteFile("system/shader.glsl"), FileSystem::Failed);
    EXPECT_EQ(system.renameFile("system/shader.glsl", "system/x"), FileSystem::Failed);
    EXPECT_EQ(system.makeDirectory("system/new"), FileSystem::Failed);
    EXPECT_EQ(system.deleteDirectory("system/pp/"), FileSystem::Failed);
    ByteBuffer buffer;
    // The entry can still be read after the refused delete and rename.
    EXPECT_EQ(system.read("system/shader.glsl", buffer, engine::Silent), FileSystem::Ok);
}

TEST_F(ZipFileSystemTest, MissingEntriesAreReportedOnlyUnderTheGivenPolicy) {
    for (engine::ErrorPolicy policy : {engine::ReportError, engine::ReportWarning, engine::Silent}) {
        StdoutCapture capture;
        fileHandle* handle = nullptr;
        EXPECT_EQ(system.open("system/missing.glsl", "rb", policy, handle), FileSystem::Failed);
        ByteBuffer buffer;
        EXPECT_EQ(system.read("system/missing.glsl", buffer, policy), FileSystem::Failed);
        // Indexed by the policy below, so the order of the texts has to match the enum's values:
        // ReportError 0, ReportWarning 1, Silent 2.
        const char* expected[] = {"error: can't find zip file entry: system/missing.glsl\n",
                                  "warning: can't find zip file entry: system/missing.glsl\n", ""};
        EXPECT_EQ(capture.text(), expected[policy]);
    }
    // The file API asks silently and reports the open itself.
    StdoutCapture capture;
    EXPECT_EQ(file::open("system/missing.glsl", "rb", engine::ReportError), nullptr);
    EXPECT_EQ(capture.text(), "error: can't open file: system/missing.glsl\n");
}

TEST_F(ZipFileSystemTest, InflatingHandlesSeekByReadingAgain) {
    fileHandle* handle = open(system, "system/click.ogg", "rb");
    ASSERT_NE(handle, nullptr);
    char bytes[100];
    EXPECT_EQ(handle->read(bytes, 100), 100u);
    // A seek returns the new position from the start of the entry, not 0 as fseek does.
    EXPECT_EQ(handle->seek(4000, file::kSeekFromStart), 4000);
    EXPECT_EQ(handle->tell(), 4000u);
    EXPECT_EQ(handle->read(bytes, 100), 100u);
    EXPECT_EQ(std::string(bytes, 100), kSound.substr(4000, 100));
    EXPECT_EQ(handle->seek(10, file::kSeekFromStart), 10);  // backwards: starts the entry again
    EXPECT_EQ(handle->read(bytes, 100), 100u);
    EXPECT_EQ(std::string(bytes, 100), kSound.substr(10, 100));
    // The read before it went from 10 to 110, so 50 further is 160.
    EXPECT_EQ(handle->seek(50, file::kSeekFromCurrent), 160);
    EXPECT_EQ(handle->seek(0, file::kSeekFromEnd), 5000);
    EXPECT_EQ(handle->read(bytes, 100), 0u);
    // A target past the end is cut to the entry's size instead of failing.
    EXPECT_EQ(handle->seek(999999, file::kSeekFromStart), 5000);
    // 5 is not a valid whence, and such a seek returns -1.
    EXPECT_EQ(handle->seek(0, 5), -1);
    EXPECT_EQ(handle->write("x", 1), 0u);
    handle->release();
}

// Reads two handles and a third entry in turn, so a read position shared through the archive would
// mix up their bytes.
TEST_F(ZipFileSystemTest, HandlesOfOneArchiveDoNotDisturbEachOther) {
    fileHandle* sound = open(system, "system/click.ogg", "rb");
    fileHandle* shader = open(system, "system/shader.glsl", "rb");
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(shader, nullptr);
    std::string soundBytes;
    std::string shaderBytes;
    char block[500];
    // Ten rounds of 500 take exactly the 5000 bytes of the sound. The shader's 3038 end in the
    // seventh round with 38 bytes, and its later reads add nothing.
    for (int round = 0; round < 10; ++round) {
        // The read is an argument of append, so the block is filled before append copies from it.
        soundBytes.append(block, sound->read(block, sizeof block));
        shaderBytes.append(block, shader->read(block, sizeof block));
        // A whole-entry read of the same archive in between.
        ByteBuffer buffer;
        ASSERT_TRUE(file::readFile("system/pp/blit_vs.glsl", buffer, engine::ReportError));
    }
    EXPECT_TRUE(soundBytes == kSound);
    EXPECT_TRUE(shaderBytes == kShader);
    sound->release();
    shader->release();
}

TEST_F(ZipFileSystemTest, StreamingReadsStopAtTheEndOfTheEntry) {
    fileHandle* handle = open(system, "system/click.ogg", "srb");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->getSize(), 5000u);
    char bytes[100];
    EXPECT_EQ(handle->seek(4990, file::kSeekFromStart), 4990);
    // Only 10 of the 5000 bytes are left after 4990, so the count is cut to them.
    EXPECT_EQ(handle->read(bytes, 100), 10u);
    EXPECT_EQ(std::string(bytes, 10), kSound.substr(4990));
    EXPECT_EQ(handle->read(bytes, 100), 0u);

    // Whence 2 goes to the end, whatever the offset.
    EXPECT_EQ(handle->seek(123, file::kSeekFromEnd), 5000);
    EXPECT_EQ(handle->tell(), 5000u);
    EXPECT_EQ(handle->read(bytes, 100), 0u);
    // Beyond the end there is nothing to read: the next entry stays out of reach.
    EXPECT_EQ(handle->seek(6000, file::kSeekFromStart), 5000);
    EXPECT_EQ(handle->read(bytes, 100), 0u);
    // In 32 bits, 5000 + 0xFFFFFFF0 would wrap to 4984, and the next read would deliver 16 bytes.
    // The sum has to end at 5000 instead.
    EXPECT_EQ(handle->seek(0xFFFFFFF0u, file::kSeekFromCurrent), 5000);
    EXPECT_EQ(handle->read(bytes, 100), 0u);

    EXPECT_EQ(handle->seek(0, file::kSeekFromStart), 0);
    EXPECT_EQ(handle->seek(200, file::kSeekFromCurrent), 200);
    EXPECT_EQ(handle->read(bytes, 100), 100u);
    EXPECT_EQ(std::string(bytes, 100), kSound.substr(200, 100));
    EXPECT_EQ(handle->tell(), 300u);
    // An invalid whence fails without moving the position, which stays at 300.
    EXPECT_EQ(handle->seek(0, 9), -1);
    EXPECT_EQ(handle->tell(), 300u);
    handle->release();

    handle = open(system, "system/click.ogg", "srb");
    EXPECT_TRUE(readAll(handle) == kSound);
    handle->release();
}

TEST_F(ZipFileSystemTest, StreamingNeedsAStoredEntry) {
    ZipFileSystem compressed;
    // Compressible, or zip would store it anyway.
    const std::string song = kShader + kShader;
    const std::string deflated = fstest::makeZipBytes({{"song.ogg", song}}, ZipTool::ZipDeflated);
    ASSERT_TRUE(compressed.add(deflated.data(), deflated.size()));
    // Sorts the table before the capture below starts, so that its size line does not mix with the
    // one error expected there.
    compressed.getArchives().exists("");
    StdoutCapture capture;
    fileHandle* handle = nullptr;
    EXPECT_EQ(compressed.open("song.ogg", "srb", engine::ReportError, handle), FileSystem::Failed);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(capture.text(), "error: can't stream zip file entry: song.ogg\n");
    // The inflating handle reads it.
    ASSERT_EQ(compressed.open("song.ogg", "rb", engine::ReportError, handle), FileSystem::Ok);
    EXPECT_TRUE(readAll(handle) == song);
    handle->release();
}

TEST_F(ZipFileSystemTest, ArchiveFilesAreReachedThroughTheFileApi) {
    fstest::makeZip(folder / "sounds.zip", {{"Sounds/Win.ogg", kSound}, {"readme.txt", "hi"}}, ZipTool::ZipStored);
    ZipFileSystem sounds;
    {
        StdoutCapture capture;
        // A name of the writable folder, which the file API resolves.
        ASSERT_TRUE(sounds.add("sounds.zip"));
        // The table's size is not logged yet: that comes with the first lookup, after this capture
        // has ended.
        EXPECT_EQ(capture.text(), "ZipFileSystem::add sounds.zip\n");
    }
    // The entry is "Sounds/Win.ogg": entry names match in any letter case, unlike the prefix, and
    // none is set here.
    fileHandle* streaming = open(sounds, "sounds/win.ogg", "srb");
    ASSERT_NE(streaming, nullptr);
    fileHandle* inflating = open(sounds, "SOUNDS/WIN.OGG", "rb");
    ASSERT_NE(inflating, nullptr);
    EXPECT_TRUE(readAll(streaming) == kSound);
    EXPECT_TRUE(readAll(inflating) == kSound);
    streaming->release();
    inflating->release();

    // Handles opened before a reset keep reading their own copy of the archive file.
    fileHandle* early = open(sounds, "readme.txt", "srb");
    ASSERT_NE(early, nullptr);
    sounds.reset();
    EXPECT_EQ(readAll(early), "hi");
    early->release();
    EXPECT_FALSE(sounds.exists("readme.txt"));
}

// Damages one entry, stored and then deflated, and expects the whole-entry read to fail with an
// empty buffer and the handle to come up short.
TEST_F(ZipFileSystemTest, DamagedEntriesFailThroughEveryPath) {
    for (ZipTool tool : {ZipTool::ZipStored, ZipTool::ZipDeflated}) {
        SCOPED_TRACE(fstest::toolName(tool));
        const std::string content = kShader + kShader;  // compressible: zip deflates it
        std::string bytes = fstest::makeZipBytes({{"bad.bin", content}}, tool);
        const size_t data = fstest::firstEntryDataOffset(bytes);
        // Flips the lowest bit of the eleventh data byte. The sizes and headers stay intact, so
        // the archive is still added and the entry still found.
        bytes[data + 10] = static_cast<char>(bytes[data + 10] ^ 0x01);
        ZipFileSystem damaged;
        ASSERT_TRUE(damaged.add(bytes.data(), bytes.size()));
        file::mount(&damaged);
        ByteBuffer buffer;
        EXPECT_FALSE(file::readFile("bad.bin", buffer, engine::Silent));
        EXPECT_TRUE(buffer.empty());
        fileHandle* handle = file::open("bad.bin", "rb", engine::ReportError);
        // Opening succeeds, as the damage only shows while reading. In the stored entry nothing
        // but the CRC gives it away, after all 6076 bytes, so the read that reaches the end must
        // not hand out its full count.
        ASSERT_NE(handle, nullptr);
        // The damage shows at the latest when the CRC is checked at the end.
        EXPECT_LT(readAll(handle).size(), content.size());
        EXPECT_EQ(handle->read(buffer.data(), 1), 0u);
        handle->release();
        // Has to come before the end of this round destroys the mounted system.
        file::unmount(&damaged);
    }
}

}  // namespace
