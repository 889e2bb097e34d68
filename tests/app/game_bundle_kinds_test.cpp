// The publishing tool (make_game_bundle) and what each kind of file may be:
// a file the terminal would read in part or not at all (a picture larger
// than the format holds, a TGA of a form the terminal does not decode, a
// sound or a font description cut short, a multi-channel font page) stops
// the publication with a line naming the file and saying why, and nothing
// is written; what the format can carry in another form (an empty module,
// a picture too wide for its mask, a mask of more than 65,535 bytes, a
// distance-field font page of any of the usual layouts) is published, and
// the terminal, run on it, reads what the folder holds.
#include <algorithm>
#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>

#include "engine/render/memory_texture.h"
#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tools/bundle_writer/bundle_content.h"

// Named apart: the unity build puts the tool's other test in this unit too.
namespace {
namespace kinds {

using namespace process_test;

std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
    return be32(uint32_t(data.size())) + typed + be32(crc);
}

// An 8-bit RGBA PNG of w x h pixels whose colour at (x, y) is rgba(x, y),
// 0xRRGGBBAA.
template <typename Pixel>
std::string png(int w, int h, Pixel rgba) {
    std::string raw;
    raw.reserve(size_t(h) * (size_t(w) * 4 + 1));
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        for (int x = 0; x < w; ++x) {
            const uint32_t p = rgba(x, y);
            raw += {char(p >> 24), char(p >> 16), char(p >> 8), char(p)};
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 6);
    packed.resize(size);
    // 8 bits a channel, colour type 6 (RGBA), no interlacing.
    const std::string header = be32(uint32_t(w)) + be32(uint32_t(h)) + std::string("\x08\x06\0\0\0", 5);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", packed) + pngChunk("IEND", "");
}

std::string solidPng(int w, int h) {
    return png(w, h, [](int, int) { return 0xC04020FFu; });
}

// A TGA of 2 x 2 pixels with the header bytes given: id length, colour-map
// type, image type, bits a pixel, descriptor; an image id of `idLength`
// bytes and the pixels follow as 32-bit pixels (what they hold does not
// matter to the forms refused).
std::string tgaForm(uint8_t idLength, uint8_t mapType, uint8_t imageType, uint8_t bits, uint8_t descriptor) {
    std::string header(18, '\0');
    header[0] = char(idLength);
    header[1] = char(mapType);
    header[2] = char(imageType);
    header[12] = 2;
    header[14] = 2;
    header[16] = char(bits);
    header[17] = char(descriptor);
    return header + std::string(idLength, 'i') + std::string(16, '\x7F');
}

std::string exampleFile(const std::string& path) { return readText(sourceDir() / "examples/first_game" / path); }

// The example's letters (a grey distance field on one page) with each
// distance d of the page put into the pixel `layout` makes of it, as
// 0xRRGGBBAA, in a 32-bit TGA.
template <typename Layout>
std::string lettersPage(Layout layout) {
    std::string bytes = exampleFile("fonts/letters_0.png");
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    engine::intrusive_ptr<engine::MemoryTexture> page(new engine::MemoryTexture());
    EXPECT_TRUE(page->initFromBuffer(copy, false, engine::TextureFormat::R8G8B8A8));
    const engine::ImageData pixels = page->lock();
    std::vector<uint32_t> out;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            out.push_back(layout(uint32_t(pixels.getPixelPtr(x, y)[0])));
    return bundle_writer::tgaImage(pixels.width, pixels.height, out);
}

// The example's letters description with its page renamed.
std::string lettersDescription(const std::string& page) {
    std::string text = exampleFile("fonts/letters.fnt");
    const std::string file = "file=\"letters_0.png\"";
    text.replace(text.find(file), file.size(), "file=\"" + page + "\"");
    return text;
}

std::string sound() { return exampleFile("sounds/bet.ogg"); }

// The sound with one byte of its page at `at` changed.
std::string soundWithByteFlipped(size_t at) {
    std::string bytes = sound();
    bytes[at] = char(bytes[at] ^ 0x5A);
    return bytes;
}

const std::string kTextFontHead =
    "info face=\"t\" size=16\ncommon lineHeight=20 base=16 scaleW=16 scaleH=16 pages=";
const std::string kCharA = "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=9 page=0\n";

using Files = std::vector<std::pair<std::string, std::string>>;

// Publishes work/game, the smallest game with the files added (a later
// file of a path replaces the earlier), into work/published.
ProcessResult publish(const WorkFolder& work, const Files& files) {
    writeText(work.path() / "game/config.html", "main1 = \"000000000000b0b0\"\n");
    writeText(work.path() / "game/system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    writeText(work.path() / "game/system/main.lua", "return function() end\n");
    for (const auto& [path, text] : files)
        writeText(work.path() / "game" / path, text);
    return run(work, {"game", "published"}, std::chrono::seconds(120), kGameBundleTool);
}

struct RefusedCase {
    const char* name;
    Files files;       // added to a folder that publishes
    std::string line;  // a line of the error output, after "game/"
    bool onThePage = false;  // the manual quotes the line's reason
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class GameBundleKindsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GameBundleKindsRefused, AFileTheTerminalWouldNotReadWholeIsNamedWithWhyAndNothingIsPublished) {
    WorkFolder work;
    const ProcessResult r = publish(work, GetParam().files);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(countLines(r.err, toolLine(GetParam().line)), 1) << r.err;
    EXPECT_EQ(countLines(r.err, "nothing published: 1 file(s)"), 1) << r.err;
    EXPECT_FALSE(work.exists("published"));
    if (GetParam().onThePage) {
        const std::string reason = GetParam().line.substr(GetParam().line.find(": ") + 2);
        EXPECT_NE(readText(sourceDir() / "docs" / "first_game.md").find(reason), std::string::npos) << reason;
    }
}

const std::string kTgaForms =
    "the terminal reads uncompressed true-colour TGA of 32 bits a pixel, rows from the top or from the bottom, "
    "without image id or colour map";

INSTANTIATE_TEST_SUITE_P(
    Files, GameBundleKindsRefused,
    ::testing::Values(
        // Sides over the largest texture a GPU takes, the image record's 16
        // bits among them: no terminal could draw them.
        RefusedCase{"APictureWiderThanAGpuTakes", {{"art/wide.png", solidPng(16385, 4)}},
                    "art/wide.png: a picture of 16385 x 4 pixels: the terminal draws pictures of 1 to 16384 pixels "
                    "a side, the largest texture its GPU takes",
                    true},
        RefusedCase{"APictureWiderThanTheFormatHolds", {{"art/wide.png", solidPng(70000, 1)}},
                    "art/wide.png: a picture of 70000 x 1 pixels: the terminal draws pictures of 1 to 16384 pixels "
                    "a side, the largest texture its GPU takes"},
        RefusedCase{"APictureTallerThanTheFormatHolds", {{"art/tall.png", solidPng(1, 65536)}},
                    "art/tall.png: a picture of 1 x 65536 pixels: the terminal draws pictures of 1 to 16384 pixels "
                    "a side, the largest texture its GPU takes"},
        // Valid TGA files of forms the terminal's decoder does not take.
        RefusedCase{"ATgaOf24Bits", {{"art/a.tga", tgaForm(0, 0, 2, 24, 0)}},
                    "art/a.tga: a TGA of a form the terminal does not read (24 bits a pixel): " + kTgaForms},
        RefusedCase{"ARunLengthCodedTga", {{"art/a.tga", tgaForm(0, 0, 10, 32, 0x28)}},
                    "art/a.tga: a TGA of a form the terminal does not read (run-length coded): " + kTgaForms},
        RefusedCase{"AColourMappedTga", {{"art/a.tga", tgaForm(0, 1, 1, 8, 0)}},
                    "art/a.tga: a TGA of a form the terminal does not read (colour-mapped, 8 bits a pixel): " +
                        kTgaForms},
        RefusedCase{"ATgaWithAnImageId", {{"art/a.tga", tgaForm(5, 0, 2, 32, 0x28)}},
                    "art/a.tga: a TGA of a form the terminal does not read (with an image id): " + kTgaForms},
        RefusedCase{"ATgaStoredRightToLeft", {{"art/a.tga", tgaForm(0, 0, 2, 32, 0x38)}},
                    "art/a.tga: a TGA of a form the terminal does not read (stored right to left): " + kTgaForms},
        // Sounds: the decoder plays a file cut short up to its last whole page.
        RefusedCase{"ASoundCutInsideItsLastPage", {{"sounds/bet.ogg", sound().substr(0, 3500)}},
                    "sounds/bet.ogg: the Ogg Vorbis sound is cut short: it ends inside the page at byte 3409"},
        RefusedCase{"ASoundCutAtAPageEnd", {{"sounds/bet.ogg", sound().substr(0, 3409)}},
                    "sounds/bet.ogg: the Ogg Vorbis sound is cut short: its stream ends without its last page"},
        RefusedCase{"ASoundWithADamagedHeader", {{"sounds/bet.ogg", soundWithByteFlipped(58 + 40)}},
                    "sounds/bet.ogg: the Ogg Vorbis sound's headers are damaged (the decoder says OV_"},
        RefusedCase{"ASoundWithADamagedAudioPage", {{"sounds/bet.ogg", soundWithByteFlipped(3600)}},
                    "sounds/bet.ogg: the Ogg Vorbis sound is damaged"},
        // Links joined one after another play in order, but only at one rate and channel count.
        RefusedCase{"AChainedSoundWhoseLinksChangeRate",
                    {{"sounds/bet.ogg", sound() + exampleFile("sounds/touch.ogg")}},
                    "sounds/bet.ogg: the Ogg Vorbis sound is a chained stream whose links change rate or channels "
                    "(link 2 of 2 is 44100 Hz, 1 channel, the first 22050 Hz, 1 channel): the terminal plays a chain "
                    "only when every link keeps the first one's rate and channels",
                    true},
        // The last page's granule position: the decoder plays on, its checksum fails.
        RefusedCase{"ASoundWhoseLastPageFailsItsChecksum", {{"sounds/bet.ogg", soundWithByteFlipped(3409 + 6)}},
                    "sounds/bet.ogg: the Ogg Vorbis sound is damaged: no whole Ogg page with its checksum at byte "
                    "3409"},
        // Bitmap fonts the terminal would read in part.
        RefusedCase{"AnXmlFontCutInHalf",
                    {{"fonts/letters.fnt", lettersDescription("letters_0.png").substr(0, 2400)},
                     {"fonts/letters_0.png", exampleFile("fonts/letters_0.png")}},
                    "fonts/letters.fnt: the XML description is damaged: "},
        RefusedCase{"AnXmlFontAnnouncingAPageItLacks",
                    {{"fonts/letters.fnt", [] {
                          std::string text = lettersDescription("letters_0.png");
                          text.replace(text.find("pages=\"1\""), 9, "pages=\"2\"");
                          return text;
                      }()},
                     {"fonts/letters_0.png", exampleFile("fonts/letters_0.png")}},
                    "fonts/letters.fnt: the description announces 2 page(s) and lists 1"},
        RefusedCase{"ATextFontAnnouncingAPageItLacks",
                    {{"fonts/a.fnt", kTextFontHead + "2\npage id=0 file=\"a_0.tga\"\nchars count=1\n" + kCharA},
                     {"fonts/a_0.tga", bundle_writer::tgaSolid(16, 16, 0xFFFFFFFF)}},
                    "fonts/a.fnt: the description announces 2 page(s), line 4 is no \"page id=1\" line naming its "
                    "file"},
        RefusedCase{"ATextFontCutBeforeItsCharacters",
                    {{"fonts/a.fnt", kTextFontHead + "1\npage id=0 file=\"a_0.tga\"\nchars count=3\n" + kCharA},
                     {"fonts/a_0.tga", bundle_writer::tgaSolid(16, 16, 0xFFFFFFFF)}},
                    "fonts/a.fnt: the description ends at line 5, before the pages and characters it announces"},
        RefusedCase{"ATextFontCutInsideItsLastCharacter",
                    {{"fonts/a.fnt", kTextFontHead + "1\npage id=0 file=\"a_0.tga\"\nchars count=2\n" + kCharA +
                                         kCharA.substr(0, 40)},
                     {"fonts/a_0.tga", bundle_writer::tgaSolid(16, 16, 0xFFFFFFFF)}},
                    "fonts/a.fnt: the description announces 2 characters, line 6 is no whole \"char\" line"},
        RefusedCase{"AMultiChannelDistanceFieldPage",
                    {{"fonts/letters.fnt", lettersDescription("letters_0.tga")},
                     {"fonts/letters_0.tga",
                      lettersPage([](uint32_t d) { return d << 24 | (255 - d) << 16 | d << 8 | 0xFF; })}},
                    "fonts/letters.fnt: a font page whose red, green and blue differ (a multi-channel distance "
                    "field): the terminal draws a font from one distance, given in grey, in all four channels, or "
                    "in alpha over white; make the font again in the font tool's single-channel distance-field "
                    "mode (not its multi-channel one), or give a grey page",
                    true},
        // The service screen reads one TrueType font, of one name, beside the bundle.
        RefusedCase{"ATrueTypeFontOfAnotherName", {{"fonts/credit.ttf", "any bytes"}},
                    "fonts/credit.ttf: a TrueType font goes into a publication only as the service screen's font, "
                    "named \"tahoma.ttf\" at the folder's top (the screen reads no other)"},
        RefusedCase{"AServiceFontThatIsNoFont", {{"tahoma.ttf", "no font at all"}},
                    "tahoma.ttf: not a font the service screen can use: its font builder (FreeType) takes no font "
                    "from it"},
        // A bitmap font's page goes in as a distance field, an atlas's as it is.
        RefusedCase{"APictureThatIsTheFontsPageAndAnAtlasPage",
                    {{"fonts/letters.fnt", lettersDescription("letters_0.png")},
                     {"fonts/letters_0.png", exampleFile("fonts/letters_0.png")},
                     {"fonts/letters.atlas", "\nletters_0.png\nsize: 8,8\nformat: RGBA8888\nfilter: Nearest,Nearest\n"
                                             "repeat: none\nbody\n  rotate: false\n  xy: 0, 0\n  size: 8, 8\n"
                                             "  orig: 8, 8\n  offset: 0, 0\n  index: -1\n"}},
                    "fonts/letters.fnt: \"fonts/letters_0.png\" is the page of a bitmap font and of another font or "
                    "atlas"},
        // A script is asked for with ".lua" in lower case, whatever case its file's extension has.
        RefusedCase{"TwoScriptsWhoseNamesDifferInTheCaseOfTheirExtension",
                    {{"system/bonus.LUA", "return 1\n"}, {"system/bonus.lua", "return 2\n"}},
                    "system/bonus.lua: a second script named \"/system/bonus.lua\" (extensions are taken in any "
                    "case)"},
        // A resource description's atlas naming a file that is no picture.
        RefusedCase{"AnAtlasNamingASound",
                    {{"art/atlas.xml", "<resources>\n  <atlas>\n    <image file=\"sounds/bet.ogg\"/>\n  </atlas>\n"
                                       "</resources>\n"},
                     {"sounds/bet.ogg", sound()}},
                    "art/atlas.xml: element \"image\" on line 3, file=\"sounds/bet.ogg\" (sounds/bet.ogg): not a "
                    "PNG or TGA picture"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A game published and run in the terminal: its main script, given the
// body below, logs what it found.
struct LoadedCase {
    const char* name;
    Files files;
    std::string toolLine;  // a line the tool writes while it publishes, or ""
    std::string body;      // of the main script's function, run once the loader is ready
    std::vector<std::string> logged;  // each on a line of the terminal's output
};

void PrintTo(const LoadedCase& c, std::ostream* out) { *out << c.name; }

class GameBundleKindsLoaded : public ::testing::TestWithParam<LoadedCase> {};

TEST_P(GameBundleKindsLoaded, WhatThatFolderHoldsIsWhatTheTerminalReads) {
    WorkFolder work;
    Files files = GetParam().files;
    // The game asks for its pictures before the loader starts, as the
    // manual's recipe does: a world reads only the pictures it asks for, and
    // one asked for later arrives frames after the call.
    std::string asked = "    local asked = {}\n";
    for (const auto& file : files) {
        std::string extension = fs::path(file.first).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension == ".png" || extension == ".tga")
            asked += "    asked[#asked + 1] = oxy.ResAnim(\"/" + file.first + "\")\n";
    }
    files.emplace_back("system/main.lua", "return function()\n" + asked + "    oxy.loader.start()\n    local done = false\n"
                                          "    oxy.getAppEvents():addOnUpdate(function()\n"
                                          "        if done or not oxy.loader.getProgress().loaderReady then\n"
                                          "            return\n        end\n"
                                          "        done = true\n" +
                                              GetParam().body + "\n        oxy.Run(\"_exit\")()\n    end)\nend\n");
    const ProcessResult published = publish(work, files);
    ASSERT_EQ(published.exitCode, 0) << published.err;
    if (!GetParam().toolLine.empty())
        EXPECT_EQ(countLines(published.err, toolLine(GetParam().toolLine)), 1) << published.err;

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    const ProcessResult r = run(terminal, {}, std::chrono::seconds(120));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const std::string& line : GetParam().logged)
        EXPECT_EQ(countLines(r.out, line), 1) << line << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, GameBundleKindsLoaded,
    ::testing::Values(
        // The terminal takes an empty script for a missing one.
        LoadedCase{"AnEmptyModule", {{"system/empty.lua", ""}}, "",
                   "        oxy.log(\"module: \", tostring(require(\"empty\")))", {"module: true"}},
        LoadedCase{"AModuleOfAByteOrderMarkOnly", {{"system/mark.lua", "\xEF\xBB\xBF"}}, "",
                   "        oxy.log(\"module: \", tostring(require(\"mark\")))", {"module: true"}},
        // A mask row holds 8,064 pixels; the picture itself goes in.
        LoadedCase{"APictureTooWideForItsMask",
                   {{"art/wide.png", solidPng(8100, 4)}},
                   "art/wide.png: published without its hit-test mask: a mask row holds pictures up to 8064 pixels "
                   "wide, this one is 8100; oxy.ResAnim(name, true) finds no mask for it",
                   "        local picture = oxy.ResAnim(\"/art/wide.png\")\n"
                   "        local found, why = pcall(oxy.ResAnim, \"/art/wide.png\", true)\n"
                   "        oxy.log(\"wide: \", picture:getW(), \"x\", picture:getH(), \", mask found \", "
                   "tostring(found), \": \", why)",
                   {"wide: 8100.0x4.0, mask found false: picture 'art/wide.png' was published without its "
                    "hit-test mask"}},
        // Three links of 149 ms: the length of all of them.
        LoadedCase{"AChainedSound",
                   {{"sounds/thrice.ogg", sound() + sound() + sound()}},
                   "",
                   "        oxy.log(\"chain: \", oxy.ResSound(\"/sounds/thrice.\"):getDuration(), \" ms\")",
                   {"chain: 447 ms"}},
        // Extensions in any case; a sound and a script are asked for with
        // the extension the terminal adds, in lower case.
        LoadedCase{"ExtensionsInUpperCase",
                   {{"art/GOLD.PNG", solidPng(6, 4)},
                    {"art/BACK.TGA", bundle_writer::tgaSolid(3, 2, 0xFFFFFFFF)},
                    {"sounds/WIN.OGG", sound()},
                    {"system/BONUS.LUA", "return 7\n"}},
                   "",
                   "        oxy.log(\"gold: \", oxy.ResAnim(\"/art/GOLD.PNG\"):getW(), \", back: \", "
                   "oxy.ResAnim(\"/art/BACK.TGA\"):getW(), \", win: \", oxy.ResSound(\"/sounds/WIN.\"):getDuration(), "
                   "\", bonus: \", require(\"BONUS\"))",
                   {"gold: 6.0, back: 3.0, win: 149, bonus: 7"}}),
    [](const ::testing::TestParamInfo<LoadedCase>& info) { return std::string(info.param.name); });

// The terminal reads no item over 50,000,000 bytes, and a picture cannot be
// split as a binary file can: the line says what to do for a picture (here
// one pixel and a private chunk the decoder passes over).
TEST(GameBundleKindsItemBound, APictureOverTheItemBoundIsRefusedWithWhatToDoForAPicture) {
    WorkFolder work;
    std::string picture = solidPng(1, 1);
    picture.insert(picture.size() - 12, pngChunk("zzZz", std::string(50000000, 'p')));
    const ProcessResult r = publish(work, {{"art/big.png", picture}});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(countLines(r.err, toolLine("art/big.png: too large for a bundle item: " + std::to_string(picture.size()) +
                                         " bytes, at most 50000000 (the terminal reads no larger item of any kind; a "
                                         "picture cannot be split: save it smaller (fewer pixels, or PNG's strongest "
                                         "compression))")),
              1)
        << r.err;
    EXPECT_FALSE(work.exists("published"));
}

// A picture of 2,900 x 2,900 pixels, its left half transparent, has a mask
// of more than 65,535 bytes: a click on a transparent pixel goes past it to
// what lies below.
TEST(GameBundleKindsLargeMask, AClickOnATransparentPixelOfALargePictureDoesNotHitIt) {
    WorkFolder work;
    const ProcessResult published = publish(
        work, {{"art/big.png", png(2900, 2900, [](int x, int) { return x < 1450 ? 0x00000000u : 0x3060C0FFu; })},
               {"system/main.lua", R"(return function()
    local mask = oxy.ResAnim("/art/big.png", true)
    oxy.loader.start()
    local made = false
    oxy.getAppEvents():addOnUpdate(function()
        if made or not oxy.loader.getProgress().loaderReady then return end
        made = true
        local stage = oxy.getStage()
        local sea = oxy.Actor():setSize(stage:getW(), stage:getH()):setParent(stage)
        sea:addOnClick(function() oxy.log("clicked: sea") end)
        -- The picture's mask alone, a quarter of its size: it draws nothing.
        local picture = oxy.Sprite(mask):setScale(0.25):setParent(stage)
        picture:addOnClick(function() oxy.log("clicked: picture") end)
        oxy.log("scene made")
    end)
end
)"}});
    ASSERT_EQ(published.exitCode, 0) << published.err;

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    // Stage point (100, 100) is pixel (400, 400) of the picture, in its transparent half.
    Child child(terminal, {}, "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_CLICK", "100,100"}, {"QUVA_PROBE_CLICK_FRAME", "120"},
                 {"QUVA_PROBE_FRAME", "200"}});
    const bool shown = child.waitForOutput("probe: pixel", std::chrono::seconds(120));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_TRUE(shown) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "scene made"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "clicked: sea"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "clicked: picture"), 0) << r.out;
    EXPECT_EQ(countLines(r.out, "the mask is dropped"), 0) << r.out;
}

// A binary PPM (as the read-back probe writes it) as rows of lit flags: a
// pixel is lit when its red is above half.
std::vector<std::string> litRows(const std::string& ppm, int& width) {
    std::istringstream in(ppm);
    std::string magic;
    int height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            char rgb[3];
            in.read(rgb, 3);
            row += uint8_t(rgb[0]) > 128 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The example's letters as the usual tools write a distance-field page:
// grey (the terminal's own form), the distance in all four channels, and
// the distance in alpha over white. Each is drawn as "CREDIT" at size 28 in
// a band of its own, 100 pixels of the window high (the 800 x 480 window
// shows a larger stage); every band must show the grey one's strokes,
// within a pixel.
TEST(GameBundleKindsFontPages, EveryUsualDistanceFieldLayoutDrawsTheStrokesOfTheGreyPage) {
    WorkFolder work;
    const struct Layout {
        const char* name;
        std::string page;
    } layouts[] = {
        {"grey", exampleFile("fonts/letters_0.png")},
        {"four", lettersPage([](uint32_t d) { return d << 24 | d << 16 | d << 8 | d; })},
        {"white", lettersPage([](uint32_t d) { return 0xFFFFFF00u | d; })},
    };
    Files files = {{"config.html", "main1 = \"000000000000b0b0\"\nscreenW = 800\nscreenH = 480\n"}};
    std::string fonts, fields;
    int band = 0;
    for (const Layout& layout : layouts) {
        const std::string page = std::string(layout.name) + (band == 0 ? "_0.png" : "_0.tga");
        files.emplace_back("fonts/" + std::string(layout.name) + ".fnt", lettersDescription(page));
        files.emplace_back("fonts/" + page, layout.page);
        fonts += "    local " + std::string(layout.name) + " = oxy.ResFontBM(\"/fonts/" + layout.name + ".fnt\")\n";
        fields += "        oxy.TextField():setFont(" + std::string(layout.name) +
                  "):setFontSize(28):setPosition(20 / scale, " + std::to_string(20 + 100 * band) +
                  " / scale):setText(\"CREDIT\"):setParent(stage)\n";
        ++band;
    }
    files.emplace_back("system/main.lua", "return function()\n" + fonts + R"(    oxy.loader.start()
    local made = false
    oxy.getAppEvents():addOnUpdate(function()
        if made or not oxy.loader.getProgress().loaderReady then return end
        made = true
        local stage = oxy.getStage()
        -- Each band 100 pixels of the window high, its text on the same pixel grid.
        local scale = stage:getScaleY()
)" + fields + R"(        oxy.log("scene made")
    end)
end
)");
    const ProcessResult published = publish(work, files);
    ASSERT_EQ(published.exitCode, 0) << published.err;

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    const fs::path shot = terminal.path() / "shot.ppm";
    Child child(terminal, {}, "quva_probe",
                {{"QUVA_PROBE", "readback"}, {"QUVA_PROBE_FRAME", "200"}, {"QUVA_PROBE_SHOT", shot.string()}});
    const bool shown = child.waitForOutput("probe: pixel", std::chrono::seconds(120));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_TRUE(shown) << r.out << r.err;
    ASSERT_EQ(countLines(r.out, "scene made"), 1) << r.out;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;

    int width = 0;
    const std::vector<std::string> rows = litRows(readText(shot), width);
    ASSERT_GE(rows.size(), 300u);
    const auto lit = [&](int b, int x, int y) {
        const int row = 100 * b + y;
        return x >= 0 && x < width && y >= 0 && y < 100 && rows[size_t(row)][size_t(x)] == '#';
    };
    const auto near = [&](int b, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (lit(b, x + dx, y + dy))
                    return true;
        return false;
    };
    int greyLit = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < width; ++x)
            greyLit += lit(0, x, y);
    ASSERT_GT(greyLit, 200) << "the grey band shows no text";
    for (int b = 1; b < 3; ++b) {
        int bandLit = 0, strays = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < width; ++x) {
                bandLit += lit(b, x, y);
                // A pixel of one band that the other has nowhere within a pixel.
                strays += (lit(b, x, y) && !near(0, x, y)) + (lit(0, x, y) && !near(b, x, y));
            }
        EXPECT_EQ(strays, 0) << layouts[b].name;
        // A stroke a pixel thinner on each side loses a fifth of its pixels or more.
        EXPECT_NEAR(bandLit, greyLit, greyLit / 20) << layouts[b].name;
    }
}

}  // namespace kinds
}  // namespace
