#pragma once
// A fresh temporary folder as the file layer's writable data folder, where
// flat-memory images keep their files; removed, and the old folder put
// back, afterwards. Below `base`: a memory file system ("/dev/shm") keeps
// cases that save thousands of times fast, since flushing costs nothing
// there and a rename is as atomic as on a disk.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/fs/file.h"

namespace flat_test {

class DataFolder {
public:
    explicit DataFolder(const std::string& base = "/tmp")
        : _previous(engine::file::getWritableFileSystem().getPath()) {
        std::string pattern = (std::filesystem::is_directory(base) ? base : "/tmp") + "/flat-memory-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made)
            throw std::runtime_error("mkdtemp failed");
        _path = std::string(made) + "/";
        engine::file::getWritableFileSystem().setPath(_path.c_str());
    }
    ~DataFolder() {
        engine::file::getWritableFileSystem().setPath(_previous.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::string& path() const { return _path; }

    std::string read(const std::string& name) const {
        std::ifstream file(_path + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(_path + name, std::ios::binary) << bytes;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(_path + name); }

private:
    std::string _previous;
    std::string _path;
};

}  // namespace flat_test
