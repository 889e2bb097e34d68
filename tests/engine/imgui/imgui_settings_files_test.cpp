// Where a context keeps the files the library writes by itself: in the data
// folder; without a data folder other
// than the working folder, nowhere (the working folder is the published
// game's, which the next publication must find as it left it).
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/fs/file.h"
#include "engine/imgui/imgui_settings_files.h"
#include "tests/support/imgui_first_frame.h"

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

// The settings file a context's first frame reads: an empty one (a stop
// mid-write, another process writing it) is no settings, where the
// library's own reader took it for a text without its end and read past
// its buffer; one with a window's place gives the window that place.
TEST(ImGuiSettingsFiles, TheFirstFrameReadsTheFileWholeAnEmptyOneToo) {
    struct Case {
        const char* contents;
        ImVec2 windowPos;
    };
    const Case cases[] = {
        {"", ImVec2(60, 60)},
        {"[Window][w]\nPos=30,40\nSize=100,80\n", ImVec2(30, 40)},
    };
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("imgui_settings_" + std::to_string(getpid()));
    fs::create_directories(folder);
    engine::file::STDFileSystem& data = engine::file::getWritableFileSystem();
    const std::string kept = data.getPath();
    data.setPath((folder.string() + "/").c_str());
    for (const Case& c : cases) {
        std::ofstream(folder / engine::imgui::kSettingsFile, std::ios::binary | std::ios::trunc) << c.contents;
        ImGuiContext* context = test_support::startFirstFrame();
        ImGui::Begin("w");
        const ImVec2 pos = ImGui::GetWindowPos();
        ImGui::End();
        ImGui::EndFrame();
        EXPECT_EQ(pos.x, c.windowPos.x) << '"' << c.contents << '"';
        EXPECT_EQ(pos.y, c.windowPos.y) << '"' << c.contents << '"';
        ImGui::GetIO().IniFilename = nullptr;  // nothing written back on the way out
        ImGui::DestroyContext(context);
    }
    data.setPath(kept.c_str());
    fs::remove_all(folder);
}

}  // namespace
