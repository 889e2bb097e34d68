// The rows of docs/lua-api.md for what a game asks its bundle for, and for
// the text field that shows the bundle's letters, held to a terminal that
// runs a published game: a name the bundle lacks logs the name looked for
// and raises the same after the call that asked for it; an atlas the bundle lacks, and an atlas's frames it
// lacks, are named by its pictures; a sound's name gets "ogg" added whatever it ends in; a
// text field without a font draws nothing; its weight is 0.5 until set,
// bolder below, and nothing is drawn from 1 up. Each case reads the row's
// words and checks what the terminal does against them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <regex>

#include "bundle/res_collector.h"
#include "bundle/res_collector_prop.h"
#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"
#include "tests/support/manual_blocks.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/bundle_items.h"

namespace {

using namespace process_test;

std::string apiRow(const std::string& name) { return pageRow("lua-api.md", name); }

// A quote of a page with its "…" written as the "..." the quote match reads.
std::string asQuote(std::string text) {
    for (size_t at = text.find("…"); at != std::string::npos; at = text.find("…", at))
        text.replace(at, std::string("…").size(), "...");
    return text;
}

// The fields the game lays out, in stage pixels: "WW" in the bundle's
// letters at 40 pixels, one field per weight (the first never set), the
// same as oxy.VekText fields kVekTextBelow lower, and one field without a
// font.
struct Field {
    const char* label;
    int x, y;
};
const Field kWeighted[] = {{"unset", 20, 360}, {"0.3", 180, 360}, {"0.5", 340, 360},
                           {"0.7", 500, 360}, {"1", 660, 360},   {"1.5", 820, 360}};
const Field kWithoutFont = {"no font", 20, 600};
constexpr int kFieldW = 150;
constexpr int kFieldH = 60;
constexpr int kVekTextBelow = 100;

const char* const kMain = R"(return function()
    local stage = oxy.getStage()
    local function try(label, make)
        local made, problem = pcall(make)
        oxy.log("tried ", label, ": ", made and "made" or "raised " .. tostring(problem))
    end
    try("picture", function() return oxy.ResAnim("/art/nope.png") end)
    try("mask", function() return oxy.ResAnim("/art/nope.png", true) end)
    try("atlas", function() return oxy.ResAnim(oxy.AtlasDesc():add(1, "/art/nope.png"):add(2, "/art/ship.png")) end)
    try("atlas in another order",
        function() return oxy.ResAnim(oxy.AtlasDesc():add(1, "/art/bet.png"):add(2, "/art/ship.png")) end)
    local atlas = oxy.ResAnim(oxy.AtlasDesc():add(1, "/art/ship.png"):add(2, "/art/bet.png"))
    try("atlas width", function() return atlas:getW() end)
    try("atlas frame", function() return atlas:getFrame(1) end)
    atlas:setFramesCount(1)
    try("atlas second frame", function() return atlas:getFrame(2) end)
    try("font", function() return oxy.ResFontBM("/fonts/nope.fnt") end)
    try("sound", function() return oxy.ResSound("/sounds/nope.") end)
    try("sound with its extension", function() return oxy.ResSound("/sounds/bet.ogg") end)
    try("picture above the top", function() return oxy.ResAnim("/../ship.png") end)
    try("font above the top", function() return oxy.ResFontBM("/../letters.fnt") end)
    try("sound above the top", function() return oxy.ResSound("/../bet.") end)
    try("atlas picture above the top", function() return oxy.AtlasDesc():add(1, "/../ship.png") end)
    local sound = oxy.ResSound("/sounds/bet.")
    local letters = oxy.ResFontBM("/fonts/letters.fnt")
    oxy.loader.start()
    local made = false
    oxy.getAppEvents():addOnUpdate(function()
        if made or not oxy.loader.getProgress().loaderReady then return end
        made = true
        oxy.log("sound of one argument lasts ", sound:getDuration(), " ms, plays ",
                tostring(oxy.getSoundPlayer():play(sound):isPlaying()))
        local weights = {unset = false, ["0.3"] = 0.3, ["0.5"] = 0.5, ["0.7"] = 0.7, ["1"] = 1, ["1.5"] = 1.5}
        for label, at in pairs(FIELDS) do
            local field = oxy.TextField():setPosition(at[1], at[2]):setParent(stage)
            if label ~= "no font" then field:setFont(letters):setFontSize(40) end
            if weights[label] then field:setWeight(weights[label]) end
            field:setText("WW")
            oxy.log("field ", label, " weight ", field:getWeight())
            if label ~= "no font" then
                local own = oxy.VekText(letters):setFontSize(40):setPosition(at[1], at[2] + VEK_TEXT_BELOW)
                own:setParent(stage)
                if weights[label] then own:setWeight(weights[label]) end
                own:setText("WW")
                oxy.log("own text ", label, " weight ", own:getWeight())
            end
        end
    end)
end
)";

