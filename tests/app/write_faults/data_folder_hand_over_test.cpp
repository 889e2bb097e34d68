// The data folder handed to an update's new build that the old one waits
// for: a replacement under way when the old build lets go is finished
// first, so that what it was told is kept is there for the new build; a
// replacement after that is refused with the reason.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/fs/data_folder_hold.h"
#include "engine/fs/replaced_file.h"
#include "tests/support/file_faults/file_call_faults.h"

namespace {

namespace fs = std::filesystem;
using engine::file::WriteResult;

TEST(DataFolderHandOver, TheLetGoWaitsForTheReplacementUnderWayAndRefusesTheNext) {
    VEK_SKIP_WITHOUT_FILE_FAULTS();
    char pattern[] = "/tmp/hand-over-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::string folder = std::string(pattern) + "/";
    ASSERT_EQ(engine::file::holdDataFolder(folder, std::chrono::milliseconds(0)).hold,
              engine::file::DataFolderHold::Held);

    test_support::FileCallFaults faults(folder);
    const auto save = [&] { EXPECT_EQ(engine::file::writeAtomically(folder, "image", "booked", 0600, nullptr),
                                      WriteResult::Replaced); };
    const std::vector<test_support::FileCall> calls = faults.run(save);
    size_t rename = 0;
    while (rename < calls.size() && calls[rename].call != "rename")
        ++rename;
    ASSERT_LT(rename, calls.size());

    // The let-go comes while the replacement's rename is held back.
    std::atomic<bool> letGo{false};
    bool letGoBeforeTheRename = true;
    std::thread handOver;
    faults.holdCall(static_cast<int>(rename), [&] {
        handOver = std::thread([&] {
            engine::file::letGoOfDataFolder();
            letGo = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        letGoBeforeTheRename = letGo;
    });
    faults.run(save);
    handOver.join();
    EXPECT_FALSE(letGoBeforeTheRename);
    EXPECT_EQ(engine::file::dataFolderHold().hold, engine::file::DataFolderHold::LetGo);

    std::string error;
    EXPECT_EQ(engine::file::writeAtomically(folder, "image", "told lost", 0600, &error), WriteResult::Failed);
    EXPECT_NE(error.find("was handed to the update this process started"), std::string::npos) << error;
    std::ifstream kept(folder + "image");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "booked");

    engine::file::markDataFolderAbsent("", "");
    fs::remove_all(pattern);
}

}  // namespace
