#pragma once
// The settings the terminal's code reads from the parameter store, found in
// its sources: what the settings page (docs/settings.md) is held to.
//
// A read is a call of one of the store's getters (getInt, getBool,
// getBoolOpt, getFloat, getString, has, getType) in a file that names
// VekParams or calls a getter with a text as its first argument. Its first
// argument names the setting:
//   - a text ("ping_ms");
//   - a text followed by "+" ("main1_" + ...): the family of settings whose
//     names begin with it;
//   - a constant of the sources (base::kAllowPlainHttpParameter), whose text
//     is its definition's;
//   - a parameter of the function around the read (a helper that reads the
//     setting it is given): then every call of that helper in the file names
//     its setting by one of the forms above;
//   - in the one reader of the key settings, the names of its table.
// The hidden-name getters read the names the store is made with (decoded at
// run time, never a text of the sources): getHiddenLocation, getHiddenString
// and getServerUrlTemplate read the base name, and the family "<name>_<n>"
// too unless their index is 0.
// Any other first argument is a fault: a read the check cannot name.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/params_settings.h"

namespace settings_check {

// Source texts by their path from the top of the checkout ("app/host_frame.cpp").
using SourceFiles = std::map<std::string, std::string>;

// The file whose table lists the key settings.
inline constexpr const char* kKeyReader = "base/key_settings.cpp";

struct SettingReads {
    // Setting name -> the first file that reads it.
    std::map<std::string, std::string> names;
    // Family prefix ("main1_") -> the first file that reads it.
    std::map<std::string, std::string> families;
    // The key settings' names, from the key reader's table.
    std::set<std::string> keyNames;
    // Reads whose setting could not be named, each with its file.
    std::vector<std::string> faults;
};

SettingReads findSettingReads(const SourceFiles& files, const base::ParamsSettings& settings);

// The .h and .cpp files of the libraries the root CMakeLists.txt lists
// (VEK_FOLDERS) below `top`; the store's own files are left out, as it reads
// nothing by a name of its own.
SourceFiles productSources(const std::filesystem::path& top);

// A file's bytes; std::runtime_error when it cannot be read.
std::string fileText(const std::filesystem::path& path);

}  // namespace settings_check