// The main script with the fields' places as a table of its own.
std::string mainScript() {
    std::string places = "FIELDS = {";
    for (const Field& f : kWeighted)
        places += "[\"" + std::string(f.label) + "\"] = {" + std::to_string(f.x) + ", " + std::to_string(f.y) + "}, ";
    places += "[\"" + std::string(kWithoutFont.label) + "\"] = {" + std::to_string(kWithoutFont.x) + ", " +
              std::to_string(kWithoutFont.y) + "}}\n";
    return places + "VEK_TEXT_BELOW = " + std::to_string(kVekTextBelow) + "\n" + kMain;
}

// A frame read back: its pixels in window coordinates, top row first, and
// the stage's place in the window.
struct Frame {
    int w = 0, h = 0;
    std::string rgb;
    float scale = 0, x = 0, y = 0;

    // The pixels of a stage rectangle that are lighter than the stage's
    // dark blue in every channel: those of the white letters.
    int lit(int sx, int sy, int sw, int sh) const {
        int count = 0;
        for (int wy = int(y + float(sy) * scale); wy < int(y + float(sy + sh) * scale) && wy < h; ++wy)
            for (int wx = int(x + float(sx) * scale); wx < int(x + float(sx + sw) * scale) && wx < w; ++wx) {
                const auto* p = reinterpret_cast<const unsigned char*>(&rgb[(size_t(wy) * size_t(w) + size_t(wx)) * 3]);
                count += p[0] > 128 && p[1] > 128 && p[2] > 128 ? 1 : 0;
            }
        return count;
    }
};

Frame readFrame(const fs::path& ppm, const std::string& out) {
    Frame frame;
    const std::string file = readText(ppm);
    int maxValue = 0, header = 0;
    if (std::sscanf(file.c_str(), "P6 %d %d %d%n", &frame.w, &frame.h, &maxValue, &header) == 3) {
        frame.rgb = file.substr(size_t(header) + 1);
        if (frame.rgb.size() != size_t(frame.w) * size_t(frame.h) * 3)
            frame.rgb.clear();
    }
    std::smatch place;
    if (std::regex_search(out, place, std::regex(R"(probe: stage scale=(\S+) x=(\S+) y=(\S+))"))) {
        frame.scale = std::stof(place[1]);
        frame.x = std::stof(place[2]);
        frame.y = std::stof(place[3]);
    }
    return frame;
}

// One run for the suite: the first game's folder with the main script
// above, published by the tool and run until a frame is read back.
class ResourceRows : public testing::Test {
protected:
    static void SetUpTestSuite() {
        work = std::make_unique<WorkFolder>();
        const fs::path game = work->path() / "game";
        fs::create_directories(game);
        fs::copy(sourceDir() / "examples" / "first_game", game, fs::copy_options::recursive);
        writeText(game / "art/pictures.xml", test_support::manualBlock("first_game.md", "atlas/art/pictures.xml"));
        writeText(game / "system/main.lua", mainScript());
        const ProcessResult published =
            run(*work, {"game", "published"}, std::chrono::seconds(60), "../tools/make_game_bundle");
        ASSERT_EQ(published.exitCode, 0) << published.err;
        WorkFolder terminal;
        terminal.copyFrom(work->path() / "published");
        const fs::path shot = work->path() / "frame.ppm";
        Child child(terminal, {}, "quva_probe",
                    {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "400"}, {"QUVA_PROBE_SHOT", shot.string()},
                     {"QUVA_PROBE_STOP_FRAME", "410"}});
        result = std::make_unique<ProcessResult>(child.wait(std::chrono::seconds(120)));
        frame = std::make_unique<Frame>(readFrame(shot, result->out));
    }
    static void TearDownTestSuite() {
        frame.reset();
        result.reset();
        work.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(result && frame) << "the game was not published";
        ASSERT_FALSE(result->timedOut) << result->out << result->err;
        ASSERT_EQ(result->exitCode, 0) << result->out << result->err;
    }

    // The line the log wrote just before the one that holds `text`.
    static std::string lineBefore(const std::string& text) {
        const std::vector<std::string> all = lines(result->out);
        for (size_t i = 1; i < all.size(); ++i)
            if (all[i].find(text) != std::string::npos)
                return all[i - 1];
        return "";
    }

    static std::unique_ptr<WorkFolder> work;
    static std::unique_ptr<ProcessResult> result;
    static std::unique_ptr<Frame> frame;
};

