// The plain image file: what save writes and load takes back, failures that
// are reported instead of ignored, names that could leave the data folder,
// and a saver killed at any moment leaving a whole old or new file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/flat/item_root.h"
#include "tests/data/flat/flat_data_folder.h"

namespace {

using namespace flat_memory;

std::string imageOf(StorageItem& item) {
    ImageLock hold(item);
    if (item.size() == 0)
        return {};
    const std::span<uint8_t> all = item.span(0, item.size());
    return std::string(all.begin(), all.end());
}

void fill(StorageItem& item, char byte) {
    ImageLock hold(item);
    const std::span<uint8_t> all = item.span(0, item.size());
    std::fill(all.begin(), all.end(), static_cast<uint8_t>(byte));
}

TEST(FlatImageFiles, SaveWritesTheImageAndLoadFitsTheFileToIt) {
    flat_test::DataFolder folder;
    auto root = ItemRoot::open("files_round_trip");
    EXPECT_TRUE(root->item().save().ok);
    EXPECT_TRUE(folder.exists("files_round_trip"));
    EXPECT_EQ(folder.read("files_round_trip"), "");
    root->item().load();  // nothing laid out: nothing changes
    EXPECT_EQ(root->item().size(), 0u);

    root->createString(6);
    fill(root->item(), 'a');
    EXPECT_TRUE(root->item().save().ok);
    EXPECT_EQ(folder.read("files_round_trip"), "aaaaaa");

    const std::pair<std::string, std::string> loads[] = {
        {"xy", std::string("xy\0\0\0\0", 6)},  // shorter: zero-filled
        {"0123456789", "012345"},              // longer: cut
        {"", "012345"},                        // empty: ignored
    };
    for (const auto& [file, image] : loads) {
        folder.write("files_round_trip", file);
        root->item().load();
        EXPECT_EQ(imageOf(root->item()), image) << file;
    }
    ImageLock hold(root->item());
    EXPECT_FALSE(root->item().isDirty());
}

TEST(FlatImageFiles, MissingFileLeavesTheImageAlone) {
    flat_test::DataFolder folder;
    auto root = ItemRoot::open("files_missing");
    root->createString(3);
    fill(root->item(), 'k');
    root->item().load();
    EXPECT_EQ(imageOf(root->item()), "kkk");
}

TEST(FlatImageFiles, AFailedWriteIsReportedAndLeavesNothingBehind) {
    flat_test::DataFolder folder;
    auto root = ItemRoot::open("files_failing");
    root->createString(4);
    // A folder where the image's name cannot take a file.
    std::filesystem::create_directories(folder.path() + "files_failing/inside");
    std::filesystem::create_directories(folder.path() + "files_failing-side/inside");
    const SaveResult saved = root->item().save();
    const SaveResult sealed = root->item().saveFile("side", "text", 1);
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.error.find("files_failing"), std::string::npos) << saved.error;
    EXPECT_FALSE(sealed.ok);
    EXPECT_NE(sealed.error.find("files_failing-side"), std::string::npos) << sealed.error;
    // Only the two folders: no temporary file was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);

    // A data folder that does not exist.
    engine::file::getWritableFileSystem().setPath((folder.path() + "missing/").c_str());
    EXPECT_FALSE(root->item().save().ok);
    EXPECT_FALSE(root->item().saveFile("side", "text", 1).ok);
}

TEST(FlatImageFiles, NamesThatCouldLeaveTheDataFolderAreRefused) {
    flat_test::DataFolder folder;
    const std::string bad[] = {"", "a/b", "/abs", "a\\b", "..", "up..", std::string("nul\0x", 5)};
    for (const std::string& name : bad) {
        EXPECT_THROW(StorageItem::get(name), std::invalid_argument) << name;
        EXPECT_THROW(StorageItem::get("files_names")->saveFile(name, "t", 1), std::invalid_argument) << name;
        EXPECT_THROW(StorageItem::get("files_names")->loadFile(name, 1), std::invalid_argument) << name;
    }
    for (const std::string name : {"plain", "with.dot", "dash-and_under", "x.y.z"})
        EXPECT_NO_THROW(StorageItem::get("files_ok_" + name)) << name;
}

// Kills a saving child at a random moment, `runs` times, and checks the file
// after each kill: it must be one whole generation (each image is one byte
// value repeated). The child reports each finished save through a pipe; the
// kill comes after the first one, so that it always meets the saving loop.
// Returns "" or what went wrong.
std::string killSaverRepeatedly(StorageItem& image, const std::string& path, int runs, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 400);
    std::set<char> seen;
    for (int run = 0; run < runs; ++run) {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return "pipe failed";
        const pid_t child = ::fork();
        if (child < 0)
            return "fork failed";
        if (child == 0) {
            ::close(pipe[0]);
            for (unsigned generation = run;; ++generation) {
                fill(image, static_cast<char>('A' + generation % 26));
                image.save();
                const char done = 1;
                (void)!::write(pipe[1], &done, 1);
            }
        }
        ::close(pipe[1]);
        char done = 0;
        const bool saved = ::read(pipe[0], &done, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe[0]);
        if (!saved)
            return "the child never saved (run " + std::to_string(run) + ")";
        std::ifstream stream(path, std::ios::binary);
        const std::string file(std::istreambuf_iterator<char>(stream), {});
        if (file.size() != image.size() || file != std::string(file.size(), file[0]))
            return "torn file after run " + std::to_string(run) + ", " + std::to_string(file.size()) + " bytes";
        seen.insert(file[0]);
    }
    if (seen.size() < 2)
        return "every kill met the same image";
    return {};
}

// 1,000 kills in all, shared by a few launchers that fork their savers side
// by side, each on an image and a file of its own.
TEST(FlatImageFiles, KilledSaverLeavesOldOrNewImage) {
    constexpr int kLaunchers = 4;
    constexpr int kRunsEach = 250;
    flat_test::DataFolder folder("/dev/shm");
    std::random_device seedSource;
    const unsigned seed = seedSource();
    std::vector<pid_t> launchers;
    for (int l = 0; l < kLaunchers; ++l) {
        const std::string name = "files_crash_" + std::to_string(l);
        auto root = ItemRoot::open(name);
        root->createString(4096);
        fill(root->item(), 'A');
        ASSERT_TRUE(root->item().save().ok);
        const pid_t launcher = ::fork();
        ASSERT_GE(launcher, 0);
        if (launcher == 0) {
            const std::string problem = killSaverRepeatedly(root->item(), folder.path() + name, kRunsEach, seed + l);
            if (!problem.empty())
                std::fprintf(stderr, "%s: %s\n", name.c_str(), problem.c_str());
            std::_Exit(problem.empty() ? 0 : 1);
        }
        launchers.push_back(launcher);
    }
    for (pid_t launcher : launchers) {
        int status = 0;
        ASSERT_EQ(::waitpid(launcher, &status, 0), launcher);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "seed " << seed;
    }
}

}  // namespace
