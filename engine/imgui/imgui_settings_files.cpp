#include "engine/imgui/imgui_settings_files.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/fs/replaced_file.h"

namespace engine::imgui {
namespace {

// As the data folder's other files: the terminal's user's alone.
constexpr mode_t kFileMode = 0600;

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

// The hooks that save the settings carry the file's path.
void saveContextSettings(ImGuiContext& context, const ImGuiContextHook& hook) {
    const char* path = static_cast<const char*>(hook.UserData);
    if (!path)
        return;
    ImGuiContext* current = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    saveSettingsFile(path);
    ImGui::SetCurrentContext(current);
}

// Without a file name of its own the library asks for a save through the
// IO's flag, which it sets in the frame start.
void saveWhenAsked(ImGuiContext* context, ImGuiContextHook* hook) {
    if (!context->IO.WantSaveIniSettings)
        return;
    context->IO.WantSaveIniSettings = false;
    saveContextSettings(*context, *hook);
}

// As the library did: only settings that were read are written back.
void saveAtShutdown(ImGuiContext* context, ImGuiContextHook* hook) {
    if (context->SettingsLoaded)
        saveContextSettings(*context, *hook);
}

bool isSettingsHook(const ImGuiContextHook& hook) {
    return hook.Callback == &saveWhenAsked || hook.Callback == &saveAtShutdown;
}

// A settings file that is there but could not be read stays as it is: the
// context keeps its settings in memory for this run, so that its defaults
// are not saved over the file the next start may read. (A script that names
// another file changes nothing of the context's own.)
void keepSettingsInMemory(const char* path) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    const char* own = context ? settingsFileOf(*context) : nullptr;
    if (!own || std::strcmp(own, path) != 0)
        return;
    for (ImGuiContextHook& hook : context->Hooks)
        if (isSettingsHook(hook))
            hook.UserData = nullptr;
}

}  // namespace

void placeSettingsFiles(ImGuiContext& context) {
    context.IO.IniFilename = nullptr;
    context.IO.LogFilename = inDataFolder(kLogFile);
    const char* settings = inDataFolder(kSettingsFile);
    bool placed = false;
    for (ImGuiContextHook& hook : context.Hooks)
        if (isSettingsHook(hook)) {
            hook.UserData = const_cast<char*>(settings);
            placed = true;
        }
    if (placed)
        return;
    ImGuiContextHook hook;
    hook.UserData = const_cast<char*>(settings);
    hook.Type = ImGuiContextHookType_NewFramePost;
    hook.Callback = &saveWhenAsked;
    ImGui::AddContextHook(&context, &hook);
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = &saveAtShutdown;
    ImGui::AddContextHook(&context, &hook);
}

const char* settingsFileOf(const ImGuiContext& context) {
    for (const ImGuiContextHook& hook : context.Hooks)
        if (isSettingsHook(hook))
            return static_cast<const char*>(hook.UserData);
    return nullptr;
}

bool saveSettingsFile(const char* path) {
    ImGui::GetCurrentContext()->SettingsDirtyTimer = 0.0f;
    if (!path || !*path)
        return false;
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    const std::string full(path);
    const size_t nameStart = full.rfind('/') + 1;
    std::string error;
    switch (file::writeAtomically(full.substr(0, nameStart), full.substr(nameStart), {text, size}, kFileMode,
                                  &error)) {
    case file::WriteResult::Replaced: return true;
    case file::WriteResult::ReplacedNotFlushed: log::warning("%s", error.c_str()); return true;
    case file::WriteResult::Failed: break;
    }
    log::error(error);
    return false;
}

void loadSettingsFile(const char* path) {
    if (!path)
        return;
    // Named with the system's reason: the attendant finds which file the
    // service screen's windows were not placed from, and why.
    auto unread = [path](int errorNumber) {
        log::errorFormatted("can't read file %s: %s; the window settings of this run are not saved over it", path,
                            std::strerror(errorNumber));
        keepSettingsInMemory(path);
    };
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file is a first start: the defaults, saved later.
        if (errno != ENOENT)
            unread(errno);
        return;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        const int readError = got < 0 ? errno : 0;
        ::close(fd);
        if (got < 0) {
            unread(readError);
            return;
        }
        break;
    }
    // The text ends with its terminator, so that an empty one is read as empty.
    ImGui::LoadIniSettingsFromMemory(text.c_str(), text.size());
}

void loadSettingsBeforeFirstFrame() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || context->SettingsLoaded)
        return;
    loadSettingsFile(settingsFileOf(*context));
    context->SettingsLoaded = true;
}

}  // namespace engine::imgui
