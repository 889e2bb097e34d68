// The service font "tahoma.ttf" of the working directory, when it is not a
// font: the actor is made all the same, its frames draw their text in
// ImGui's own 13-pixel font, and one line in the log says why.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/imgui/imgui_actor.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/std_material_fixture.h"
#include "tests/support/stdout_capture.h"

namespace {

// A new folder made the working directory while the object lives.
class WorkingFolder {
public:
    WorkingFolder() : _previous(std::filesystem::current_path()) {
        char pattern[] = "/tmp/imgui_font_XXXXXX";
        if (mkdtemp(pattern)) {
            _path = pattern;
            std::filesystem::current_path(_path);
        }
    }
    ~WorkingFolder() {
        std::filesystem::current_path(_previous);
        if (!_path.empty())
            std::filesystem::remove_all(_path);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    bool ok() const { return !_path.empty(); }

private:
    std::filesystem::path _previous;
    std::filesystem::path _path;
};

struct FontCase {
    const char* name;
    // What lies at "tahoma.ttf": the bytes of a file, or a folder when null.
    const char* bytes;
    size_t size;
    // How many lines the log shows about the file.
    int lines;
};

constexpr char kWords[] = "these are words, not the tables of a font";
// The start of a TrueType file (version 1.0, no tables), and nothing else.
constexpr char kHeaderOnly[12] = {0, 1, 0, 0};

const FontCase kCases[] = {
    {"words", kWords, sizeof kWords - 1, 1},
    {"header_only", kHeaderOnly, sizeof kHeaderOnly, 1},
    {"empty", "", 0, 1},
    {"folder", nullptr, 0, 1},
    {"missing", "", 0, 0},
};

class ServiceFont : public testing::TestWithParam<FontCase> {};

int linesAbout(const std::string& log, const std::string& name) {
    int lines = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        if (log.substr(start, end - start).find(name) != std::string::npos)
            ++lines;
        start = end + 1;
    }
    return lines;
}

TEST_P(ServiceFont, FallsBackToImGuisOwnFont) {
    const FontCase& c = GetParam();
    engine::test::MaterialScene scene(engine::test::GlKind::es, 200, 150);
    if (!scene.ok())
        VEK_SKIP_WITHOUT_DISPLAY(scene.error());
    test_support::StdoutCapture log;
    engine::spImGuiActor actor;
    {
        WorkingFolder folder;
        ASSERT_TRUE(folder.ok());
        if (!c.bytes)
            std::filesystem::create_directory("tahoma.ttf");
        else if (std::string(c.name) != "missing")
            std::ofstream("tahoma.ttf", std::ios::binary).write(c.bytes, std::streamsize(c.size));
        ASSERT_NO_THROW(actor = new engine::ImGuiActor());
    }
    float fontSize = 0;
    ImVec2 textMin;
    ImVec2 textMax;
    actor->setRender([&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(180, 130));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        ImGui::Begin("Service", nullptr, ImGuiWindowFlags_NoDecoration);
        fontSize = ImGui::GetFontSize();
        ImGui::Text("WWWW");
        textMin = ImGui::GetItemRectMin();
        textMax = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::PopStyleColor(2);
    });
    scene.draw(*actor);
    scene.draw(*actor);

    EXPECT_EQ(fontSize, 13.0f);
    int light = 0;
    for (int y = int(textMin.y); y < int(textMax.y); ++y)
        for (int x = int(textMin.x); x < int(textMax.x); ++x)
            if (scene.pixel(x, y).g() > 128)
                ++light;
    EXPECT_GT(light, 10);
    // A missing file is told once in the process (another test of this
    // program may have been first), so only the lines of a file are counted.
    EXPECT_EQ(linesAbout(log.text(), "ImGui's own font is used"), c.lines) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Files, ServiceFont, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
