// The one shape of the data folder's temporary files, and their removal
// from a real host folder as a start does it after a crash.
#include "engine/fs/temporary_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "fs_test_support.h"

namespace {

namespace file = engine::file;
using fstest::TempFolder;

TEST(TemporaryFiles, TheShapeIsAHiddenNameAndSixCharactersOfMkostemp) {
    struct Case {
        const char* fileName;
        bool temporary;
    };
    const Case cases[] = {
        {".5c89519b.dat.A4N9IC", true},
        {".crashimg-side.lOOu2W", true},
        {".accounting.img.zzzzzz", true},
        {".a.000000", true},
        {"5c89519b.dat.A4N9IC", false},    // not hidden
        {".crashimg.lOOu2", false},        // five characters
        {".crashimg.lOOu2Wx", false},      // seven: the dot is not before the six
        {".crashimg.lOO-2W", false},       // not mkostemp's alphabet
        {".crashimg.lOO_2W", false},
        {"..A4N9IC", false},               // no name
        {".accounting.img.damaged", false},
        {".cache", false},
        {".A4N9IC", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file::isTemporaryName(c.fileName), c.temporary) << c.fileName;
    EXPECT_TRUE(file::isTemporaryNameOf(".5c89519b.dat.A4N9IC", "5c89519b.dat"));
    EXPECT_FALSE(file::isTemporaryNameOf(".5c89519b.dat.A4N9IC", "5c89519b"));
    EXPECT_FALSE(file::isTemporaryNameOf(".5c89519b.dat.A4N9I", "5c89519b.dat"));
}

TEST(TemporaryFiles, DrawnNamesHaveTheShape) {
    std::set<std::string> drawn;
    for (int i = 0; i < 20; ++i) {
        const std::string name = file::randomTemporaryName("ab.bin");
        EXPECT_TRUE(file::isTemporaryNameOf(name, "ab.bin")) << name;
        drawn.insert(name);
    }
    EXPECT_GT(drawn.size(), 1u) << "the six characters are drawn at random";
}

// What a crash leaves (empty or whole temporary files) goes; every file that
// only looks like one stays, and so does everything below the folder.
TEST(TemporaryFiles, RemovalTakesOnlyRegularFilesOfTheShape) {
    TempFolder folder;
    const std::vector<std::string> leftovers = {".5c89519b.dat.A4N9IC", ".crashimg-side.lOOu2W", ".crashimg.Zz09aB"};
    fstest::writeHostFile(folder / leftovers[0], "");
    fstest::writeHostFile(folder / leftovers[1], "");
    fstest::writeHostFile(folder / leftovers[2], "a whole image");
    const std::vector<std::string> kept = {"5c89519b.dat", "crashimg", "crashimg-side", ".crashimg.lOOu2",
                                           ".crashimg.lOOu2Wx", ".crashimg.lOO-2W", "crashimg.lOOu2W", "..A4N9IC"};
    for (const std::string& name : kept)
        fstest::writeHostFile(folder / name, "keep");
    // Not regular files: a folder (with a leftover-shaped file inside, which
    // is not this folder's) and a link to a real file.
    fstest::makeHostFolder(folder / ".sub.abcdef");
    fstest::writeHostFile(folder / ".sub.abcdef/.inner.abcdef", "");
    ASSERT_EQ(::symlink((folder / "crashimg").c_str(), (folder / ".link.abcdef").c_str()), 0);

    file::removeTemporaries(folder.path());

    std::vector<std::string> expected = kept;
    expected.push_back(".sub.abcdef");
    expected.push_back(".link.abcdef");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fstest::listHostFolder(folder.path()), expected);
    EXPECT_TRUE(fstest::hostFileExists(folder / ".sub.abcdef/.inner.abcdef"));
    EXPECT_EQ(fstest::readHostFile(folder / "crashimg"), "keep");
}

TEST(TemporaryFiles, RemovalOfOneNameKeepsTheOthers) {
    TempFolder folder;
    for (const char* name : {".accounting.img.a1B2c3", ".accounting.img.zzzzzz", ".other.img.a1B2c3"})
        fstest::writeHostFile(folder / name, "");
    file::removeTemporariesOf(folder.path(), "accounting.img");
    EXPECT_EQ(fstest::listHostFolder(folder.path()), (std::vector<std::string>{".other.img.a1B2c3"}));
}

TEST(TemporaryFiles, AMissingFolderIsNoError) {
    TempFolder folder;
    file::removeTemporaries(folder / "missing/");
    file::removeTemporariesOf(folder / "missing/", "x");
    EXPECT_TRUE(fstest::listHostFolder(folder.path()).empty());
}

}  // namespace
