// Product code writes the files it keeps only through the writers that the
// fault guard beside this test runs (persistent_write_faults_test.cpp): the
// atomic writer (engine/fs/replaced_file.h) and the engine file layer's. A call that
// creates, truncates, renames or opens a file for writing anywhere else
// fails here, so that a writer added later is either made one of those or
// given a row of the guard and a line below saying why it may write itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/source_dir.h"

namespace {

namespace fs = std::filesystem;

// The places allowed to write by themselves, and why.
struct Allowed {
    const char* file;
    const char* why;
};
const Allowed kAllowed[] = {
    {"engine/fs/replaced_file.cpp", "the atomic writer"},
    {"engine/fs/file.cpp", "the engine file layer's atomic writeFile"},
    {"engine/fs/file.h", "the engine file layer's rename"},
    {"engine/fs/file_system.cpp", "the engine file layer's rename"},
    {"engine/fs/file_system.h", "the engine file layer's write modes"},
    {"engine/fs/std_file_system.cpp", "the engine file layer on the host"},
    {"script/cookie_store.cpp", "the single-instance lock file: created, never written"},
    {"bundle/bundle_copies_use.cpp", "the lock file of the bundle and item copies: created, never written"},
    {"engine/imgui/imgui_settings_files.cpp", "the window settings the library writes, a row of the guard"},
    {"lua/imgui/imgui_queries_lua.cpp", "ImGui.SaveIniSettingsToDisk and LogToFile: the file the script names"},
    {"engine/http/http_request_task_curl.cpp", "a download into the target file its request names"},
    {"engine/res/system_gen/canvas.cpp", "the build's generator of the system resources, not the terminal"},
};

// What writes a file: opening one to create, truncate or append; a stream
// that writes; renaming, linking, copying, truncating; the library's own
// settings and log files.
const char* const kWritingCalls[] = {
    "O_CREAT", "O_TRUNC", "O_WRONLY", "O_APPEND", "ofstream", "std::fstream", "rename(", "renameFile(", "renameat",
    "copy_file", "mkostemp", "mkstemp", "creat(", "truncate(", "::link(", "::symlink(", "linkat(",
    "SaveIniSettingsToDisk", "IniFilename", "LogFilename", "LogToFile",
};
// Calls that write when given a mode that writes ("wb", "a", "r+", ...).
const char* const kOpeningCalls[] = {"fopen(", "SDL_RWFromFile(", "file::open("};

// Whether a quoted text on the line is an open mode that writes.
bool hasWritingMode(const std::string& line) {
    for (size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open + 1)) {
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos)
            return false;
        const std::string text = line.substr(open + 1, close - open - 1);
        if (!text.empty() && text.find_first_not_of("rwabxts+") == std::string::npos &&
            text.find_first_of("wa+") != std::string::npos)
            return true;
        open = close;
    }
    return false;
}

bool writes(const std::string& line) {
    for (const char* call : kWritingCalls)
        if (line.find(call) != std::string::npos)
            return true;
    for (const char* call : kOpeningCalls)
        if (line.find(call) != std::string::npos && hasWritingMode(line))
            return true;
    return false;
}

// The folders of the terminal's libraries: every top folder that holds a
// CMakeLists.txt at some depth, but the tests, benchmarks, fuzzers, tools,
// examples and build folders.
bool holdsLibrary(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "CMakeLists.txt")
            return true;
    return false;
}

std::vector<fs::path> productFolders() {
    static const std::set<std::string> notProduct{"tests", "bench", "fuzz", "tools", "examples", "demo", "cmake",
                                                  "docs", "scripts"};
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(test_support::sourceDir())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && !notProduct.count(name) && !name.starts_with(".") && !name.starts_with("build") &&
            holdsLibrary(entry.path()))
            folders.push_back(entry.path());
    }
    return folders;
}

bool isSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".c" || extension == ".hpp" || extension == ".inc";
}

TEST(FileWriters, OnlyTheAtomicWritersAndTheListedPlacesWriteFiles) {
    std::set<std::string> allowed, stillWriting;
    for (const Allowed& place : kAllowed)
        allowed.insert(place.file);
    std::vector<std::string> unlisted;
    for (const fs::path& folder : productFolders()) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !isSource(entry.path()))
                continue;
            const std::string name = fs::relative(entry.path(), test_support::sourceDir()).string();
            std::ifstream file(entry.path());
            std::string line;
            for (int number = 1; std::getline(file, line); ++number) {
                const size_t start = line.find_first_not_of(" \t");
                if (start == std::string::npos || line.compare(start, 2, "//") == 0 ||
                    line.compare(start, 8, "#include") == 0 || !writes(line))
                    continue;
                if (allowed.count(name))
                    stillWriting.insert(name);
                else
                    unlisted.push_back(name + ":" + std::to_string(number) + ": " + line.substr(start));
            }
        }
    }
    EXPECT_TRUE(unlisted.empty()) << "files written outside the atomic writers (write through "
                                     "engine::file::writeAtomically or engine::file::writeFile, or list "
                                     "the place above with why, and give it a row of the fault guard):\n  "
                                  << testing::PrintToString(unlisted);
    for (const Allowed& place : kAllowed)
        EXPECT_TRUE(stillWriting.count(place.file)) << place.file << " no longer writes: drop it from the list";
}

}  // namespace
