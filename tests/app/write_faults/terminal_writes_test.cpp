// The real terminal under the file-call watcher: a script books, saves its
// cookie, a flat-memory image and a side file, and ends. Every file the
// terminal keeps in its data folder is replaced whole (written only as a
// temporary file, then renamed over it), whichever writer it comes from, so
// that a writer added later that writes a kept file in place fails here
// without being listed; and with one call of each kept file's save failed,
// the terminal goes on to its own end and leaves no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/fs/temporary_files.h"
#include "tests/app/process_runner.h"
#include "tests/support/file_faults/file_call_faults.h"

namespace {

using namespace process_test;
using test_support::FileCall;
using test_support::FileCallFaults;

constexpr const char* kScript =
    "local F = sram.CreditFrom\n"
    "oxy.log('booked ', tostring(sram.incCredit(5, F.key)))\n"
    "oxy.log('cookie ', tostring(oxy.Cookie.save({credit = sram.getCredit()})))\n"
    "local s = oxy.flat_memory.Storage('figures')\n"
    "local m = s:create_Map()\n"
    "m.n = s:create('uint32')\n"
    "m.n = 7\n"
    "oxy.log('image ', tostring(s:save()))\n"
    "oxy.log('side file ', tostring(s:save_file('notes', 'text', 1)))\n"
    "oxy.Run('_exit')()";

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool isTemporary(const std::string& path) { return engine::file::isTemporaryName(fileName(path)); }

// The calls that change a file's bytes where they are (an open that
// empties the file among them).
bool changesBytes(const FileCall& call) {
    static const std::set<std::string> calls{"write", "pwrite64", "writev", "pwritev", "pwritev2",
                                             "ftruncate", "fallocate", "truncate", "copy_file_range", "sendfile"};
    return calls.count(call.call) > 0 || (call.openFlags & O_TRUNC) != 0;
}

std::vector<std::string> temporariesIn(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (isTemporary(it->path().string()))
            found.push_back(it->path().string());
    return found;
}

class TerminalWrites : public testing::Test {
protected:
    void SetUp() override {
        VEK_SKIP_WITHOUT_FILE_FAULTS();
    }

    // One run of the terminal on a fresh folder; the data folder's calls.
    std::vector<FileCall> runOnce(ProcessResult& result, int failAt = -1, int error = 0) {
        WorkFolder folder;
        writeScriptTree(folder, kScript);
        const std::filesystem::path data = folder.path() / "xdg";
        std::filesystem::create_directories(data);
        const std::vector<FileCall> calls =
            FileCallFaults(data.string()).run([&] { result = run(folder, {}); }, failAt, error);
        leftTemporaries = temporariesIn(data);
        return calls;
    }

    std::vector<std::string> leftTemporaries;
};

TEST_F(TerminalWrites, EveryKeptFileIsReplacedWholeAndAFailedCallOfItsSaveEndsInOrder) {
    ProcessResult r;
    const std::vector<FileCall> calls = runOnce(r);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* told : {"booked true", "cookie true", "image true", "side file true"})
        EXPECT_EQ(countLines(r.out, told), 1) << told << "\n" << r.out;
    EXPECT_TRUE(leftTemporaries.empty()) << testing::PrintToString(leftTemporaries);

    // Every kept file: the target of a rename from a temporary; no call
    // changes a kept file's bytes where it is. The call failed for a kept
    // file: its temporary's first flush, else its first write, else the rename.
    std::map<std::string, size_t> failedCallOf;
    std::vector<std::string> inPlace;
    for (size_t at = 0; at < calls.size(); ++at) {
        const FileCall& call = calls[at];
        if (changesBytes(call) && !isTemporary(call.path))
            inPlace.push_back(call.describe());
        if (call.call.rfind("rename", 0) != 0 || !isTemporary(call.path) || call.target.empty() ||
            failedCallOf.count(call.target))
            continue;
        size_t chosen = at;
        for (size_t before = at; before-- > 0;) {
            if (calls[before].path != call.path)
                continue;
            if (calls[before].call == "fsync" || (changesBytes(calls[before]) && calls[chosen].call != "fsync"))
                chosen = before;
        }
        failedCallOf.emplace(call.target, chosen);
    }
    EXPECT_TRUE(inPlace.empty()) << "kept files changed in place:\n  " << testing::PrintToString(inPlace);
    // And each replaced so that a power cut leaves the old file or the new.
    EXPECT_EQ(test_support::unflushedReplacements(calls), std::vector<std::string>{});
    ASSERT_GE(failedCallOf.size(), 4u) << "fewer kept files than the script saved";

    // One failed call for each kept file, the errors in turn.
    const std::vector<int>& errors = test_support::diskErrors();
    size_t turn = 0;
    for (const auto& [kept, at] : failedCallOf) {
        const int error = errors[turn++ % errors.size()];
        SCOPED_TRACE(calls[at].describe() + " of " + kept + " failing with " + ::strerrorname_np(error));
        ProcessResult failed;
        runOnce(failed, static_cast<int>(at), error);
        EXPECT_FALSE(failed.timedOut);
        EXPECT_EQ(failed.signal, 0) << failed.out << failed.err;
        EXPECT_EQ(failed.exitCode, 0) << failed.out << failed.err;
        EXPECT_TRUE(leftTemporaries.empty()) << testing::PrintToString(leftTemporaries);
    }
}

}  // namespace
