// The data folder's hold: a folder another process keeps is refused to
// this one with the keeper named, all but its caches; a start that waits
// takes it over once the keeper has ended; a folder marked absent refuses
// everything below it. The store of this process's own identity is not the
// folder's to refuse, but where the folder is absent.
#include "engine/fs/data_folder_hold.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/fs/replaced_file.h"
#include "tests/engine/fs/fs_test_support.h"

namespace {

namespace fs = std::filesystem;

struct Row {
    std::string path;
    bool refused;
};

template <size_t N>
void expectRefusals(const Row (&rows)[N], const std::string& why) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(engine::file::dataFolderHoldRefusal(row.path), row.refused ? why : "");
    }
}

TEST(DataFolderHold, AFolderAnotherProcessKeepsIsRefusedButItsCachesUntilItEnds) {
    fstest::TempFolder top;
    const std::string folder = top / "data/";
    fs::create_directories(folder);
    int ready[2];
    int end[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(end), 0);
    const pid_t keeper = ::fork();
    ASSERT_GE(keeper, 0);
    if (keeper == 0) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        char byte = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (::write(ready[1], &byte, 1) != 1 || ::read(end[0], &byte, 1) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');

    const engine::file::DataFolderHoldState refused = engine::file::holdDataFolder(folder, std::chrono::milliseconds(0));
    EXPECT_EQ(refused.hold, engine::file::DataFolderHold::Elsewhere);
    EXPECT_EQ(refused.why.rfind("the data folder " + folder + " is kept by another terminal process (pid " +
                                    std::to_string(keeper) + ", ",
                                0),
              0u)
        << refused.why;
    // The store of this process's identity is its own: written beside the keeper.
    engine::file::keepOwnFile("5c89519b.dat");
    const Row rows[] = {
        {folder + "5c89519b.dat", false},
        {folder + "6d.dat", true},
        {folder + "saves/5c89519b.dat", true},
        {folder, true},
        {folder.substr(0, folder.size() - 1), true},
        {folder + "saves/accounting.img", true},
        {folder + "data/.cache/a", false},
        {folder + "shader_cache/1.bin", false},
        {top / "database/x", false},
        // The staged update is no cache: the keeper starts what is staged.
        {folder + "data/app/linux-x64-1/sign.html", true},
        {folder + "data/app", true},
    };
    expectRefusals(rows, refused.why);
    std::string error;
    EXPECT_EQ(engine::file::writeAtomically(folder, "image", "lost", 0600, &error), engine::file::WriteResult::Failed);
    EXPECT_NE(error.find(refused.why), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder + "image"));
    EXPECT_EQ(engine::file::writeAtomically(folder, "5c89519b.dat", "own", 0600, &error),
              engine::file::WriteResult::Replaced)
        << error;

    // Once the keeper ends, a start that waits for it keeps the folder.
    ASSERT_EQ(::write(end[1], "x", 1), 1);
    EXPECT_EQ(engine::file::holdDataFolder(folder, std::chrono::seconds(60)).hold, engine::file::DataFolderHold::Held);
    EXPECT_EQ(engine::file::dataFolderHoldRefusal(folder + "saves/accounting.img"), "");
    int status = 0;
    ::waitpid(keeper, &status, 0);
    for (int fd : {ready[0], ready[1], end[0], end[1]})
        ::close(fd);

    // A folder whose disk is missing refuses its caches too.
    engine::file::markDataFolderAbsent(folder, "not there");
    const Row absentRows[] = {
        {folder, true},
        {folder.substr(0, folder.size() - 1), true},
        {folder + "saves/accounting.img", true},
        {folder + "data/.cache/a", true},
        {folder + "shader_cache/1.bin", true},
        {folder + "5c89519b.dat", true},
        {top / "database/x", false},
    };
    expectRefusals(absentRows, "not there");
    // A top screen's process, which never keeps the folder, is refused it
    // as one that finds it kept, whatever started first.
    engine::file::leaveDataFolderToGame(folder, "the game's");
    EXPECT_EQ(engine::file::dataFolderHold().hold, engine::file::DataFolderHold::LeftToGame);
    const Row topScreenRows[] = {
        {folder + "saves/accounting.img", true},
        {folder + "shared.img", true},
        {folder + "data/.cache/a", false},
        {folder + "5c89519b.dat", false},
    };
    expectRefusals(topScreenRows, "the game's");
    // No folder (the current directory) refuses nothing.
    engine::file::markDataFolderAbsent("", "");
    EXPECT_EQ(engine::file::dataFolderHoldRefusal(folder + "saves/accounting.img"), "");
}

}  // namespace
