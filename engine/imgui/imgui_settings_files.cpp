#include "engine/imgui/imgui_settings_files.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/fs/file.h"

namespace engine::imgui {
namespace {

// The IO keeps the names as pointers for its context's life: each path made
// stays as long as the process.
const char* keptPath(const std::string& path) {
    static std::deque<std::string> kept;
    for (const std::string& known : kept)
        if (known == path)
            return known.c_str();
    return kept.emplace_back(path).c_str();
}

// The folder's path ends with its separator.
const char* inDataFolder(const char* name) {
    const std::string& folder = file::getWritableFileSystem().getPath();
    return folder.empty() ? nullptr : keptPath(folder + name);
}

// A settings file that is there but could not be read stays as it is: the
// context keeps its settings in memory for this run, so that the library
// does not save its defaults over the file the next start may read.
// (A script that names another file changes nothing of the context's own.)
void keepSettingsInMemory(const char* path) {
    ImGuiIO& io = ImGui::GetIO();
    if (io.IniFilename && std::strcmp(io.IniFilename, path) == 0)
        io.IniFilename = nullptr;
}

}  // namespace

void placeSettingsFiles(ImGuiIO& io) {
    io.IniFilename = inDataFolder(kSettingsFile);
    io.LogFilename = inDataFolder(kLogFile);
}

void loadSettingsFile(const char* path) {
    if (!path)
        return;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::error_code unknown;
        if (std::filesystem::exists(path, unknown) || unknown)
            keepSettingsInMemory(path);
        return;
    }
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        // The stream's read error, thrown out of the iterator.
        file.setstate(std::ios::badbit);
    }
    if (file.bad()) {
        keepSettingsInMemory(path);
        return;
    }
    // The text ends with its terminator, so that an empty one is read as empty.
    ImGui::LoadIniSettingsFromMemory(text.c_str(), text.size());
}

void loadSettingsBeforeFirstFrame() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || context->SettingsLoaded)
        return;
    loadSettingsFile(context->IO.IniFilename);
    context->SettingsLoaded = true;
}

}  // namespace engine::imgui
