// The archive set over real archives made at test time by the zip command
// and by Python's zipfile, read from files and from memory.
#include "engine/fs/zip_archives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "engine/fs/file.h"
#include "engine/fs/zip_file_handles.h"
#include "fs_test_support.h"

namespace {

namespace file = engine::file;
using file::ByteBuffer;
using file::ZipArchives;
using fstest::StdoutCapture;
using fstest::TempFolder;
using fstest::ZipItem;
using fstest::ZipTool;

// Covers names in nested folders, an empty entry, mixed letter case and a large entry whose first
// 200000 bytes hardly compress while the last 100000 compress very well. The list is built on
// first use and then shared by reference; the thread test reads it from several threads at once.
const std::vector<ZipItem>& sampleItems() {
    static const std::vector<ZipItem> items = {
        {"system/shader.glsl", "void main() {}\n"},
        {"system/pp/blit_fs.glsl", "blit"},
        {"big.bin", fstest::patternBytes(200000) + std::string(100000, 'z')},
        {"empty.txt", ""},
        {"Mixed_Case.TXT", "mixed"},
    };
    return items;
}

// How an archive reaches the set.
enum class Source { File, Memory, TakenOver };

// Runs its tests for every pairing of an archive tool with a way of adding the archive. Members
// are destroyed in reverse order, so the archive set goes before the bytes and the folder it was
// filled from.
class ZipArchivesFormats : public ::testing::TestWithParam<std::tuple<ZipTool, Source>> {
protected:
    void SetUp() override {
        bytes = fstest::makeZipBytes(sampleItems(), std::get<0>(GetParam()));
        fstest::writeHostFile(folder / "sample.zip", bytes);
        switch (std::get<1>(GetParam())) {
        case Source::File: ASSERT_TRUE(archives.add((folder / "sample.zip").c_str())); break;
        case Source::Memory: ASSERT_TRUE(archives.add(bytes.data(), bytes.size())); break;
        case Source::TakenOver: {
            // The taking-over overload empties its argument on success, so it gets a copy and the
            // fixture's bytes stay whole.
            ByteBuffer owned = fstest::toBytes(bytes);
            ASSERT_TRUE(archives.add(owned));
            EXPECT_TRUE(owned.empty());
            break;
        }
        }
    }

