#pragma once
// Helpers of the script-world tests: the engine log's output, script folders
// on the host mounted into the engine's file system, and a module loader over
// scripts in memory that records what it was asked.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"
#include "lua/world/lua_context.h"
#include "tests/support/stdout_capture.h"

namespace worldtest {

// Everything the engine log writes (std::cout) while it lives.
using LogCapture = test_support::StdoutCapture;

// A fresh host folder, mounted into the engine's file system for its
// lifetime, so that "dir/x.lua" of the engine is <folder>/dir/x.lua.
class MountedScriptFolder {
public:
    MountedScriptFolder() : _files(true) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vek-scripts-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("can't make a temporary folder");
        _path = pattern + "/";
        _files.setPath(_path.c_str());
        engine::file::mount(&_files);
    }
    ~MountedScriptFolder() {
        engine::file::unmount(&_files);
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    MountedScriptFolder(const MountedScriptFolder&) = delete;
    MountedScriptFolder& operator=(const MountedScriptFolder&) = delete;

    // `name` relative, folders made as needed.
    void write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = _path + name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        if (!out)
            throw std::runtime_error("can't write " + file.string());
    }

private:
    std::string _path;
    engine::file::STDFileSystem _files;
};

struct LoaderCall {
    std::string path;
    std::string name;
    bool wantsText;
    bool operator==(const LoaderCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LoaderCall& call) {
    return out << "(" << call.path << ", " << call.name << ", " << (call.wantsText ? "text" : "null") << ")";
}

// A module loader over scripts in memory; every call lands in `calls`.
class RecordingLoader {
public:
    RecordingLoader(std::initializer_list<std::pair<const std::string, std::string>> scripts) : _scripts(scripts) {}
    // The loader refers to this object.
    RecordingLoader(const RecordingLoader&) = delete;
    RecordingLoader& operator=(const RecordingLoader&) = delete;

    luaUnit::LuaContext::ModuleLoader loader() {
        return [this](const std::string& path, const std::string& name, std::string* text) {
            calls.push_back(LoaderCall{path, name, text != nullptr});
            const auto found = _scripts.find(path);
            if (found == _scripts.end())
                return false;
            if (text)
                *text = found->second;
            return true;
        };
    }

    std::vector<LoaderCall> calls;

private:
    std::map<std::string, std::string> _scripts;
};

}  // namespace worldtest
