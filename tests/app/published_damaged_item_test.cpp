// A published game one of whose item files is damaged, run in the terminal:
// that item alone is refused, with a line naming its file; the game starts
// once, the loader is ready with every other file, the intact sound plays,
// and the process ends as the script asks, with nothing restarted.
#include <gtest/gtest.h>

#include <functional>

#include "bundle/res_collector_prop.h"
#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tools/bundle_writer/bundle_items.h"

namespace {

using namespace process_test;

// A picture, its mask, a bitmap font with its page and a sound; the loader's
// figures and the sound's play are logged once the loader is ready.
void writeGame(const fs::path& game) {
    const fs::path examples = sourceDir() / "examples" / "first_game";
    writeText(game / "config.html", "main1 = \"000000000000b0b0\"\nbuild = \"\"\n");
    writeText(game / "system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    for (const char* file : {"art/ship.png", "art/bet.png", "sounds/touch.ogg", "sounds/bet.ogg", "fonts/letters.fnt",
                             "fonts/letters_0.png"})
        writeText(game / file, readText(examples / file));
    writeText(game / "system/main.lua", R"(return function()
    local ship = oxy.ResAnim("/art/ship.png")
    local mask = oxy.ResAnim("/art/ship.png", true)
    local letters = oxy.ResFontBM("/fonts/letters.fnt")
    local sound = oxy.ResSound("/sounds/touch.")
    oxy.loader.start()
    local done = false
    oxy.getAppEvents():addOnUpdate(function()
        local progress = oxy.loader.getProgress()
        if done or not progress.loaderReady then return end
        done = true
        oxy.log("loader ready at ", progress.loadedFiles, " of ", progress.totalFiles)
        oxy.getSoundPlayer():play(sound)
        oxy.log("the sound plays")
        oxy.Run("_exit")()
    end)
end
)");
}

// The content file of the item in the publication: the one named from its
// name's hash (and its content's).
std::string cacheName(const fs::path& publication, const std::string& itemName) {
    const std::string prefix = bundle_writer::itemFilePrefix(itemName);
    for (const auto& entry : fs::directory_iterator(publication)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 18 && name.rfind(prefix, 0) == 0 && name.ends_with(".1"))
            return name;
    }
    return "(no content file of " + itemName + ")";
}

struct DamageCase {
    const char* name;
    std::string item;  // the item's lookup name
    std::function<void(std::string&)> damage;
};

void flipMiddleByte(std::string& bytes) { bytes[bytes.size() / 2] ^= 0x80; }
void cutInHalf(std::string& bytes) { bytes.resize(bytes.size() / 2); }

const std::string kPicture = "art/ship.png" + bundle::ResCollectorProp().key();
const std::string kMask = "art/ship.png.mask";
const std::string kFont = "fonts/letters.fnt";
const std::string kFontPage = "fonts/letters_0.png" + bundle::ResCollectorProp::pageOptions().key();

class PublishedDamagedItem : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PublishedDamagedItem, IsRefusedAloneAndTheGameGetsEveryOtherItem) {
    WorkFolder work;
    writeGame(work.path() / "game");
    const ProcessResult published = run(work, {"game", "published"}, std::chrono::seconds(60), kGameBundleTool);
    ASSERT_EQ(published.exitCode, 0) << published.err;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(work.path() / "published"))
        files += entry.path().extension() == ".1" ? 1 : 0;

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    const std::string damaged = cacheName(terminal.path(), GetParam().item);
    ASSERT_TRUE(terminal.exists(damaged)) << GetParam().item;
    std::string bytes = readText(terminal.path() / damaged);
    GetParam().damage(bytes);
    writeText(terminal.path() / damaged, bytes);

    const ProcessResult r = run(terminal, {}, std::chrono::seconds(120));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "resource file './" + damaged + "' is missing or damaged; that item is left out"), 1)
        << r.out;
    EXPECT_EQ(countLines(r.out, "loader ready at " + std::to_string(files - 1) + " of " + std::to_string(files)), 1)
        << r.out;
    EXPECT_EQ(countLines(r.out, "the sound plays"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Items, PublishedDamagedItem,
    ::testing::Values(DamageCase{"MaskWithAFlippedByte", kMask, flipMiddleByte},
                      DamageCase{"MaskCutInHalf", kMask, cutInHalf},
                      DamageCase{"PictureWithAFlippedByte", kPicture, flipMiddleByte},
                      DamageCase{"PictureCutInHalf", kPicture, cutInHalf},
                      DamageCase{"FontPageWithAFlippedByte", kFontPage, flipMiddleByte},
                      DamageCase{"FontCutInHalf", kFont, cutInHalf}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
