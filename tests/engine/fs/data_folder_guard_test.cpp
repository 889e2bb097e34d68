// The data folder's disk as first seen: a write below it is refused once
// its path resolves to another folder (a disk unmounted lazily leaves the
// empty mount point there), and goes on while it is the same folder.
#include "engine/fs/data_folder_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/fs/replaced_file.h"
#include "tests/engine/fs/fs_test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::file::WriteResult;

struct Unwatch {
    ~Unwatch() { engine::file::watchDataFolder(""); }
};

TEST(DataFolderGuard, AFolderInThePlaceOfTheWatchedOneIsRefusedWithTheReason) {
    fstest::TempFolder top;
    const std::string folder = top / "data/";
    fs::create_directories(folder + "saves");
    Unwatch unwatch;
    engine::file::watchDataFolder(folder);
    EXPECT_EQ(engine::file::dataFolderMoved(folder + "saves/"), "");
    // A folder changed inside, or made anew below, is still the same disk.
    fs::create_directory(folder + "new");
    EXPECT_EQ(engine::file::writeAtomically(folder + "new/", "f", "kept", 0600, nullptr), WriteResult::Replaced);

    fs::rename(folder, top / "disk");
    fs::create_directories(folder + "saves");
    struct Row {
        std::string path;
        bool refused;
    };
    const Row rows[] = {
        {folder, true},
        {folder + "saves/", true},
        {folder + "saves/accounting.img", true},
        {top / "elsewhere/", false},  // not below the data folder
        {top.path(), false},          // the folder above it
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string why = engine::file::dataFolderMoved(row.path);
        if (row.refused)
            EXPECT_NE(why.find("the data folder " + folder + " is no longer the disk it was at the start"),
                      std::string::npos)
                << why;
        else
            EXPECT_EQ(why, "");
    }
    std::string error;
    EXPECT_EQ(engine::file::writeAtomically(folder + "saves/", "f", "lost", 0600, &error), WriteResult::Failed);
    EXPECT_NE(error.find("is no longer the disk"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(folder + "saves"));

    // The disk back in its place: written again.
    fs::remove_all(folder);
    fs::rename(top / "disk", folder);
    EXPECT_EQ(engine::file::writeAtomically(folder + "saves/", "f", "kept", 0600, &error), WriteResult::Replaced)
        << error;
}

TEST(DataFolderGuard, AFolderNotThereAtTheWatchIsTakenAtTheFirstCheckThatFindsIt) {
    fstest::TempFolder top;
    const std::string folder = top / "data/";
    Unwatch unwatch;
    engine::file::watchDataFolder(folder);
    EXPECT_EQ(engine::file::dataFolderMoved(folder), "");  // not there: the write fails on its own
    fs::create_directory(folder);
    EXPECT_EQ(engine::file::dataFolderMoved(folder), "");
    fs::rename(folder, top / "disk");
    fs::create_directory(folder);
    EXPECT_NE(engine::file::dataFolderMoved(folder), "");
}

}  // namespace
