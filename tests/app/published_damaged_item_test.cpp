// A published game some of whose item files are damaged, run in the
// terminal: those items alone are refused, each with one line naming its
// file, and count as done; the game starts once, its load callback (every
// file loaded) runs with every other file there, the intact sound plays,
// and the process ends as the script asks, with nothing restarted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bundle/res_collector_prop.h"
#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tools/bundle_writer/bundle_items.h"

namespace {

using namespace process_test;

// A picture, its mask, a bitmap font with its page and a sound; the loader's
// figures and the sound's play are logged once every file is loaded, as a
// game's load callback waits for them.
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
        if done or progress.loadedFiles < progress.totalFiles then return end
        done = true
        oxy.log("loaded ", progress.loadedFiles, " of ", progress.totalFiles, ", ready ",
                tostring(progress.loaderReady), ", progress ", progress.progress)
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
    std::vector<std::string> items;  // the lookup names of the items damaged
    std::function<void(std::string&)> damage;
};

void flipMiddleByte(std::string& bytes) { bytes[bytes.size() / 2] ^= 0x80; }
void cutInHalf(std::string& bytes) { bytes.resize(bytes.size() / 2); }

const std::string kPicture = "art/ship.png" + bundle::ResCollectorProp().key();
const std::string kMask = "art/ship.png.mask";
const std::string kFont = "fonts/letters.fnt";
const std::string kFontPage = "fonts/letters_0.png" + bundle::ResCollectorProp::pageOptions().key();
const std::string kOtherPicture = "art/bet.png" + bundle::ResCollectorProp().key();
const std::string kOtherSound = "sounds/bet.ogg";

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
    std::vector<std::string> damaged;
    for (const std::string& item : GetParam().items) {
        damaged.push_back(cacheName(terminal.path(), item));
        ASSERT_TRUE(terminal.exists(damaged.back())) << item;
        std::string bytes = readText(terminal.path() / damaged.back());
        GetParam().damage(bytes);
        writeText(terminal.path() / damaged.back(), bytes);
    }

    const ProcessResult r = run(terminal, {}, std::chrono::seconds(120));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // One line each, naming the file and, for an item a script asked for
    // before the loader started, the name it asked by.
    // A picture no script asks for (the game never shows art/bet.png) is
    // not read, so its damage costs nothing and is not told.
    const auto& items = GetParam().items;
    for (size_t i = 0; i < damaged.size(); ++i) {
        int named = 0;
        for (const std::string& line : lines(r.out))
            if (line.find("resource file './" + damaged[i] + "'") != std::string::npos &&
                line.find("is missing or damaged; that item is left out") != std::string::npos)
                ++named;
        EXPECT_EQ(named, items[i] == kOtherPicture ? 0 : 1) << items[i] << "\n" << r.out;
    }
    if (std::find(items.begin(), items.end(), kPicture) != items.end())
        EXPECT_EQ(countLines(r.out, "(for 'art/ship.png') is missing or damaged; that item is left out"), 1) << r.out;
    // Every file counts, the damaged ones as done, failed.
    const std::string total = std::to_string(files);
    EXPECT_EQ(countLines(r.out, "loaded " + total + " of " + total + ", ready true, progress 100"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "the sound plays"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Items, PublishedDamagedItem,
    ::testing::Values(DamageCase{"MaskWithAFlippedByte", {kMask}, flipMiddleByte},
                      DamageCase{"MaskCutInHalf", {kMask}, cutInHalf},
                      DamageCase{"PictureWithAFlippedByte", {kPicture}, flipMiddleByte},
                      DamageCase{"PictureCutInHalf", {kPicture}, cutInHalf},
                      DamageCase{"FontPageWithAFlippedByte", {kFontPage}, flipMiddleByte},
                      DamageCase{"FontCutInHalf", {kFont}, cutInHalf},
                      DamageCase{"TwoPicturesAndASound", {kPicture, kOtherPicture, kOtherSound}, flipMiddleByte}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
