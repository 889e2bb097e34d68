#pragma once
// A data folder of its own for a case of the write guard: a new folder
// under /tmp, mounted as the writable folder while the object lives.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fs/file.h"
#include "engine/fs/temporary_files.h"

namespace write_faults {

class DataFolder {
public:
    DataFolder() {
        char pattern[] = "/tmp/write-faults-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        _path = std::string(pattern) + "/";
        _previous = engine::file::getWritableFileSystem().getPath();
        engine::file::getWritableFileSystem().setPath(_path.c_str());
        engine::file::mount(&engine::file::getWritableFileSystem());
    }
    ~DataFolder() {
        engine::file::unmount(&engine::file::getWritableFileSystem());
        engine::file::getWritableFileSystem().setPath(_previous.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }
    // Empties the folder between cases.
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(_path))
            std::filesystem::remove_all(entry.path());
    }
    // The temporary files anywhere below the folder.
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(_path))
            if (engine::file::isTemporaryName(entry.path().filename().string()))
                found.push_back(std::filesystem::relative(entry.path(), _path).string());
        return found;
    }

private:
    std::string _path;
    std::string _previous;
};

}  // namespace write_faults
