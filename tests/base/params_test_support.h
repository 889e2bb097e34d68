#pragma once
// Helpers shared by the parameter-store tests (header only, so that the other
// test programs of this folder do not link them).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/params_settings.h"
#include "tests/support/stdout_capture.h"

namespace params_test {

// Captures what the engine log and the program logger write to standard output.
using test_support::StdoutCapture;

inline size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Settings with readable names, so that tests need not know the built-in ones.
inline base::ParamsSettings testSettings() {
    base::ParamsSettings s = base::ParamsSettings::builtIn();
    s.locationName = "t_location";
    s.urlTemplateName = "t_template";
    s.hiddenTextName = "t_text";
    s.localPrefix = "local:";
    s.defaultLocation = "local:default-data/";
    s.localConfigNames = {"config.local", "local_"};
    return s;
}

// A fresh folder under the system's temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vek_params_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(_path / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("can't write test file " + name);
    }

private:
    std::filesystem::path _path;
};

}  // namespace params_test
