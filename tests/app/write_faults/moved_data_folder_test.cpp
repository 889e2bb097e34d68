// The data folder's disk gone while the terminal runs (unmounted lazily):
// its path now resolves to the empty mount point beneath. For the path's
// lookup that is the same as the folder renamed away and an empty one put
// in its place. Every writer is then refused with the reason, and nothing
// is written under the new folder: a save told kept there would be lost
// once the disk is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/params_settings.h"
#include "board/memory/error_states.h"
#include "board/memory/x_memory.h"
#include "data/flat/storage_item.h"
#include "engine/fs/data_folder_guard.h"
#include "engine/fs/file.h"
#include "script/cookie_store.h"
#include "script/private_file.h"
#include "tests/support/file_faults/file_call_faults.h"

namespace {

namespace fs = std::filesystem;

class MovedDataFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/moved-data-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        top = pattern;
        folder = top + "/data/";
        fs::create_directories(folder);
        previous = engine::file::getWritableFileSystem().getPath();
        engine::file::getWritableFileSystem().setPath(folder.c_str());
        engine::file::mount(&engine::file::getWritableFileSystem());
        engine::file::watchDataFolder(folder);
    }
    void TearDown() override {
        engine::file::watchDataFolder("");
        engine::file::unmount(&engine::file::getWritableFileSystem());
        engine::file::getWritableFileSystem().setPath(previous.c_str());
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
    // The disk goes: the folder moves away, an empty one takes its path.
    void loseTheDisk() {
        fs::rename(folder, top + "/disk");
        fs::create_directory(folder);
    }
    std::vector<std::string> underTheMountPoint() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            found.push_back(fs::relative(entry.path(), folder).string());
        return found;
    }

    std::string top, folder, previous;
};

TEST_F(MovedDataFolder, EveryWriterIsRefusedAndNothingIsWrittenUnderTheMountPoint) {
    board::XMemory memory;
    memory.openStorage(folder + "saves/", base::defaultSlotFileParams());
    ASSERT_TRUE(memory.incCredit(10, board::TCreditFrom::CoinA));
    script::VekCookie cookie;
    ASSERT_TRUE(cookie.save("before"));
    flat_memory::StorageItem image("figures.img");
    ASSERT_TRUE(image.save().ok);
    loseTheDisk();

    struct Row {
        const char* writer;
        std::function<bool(std::string&)> write;  // true when told written; the reason else
    };
    const Row rows[] = {
        {"a booking",
         [&](std::string& why) {
             const bool booked = memory.incCredit(5, board::TCreditFrom::CoinA);
             why = memory.lastSaveError();
             return booked;
         }},
        {"the cookie", [&](std::string& why) { return cookie.save("after", &why); }},
        {"a flat-memory image",
         [&](std::string& why) {
             const auto saved = image.save();
             why = saved.error;
             return saved.ok;
         }},
        {"a new private folder",
         [&](std::string& why) { return script::private_file::ensureFolder(folder + "update/", 0700, &why); }},
        {"the engine's file layer (the caches)",
         [&](std::string& why) {
             why = "no reason given";
             return engine::file::writeFile("cache.bin", "bytes", 5, engine::Silent) ||
                    engine::file::makeDirectory("shader_cache");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.writer);
        std::string why;
        EXPECT_FALSE(row.write(why));
        if (std::string(row.writer).find("engine") == std::string::npos)
            EXPECT_NE(why.find("is no longer the disk it was at the start"), std::string::npos) << why;
    }
    EXPECT_EQ(underTheMountPoint(), std::vector<std::string>{});
    EXPECT_EQ(memory.getCredit(), 10u);
    // The disk still holds what was told kept.
    board::XMemory onTheDisk;
    onTheDisk.openStorage(top + "/disk/saves/", base::defaultSlotFileParams());
    EXPECT_EQ(onTheDisk.getCredit(), 10u);
}

// The disk goes while a booking's save waits in its rename: the rename at
// the path finds no temporary, so nothing reached the disk. The booking is
// refused and named, the memory holds what the disk holds, and booking goes
// on once the disk is back.
TEST_F(MovedDataFolder, ABookingWhoseRenameFindsTheDiskGoneIsRefusedAndUndone) {
    VEK_SKIP_WITHOUT_FILE_FAULTS();
    board::XMemory memory;
    memory.openStorage(folder + "saves/", base::defaultSlotFileParams());
    ASSERT_TRUE(memory.incCredit(10, board::TCreditFrom::CoinA));
    const test_support::FileCallFaults faults(folder);
    const std::vector<test_support::FileCall> calls =
        faults.run([&] { ASSERT_TRUE(memory.incCredit(1, board::TCreditFrom::CoinA)); });
    const auto rename = std::find_if(calls.begin(), calls.end(), [](const test_support::FileCall& call) {
        return call.call.rfind("rename", 0) == 0 && call.target == "saves/accounting.img";
    });
    ASSERT_NE(rename, calls.end());

    test_support::FileCallFaults held(folder);
    held.holdCall(static_cast<int>(rename - calls.begin()), [&] { loseTheDisk(); });
    bool booked = true;
    held.run([&] { booked = memory.incCredit(5, board::TCreditFrom::CoinA); });
    EXPECT_FALSE(booked);
    EXPECT_EQ(memory.getCredit(), 11u);
    const std::string refusal = "can't replace " + folder + "saves/accounting.img: No such file or directory";
    EXPECT_NE(memory.lastSaveError().find(refusal), std::string::npos) << memory.lastSaveError();
    EXPECT_EQ(memory.memoryError().code, board::kErrorInternal);
    EXPECT_EQ(memory.memoryError().text, memory.lastSaveError());

    fs::remove_all(folder);
    fs::rename(top + "/disk", folder);
    EXPECT_TRUE(memory.incCredit(5, board::TCreditFrom::CoinA)) << memory.lastSaveError();
    EXPECT_FALSE(memory.hasMemoryError());
    board::XMemory onTheDisk;
    onTheDisk.openStorage(folder + "saves/", base::defaultSlotFileParams());
    EXPECT_EQ(onTheDisk.getCredit(), 16u);
}

TEST_F(MovedDataFolder, TheSameFolderWritesOn) {
    script::VekCookie cookie;
    ASSERT_TRUE(cookie.save("before"));
    fs::create_directory(folder + "other");
    std::string why;
    EXPECT_TRUE(cookie.save("after", &why)) << why;
    EXPECT_EQ(cookie.read(), "after");
}

}  // namespace
