// The terminal's private files under a failing system call: a read that
// fails carries the system's reason, told apart from a missing file, and
// the cookie store is told what its file holds.
#include "script/private_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/vek_params.h"
#include "script/cookie_store.h"
#include "tests/engine/fs/failing_calls.h"
#include "tests/script/cookie_home.h"

namespace {

using script::private_file::ReadStatus;

// A file of the row's own in the test's temporary folder, removed afterwards.
struct RowFile {
    explicit RowFile(int row) : path(testing::TempDir() + "private-file-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(row)) {}
    ~RowFile() {
        failing_calls::disarm();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const std::string path;
};

TEST(PrivateFileFaults, AReadThatFailsCarriesTheSystemsReason) {
    using failing_calls::Call;
    struct Row {
        const char* fault;
        Call call;
        int errorNumber;
        bool asFolder;
        ReadStatus told;
        int errnoTold;
    };
    const Row rows[] = {
        {"open EMFILE", Call::OpenFile, EMFILE, false, ReadStatus::Failed, EMFILE},
        {"read EIO", Call::Read, EIO, false, ReadStatus::Failed, EIO},
        {"a folder of that name", Call::Read, 0, true, ReadStatus::Failed, 0},
        {"no fault", Call::Read, 0, false, ReadStatus::Ok, -1},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        const RowFile file(++index);
        if (row.asFolder)
            std::filesystem::create_directory(file.path);
        else
            std::ofstream(file.path, std::ios::binary) << "kept";
        if (row.errorNumber != 0)
            failing_calls::arm(row.call, row.errorNumber, file.path);
        std::string bytes;
        int errorNumber = -1;
        EXPECT_EQ(script::private_file::readBounded(file.path, 100, bytes, &errorNumber), row.told);
        EXPECT_EQ(errorNumber, row.errnoTold);
        EXPECT_EQ(bytes, row.told == ReadStatus::Ok ? "kept" : "");
    }
    const RowFile none(0);
    std::string bytes;
    EXPECT_EQ(script::private_file::readBounded(none.path, 100, bytes), ReadStatus::Missing);
}

// The cookie store's save: refused only while its old content is still the
// file's; a store in place but not flushed is saved (a warning), and the
// next start's store reads it.
TEST(PrivateFileFaults, TheCookieStoreIsToldWhatItsFileHolds) {
    using failing_calls::Call;
    struct Row {
        const char* fault;
        Call call;
        int errorNumber;
        bool told;
        const char* nextStartFinds;
        const char* logged;
    };
    const Row rows[] = {
        {"folder flush EIO", Call::FlushFolder, EIO, true, "new", "warning: replaced"},
        {"folder open EMFILE", Call::OpenFolder, EMFILE, true, "new", "warning: replaced"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        cookie_test::PinnedHome home;
        {
            script::VekCookie cookie;
            ASSERT_TRUE(cookie.save("old"));
            const std::string folder = home.dataFolder();
            failing_calls::arm(row.call, row.errorNumber, folder.substr(0, folder.size() - 1));
            testing::internal::CaptureStdout();
            EXPECT_EQ(cookie.save("new"), row.told);
            const std::string log = testing::internal::GetCapturedStdout();
            failing_calls::disarm();
            EXPECT_NE(log.find(row.logged), std::string::npos) << log;
            EXPECT_NE(log.find(std::strerror(row.errorNumber)), std::string::npos) << log;
        }
        script::VekCookie next;
        EXPECT_EQ(next.load(), row.nextStartFinds);
    }
    base::VekParams::setCurrent(nullptr);
}

}  // namespace
