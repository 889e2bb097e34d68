// Where a context keeps the files the library writes by itself: in the data
// folder; without a data folder other
// than the working folder, nowhere (the working folder is the published
// game's, which the next publication must find as it left it).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "engine/fs/file.h"
#include "engine/imgui/imgui_frame_start.h"
#include "engine/imgui/imgui_settings_files.h"
#include "tests/support/imgui_first_frame.h"
#include "tests/support/stdout_capture.h"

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
        engine::imgui::placeSettingsFiles(*context);
        EXPECT_EQ(text(engine::imgui::settingsFileOf(*context)), c.settings) << c.dataFolder;
        EXPECT_EQ(text(ImGui::GetIO().LogFilename), c.log) << c.dataFolder;
        // The library never writes the settings itself.
        EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    }
    // The names outlive a change of the folder: a context placed before
    // keeps reading its own.
    data.setPath("/first/");
    engine::imgui::placeSettingsFiles(*context);
    const char* first = engine::imgui::settingsFileOf(*context);
    data.setPath("/second/");
    ImGuiContext* other = ImGui::CreateContext();
    engine::imgui::placeSettingsFiles(*other);
    EXPECT_EQ(text(first), "/first/imgui.ini");
    EXPECT_EQ(text(engine::imgui::settingsFileOf(*other)), "/second/imgui.ini");
    data.setPath(kept.c_str());
    ImGui::DestroyContext(other);
    ImGui::SetCurrentContext(context);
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
        context->SettingsLoaded = false;  // nothing written back on the way out
        ImGui::DestroyContext(context);
    }
    data.setPath(kept.c_str());
    fs::remove_all(folder);
}

// The settings file is replaced whole when the library asks for a save
// (after a change) and when the context ends; a write that fails (here the
// file size limit, as a full disk fails it) leaves the old file as it was,
// where the library's own writer had already emptied it.
TEST(ImGuiSettingsFiles, AFailedSaveLeavesTheOldFile) {
    struct Case {
        const char* fault;
        bool atShutdown;
        bool diskFull;
        bool oldFileKept;
    };
    const Case cases[] = {
        {"after a change", false, false, false},
        {"after a change, disk full", false, true, true},
        {"at the end", true, false, false},
        {"at the end, disk full", true, true, true},
    };
    const std::string old = "[Window][w]\nPos=30,40\nSize=100,80\n";
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("imgui_saves_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / engine::imgui::kSettingsFile;
    engine::file::STDFileSystem& data = engine::file::getWritableFileSystem();
    const std::string kept = data.getPath();
    data.setPath((folder.string() + "/").c_str());
    struct rlimit unlimited {};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    const auto previousSignal = ::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
        ImGuiContext* context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        engine::imgui::placeSettingsFiles(*context);
        io.DisplaySize = ImVec2(400, 300);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniSavingRate = 0.001f;
        auto frame = [] {
            engine::imgui::prepareNewFrame();
            ImGui::NewFrame();
            ImGui::Begin("w");
            ImGui::End();
            ImGui::Begin("another window");
            ImGui::End();
            ImGui::EndFrame();
        };
        frame();  // a new window: its settings change
        if (c.diskFull) {
            struct rlimit full = unlimited;
            full.rlim_cur = 8;
            ::setrlimit(RLIMIT_FSIZE, &full);
        }
        if (c.atShutdown)
            ImGui::DestroyContext(context);
        else
            frame();  // the save the change asked for
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        std::ifstream in(file, std::ios::binary);
        const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (c.oldFileKept) {
            EXPECT_EQ(now, old);
        } else {
            EXPECT_NE(now.find("[Window][another window]"), std::string::npos) << now;
            EXPECT_NE(now.find("Pos=30,40"), std::string::npos) << now;
        }
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
            ++entries;
        EXPECT_EQ(entries, 1u);  // no temporary file left
        if (!c.atShutdown) {
            context->SettingsLoaded = false;
            ImGui::DestroyContext(context);
        }
    }
    ::signal(SIGXFSZ, previousSignal);
    data.setPath(kept.c_str());
    fs::remove_all(folder);
}

// A settings file that is there but cannot be read (here a folder in its
// place; a disk's read error the same) is named in the log with the
// system's reason, and the run's settings are not saved over it.
TEST(ImGuiSettingsFiles, AFileThatCannotBeReadIsNamedWithTheReason) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("imgui_unread_" + std::to_string(getpid()));
    fs::create_directories(folder / engine::imgui::kSettingsFile);
    engine::file::STDFileSystem& data = engine::file::getWritableFileSystem();
    const std::string kept = data.getPath();
    data.setPath((folder.string() + "/").c_str());
    {
        test_support::StdoutCapture capture;
        ImGuiContext* context = test_support::startFirstFrame();
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
        EXPECT_TRUE(capture.contains("can't read file " + (folder / engine::imgui::kSettingsFile).string() +
                                     ": Is a directory"))
            << capture.text();
    }
    EXPECT_TRUE(fs::is_directory(folder / engine::imgui::kSettingsFile));
    data.setPath(kept.c_str());
    fs::remove_all(folder);
}

}  // namespace
