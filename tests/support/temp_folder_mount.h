#pragma once
// A fixture whose engine file system is a new temporary host folder,
// mounted on the root file system for the case and removed after it, for
// tests that read small hand-written files through the engine's file layer.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"

namespace test_support {

class TempFolderMount : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vek_mount_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _folder = pattern;
        _fs.setPath(_folder.c_str());
        engine::file::mount(&_fs);
    }
    void TearDown() override {
        engine::file::unmount(&_fs);
        std::filesystem::remove_all(_folder);
    }
    // Writes the file `name` (folders made as needed) under the mount.
    void write(const std::string& name, const std::string& content) {
        const std::filesystem::path path = std::filesystem::path(_folder) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

private:
    std::string _folder;
    engine::file::STDFileSystem _fs{true};
};

}  // namespace test_support
