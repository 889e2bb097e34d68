// The data folder's one replacement of private files under a failing system
// call: once the rename has gone through, the new content is what every
// later read finds, so the result says "in place", never "failed"; a read
// that fails carries the system's reason, told apart from a missing file.
#include "script/private_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/vek_params.h"
#include "script/cookie_store.h"
#include "tests/script/cookie_home.h"
#include "tests/script/failing_calls.h"

namespace {

using script::private_file::ReadStatus;
using script::private_file::WriteResult;

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/private-file-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        _path = std::string(pattern) + "/";
    }
    ~Folder() {
        failing_calls::disarm();
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }
    std::string read(const std::string& name) const {
        std::ifstream in(_path + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    size_t entries() const {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(_path))
            ++count;
        return count;
    }

private:
    std::string _path;
};

TEST(PrivateFileFaults, AReplacementSaysWhatTheFileHoldsAfterEachFault) {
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
        {"no fault", Call::Read, 0, WriteResult::Replaced, "new", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        Folder folder;
        ASSERT_EQ(script::private_file::writeAtomically(folder.path(), "f.dat", "old", 0600, nullptr),
                  WriteResult::Replaced);
        if (row.errorNumber != 0)
            failing_calls::arm(row.call, row.errorNumber, folder.path().substr(0, folder.path().size() - 1));
        std::string error;
        EXPECT_EQ(script::private_file::writeAtomically(folder.path(), "f.dat", "new", 0600, &error), row.told);
        EXPECT_TRUE(failing_calls::spent());
        EXPECT_NE(error.find(row.errorSays), std::string::npos) << error;
        if (row.errorNumber != 0)
            EXPECT_NE(error.find("f.dat"), std::string::npos) << error;
        EXPECT_EQ(folder.read("f.dat"), row.fileHolds);
        EXPECT_EQ(folder.entries(), 1u);  // no temporary file left
    }
}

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
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        Folder folder;
        if (row.asFolder)
            std::filesystem::create_directory(folder.path() + "f.dat");
        else
            ASSERT_EQ(script::private_file::writeAtomically(folder.path(), "f.dat", "kept", 0600, nullptr),
                      WriteResult::Replaced);
        if (row.errorNumber != 0)
            failing_calls::arm(row.call, row.errorNumber, folder.path() + "f.dat");
        std::string bytes;
        int errorNumber = -1;
        EXPECT_EQ(script::private_file::readBounded(folder.path() + "f.dat", 100, bytes, &errorNumber), row.told);
        EXPECT_EQ(errorNumber, row.errnoTold);
        EXPECT_EQ(bytes, row.told == ReadStatus::Ok ? "kept" : "");
    }
    Folder folder;
    std::string bytes;
    EXPECT_EQ(script::private_file::readBounded(folder.path() + "none", 100, bytes), ReadStatus::Missing);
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