std::unique_ptr<WorkFolder> ResourceRows::work;
std::unique_ptr<ProcessResult> ResourceRows::result;
std::unique_ptr<Frame> ResourceRows::frame;

struct MissingCase {
    const char* row;     // the row that says it
    const char* tried;   // the script's label of the call
    const char* looked;  // the name the terminal looked for
    const char* says;    // how the row names that name
    const char* call;    // the call as the script wrote it
};

// A name the bundle lacks: the row quotes the log line, which names what
// was looked for, and the error says the same after the call that asked
// for it, so that the error alone says what is missing and where.
TEST_F(ResourceRows, ANameTheBundleLacksLogsTheNameLookedForAndRaisesItAfterTheCall) {
    const MissingCase cases[] = {
        {"oxy.ResAnim", "picture", "art/nope.png?1010?1?0?", "followed by the options' key", "oxy.ResAnim(\"/art/nope.png\")"},
        {"oxy.ResAnim", "mask", "art/nope.png.mask", "by \".mask\" with hitTest", "oxy.ResAnim(\"/art/nope.png\", true)"},
        {"oxy.ResFontBM", "font", "fonts/nope.fnt", "(the path)", "oxy.ResFontBM(\"/fonts/nope.fnt\")"},
        {"oxy.ResSound", "sound", "sounds/nope.ogg", "(the path followed by \"ogg\")", "oxy.ResSound(\"/sounds/nope.\")"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.tried);
        const std::string row = apiRow(c.row);
        EXPECT_NE(row.find(c.says), std::string::npos) << row;
        EXPECT_NE(row.find("the error says the same after the call as the script wrote it, `" + std::string(c.row) + "(\""),
                  std::string::npos)
            << row;
        const std::string quote = asQuote(pageQuote("lua-api.md", "| `" + std::string(c.row) + "` |", "resource '"));
        const std::string raised = std::string("tried ") + c.tried + ": raised " + c.call + ": resource '" + c.looked +
                                   "' not found";
        EXPECT_EQ(countLines(result->out, raised), 1) << result->out;
        const std::string logged = lineBefore(raised);
        EXPECT_TRUE(lineMatchesQuote(logged, quote)) << logged << "\n" << quote;
        EXPECT_NE(logged.find(std::string(c.looked) + "' not found"), std::string::npos) << logged;
    }
    // The first game's page says how the error reads.
    const std::string page = readText(sourceDir() / "docs" / "first_game.md");
    EXPECT_NE(page.find("raise an error that names the call and the name as the"), std::string::npos);
    EXPECT_NE(page.find("`oxy.ResAnim(\"/art/shp.png\"): resource 'art/shp.png?1010?1?0?' not found`"), std::string::npos);
    EXPECT_NE(page.find("\"resource '…' not found\""), std::string::npos);
}

