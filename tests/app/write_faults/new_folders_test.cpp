// A folder the terminal makes is only an entry of its parent until the
// parent is flushed: a power cut could take it, with every file that was
// told kept inside. Each maker of a folder, and the terminal's first start,
// under the file-call watcher: every folder made is followed by a flush of
// its parent before anything is renamed into it (a file told kept); and a
// parent whose flush fails leaves no folder behind to be trusted later.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/params_settings.h"
#include "board/memory/x_memory.h"
#include "engine/fs/file.h"
#include "net/update/staged_program.h"
#include "script/private_file.h"
#include "tests/app/process_runner.h"
#include "tests/app/write_faults/temporary_data_folder.h"
#include "tests/support/file_faults/file_call_faults.h"

namespace {

namespace fs = std::filesystem;
using test_support::FileCall;
using test_support::FileCallFaults;
using write_faults::DataFolder;

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool isBelow(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string withoutSeparator(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// The folders made (there now, not in `before`) whose parent was not
// flushed after the call that made it and before the first rename of a
// file into it.
std::vector<std::string> foldersNotKept(const std::vector<FileCall>& calls, const std::string& root,
                                        const std::set<std::string>& before) {
    std::vector<std::string> notKept;
    std::set<std::string> seen;
    for (size_t at = 0; at < calls.size(); ++at) {
        const std::string made = withoutSeparator(calls[at].path);
        if (calls[at].call.rfind("mkdir", 0) != 0 || before.count(made) || !fs::is_directory(root + "/" + made) ||
            !seen.insert(made).second)
            continue;
        bool flushed = false;
        for (size_t after = at + 1; after < calls.size() && !flushed; ++after) {
            const FileCall& call = calls[after];
            if (call.call.rfind("rename", 0) == 0 && isBelow(call.target, made))
                break;
            flushed = (call.call == "fsync" || call.call == "fdatasync") && withoutSeparator(call.path) == parentOf(made);
        }
        if (!flushed)
            notKept.push_back(made);
    }
    return notKept;
}

// A maker of new folders, as its caller uses it: true when it says the
// folder (or the file in it) is there.
struct Maker {
    const char* name;
    const char* made;  // the innermost folder it makes, below the root
    std::function<bool(const DataFolder&)> make;
};

const Maker kMakers[] = {
    {"a private folder and its parents", "a/b",
     [](const DataFolder& root) { return script::private_file::ensureFolder(root.path() + "a/b/", 0700, nullptr); }},
    {"the saves folder of the accounting memory", "saves",
     [](const DataFolder& root) {
         board::XMemory memory;
         try {
             memory.openStorage(root.path() + "saves/", base::defaultSlotFileParams());
         } catch (const std::exception&) {
             return false;
         }
         return true;
     }},
    {"a folder of the engine's file layer (the shader cache's)", "shader_cache",
     [](const DataFolder&) { return engine::file::makeDirectory("shader_cache"); }},
    {"a staged update's folder", "update",
     [](const DataFolder& root) { return vek::writeFileAtomically(root.path() + "update/program", "program", 0700); }},
};

class NewFolders : public testing::TestWithParam<Maker> {
protected:
    void SetUp() override { VEK_SKIP_WITHOUT_FILE_FAULTS(); }
    DataFolder root;
    FileCallFaults faults{root.path()};
};

TEST_P(NewFolders, AreFlushedIntoTheirParentBeforeAnythingInsideIsKept) {
    const Maker& maker = GetParam();
    bool made = false;
    const std::vector<FileCall> calls = faults.run([&] { made = maker.make(root); });
    ASSERT_TRUE(made);
    ASSERT_TRUE(fs::is_directory(root.path() + maker.made));
    EXPECT_EQ(foldersNotKept(calls, root.path(), {""}), std::vector<std::string>{});

    // The parent's flush failing: told so, and the folder not left to be
    // found and trusted by the next call.
    size_t flush = calls.size();
    for (size_t at = 0; at < calls.size() && flush == calls.size(); ++at)
        if (calls[at].call == "fsync" && calls[at].path == parentOf(maker.made))
            flush = at;
    ASSERT_LT(flush, calls.size());
    root.clear();
    faults.run([&] { made = maker.make(root); }, static_cast<int>(flush), EIO);
    EXPECT_FALSE(made);
    EXPECT_FALSE(fs::exists(root.path() + maker.made));
}

std::string makerName(const testing::TestParamInfo<Maker>& info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Makers, NewFolders, testing::ValuesIn(kMakers), makerName);

// The real first start: the data folder (made by SDL from the two names),
// saves/ and every other folder below it.
TEST(FirstStartFolders, AreFlushedIntoTheirParentBeforeAnythingInsideIsKept) {
    VEK_SKIP_WITHOUT_FILE_FAULTS();
    using namespace process_test;
    WorkFolder folder;
    writeScriptTree(folder, "oxy.log('booked ', tostring(sram.incCredit(5, sram.CreditFrom.key)))\n"
                            "oxy.log('cookie ', tostring(oxy.Cookie.save({1})))\noxy.Run('_exit')()");
    const fs::path data = folder.path() / "xdg";
    fs::create_directories(data);
    ProcessResult result;
    const std::vector<FileCall> calls = FileCallFaults(data.string()).run([&] { result = run(folder, {}); });
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(countLines(result.out, "booked true"), 1) << result.out;
    size_t folders = 0;
    for (const FileCall& call : calls)
        folders += call.call.rfind("mkdir", 0) == 0 ? 1 : 0;
    EXPECT_GE(folders, 3u) << "the data folder, its parent and saves/";
    std::vector<std::string> shown;
    for (const FileCall& call : calls)
        if (call.call.rfind("mkdir", 0) == 0 || call.call == "fsync")
            shown.push_back(call.describe());
    EXPECT_EQ(foldersNotKept(calls, data.string(), {""}), std::vector<std::string>{}) << testing::PrintToString(shown);
}

// A start after the first finds the data folder there: it made none of the
// folders above it, and flushes none of their parents (on a busy disk a
// flush is a journal commit, milliseconds of every start). What the start
// writes inside the data folder is flushed as before.
TEST(LaterStartFolders, FlushNoParentOfTheDataFolder) {
    VEK_SKIP_WITHOUT_FILE_FAULTS();
    using namespace process_test;
    WorkFolder folder;
    writeScriptTree(folder, "oxy.log('booked ', tostring(sram.incCredit(5, sram.CreditFrom.key)))\noxy.Run('_exit')()");
    const fs::path data = folder.path() / "xdg";
    fs::create_directories(data);
    const ProcessResult first = run(folder, {});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    ProcessResult result;
    const std::vector<FileCall> calls = FileCallFaults(data.string()).run([&] { result = run(folder, {}); });
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(countLines(result.out, "booked true"), 1) << result.out;
    std::vector<std::string> flushed;
    size_t inside = 0;
    for (const FileCall& call : calls) {
        if (call.call != "fsync")
            continue;
        const std::string path = withoutSeparator(call.path);
        if (path.find('/') == std::string::npos)
            flushed.push_back(call.describe());
        else
            ++inside;
    }
    EXPECT_EQ(flushed, std::vector<std::string>{});
    EXPECT_GE(inside, 1u) << "the accounting memory's record of the start, flushed in saves/";
}

}  // namespace
