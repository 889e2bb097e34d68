// A side file that is there but cannot be read or deleted (here a folder in
// its place; a disk's error the same) is told to the script: load_file gives
// nil and the reason, not the nothing of a missing file that a script would
// save over, and deleting it gives false and the reason, not true.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/data/flat/flat_data_folder.h"
#include "tests/support/lua_script_test.h"

namespace {

TEST(FlatSideFiles, OneThatCannotBeReadOrDeletedIsToldNotTakenForMissing) {
    flat_test::DataFolder data;
    // Not empty, so that no removal of a file takes it either.
    std::filesystem::create_directories(data.path() + "sides-notes/inside");
    auto world = luaUnit::testing::makeHeadlessWorld("/", luaUnit::kMainWorldMask);
    EXPECT_NO_THROW(world->runString(
        "local s = oxy.flat_memory.Storage('sides')\n"
        "local text, reason = s:load_file('notes', 1)\n"
        "assert(text == nil and reason == \"can't read file: sides-notes\", tostring(reason))\n"
        "assert(select('#', s:load_file('never', 1)) == 0)\n"
        "local done, why = s:save_file('notes', '', 1)\n"
        "assert(done == false and why:find(\"can't delete file\", 1, true), tostring(why))\n"
        "assert(s:save_file('never', '', 1) == true)\n"));
}

}  // namespace
