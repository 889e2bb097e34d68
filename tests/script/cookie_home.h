#pragma once
// A private HOME for cookie-store tests: a fresh temporary folder becomes
// HOME (XDG_DATA_HOME unset, so SDL's preference folders live below it) and
// the writable data folder is mounted inside it. Everything is removed and
// restored afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/fs/file.h"

namespace cookie_test {

class PinnedHome {
public:
    PinnedHome() {
        remember("HOME", _home);
        remember("XDG_DATA_HOME", _xdg);
        char pattern[] = "/tmp/cookie-home-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            throw std::runtime_error("mkdtemp failed");
        _root = made;
        use(_root);
    }
    ~PinnedHome() {
        engine::file::free();
        restore("HOME", _home);
        restore("XDG_DATA_HOME", _xdg);
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
    }
    PinnedHome(const PinnedHome&) = delete;
    PinnedHome& operator=(const PinnedHome&) = delete;

    // Points HOME at `home` (made when missing) and mounts the writable folder there.
    void use(const std::string& home) {
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        engine::file::free();
        engine::file::init("cookie-test", "terminal");
    }

    const std::string& root() const { return _root; }
    std::string dataFolder() const { return engine::file::getWritableFileSystem().getPath(); }

private:
    static void remember(const char* name, std::optional<std::string>& slot) {
        if (const char* value = ::getenv(name))
            slot = value;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string _root;
    std::optional<std::string> _home, _xdg;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}  // namespace cookie_test
