// The tool that publishes a game folder (make_game_bundle): a folder with a
// file of every kind scripts ask a bundle for is published, and the
// terminal, run on what it published, gets every item the way a game asks
// for it; a file the bundle cannot hold, or one that cannot be read as its
// kind, stops the publication with a line naming the file, and nothing is
// written.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ext/vek_font_data.h"
#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/text_font_writer.h"

namespace {

using namespace process_test;


// A one-colour picture built in memory, returned as the bytes of a TGA file so that writeText can
// put it in a game folder under whatever name a test needs.
std::string tga(int w, int h, uint32_t rgba) { return bundle_writer::tgaSolid(w, h, rgba); }

// Builds the smallest font that can show a text: one glyph, "A", on one page. The page is stored
// as the name given here, so a picture of that name has to be written beside the font, as
// writeEveryKind does with fonts/text_0.tga.
std::string textFont(const std::string& page) {
    engine::VekFontData font;
    font.pages = {page};
    font.height = 14;
    engine::VekGlyph glyph;
    glyph.id = 'A';
    // The glyph is 12 wide and its image below only 10, so the "own text 12.0" the terminal test
    // expects for one "A" can come from the glyph's size but not from its image.
    glyph.size.width = 12;
    glyph.size.height = 14;
    engine::VekGlyphPage image;
    // The area on the page and the drawn size are the same, 10 by 14, which fits the 16 by 16 page
    // written with this font.
    image.tex_pos.w = image.size.w = 10;
    image.tex_pos.h = image.size.h = 14;
    glyph.pages.push_back(image);
    font.glyphs.push_back(glyph);
    return bundle_writer::compiledTextFontContent(font);
}

// A game folder with one file of every kind, and a main script that asks
// for each as a game would and logs what it got once the loader is ready.
void writeEveryKind(const fs::path& game) {
    // The ship, the sound and the skeleton are real files of the source tree. The other pictures
    // and the two fonts are made here, with sizes the logged numbers can be checked against.
    const fs::path examples = sourceDir() / "examples" / "first_game";
    const fs::path anim = sourceDir() / "demo" / "demo" / "anim";
    writeText(game / "config.html", "main1 = \"000000000000b0b0\"\nbuild = \"\"\n");
    writeText(game / "system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    writeText(game / "art/ship.png", readText(examples / "art/ship.png"));
    writeText(game / "art/gem.tga", tga(32, 16, 0xFF0000FF));
    // The two images are named in two ways, and the publication has to accept both: "./gem.tga"
    // starts from the folder of the description, giving art/gem.tga, while "art/ship.png" starts
    // from the game folder.
    writeText(game / "art/atlas.xml",
              "<resources>\n  <atlas>\n    <image file=\"./gem.tga\"/>\n    <image file=\"art/ship.png\"/>\n"
              "  </atlas>\n</resources>\n");
    writeText(game / "sounds/touch.ogg", readText(examples / "sounds/touch.ogg"));
    // The advance of 9 differs from the width of 8, so the 18 expected for "AA" shows that both
    // letters count by their advance; 8 + 8 or 9 + 8 would give 16 or 17.
    writeText(game / "fonts/title.fnt",
              "info face=\"t\" size=16\ncommon lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1\n"
              "page id=0 file=\"title_0.tga\"\nchars count=1\n"
              "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=9 page=0\n");
    writeText(game / "fonts/title_0.tga", tga(16, 16, 0xFFFFFFFF));
    writeText(game / "fonts/text.vek", textFont("text_0.tga"));
    writeText(game / "fonts/text_0.tga", tga(16, 16, 0xFFFFFFFF));
    writeText(game / "anim/ribbon.atlas", readText(anim / "ribbon.atlas"));
    writeText(game / "anim/ribbon.json", readText(anim / "ribbon.json"));
    writeText(game / "anim/ribbon.png", tga(16, 128, 0xFFC040FF));
    // The length is passed because the data starts with a zero byte: built from the bare literal,
    // the string would end there and the file would be empty.
    writeText(game / "data/table.bin", std::string("\x00\x01\x02\xFF", 4));
    // Everything is requested before oxy.loader.start(), and the results are read only in an
    // update after loaderReady turns true. The update handler may be called again before the
    // program ends, so done keeps the "items:" line single, as the test counts exactly one. The
    // sound is asked for without its extension, "/sounds/touch.", and has no number in the log, so
    // trouble with it can show only as an error line. The script does not request art/atlas.xml or
    // data/table.bin; for these the test relies on the publication succeeding.
    writeText(game / "system/main.lua", R"(return function()
    local ship = oxy.ResAnim("/art/ship.png")
    local mask = oxy.ResAnim("/art/ship.png", true)
    local atlas = oxy.ResAnim(oxy.AtlasDesc():add(1, "/art/gem.tga"):add(2, "/art/ship.png"))
    local title = oxy.ResFontBM("/fonts/title.fnt")
    local text = oxy.VekResFont("/fonts/text.vek")
    local sound = oxy.ResSound("/sounds/touch.")
    local skeleton = spine.SkeletonData(spine.Atlas("/anim/ribbon.atlas"), "/anim/ribbon.json")
    oxy.loader.start()
    local done = false
    oxy.getAppEvents():addOnUpdate(function()
        if done or not oxy.loader.getProgress().loaderReady then return end
        done = true
        local bitmap = oxy.TextField():setFont(title)
        bitmap:setText("AA")
        local own = oxy.VekText(text)
        own:setText("A")
        local _, _, ownW = own:getTextRect()
        oxy.getSoundPlayer():play(sound)
        oxy.log("items: ship ", ship:getW(), "x", ship:getH(), ", mask ", mask:getW(), "x", mask:getH(),
                ", atlas ", atlas:getFramesCount(), ", bitmap text ", bitmap:getTextRect():getW(),
                ", own text ", ownW, ", skeleton animations ", #skeleton:getAnimations())
        oxy.Run("_exit")()
    end)
end
)");
}

TEST(GameBundleTool, EveryKindOfItemIsPublishedAndTheTerminalGetsEachAsAGameAsksForIt) {
    WorkFolder work;
    writeEveryKind(work.path() / "game");
    const PublishedRun outcome = publishAndRun(work);
    // An assertion that ends the test: if nothing was published, the terminal's result would say
    // nothing about the items.
    ASSERT_EQ(outcome.published.exitCode, 0) << outcome.published.err;
    const ProcessResult& r = outcome.terminal;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    // The ship's size, its mask's frame, the atlas the scripts fill (no
    // frames yet), two "A"s of 9 and an own "A" of 12, the ribbon's two
    // animations.
    EXPECT_EQ(countLines(r.out, "items: ship 64.0x64.0, mask 64.0x64.0, atlas 0, bitmap text 18.0, own text 12.0, "
                                "skeleton animations 2"),
              1)
        << r.out;
}

struct RefusedCase {
    // Becomes the last part of the test's name through the function at the end of the suite, so it
    // must be unique among the cases and hold only letters, digits or underscores.
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // added to a folder that publishes
    // A part of the line is enough: TwoFilesAtOnce gives just "notes.txt: not a kind", without the
    // list of extensions that follows it.
    std::vector<std::string> lines;                          // each on a line of the error output
};

class GameBundleToolRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Starts from a folder with just a configuration and two scripts that compile, then adds the files
// of the case, so that a refusal can come only from what was added.
TEST_P(GameBundleToolRefuses, AFileItCannotTakeIsNamedAndNothingIsPublished) {
    WorkFolder work;
    writeText(work.path() / "game/config.html", "main1 = \"000000000000b0b0\"\n");
    writeText(work.path() / "game/system/init.lua", "\n");
    writeText(work.path() / "game/system/main.lua", "return function() end\n");
    for (const auto& [path, text] : GetParam().files)
        writeText(work.path() / "game" / path, text);
    const ProcessResult r = run(work, {"game", "published"}, std::chrono::seconds(60), kGameBundleTool);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Each expected line must appear exactly once, so a file reported twice fails as well as one
    // not reported.
    for (const std::string& line : GetParam().lines)
        EXPECT_EQ(countLines(r.err, toolLine(line)), 1) << line << "\n" << r.err;
    // The closing line comes once per run, not once per refused file; TwoFilesAtOnce checks this
    // with two.
    EXPECT_EQ(countLines(r.err, "nothing published"), 1) << r.err;
    EXPECT_FALSE(work.exists("published"));
}

// Each line the picture decoder writes about a damaged picture names it as
// the game's author wrote its path.
TEST(GameBundleTool, TheDecodersLinesNameThePictureByItsPath) {
    WorkFolder work;
    writeText(work.path() / "game/config.html", "main1 = \"000000000000b0b0\"\n");
    writeText(work.path() / "game/system/init.lua", "\n");
    writeText(work.path() / "game/system/main.lua", "return function() end\n");
    // The first 60 bytes keep the PNG signature and header chunk, 33 bytes together, so the file
    // is still recognised as a PNG and fails only when it is decoded.
    writeText(work.path() / "game/art/ship.png", readText(sourceDir() / "examples/first_game/art/ship.png").substr(0, 60));
    const ProcessResult r = run(work, {"game", "published"}, std::chrono::seconds(60), kGameBundleTool);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The decoder's lines are looked for in the standard output, while the tool's own refusals are
    // read from the error output.
    const int decoderLines = countLines(r.out, "png error") + countLines(r.out, "MemoryTexture.");
    // Without a lower bound the comparison below would also hold at 0 and 0, when the decoder
    // wrote nothing at all.
    EXPECT_GE(decoderLines, 2) << r.out;
    EXPECT_EQ(countLines(r.out, "(file 'art/ship.png')"), decoderLines) << r.out;
}

// Well-formed XML, so the tool gets as far as looking up the image; the unclosed description in
// ADescriptionThatIsNoXml is stopped earlier, as not XML.
const std::string kAtlasNamingAMissingPicture =
    "<resources><atlas><image file=\"art/gone.png\"/></atlas></resources>";

INSTANTIATE_TEST_SUITE_P(
    Files, GameBundleToolRefuses,
    ::testing::Values(
        RefusedCase{"OfAKindTheBundleDoesNotHold", {{"notes.txt", "to do"}},
                    {"notes.txt: not a kind of file the bundle holds (.atlas, .bin, .fnt, .json, .lua, .ogg, .png, "
                     ".skel, .tga, .vek, .xml)"}},
        RefusedCase{"AScriptThatDoesNotCompile", {{"system/rules.lua", "return function(\n"}},
                    {"system/rules.lua: not a Lua script: /system/rules.lua:2: <name> or '...' expected near <eof>"}},
        // A "#" first line is read as empty, as Lua's file loader reads it:
        // the error is where it is in the file.
        RefusedCase{"AScriptAfterAHashLineThatDoesNotCompile",
                    {{"system/rules.lua", "#!/usr/bin/env lua5.4\nreturn function(\n"}},
                    {"system/rules.lua: not a Lua script: /system/rules.lua:3: <name> or '...' expected near <eof>"}},
        RefusedCase{"APictureThatIsNone", {{"art/ship.png", "GIF89a"}}, {"art/ship.png: not a PNG or TGA picture"}},
        RefusedCase{"ADamagedPicture",
                    {{"art/ship.png", readText(sourceDir() / "examples/first_game/art/ship.png").substr(0, 60)}},
                    {"art/ship.png: the picture cannot be decoded"}},
        RefusedCase{"ASoundThatIsNone", {{"sounds/touch.ogg", "OggS but nothing"}},
                    {"sounds/touch.ogg: not an Ogg Vorbis sound"}},
        RefusedCase{"ABitmapFontWithoutItsPage",
                    {{"fonts/a.fnt", "info size=16\ncommon lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1\n"
                                     "page id=0 file=\"a_0.png\"\nchars count=1\nchar id=65 width=8 xadvance=9\n"}},
                    {"fonts/a.fnt: \"a_0.png\" names no file of the folder (looked for \"fonts/a_0.png\")"}},
        RefusedCase{"ABitmapFontWhosePageLiesOutside",
                    {{"fonts/a.fnt", "info size=16\ncommon lineHeight=20 base=16 pages=1\n"
                                     "page id=0 file=\"../../a_0.png\"\nchars count=1\nchar id=65 xadvance=9\n"}},
                    {"fonts/a.fnt: \"../../a_0.png\" lies outside the game folder"}},
        RefusedCase{"AFontDescriptionThatIsNone", {{"fonts/a.fnt", "hello"}},
                    {"fonts/a.fnt: not a bitmap-font description"}},
        RefusedCase{"ATextFontThatIsNone", {{"fonts/a.vek", "abc"}},
                    {"fonts/a.vek: not a text font of the program's own format"}},
        RefusedCase{"AnAtlasNamingAMissingPicture", {{"art/atlas.xml", kAtlasNamingAMissingPicture}},
                    {"art/atlas.xml: \"art/gone.png\" names no file of the folder"}},
        RefusedCase{"ADescriptionThatIsNoXml", {{"art/atlas.xml", "<resources><atlas>"}}, {"art/atlas.xml: not XML"}},
        RefusedCase{"ASkeletonWithoutItsAtlas", {{"anim/lone.json", "{}"}},
                    {"anim/lone.json: a skeleton is read with its atlas beside it, \"anim/lone.atlas\", which is "
                     "missing"}},
        RefusedCase{"ASpineAtlasWithoutItsPage",
                    {{"anim/a.atlas", "\na.png\nsize: 4,4\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"}},
                    {"anim/a.atlas: \"a.png\" names no file of the folder (looked for \"anim/a.png\")"}},
        RefusedCase{"TwoFilesAtOnce", {{"notes.txt", ""}, {"art/ship.png", "x"}},
                    {"notes.txt: not a kind", "art/ship.png: not a PNG or TGA picture"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
