/*
 * Checks path normalizing and splitting with tables of source and expected text, and with single
 * tests for buffer limits. Each table row goes through both the form that fills a caller's buffer
 * and the one that returns a string, so the two must agree. The buffer tests fix what callers can
 * rely on: a normalized path that is too long is cut and still terminated, while a split that does
 * not fit leaves both outputs empty.
 */
#include "engine/core/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

using namespace engine;

std::string normalized(const char* src) {
    char dst[path::kBufferSize];
    // Filled with X so that the end of the text must come from normalize itself and not from a
    // zero that happened to be there.
    std::memset(dst, 'X', sizeof dst);
    path::normalize(src, dst);
    return dst;
}

struct NormalizeCase {
    const char* source;
    const char* expected;
};

// GoogleTest finds this function by the argument's type and uses it to show the row in its
// messages.
void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << '"' << c.source << '"'; }

class NormalizeTable : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTable, GivesExpectedPath) {
    const NormalizeCase& c = GetParam();
    EXPECT_EQ(normalized(c.source), c.expected) << "source: " << c.source;
    EXPECT_EQ(path::normalizeToString(c.source), c.expected) << "source: " << c.source;
}

// In "a/b/../../../c" the first two parent steps remove b and a, and the third has nothing left to
// remove, so it stays: "../c". Single dots are kept, and so are closing dots without a separator
// after them, as in "a/..".
INSTANTIATE_TEST_SUITE_P(
    Paths, NormalizeTable,
    ::testing::Values(
        NormalizeCase{"a/../c", "c"},
        NormalizeCase{"/../", "/../"},  // the area holds only the two dots
        NormalizeCase{"../c\\", "../c/"},
        NormalizeCase{"a//", "a/"},
        NormalizeCase{"\\/\\///\\/", "/"},
        NormalizeCase{"a/b/../../../c", "../c"},
        NormalizeCase{"a/b/..\\//..///\\/../c\\\\/", "../c/"},
        NormalizeCase{"..a/b/..\\//..///\\/../c\\\\/", "../c/"},
        NormalizeCase{"x/y/../w", "x/w"},
        NormalizeCase{"x/y/z/../../w", "x/w"},
        NormalizeCase{"rom://name.lua", "rom://name.lua"},
        NormalizeCase{"/a/b/../c", "/a/c"},
        NormalizeCase{"./a", "./a"},
        NormalizeCase{"a/./b", "a/./b"},
        NormalizeCase{"a/..", "a/.."},
        NormalizeCase{"../../a", "a"},       // the second pair of dots cancels the first
        NormalizeCase{"x/yz../w", "x/w"},    // a segment ending in two dots is a parent step
        NormalizeCase{"/../../a", "/a"},     // the leading separator is never removed
        NormalizeCase{"c:\\dir\\f", "c:\\dir/f"},  // after a drive colon the separator keeps its form
        NormalizeCase{"a:", "a:"},           // colon at the end copies what is left
        NormalizeCase{"a:b", "a:b"},
        NormalizeCase{"//x", "/x"},
        NormalizeCase{"\\", "/"},
        NormalizeCase{"", ""},
        NormalizeCase{"scripts\\game\\main.lua", "scripts/game/main.lua"}));

TEST(Normalize, NullSourceGivesEmptyText) {
    EXPECT_EQ(normalized(nullptr), "");
}

TEST(Normalize, WorksInPlace) {
    char buffer[path::kBufferSize] = "\\a//b/../c\\\\d";
    // Source and destination may be the same buffer. The leading backslash becomes a slash, the
    // doubled separators become one, and "b/../" disappears.
    path::normalize(buffer, buffer);
    EXPECT_STREQ(buffer, "/a/c/d");
}

TEST(Normalize, LongResultIsCutToTheBuffer) {
    const std::string source(2000, 'a');
    // The form without a size counts on kBufferSize bytes. The 8 extra bytes give the test a
    // place, still inside the array, where a write past that limit would show.
    char dst[path::kBufferSize + 8];
    std::memset(dst, 'X', sizeof dst);
    path::normalize(source.c_str(), dst);
    EXPECT_EQ(std::strlen(dst), path::kMaxLength);
    EXPECT_EQ(dst[path::kBufferSize], 'X') << "wrote past the 512-byte buffer";
}

TEST(Normalize, LongSourceWithShortResultIsComplete) {
    // Parent steps may shorten a source that is longer than the buffer.
    const std::string source = std::string(900, 'a') + "/../b/c";
    char dst[path::kBufferSize];
    // The source has 907 characters, but only the length of the result counts, and that is 3, so
    // nothing is reported as cut.
    EXPECT_TRUE(path::normalize(source.c_str(), dst, sizeof dst));
    EXPECT_STREQ(dst, "b/c");
}