    TempFolder folder;
    std::string bytes;
    ZipArchives archives;
};

// The buffer starts with a stale byte that must not survive, which matters most for the empty
// entry. The capture swallows the log line that the first lookup writes.
TEST_P(ZipArchivesFormats, ReadsEveryEntryWhole) {
    StdoutCapture quiet;
    EXPECT_EQ(archives.count(), sampleItems().size());
    for (const ZipItem& item : sampleItems()) {
        SCOPED_TRACE(item.name);
        ByteBuffer buffer = {9};
        ASSERT_TRUE(archives.read(item.name.c_str(), buffer));
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print 300000 bytes.
        EXPECT_TRUE(fstest::toString(buffer) == item.content);
        EXPECT_TRUE(archives.exists(item.name.c_str()));
    }
}

// A match needs the whole name: neither a leading part nor a longer name may hit. read and find
// have to agree on each case, and a failed read must clear the buffer's old byte.
TEST_P(ZipArchivesFormats, LooksNamesUpIgnoringLetterCaseOnly) {
    StdoutCapture quiet;
    struct Case {
        const char* name;
        const char* content;  // null: not found
    };
    const Case cases[] = {
        {"SYSTEM/SHADER.GLSL", "void main() {}\n"},
        {"mixed_case.txt", "mixed"},
        {"system/shader.gls", nullptr},    // a leading part of a name
        {"system/pp", nullptr},            // a folder without its final "/"
        {"system/shader.glsl2", nullptr},  // longer than the name
        {"", nullptr},
        {"zzz", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer buffer = {1};
        EXPECT_EQ(archives.read(c.name, buffer), c.content != nullptr);
        EXPECT_EQ(fstest::toString(buffer), c.content ? c.content : "");
        EXPECT_EQ(archives.find(c.name) != nullptr, c.content != nullptr);
    }
    EXPECT_EQ(archives.find(nullptr), nullptr);
}

// Builds suffixes such as "Zip0Memory" for ZipStored with Memory. The enum values index the two
// tables, so their order must follow the enums, and a new enumerator needs its own text at the
// same place. toolName can't serve here, since gtest accepts no spaces or dashes in these names.
std::string formatName(const ::testing::TestParamInfo<std::tuple<ZipTool, Source>>& info) {
    static const char* tools[] = {"Zip", "Zip0", "PythonDeflated", "PythonStored"};
    static const char* sources[] = {"File", "Memory", "TakenOver"};
    return std::string(tools[static_cast<int>(std::get<0>(info.param))]) +
           sources[static_cast<int>(std::get<1>(info.param))];
}

// Four tools times three sources make 12 combinations for each TEST_P above.
INSTANTIATE_TEST_SUITE_P(AllTools, ZipArchivesFormats,
                         ::testing::Combine(::testing::Values(ZipTool::ZipDeflated, ZipTool::ZipStored,
                                                              ZipTool::PythonDeflated, ZipTool::PythonStored),
                                            ::testing::Values(Source::File, Source::Memory, Source::TakenOver)),
                         formatName);

// Two archives with 2 and 3 entries must end up in one sorted table. The capture starts after both
// additions, so the total of 5 shows that sorting waits for the first lookup, and the unchanged
// text at the end shows that later calls don't sort again.
TEST(ZipArchivesTable, SortsOnceForAllAdditionsAndOrdersNamesWithoutCase) {
    const std::string first = fstest::makeZipBytes({{"b", "1"}, {"_x", "2"}}, ZipTool::PythonStored);
    const std::string second = fstest::makeZipBytes({{"A", "3"}, {"c", "4"}, {"\xC3\xA9t\xC3\xA9", "5"}},
                                                    ZipTool::PythonDeflated);
    ZipArchives archives;
    ASSERT_TRUE(archives.add(first.data(), first.size()));
    ASSERT_TRUE(archives.add(second.data(), second.size()));

    StdoutCapture capture;
    EXPECT_TRUE(archives.exists("B"));
    EXPECT_TRUE(archives.exists("a"));
    EXPECT_EQ(capture.text(), "ZipFS, total files: 5\n");

    // Bytes from 0x80 sort first; letters compare as capitals, below "_".
    std::vector<std::string> names;
    for (size_t i = 0; i < archives.count(); ++i)
        names.push_back(archives.getEntry(i)->name);
    // "_" is 0x5F, above "Z" (0x5A) but below "a" (0x61). It comes last because letters are
    // compared as capitals; compared as small letters it would come before "A".
    EXPECT_EQ(names, (std::vector<std::string>{"\xC3\xA9t\xC3\xA9", "A", "b", "c", "_x"}));
    // Valid indexes are 0 to 4, so the first one past the end gives null.
    EXPECT_EQ(archives.getEntry(5), nullptr);
    EXPECT_EQ(capture.text(), "ZipFS, total files: 5\n");
}

// The name has 120 + 1 + 9 = 130 characters, and the table keeps it up to "/abcdef", 120 + 7 =
// 127. The name passed to a lookup isn't shortened the same way, so the full name finds nothing.
TEST(ZipArchivesTable, NameLongerThan127CharactersIsFoundByItsFirst127) {
    const std::string longName = std::string(120, 'd') + "/abcdefghi";  // 130 characters
    const std::string archive = fstest::makeZipBytes({{longName, "long"}}, ZipTool::PythonStored);
    ZipArchives archives;
    ASSERT_TRUE(archives.add(archive.data(), archive.size()));
    StdoutCapture quiet;
    ByteBuffer buffer;
    EXPECT_TRUE(archives.read(longName.substr(0, 127).c_str(), buffer));
    EXPECT_EQ(fstest::toString(buffer), "long");
    EXPECT_FALSE(archives.exists(longName.c_str()));
}

// The two names differ in letter case alone and so count as equal. The later archive must win,
// which lets an archive added afterwards override files of an earlier one.
TEST(ZipArchivesTable, EqualNamesFindTheEntryAddedLast) {
    const std::string older = fstest::makeZipBytes({{"shader.glsl", "old"}}, ZipTool::PythonStored);
    const std::string newer = fstest::makeZipBytes({{"SHADER.glsl", "new"}}, ZipTool::ZipDeflated);
    ZipArchives archives;
    ASSERT_TRUE(archives.add(older.data(), older.size()));
    ASSERT_TRUE(archives.add(newer.data(), newer.size()));
    StdoutCapture quiet;
    ByteBuffer buffer;
    ASSERT_TRUE(archives.read("shader.glsl", buffer));
    EXPECT_EQ(fstest::toString(buffer), "new");
}

// A reset set has to be usable again: the same archive is added a second time and its entry found.
TEST(ZipArchivesTable, ResetClosesEverything) {
    const std::string archive = fstest::makeZipBytes({{"a", "1"}}, ZipTool::PythonStored);
    ZipArchives archives;
    ASSERT_TRUE(archives.add(archive.data(), archive.size()));
    archives.reset();
    EXPECT_EQ(archives.count(), 0u);
    EXPECT_FALSE(archives.exists("a"));
    ASSERT_TRUE(archives.add(archive.data(), archive.size()));
    StdoutCapture quiet;
    EXPECT_TRUE(archives.exists("a"));
}

// A zip reader starts from the end record, 22 bytes at the very end when there is no comment.
// Cutting 1 or 10 bytes damages that record, and cutting 40 removes it along with 18 bytes before
// it. Each case goes through both the pointer and the taking-over overload.
TEST(ZipArchivesDamage, BytesThatAreNoArchiveAddNothing) {
    const std::string archive = fstest::makeZipBytes(sampleItems(), ZipTool::ZipDeflated);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", "this is not a zip archive at all, just some text that is long enough"},
        {"first half", archive.substr(0, archive.size() / 2)},
        {"last byte missing", archive.substr(0, archive.size() - 1)},
        {"end record cut", archive.substr(0, archive.size() - 10)},
        {"directory cut", archive.substr(0, archive.size() - 40)},
        {"header only", archive.substr(0, 10)},
        {"one byte", "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipArchives archives;
        EXPECT_FALSE(archives.add(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(archives.count(), 0u);
        ByteBuffer owned = fstest::toBytes(c.bytes);
        EXPECT_FALSE(archives.add(owned));
        EXPECT_TRUE(fstest::toString(owned) == c.bytes) << "a failed addition keeps the caller's bytes";
    }
    // Null with a length, a pointer with length zero and an empty buffer must be refused as well.
    ZipArchives archives;
    EXPECT_FALSE(archives.add(nullptr, 10));
    EXPECT_FALSE(archives.add(archive.data(), 0));
    ByteBuffer none;
    EXPECT_FALSE(archives.add(none));
}

TEST(ZipArchivesDamage, MissingArchiveFileIsReportedByTheFileApi) {
    TempFolder folder;
    ZipArchives archives;
    StdoutCapture capture;
    EXPECT_FALSE(archives.add((folder / "missing.zip").c_str()));
    // "/" binds tighter than "+", so the full path is built first and then joined into the
    // message.
    EXPECT_EQ(capture.text(), "error: can't open file: " + folder / "missing.zip" + "\n");
    EXPECT_FALSE(archives.add(""));
}

TEST(ZipArchivesDamage, AnArchiveWithoutEntriesAddsNoEntries) {
    // minizip refuses an archive that is nothing but its end record; any
    // answer is fine as long as nothing appears in the table.
    const std::string archive = fstest::makeZipBytes({}, ZipTool::PythonStored);
    ZipArchives archives;
    archives.add(archive.data(), archive.size());
    EXPECT_EQ(archives.count(), 0u);
    StdoutCapture quiet;
    EXPECT_FALSE(archives.exists(""));
}

// The payload has to come first, because damagedEntry locates its data as that of the archive's
// first entry. The second entry shows whether damage stays confined to the first.
std::vector<ZipItem> payloadItems(const std::string& content) {
    return {{"payload.bin", content}, {"intact.txt", "intact"}};
}

// Flips bytes inside the first entry's data, so that the entry no longer
// matches its CRC (or no longer inflates).
std::string damagedEntry(ZipTool tool, const std::string& content) {
    std::string archive = fstest::makeZipBytes(payloadItems(content), tool);
    const size_t data = fstest::firstEntryDataOffset(archive);
    // XOR with a nonzero value is sure to change each byte. The data must be longer than 40 bytes,
    // or the last flip would land outside it; the callers' 3000 pattern bytes hardly compress, so
    // deflated data is long enough too.
    for (size_t at : {size_t{5}, size_t{6}, size_t{40}})
        archive[data + at] = static_cast<char>(archive[data + at] ^ 0x5A);
    return archive;
}

// Runs over stored and deflated entries, as the damage may show up while inflating or in the CRC
// comparison. The buffer must come back empty, not holding the bytes decoded up to the fault.
TEST(ZipArchivesDamage, DamagedEntryDataFailsTheReadAndLeavesTheBufferEmpty) {
    const std::string content = fstest::patternBytes(3000) + std::string(3000, 'q');
    for (ZipTool tool : {ZipTool::ZipDeflated, ZipTool::ZipStored, ZipTool::PythonDeflated, ZipTool::PythonStored}) {
        SCOPED_TRACE(fstest::toolName(tool));
        const std::string archive = damagedEntry(tool, content);
        ZipArchives archives;
        // The directory is intact, so the archive still opens.
        ASSERT_TRUE(archives.add(archive.data(), archive.size()));
        StdoutCapture quiet;
        ByteBuffer buffer = {1, 2};
        EXPECT_FALSE(archives.read("payload.bin", buffer));
        EXPECT_TRUE(buffer.empty());
        const file::ZipEntry* entry = archives.find("payload.bin");
        ASSERT_NE(entry, nullptr);
        // Reading through the entry itself has to report the damage too, so the check can't sit in
        // the lookup by name alone.
        EXPECT_FALSE(archives.readEntryLocked(*entry, buffer));
        // The other entry is unaffected, also after the failed read.
        EXPECT_TRUE(archives.read("intact.txt", buffer));
        EXPECT_EQ(fstest::toString(buffer), "intact");
    }
}

// Streaming reads of a stored entry with seeks in between: what they return
// together, and what that is for an intact entry.
struct StreamingPattern {
    const char* what;
    // Drives a freshly opened handle; size is the entry's full length. Lambdas without captures
    // fit these plain function pointers.
    std::string (*run)(file::fileHandle& handle, size_t size);
    // What run must return for an undamaged entry with this content.
    std::string (*intact)(const std::string& content);
};

// Shrinks the result to the count actually read, so an empty string means the end of the entry or
// a failed handle.
std::string readUpTo(file::fileHandle& handle, uint32_t n) {
    std::string bytes(n, '\0');
    bytes.resize(handle.read(bytes.data(), n));
    return bytes;
}

const StreamingPattern kStreamingPatterns[] = {
    {"in order",
     [](file::fileHandle& handle, size_t) {
         std::string bytes;
         // The 6000 bytes arrive as eight blocks of 700 and one of 400; the tenth read is empty
         // and ends the loop.
         for (std::string block; !(block = readUpTo(handle, 700)).empty();)
             bytes += block;
         return bytes;
     },
     [](const std::string& content) { return content; }},
    // The damage lies in the part that is never read.
    {"skipping to the last bytes",
     [](file::fileHandle& handle, size_t size) {
         // Jumps to 5990 and asks for 100 bytes, so the read is cut to the last 10 and reaches the
         // end. The flipped bytes at 5, 6 and 40 were skipped, yet the check must still notice
         // them.
         handle.seek(uint32_t(size - 10), file::kSeekFromStart);
         return readUpTo(handle, 100);
     },
     [](const std::string& content) { return content.substr(content.size() - 10); }},
    // How a decoder finds a stream's length before playing it from the start.
    {"the end first, then from the start",
     [](file::fileHandle& handle, size_t size) {
         // Reads 5900 to 6000 first, then rewinds for all 6000 bytes, so an intact entry yields
         // 6100. A damaged one fails at the first read already, and the rewind must not revive it.
         handle.seek(uint32_t(size - 100), file::kSeekFromStart);
         std::string bytes = readUpTo(handle, 100);
         handle.seek(0, file::kSeekFromStart);
         return bytes + readUpTo(handle, uint32_t(size));
     },
     [](const std::string& content) { return content.substr(content.size() - 100) + content; }},
};

// Uses the two storing tools because locateStored is asked for the entry. Each pattern opens its
// own handle, since a failure sticks to the handle and would spoil the next pattern.
TEST(ZipArchivesDamage, StreamingReadsCheckTheCrcAtTheEntrysEnd) {
    const std::string content = fstest::patternBytes(3000) + std::string(3000, 'q');
    for (ZipTool tool : {ZipTool::ZipStored, ZipTool::PythonStored}) {
        for (bool damaged : {false, true}) {
            const std::string archive =
                damaged ? damagedEntry(tool, content) : fstest::makeZipBytes(payloadItems(content), tool);
            ZipArchives archives;
            ASSERT_TRUE(archives.add(archive.data(), archive.size()));
            StdoutCapture quiet;
            for (const StreamingPattern& pattern : kStreamingPatterns) {
                SCOPED_TRACE(std::string(fstest::toolName(tool)) + (damaged ? ", damaged, " : ", intact, ") +
                             pattern.what);
                file::ZipEntryLocation location;
                ASSERT_TRUE(archives.locateStored("payload.bin", location));
                file::fileHandle* handle = file::fileHandleZipStreaming::open(location);
                ASSERT_NE(handle, nullptr);
                const std::string bytes = pattern.run(*handle, content.size());
                if (damaged) {
                    // Whatever came before, the read that reaches the end
                    // returns nothing, and the handle stays failed.
                    EXPECT_LT(bytes.size(), content.size());
                    // The damaged handle has to refuse a rewind and further reads, so a caller
                    // can't restart and take the bad bytes for good ones.
                    EXPECT_EQ(handle->seek(0, file::kSeekFromStart), -1);
                    EXPECT_EQ(readUpTo(*handle, 100), "");
                } else {
                    EXPECT_TRUE(bytes == pattern.intact(content)) << bytes.size();
                    // All three patterns finish at the entry's end, so the position must equal its
                    // size. Rewinding and reading everything once more shows that a passed check
                    // leaves the handle usable.
                    EXPECT_EQ(handle->tell(), content.size());
                    EXPECT_EQ(handle->seek(0, file::kSeekFromStart), 0);
                    EXPECT_TRUE(readUpTo(*handle, uint32_t(content.size())) == content);
                }
                handle->release();
            }
        }
    }
}

// Opening relies on the directory at the archive's end, which is intact here, so the addition
// succeeds. The broken signature at byte 0 belongs to the entry's local header and comes to light
// when the entry is read.
TEST(ZipArchivesDamage, DamagedLocalHeaderFailsTheRead) {
    std::string archive = fstest::makeZipBytes({{"a.txt", "aaaa"}}, ZipTool::PythonStored);
    archive[0] = 'X';  // the local header's signature
    ZipArchives archives;
    ASSERT_TRUE(archives.add(archive.data(), archive.size()));
    StdoutCapture quiet;
    ByteBuffer buffer;
    EXPECT_FALSE(archives.read("a.txt", buffer));
}

// makeZip has no option for encryption, so the test runs the zip command itself. Zip encryption
// covers an entry's data but not its name, so the entry is still listed and found while reading it
// must fail with an empty buffer.
TEST(ZipArchivesDamage, EncryptedEntriesAreRefused) {
    TempFolder folder;
    fstest::writeHostFile(folder / "secret.txt", "the secret text");
    const std::string command = "cd '" + folder.path() + "' && zip -q -X -P password locked.zip secret.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string archive = fstest::readHostFile(folder / "locked.zip");
    ZipArchives archives;
    ASSERT_TRUE(archives.add(archive.data(), archive.size()));
    StdoutCapture quiet;
    EXPECT_TRUE(archives.exists("secret.txt"));
    ByteBuffer buffer;
    EXPECT_FALSE(archives.read("secret.txt", buffer));
    EXPECT_TRUE(buffer.empty());
}

// Four threads make five rounds over five entries, 100 reads on one shared set. No lookup comes
// before the threads start, so the sorting done by the first lookup also happens while they
// compete. Each thread has its own buffer, and mismatches are added up in an atomic counter that
// is checked at the end.
TEST(ZipArchivesThreads, WholeEntryReadsFromSeveralThreadsAllArriveIntact) {
    const std::string archive = fstest::makeZipBytes(sampleItems(), ZipTool::ZipDeflated);
    ZipArchives archives;
    ASSERT_TRUE(archives.add(archive.data(), archive.size()));
    StdoutCapture quiet;
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        readers.emplace_back([&, t] {
            ByteBuffer buffer;
            for (int round = 0; round < 5; ++round) {
                for (size_t i = 0; i < sampleItems().size(); ++i) {
                    // The shift by t starts the threads on different entries, so different entries
                    // are read at the same time.
                    const ZipItem& item = sampleItems()[(i + t) % sampleItems().size()];
                    if (!archives.read(item.name.c_str(), buffer) || fstest::toString(buffer) != item.content)
                        ++wrong;
                }
            }
        });
    }
    // The joins must come before the check, which needs the final count, and before the archive
    // set and the counter go out of scope under a running thread.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
