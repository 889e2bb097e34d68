#include "engine/imgui/imgui_settings_files.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace

void placeSettingsFiles(ImGuiIO& io) {
    io.IniFilename = inDataFolder(kSettingsFile);
    io.LogFilename = inDataFolder(kLogFile);
}

void loadSettingsFile(const char* path) {
    if (!path)
        return;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return;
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