TEST(Normalize, SizedFormReportsCut) {
    char dst[4];
    // Four bytes hold three characters and the terminator. The text is cut to "abc", and false
    // tells the caller so. "a//b" below shrinks to three characters and fits.
    EXPECT_FALSE(path::normalize("abcdef", dst, sizeof dst));
    EXPECT_STREQ(dst, "abc");
    EXPECT_TRUE(path::normalize("a//b", dst, sizeof dst));
    EXPECT_STREQ(dst, "a/b");
    // With a size of 0 there is no room even for the terminator, so the call fails.
    EXPECT_FALSE(path::normalize("a", dst, 0));
}

TEST(Normalize, ToStringHasNoLengthLimit) {
    const std::string source(3000, 'z');
    EXPECT_EQ(path::normalizeToString(source), source);
}

// The meaning of the two parts depends on the table: folder and file name, or base and extension.
struct SplitCase {
    const char* source;
    const char* first;
    const char* second;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.source << '"'; }

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, FolderAndFile) {
    const SplitCase& c = GetParam();
    char folder[path::kBufferSize];
    char file[path::kBufferSize];
    // The array form takes each size from the array's type. The folder keeps its closing
    // separator, and either kind of slash counts, whichever comes last.
    EXPECT_TRUE(path::split(c.source, folder, file));
    EXPECT_STREQ(folder, c.first) << "source: " << c.source;
    EXPECT_STREQ(file, c.second) << "source: " << c.source;
    EXPECT_EQ(path::extractFolder(c.source), c.first);
    EXPECT_EQ(path::extractFileName(c.source), c.second);
}

INSTANTIATE_TEST_SUITE_P(Paths, SplitTable,
                         ::testing::Values(SplitCase{"x/yz", "x/", "yz"},
                                           SplitCase{"xyz", "", "xyz"},
                                           SplitCase{"x/", "x/", ""},
                                           SplitCase{"a\\b/c\\d.png", "a\\b/c\\", "d.png"},
                                           SplitCase{"/", "/", ""},
                                           SplitCase{"", "", ""}));

class SplitExtTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitExtTable, BaseAndExtension) {
    const SplitCase& c = GetParam();
    char base[path::kBufferSize];
    char ext[path::kBufferSize];
    EXPECT_TRUE(path::splitExt(c.source, base, ext));
    EXPECT_STREQ(base, c.first) << "source: " << c.source;
    EXPECT_STREQ(ext, c.second) << "source: " << c.source;
    EXPECT_EQ(path::withoutExtension(c.source), c.first);
    // splitExt keeps the dot and extractFileExt drops it, hence the + 1. The test for an empty
    // text keeps the pointer from stepping past the terminator.
    EXPECT_EQ(path::extractFileExt(c.source), *c.second ? c.second + 1 : "");
}

INSTANTIATE_TEST_SUITE_P(Paths, SplitExtTable,
                         ::testing::Values(SplitCase{"x.y.z", "x.y", ".z"},
                                           SplitCase{".hidden", "", ".hidden"},
                                           SplitCase{"noext", "noext", ""},
                                           SplitCase{"dir.d/file", "dir", ".d/file"},  // any dot counts
                                           SplitCase{"name.", "name", "."},
                                           SplitCase{"", "", ""}));

TEST(Split, PartThatDoesNotFitLeavesBothOutputsEmpty) {
    char folder[4];
    char file[16];
    std::strcpy(folder, "old");
    std::strcpy(file, "old");
    // "long/" needs 6 bytes and the folder has 4. The file name would fit, but it is emptied as
    // well, so a caller never sees half a result. Below, ".png" needs 5 bytes and has 3.
    EXPECT_FALSE(path::split("long/name", folder, file));
    EXPECT_STREQ(folder, "");
    EXPECT_STREQ(file, "");

    char base[16];
    char ext[3];
    EXPECT_FALSE(path::splitExt("a.png", base, ext));
    EXPECT_STREQ(base, "");
    EXPECT_STREQ(ext, "");
}

TEST(Split, ExactFitSucceeds) {
    char folder[4];
    char file[3];
    // "ab/" with its terminator fills the 4 bytes and "cd" the 3. The longer "cde" further down
    // needs 4 and is refused.
    EXPECT_TRUE(path::split("ab/cd", folder, file));
    EXPECT_STREQ(folder, "ab/");
    EXPECT_STREQ(file, "cd");
    EXPECT_FALSE(path::split("ab/cde", folder, file));
}

TEST(Split, MissingOutputIsRefused) {
    char file[8];
    EXPECT_FALSE(path::split("a/b", nullptr, 0, file, sizeof file));
    EXPECT_FALSE(path::splitExt("a.b", file, sizeof file, nullptr, 0));
}

}  // namespace
