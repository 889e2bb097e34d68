// Choosing and mounting the writable folder.
#include <SDL2/SDL_error.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "engine/fs/file.h"
#include "fs_test_support.h"

namespace {

namespace file = engine::file;
using fstest::TempFolder;

class FileInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            _oldDataHome = old;
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        _oldDirectory = cwd;
    }
    void TearDown() override {
        file::free();
        file::getWritableFileSystem().setPath("");
        if (_oldDataHome)
            ::setenv("XDG_DATA_HOME", _oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        ASSERT_EQ(::chdir(_oldDirectory.c_str()), 0);
    }

    // True when a plain name can be written, that is when a writable folder is mounted.
    static bool canWrite(const char* name) { return file::writeFile(name, "x", 1, engine::Silent); }

    TempFolder folder;

private:
    std::optional<std::string> _oldDataHome;
    std::string _oldDirectory;
};

TEST_F(FileInitTest, NamesSelectThePreferenceFolderOnceUntilFree) {
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    EXPECT_TRUE(file::init("D11D59FE", "EEFBF3BC3CC0"));
    const std::string preferences = folder / "D11D59FE/EEFBF3BC3CC0/";
    EXPECT_EQ(file::getWritableFileSystem().getPath(), preferences);
    ASSERT_TRUE(canWrite("written.bin"));
    EXPECT_EQ(fstest::readHostFile(preferences + "written.bin"), "x");

    // A second call changes nothing, even with other names, and does not mount again.
    file::init("Other", "Names");
    EXPECT_EQ(file::getWritableFileSystem().getPath(), preferences);
    file::free();
    EXPECT_FALSE(canWrite("after-free.bin"));

    file::init("Other", "Names");
    EXPECT_EQ(file::getWritableFileSystem().getPath(), folder / "Other/Names/");
    EXPECT_TRUE(canWrite("again.bin"));
    EXPECT_TRUE(fstest::hostFileExists(folder / "Other/Names/again.bin"));
}

TEST_F(FileInitTest, WithoutAPreferenceFolderTheCurrentDirectoryIsWritable) {
    // SDL cannot create its folder below a plain file, so it gives none.
    fstest::writeHostFile(folder / "plain-file", "");
    ::setenv("XDG_DATA_HOME", (folder / "plain-file/below").c_str(), 1);
    fstest::makeHostFolder(folder / "work");
    ASSERT_EQ(::chdir((folder / "work").c_str()), 0);

    // The result says so, with SDL's reason, and keeps saying so until free().
    EXPECT_FALSE(file::init("D11D59FE", "EEFBF3BC3CC0"));
    EXPECT_NE(std::string(SDL_GetError()).find("Not a directory"), std::string::npos) << SDL_GetError();
    EXPECT_FALSE(file::init("D11D59FE", "EEFBF3BC3CC0"));
    EXPECT_EQ(file::getWritableFileSystem().getPath(), "");
    ASSERT_TRUE(canWrite("here.bin"));
    EXPECT_TRUE(fstest::hostFileExists(folder / "work/here.bin"));
}

TEST_F(FileInitTest, WithoutNamesTheFolderBesideTheCurrentOneIsMadeAndUsed) {
    struct Names {
        const char* organisation;
        const char* application;
    };
    const Names cases[] = {{nullptr, nullptr}, {"", "app"}, {"org", ""}, {"org", nullptr}};
    for (const Names& names : cases) {
        TempFolder base;
        fstest::makeHostFolder(base / "bin");
        ASSERT_EQ(::chdir((base / "bin").c_str()), 0);
        EXPECT_TRUE(file::init(names.organisation, names.application));
        EXPECT_EQ(file::getWritableFileSystem().getPath(), "../data-ram/");
        ASSERT_TRUE(canWrite("ram.bin"));
        EXPECT_EQ(fstest::readHostFile(base / "data-ram/ram.bin"), "x");
        file::free();
        // An existing folder is fine.
        file::init(names.organisation, names.application);
        EXPECT_TRUE(canWrite("ram2.bin"));
        file::free();
    }
}

}  // namespace
