// A published Spine atlas whose page is named in another form than the
// plain one ("./", "../", "//"): the publisher lists the page under its
// folded name, and the terminal, run on the publication, finds the page by
// that name, reads the skeleton against the atlas and draws it in the page's
// colour.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using namespace process_test;

std::string atlasWithPage(const std::string& page) {
    return "\n" + page + "\nsize: 8,8\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
           "body\n  rotate: false\n  xy: 0, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n";
}

// One bone and one slot showing the page's region, 8 x 8 around the bone.
const char* const kSkeleton = R"({
"skeleton": {"spine": "3.8.99"},
"bones": [{"name": "root"}],
"slots": [{"name": "body", "bone": "root", "attachment": "body"}],
"skins": [{"name": "default", "attachments": {"body": {"body": {"width": 8, "height": 8}}}}],
"animations": {"idle": {}}
})";

// The skeleton, four times its size, around the stage point 100,100 once
// the loader is ready; ATLAS and SKELETON stand for the files' names.
const char* const kMain = R"(return function()
    local data = spine.SkeletonData(spine.Atlas("/ATLAS"), "/SKELETON")
    oxy.loader.start()
    local shown = false
    oxy.getAppEvents():addOnUpdate(function()
        if shown or not oxy.loader.getProgress().loaderReady then return end
        shown = true
        local state = spine.AnimationState(spine.AnimationStateData(data))
        state:setAnimation(0, "idle", true)
        oxy.SpineActor():setSkeleton(spine.Skeleton(data)):setAnimationState(state):setScale(4)
            :setPosition(100, 100):setParent(oxy.getStage())
        oxy.log("skeleton animations ", #data:getAnimations())
    end)
end
)";

struct PageForm {
    const char* name;
    const char* page;  // as the atlas names it, beside the atlas in anim/
    const char* atlas = "anim/hero.atlas";
    const char* skeleton = "anim/hero.json";
};

std::string withNames(std::string text, const PageForm& form) {
    for (const auto& [mark, name] : {std::pair{std::string("ATLAS"), form.atlas}, {"SKELETON", form.skeleton}})
        text.replace(text.find(mark), mark.size(), name);
    return text;
}

class PublishedSpinePage : public ::testing::TestWithParam<PageForm> {};

TEST_P(PublishedSpinePage, IsFoundByTheTerminalAndTheSkeletonIsDrawnInItsColour) {
    WorkFolder work;
    const fs::path game = work.path() / "game";
    writeText(game / "config.html", "main1 = \"000000000000b0b0\"\nbuild = \"\"\n");
    writeText(game / "system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    writeText(game / "system/main.lua", withNames(kMain, GetParam()));
    writeText(game / GetParam().atlas, atlasWithPage(GetParam().page));
    writeText(game / GetParam().skeleton, kSkeleton);
    writeText(game / "anim" / fs::path(GetParam().page).filename(), bundle_writer::tgaSolid(8, 8, 0xFF0000FF));
    const ProcessResult published = run(work, {"game", "published"}, std::chrono::seconds(60), kGameBundleTool);
    ASSERT_EQ(published.exitCode, 0) << published.err;

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    Child child(terminal, {}, "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "60"}, {"QUVA_PROBE_POINTS", "100,100;100,60"}});
    const bool shown = child.waitForOutput("probe: pixel 100,60", std::chrono::seconds(120));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_TRUE(shown) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    EXPECT_EQ(countLines(r.out, "skeleton animations 1"), 1) << r.out;
    EXPECT_EQ(pixelAt(r.out, "100,100"), (std::vector<int>{255, 0, 0})) << r.out;
    EXPECT_EQ(pixelAt(r.out, "100,60"), (std::vector<int>{0, 0, 0})) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Forms, PublishedSpinePage,
                         ::testing::Values(PageForm{"Plain", "hero.png"}, PageForm{"FromHere", "./hero.png"},
                                           PageForm{"UpAndBack", "../anim/hero.png"},
                                           PageForm{"DoubledSlashAndUp", "sub//../hero.png"},
                                           // Extensions in capitals, as for pictures and sounds.
                                           PageForm{"CapitalExtensions", "HERO.PNG", "anim/HERO.ATLAS", "anim/HERO.JSON"}),
                         [](const ::testing::TestParamInfo<PageForm>& info) { return std::string(info.param.name); });

}  // namespace
