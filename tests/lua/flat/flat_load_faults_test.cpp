// A flat-memory image whose file could not be read at the start: the script
// is told so by Storage:load, and the image is not saved over the file it
// never saw until a later load reads it (or finds none); a first start with
// no file yet is no failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "lua/world/lua_class_registry.h"
#include "tests/data/flat/flat_data_folder.h"
#include "tests/engine/fs/failing_calls.h"
#include "tests/support/lua_script_test.h"

namespace {

using failing_calls::Call;

std::string counter(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

TEST(FlatLoadFaults, AnImageThatCouldNotBeReadIsNeverSavedOver) {
    struct Row {
        const char* fault;
        bool fileThere;  // a file from the last run, counting 35
        Call call;
        int errorNumber;
        bool loadTold;
        const char* loadSays;  // in load's second result
        bool saveTold;
        const char* fileAfterSave;  // what the next start finds
        const char* logged;
    };
    const std::string kept = counter(35);
    const Row rows[] = {
        {"no file yet", false, Call::Read, 0, true, "", true, "\5\0\0\0", ""},
        {"the file read", true, Call::Read, 0, true, "", true, "\50\0\0\0", ""},
        {"open EMFILE", true, Call::OpenFile, EMFILE, false, "Too many open files", false, "\43\0\0\0",
         "error: can't read file"},
        // The refused save says what would let it through: a fault that
        // passes, or a file that must be mended first.
        {"read EIO", true, Call::Read, EIO, false, "Input/output error", false, "\43\0\0\0",
         "(Input/output error), so that what it holds is not replaced unseen: a load that reads it lets the image "
         "be saved again"},
        {"open EACCES", true, Call::OpenFile, EACCES, false, "Permission denied", false, "\43\0\0\0",
         "(Permission denied), so that what it holds is not replaced unseen: the file must be mended"},
    };
    int image = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        flat_test::DataFolder folder;
        const std::string name = "load_faults_" + std::to_string(++image);
        if (row.fileThere)
            folder.write(name, kept);
        auto world = luaUnit::testing::makeHeadlessWorld("/", luaUnit::kMainWorldMask);
        const std::string declare = "storage = oxy.flat_memory.Storage('" + name +
                                    "')\n"
                                    "tree = storage:create_Map()\n"
                                    "tree.count = storage:create('uint32')\n";
        ASSERT_NO_THROW(world->runString(declare));
        if (row.errorNumber != 0)
            failing_calls::arm(row.call, row.errorNumber, folder.path() + name);
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(world->runString("loaded, why = storage:load()\n"
                                         "tree.count = tree.count + 5\n"
                                         "saved, reason = storage:save()\n"));
        const std::string log = testing::internal::GetCapturedStdout();
        failing_calls::disarm();
        EXPECT_NO_THROW(world->runString(std::string("assert(loaded == ") + (row.loadTold ? "true" : "false") +
                                         ", tostring(why))\n"
                                         "assert((why or ''):find('" +
                                         row.loadSays + "', 1, true), why)\n" + "assert(saved == " +
                                         (row.saveTold ? "true" : "false") + ", tostring(reason))\n"));
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        EXPECT_EQ(folder.read(name), std::string(row.fileAfterSave, 4));
        if (row.loadTold)
            continue;
        // The script decides: a load that reads the file lifts the refusal.
        EXPECT_NO_THROW(world->runString("assert(storage:load() == true)\n"
                                         "assert(tree.count == 35, tree.count)\n"
                                         "tree.count = tree.count + 5\n"
                                         "assert(storage:save() == true)\n"));
        EXPECT_EQ(folder.read(name), counter(40));
    }
}

// A save whose rename went through is saved, whatever the folder's flush
// says: the next start finds the new file.
TEST(FlatLoadFaults, ASaveInPlaceButNotFlushedIsSaved) {
    for (const auto& [call, errorNumber] : {std::pair{Call::FlushFolder, EIO}, std::pair{Call::OpenFolder, EMFILE}}) {
        SCOPED_TRACE(std::strerror(errorNumber));
        flat_test::DataFolder folder;
        const std::string name = "flush_faults_" + std::to_string(errorNumber);
        auto world = luaUnit::testing::makeHeadlessWorld("/", luaUnit::kMainWorldMask);
        ASSERT_NO_THROW(world->runString("storage = oxy.flat_memory.Storage('" + name +
                                         "')\n"
                                         "tree = storage:create_Map()\n"
                                         "tree.count = storage:create('uint32')\n"
                                         "tree.count = 35\n"));
        failing_calls::arm(call, errorNumber, folder.path().substr(0, folder.path().size() - 1));
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(world->runString("local saved, reason = storage:save()\n"
                                         "assert(saved == true and reason == nil, tostring(reason))\n"));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(failing_calls::spent());
        failing_calls::disarm();
        EXPECT_NE(log.find("warning: replaced"), std::string::npos) << log;
        EXPECT_EQ(folder.read(name), counter(35));
    }
}

}  // namespace
