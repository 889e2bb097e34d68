// Where a context keeps the files the library writes by itself: in the data
// folder; without a data folder other
// than the working folder, nowhere (the working folder is the published
// game's, which the next publication must find as it left it).
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "engine/fs/file.h"
#include "engine/imgui/imgui_settings_files.h"

namespace {

std::string text(const char* name) { return name ? name : "(none)"; }

TEST(ImGuiSettingsFiles, LiveInTheDataFolderOrNowhere) {
    struct Case {
        const char* dataFolder;
        const char* settings;
        const char* log;
    };
    const Case cases[] = {
        {"/data/terminal/", "/data/terminal/imgui.ini", "/data/terminal/imgui_log.txt"},
        {"../data-ram/", "../data-ram/imgui.ini", "../data-ram/imgui_log.txt"},
        {"", "(none)", "(none)"},
    };
    engine::file::STDFileSystem& data = engine::file::getWritableFileSystem();
    const std::string kept = data.getPath();
    ImGuiContext* context = ImGui::CreateContext();
    for (const Case& c : cases) {
        data.setPath(c.dataFolder);
        engine::imgui::placeSettingsFiles(ImGui::GetIO());
        EXPECT_EQ(text(ImGui::GetIO().IniFilename), c.settings) << c.dataFolder;
        EXPECT_EQ(text(ImGui::GetIO().LogFilename), c.log) << c.dataFolder;
    }
    // The names outlive a change of the folder: a context placed before
    // keeps reading its own.
    data.setPath("/first/");
    engine::imgui::placeSettingsFiles(ImGui::GetIO());
    const char* first = ImGui::GetIO().IniFilename;
    data.setPath("/second/");
    ImGuiIO other;
    engine::imgui::placeSettingsFiles(other);
    EXPECT_EQ(text(first), "/first/imgui.ini");
    EXPECT_EQ(text(other.IniFilename), "/second/imgui.ini");
    data.setPath(kept.c_str());
    ImGui::DestroyContext(context);
}

}  // namespace
