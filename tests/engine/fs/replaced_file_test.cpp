// The data folder's one replacement under a failing system call: once the
// rename has gone through, the new content is what every later read (and
// the next start) finds, so the result says "in place", never "failed".
#include "engine/fs/replaced_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/fs/failing_calls.h"
#include "tests/engine/fs/fs_test_support.h"

namespace {

using engine::file::WriteResult;

TEST(ReplacedFileFaults, AReplacementSaysWhatTheFileHoldsAfterEachFault) {
    using failing_calls::Call;
    struct Row {
        const char* fault;
        Call call;
        int errorNumber;
        WriteResult told;
        const char* fileHolds;  // what a read (and the next start) finds
        const char* errorSays;
    };
    const Row rows[] = {
        {"folder flush EIO", Call::FlushFolder, EIO, WriteResult::ReplacedNotFlushed, "new",
         "but can't flush folder"},
        {"folder flush ENOSPC", Call::FlushFolder, ENOSPC, WriteResult::ReplacedNotFlushed, "new",
         "No space left on device"},
        {"folder open EMFILE", Call::OpenFolder, EMFILE, WriteResult::ReplacedNotFlushed, "new",
         "but can't open folder"},
        // A failing disk that carries the rename out and still answers with
        // an error: the file holds the new content, so it is in place.
        {"rename made, then EIO", Call::RenameTakingPlace, EIO, WriteResult::ReplacedNotFlushed, "new",
         "although the rename reported a failure: Input/output error"},
        {"rename made, then ECONNABORTED", Call::RenameTakingPlace, ECONNABORTED, WriteResult::ReplacedNotFlushed,
         "new", "although the rename reported a failure"},
        {"rename refused EIO", Call::Rename, EIO, WriteResult::Failed, "old", "can't replace"},
        {"rename refused EROFS", Call::Rename, EROFS, WriteResult::Failed, "old", "Read-only file system"},
        // No source found: nothing was renamed, whatever the path shows.
        {"rename refused ENOENT", Call::Rename, ENOENT, WriteResult::Failed, "old", "No such file or directory"},
        {"no fault", Call::Read, 0, WriteResult::Replaced, "new", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        fstest::TempFolder folder;
        ASSERT_EQ(engine::file::writeAtomically(folder.path(), "f.dat", "old", 0600, nullptr),
                  WriteResult::Replaced);
        if (row.errorNumber != 0)
            failing_calls::arm(row.call, row.errorNumber, folder.path().substr(0, folder.path().size() - 1));
        std::string error;
        EXPECT_EQ(engine::file::writeAtomically(folder.path(), "f.dat", "new", 0600, &error), row.told);
        EXPECT_TRUE(failing_calls::spent());
        EXPECT_NE(error.find(row.errorSays), std::string::npos) << error;
        if (row.errorNumber != 0)
            EXPECT_NE(error.find("f.dat"), std::string::npos) << error;
        EXPECT_EQ(fstest::readHostFile(folder / "f.dat"), row.fileHolds);
        EXPECT_EQ(fstest::listHostFolder(folder.path()), std::vector<std::string>{"f.dat"});  // no temporary left
        failing_calls::disarm();
    }
}

}  // namespace