// An atlas is named by a hash of its description: what the terminal says of
// one the bundle lacks names the first id that differs from the nearest
// atlas of the bundle, with the pictures both have under it.
TEST_F(ResourceRows, AnAtlasIsNamedByItsPictures) {
    const std::string row = apiRow("oxy.ResAnim");
    const std::string logQuote = asQuote(pageQuote("lua-api.md", "**When `oxy.ResAnim(desc)` finds no atlas.**", "atlas '"));
    const std::string errorQuote = asQuote(pageQuote("lua-api.md", "**When `oxy.ResAnim(desc)` finds no atlas.**", "no atlas of the bundle"));
    // The page's atlas is 1 'art/ship.png', 2 'art/bet.png': the first id
    // that differs from it, once, and none of the pictures besides.
    const struct {
        const char* tried;
        const char* difference;
    } missing[] = {{"atlas", "id 1 is 'art/nope.png' here, 'art/ship.png' in the nearest atlas of the bundle (2 "
                             "pictures; 2 ids differ)"},
                   {"atlas in another order", "id 1 is 'art/bet.png' here, 'art/ship.png' in the nearest atlas of the "
                                              "bundle (2 pictures; 2 ids differ)"}};
    for (const auto& c : missing) {
        SCOPED_TRACE(c.tried);
        const std::string said = std::string("tried ") + c.tried + ": raised no atlas of the bundle lists these pictures: " +
                                 c.difference + ": ";
        EXPECT_EQ(countLines(result->out, said), 1) << result->out;
        const std::string raised = lineBefore(said);
        EXPECT_TRUE(lineMatchesQuote(raised, logQuote)) << raised << "\n" << logQuote;
        EXPECT_NE(raised.find(std::string("not found: ") + c.difference), std::string::npos) << raised;
        EXPECT_EQ(countLines(result->out, c.difference), 2) << "logged once, raised once\n" << result->out;
        std::string error;
        for (const std::string& line : lines(result->out))
            if (line.find(said) != std::string::npos)
                error = line.substr(line.find("raised ") + 7);
        EXPECT_TRUE(lineMatchesQuote(error, errorQuote)) << error << "\n" << errorQuote;
    }
    const std::string frames = "the atlas of 1 'art/ship.png', 2 'art/bet.png' has 0 frame(s), the ones its script "
                               "gives it (setFramesCount, then setFrame)";
    EXPECT_EQ(countLines(result->out, "tried atlas width: raised no frames (width): " + frames), 1) << result->out;
    EXPECT_EQ(countLines(result->out, "tried atlas frame: raised getFrame: no frame 1: " + frames), 1) << result->out;
    EXPECT_EQ(countLines(result->out, "tried atlas second frame: raised getFrame: no frame 2: the atlas of 1 "
                                      "'art/ship.png', 2 'art/bet.png' has 1 frame(s)"),
              1)
        << result->out;
    for (const char* says : {"getFrame` of a frame it lacks raise naming its pictures",
                             "`setFramesCount(n)`, then `setFrame(i, oxy.AnimFrame(picture))`"})
        EXPECT_NE(row.find(says), std::string::npos) << says << "\n" << row;
    EXPECT_NE(apiRow("oxy.ResAnim:getW").find(": the atlas of 1 '…', 2 '…' has 0 frame(s), the ones its script gives "
                                              "it (setFramesCount, then setFrame)"),
              std::string::npos);
    EXPECT_NE(apiRow("oxy.ResAnim:getFrame").find("raises \"getFrame: no frame 1: the atlas of 1 '…' has 0 frame(s)"),
              std::string::npos);
}

// A bundle made otherwise than by the publishing tool may lack the mask of
// a picture of any width: the terminal names the picture whatever its width,
// and raises "res" only for a picture the bundle lacks altogether.
TEST(ResourceRowsMasks, APictureWithoutItsMaskIsNamedWhateverItsWidth) {
    WorkFolder work;
    const std::string name = "000000000000b0b0";
    writeText(work.path() / "game/config.html", "main1 = \"" + name + "\"\nbuild = \"\"\n");
    bundle_writer::BundleFile bundle;
    bundle.mainScript = "system/main";
    bundle.scripts = {{"/system/init.lua", "\n"}, {"/system/main.lua", R"(return function()
    local function try(label, make)
        local made, problem = pcall(make)
        oxy.log("tried ", label, ": ", made and "made" or "raised " .. tostring(problem))
    end
    try("narrow picture's mask", function() return oxy.ResAnim("/art/dot.tga", true) end)
    try("missing picture's mask", function() return oxy.ResAnim("/art/nope.tga", true) end)
    oxy.Run("_exit")()
end
)"}};
    bundle.items.push_back(bundle_writer::publishedImage("art/dot.tga" + bundle::ResCollectorProp().key(),
                                                         bundle_writer::tgaSolid(8, 8, 0xFF0000FF), 8, 8));
    uint64_t key = 0;
    ASSERT_TRUE(bundle::bundleKeyFromName(name, key));
    bundle_writer::publishFolder(bundle, work.path() / "game", work.path() / "published", name, key);
    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    const ProcessResult r = run(terminal, {}, std::chrono::seconds(120));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;

    const std::string row = pageRow("lua-api.md", "oxy.ResAnim");
    const std::string quote = pageQuote("lua-api.md", "| `oxy.ResAnim` |", "picture '");
    EXPECT_NE(row.find("raises \"" + quote + "\", of any width"), std::string::npos) << row;
    EXPECT_NE(row.find("by \".mask\" with hitTest when the picture itself is missing"), std::string::npos) << row;
    EXPECT_EQ(countLines(r.out, "tried narrow picture's mask: raised picture 'art/dot.tga' was published without its "
                                "hit-test mask"),
              1)
        << r.out;
    EXPECT_TRUE(lineMatchesQuote("picture 'art/dot.tga' was published without its hit-test mask", asQuote(quote)));
    EXPECT_EQ(countLines(r.out, "tried missing picture's mask: raised oxy.ResAnim(\"/art/nope.tga\", true): resource "
                                "'art/nope.tga.mask' not found"),
              1)
        << r.out;
    // The log line, and the error that says the same after the call.
    EXPECT_EQ(countLines(r.out, "resource 'art/nope.tga.mask' not found"), 2) << r.out;
}

TEST_F(ResourceRows, APathAboveTheTopRaisesBadPath) {
    for (const char* row : {"oxy.ResAnim", "oxy.ResFontBM", "oxy.ResSound", "oxy.AtlasDesc:add"})
        EXPECT_NE(apiRow(row).find("a path above the top raises \"bad path\""), std::string::npos) << row;
    for (const char* tried : {"picture", "font", "sound", "atlas picture"}) {
        const std::string said = std::string("tried ") + tried + " above the top: raised ";
        EXPECT_EQ(countLines(result->out, said), 1) << tried << "\n" << result->out;
        EXPECT_EQ(countLines(result->out, said), countLines(result->out, said + "bad path")) << result->out;
    }
}

// "ogg" is added to every sound name; the second argument may be left out.
TEST_F(ResourceRows, ASoundNameGetsOggAddedWhateverItEndsIn) {
    const std::string row = apiRow("oxy.ResSound");
    EXPECT_NE(row.find("`oxy.ResSound(path [, streaming=false])`"), std::string::npos) << row;
    EXPECT_NE(row.find("is looked for as `sounds/bet.oggogg`"), std::string::npos) << row;
    EXPECT_EQ(countLines(result->out, "tried sound with its extension: raised oxy.ResSound(\"/sounds/bet.ogg\"): "
                                      "resource 'sounds/bet.oggogg' not found"),
              1)
        << result->out;
    EXPECT_EQ(lineBefore("tried sound with its extension"), "resource 'sounds/bet.oggogg' not found") << result->out;
    EXPECT_TRUE(std::regex_search(result->out, std::regex("sound of one argument lasts [1-9][0-9]* ms, plays true")))
        << result->out;
    const std::string page = readText(sourceDir() / "docs" / "first_game.md");
    EXPECT_NE(page.find("the terminal adds them to every sound name"), std::string::npos);
}

// No font, nothing drawn.
TEST_F(ResourceRows, ATextFieldDrawsNothingWithoutAFont) {
    EXPECT_NE(apiRow("oxy.TextField").find("without a font: it draws nothing until `setFont`"), std::string::npos);
    ASSERT_FALSE(frame->rgb.empty()) << result->out;
    ASSERT_GT(frame->scale, 0.0f) << result->out;
    EXPECT_EQ(countLines(result->out, "TextField '' has no font: its text \"WW\" is not shown"), 1) << result->out;
    EXPECT_EQ(frame->lit(kWithoutFont.x, kWithoutFont.y, kFieldW, kFieldH), 0);
    EXPECT_GT(frame->lit(kWeighted[0].x, kWeighted[0].y, kFieldW, kFieldH), 0);
}

// With the bundle's letters the weight decides, for both kinds of text actor.
TEST_F(ResourceRows, TheWeightIsHalfUntilSetBolderBelowAndDrawsNothingFromOneUp) {
    ASSERT_FALSE(frame->rgb.empty()) << result->out;
    ASSERT_GT(frame->scale, 0.0f) << result->out;
    struct Actor {
        const char* name;
        int below;           // its fields' distance below the weighted row
        const char* logged;  // how the script logs its weight
    };
    for (const Actor& actor : {Actor{"oxy.TextField", 0, "field"}, Actor{"oxy.VekText", kVekTextBelow, "own text"}}) {
        SCOPED_TRACE(actor.name);
        const std::string name = actor.name;
        const int below = actor.below;
        const std::string logged = actor.logged;
        EXPECT_NE(apiRow(name + ":setWeight").find("0.5 by default, lower is bolder, higher thinner; 1 and above "
                                                   "draw nothing"),
                  std::string::npos);
        EXPECT_NE(apiRow(name + ":getWeight").find("0.5 until set"), std::string::npos);
        EXPECT_EQ(countLines(result->out, logged + " unset weight 0.5"), 1) << result->out;
        std::map<std::string, int> lit;
        for (const Field& f : kWeighted)
            lit[f.label] = frame->lit(f.x, f.y + below, kFieldW, kFieldH);
        EXPECT_GT(lit["0.7"], 0);
        EXPECT_EQ(lit["unset"], lit["0.5"]);
        EXPECT_GT(lit["0.3"], lit["0.5"]);
        EXPECT_GT(lit["0.5"], lit["0.7"]);
        EXPECT_EQ(lit["1"], 0);
        EXPECT_EQ(lit["1.5"], 0);
    }
}

}  // namespace
