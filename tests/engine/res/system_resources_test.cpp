// The built-in system archive as the build generates it, mounted and loaded
// into the system resources. No GL here: the pages get no GPU objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fs/file.h"
#include "engine/render/system_archive.h"
#include "engine/res/animation_frame.h"
#include "engine/res/font.h"
#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "engine/res/res_font_bm.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "tests/support/stdout_capture.h"

namespace {

namespace system_resources = engine::system_resources;

// Reads the archive directly, without mounting it, so a failure here points at the generated data
// and not at the file system.
TEST(SystemArchive, HoldsTheResourceFilesAndTheShaders) {
    const char* entries[] = {"system/res.xml", "system/res.xml.ox/meta.xml", "system/res.xml.ox/atlas/1_0.tga",
                             "system/fonts/system.fnt", "system/fonts/system_0.tga", "system/fonts/mono.fnt",
                             "system/fonts/mono_0.tga", "system/shader.glsl", "system/pp_blit_vs.glsl"};
    for (const char* entry : entries) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(engine::readSystemArchiveFile(entry, bytes)) << entry;
        EXPECT_FALSE(bytes.empty()) << entry;
    }
    std::vector<uint8_t> page;
    // Asserted, because the header byte below is read by index and an empty page would have none.
    ASSERT_TRUE(engine::readSystemArchiveFile("system/res.xml.ox/atlas/1_0.tga", page));
    // An 18-byte header and 256 * 256 pixels of 4 bytes make 262162 bytes; a compressed or cropped
    // page would differ.
    EXPECT_EQ(page.size(), 18u + 256u * 256u * 4u);  // uncompressed 32-bit TGA
    // Byte 16 of a TGA header is the number of bits per pixel.
    EXPECT_EQ(page[16], 32);
}

// Gives each test a fresh start of the global system resources. The element types have to be
// registered before a test calls initialize(), because loading the description looks them up.
// Teardown goes the other way: the resources are released first, then the types they were made
// from are removed.
class SystemResources : public ::testing::Test {
protected:
    void SetUp() override {
        engine::LoadResourcesContext::initMainThread();
        engine::Resources::registerStandardTypes();
        engine::ResFontBM::registerTypes();
    }
    void TearDown() override {
        // Runs also after tests that never initialized or already released; a repeated release
        // does nothing.
        system_resources::release();
        engine::ResFontBM::unregisterTypes();
        engine::Resources::unregisterStandardTypes();
        system_resources::setTraceTarget(nullptr);
    }
};

// A second initialize() must keep the existing collection, shown by the same pointer and by a
// start message that is logged once.
TEST_F(SystemResources, InitializeLoadsTheDescriptionOnce) {
    test_support::StdoutCapture capture;
    system_resources::initialize();
    engine::Resources* first = system_resources::get();
    ASSERT_NE(first, nullptr);
    system_resources::initialize();
    EXPECT_EQ(system_resources::get(), first);
    const std::string log = capture.text();
    // The first and the last occurrence are at the same place when there is just one. They also
    // agree when there is none, which the next check rules out.
    EXPECT_EQ(log.find("DebugActor::initialize"), log.rfind("DebugActor::initialize")) << log;
    EXPECT_NE(log.find("DebugActor::initialize"), std::string::npos) << log;
}

// Goes through a full cycle, since release() drops both the collection and the mount and a later
// initialize() has to bring back both.
TEST_F(SystemResources, ReleaseUnmountsAndANewInitializeMountsAgain) {
    system_resources::initialize();
    EXPECT_TRUE(engine::file::exists("system/res.xml"));
    system_resources::release();
    EXPECT_EQ(system_resources::get(), nullptr);
    EXPECT_FALSE(engine::file::exists("system/res.xml"));
    system_resources::release();  // nothing to do
    system_resources::initialize();
    ASSERT_NE(system_resources::get(), nullptr);
    // A font found after the second start shows that the description was loaded again, not just
    // that a collection exists.
    EXPECT_NE(system_resources::get()->getResFont("system"), nullptr);
}

// The expected metrics of one built-in font; the page size is in pixels.
struct FontCase {
    const char* name;
    int lineHeight;
    size_t glyphs;
    int pageWidth, pageHeight;
};

// Joins the fixture with the parameter, so that the setup and teardown run around every font.
class SystemFonts : public SystemResources, public ::testing::WithParamInterface<FontCase> {};

TEST_P(SystemFonts, HaveTheirMetrics) {
    system_resources::initialize();
    // The typed lookup gives null for a resource of another kind, so the assertion below checks
    // the kind as well as the name.
    auto* res = system_resources::get()->getResFont<engine::ResFontBM>(GetParam().name);
    ASSERT_NE(res, nullptr);
    const engine::Font* font = res->getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getSize(), 12);
    EXPECT_EQ(font->getBaseline(), 12);
    EXPECT_EQ(font->getLineHeight(), GetParam().lineHeight);
    EXPECT_FLOAT_EQ(font->getScale(), 1.0f);
    EXPECT_EQ(font->getGlyphCount(), GetParam().glyphs);
    // Asserted, since the lines below read page 0.
    ASSERT_EQ(res->getPages().size(), 1u);
    EXPECT_EQ(res->getPages()[0].width, GetParam().pageWidth);
    EXPECT_EQ(res->getPages()[0].height, GetParam().pageHeight);
    // Every printable ASCII character, from the space to the tilde, needs a glyph.
    for (int c = 32; c < 127; ++c)
        EXPECT_NE(font->getGlyph(c), nullptr) << c;
    // Glyph keys are the UTF-8 bytes packed with the first byte lowest: E2 82 AC becomes 0xAC82E2,
    // not the code point 0x20AC.
    EXPECT_NE(font->getGlyph(0xAC82E2), nullptr);  // the euro sign
    // Every glyph lies inside its page.
    for (int c = 33; c < 127; ++c) {
        // Starts at 33 because a space need not have a visible size. The source rectangle is in
        // fractions of the page, so 1.0 is its right or bottom edge.
        const engine::Glyph* g = font->getGlyph(c);
        EXPECT_GT(g->size.x, 0.0f) << c;
        EXPECT_LE(g->src.getRight(), 1.0f) << c;
        EXPECT_LE(g->src.getBottom(), 1.0f) << c;
    }
}

// Font line height: the description's line height plus size minus base.
INSTANTIATE_TEST_SUITE_P(Fonts, SystemFonts,
                         ::testing::Values(FontCase{"system", 15, 99, 128, 64},
                                           FontCase{"mono", 14, 125, 128, 128}));

// Takes the advance of one wide letter as the measure and compares narrow, wide and blank
// characters with it.
TEST_F(SystemResources, MonoIsFixedPitch) {
    system_resources::initialize();
    const engine::Font* mono = system_resources::get()->getResFont("mono")->getFont();
    const float advance = mono->getGlyph('M')->advance.x;
    for (int c : {' ', 'i', 'W', '.', '0'})
        EXPECT_FLOAT_EQ(mono->getGlyph(c)->advance.x, advance) << char(c);
}

// Width and height are those of a single frame, not of the whole image: "button" has 3 columns of
// 166 by 44 each.
struct ImageCase {
    const char* name;
    int columns, rows;
    float width, height;
};

class SystemImages : public SystemResources, public ::testing::WithParamInterface<ImageCase> {};

// The grid is checked by its counts and the size by frame 0 alone.
TEST_P(SystemImages, HaveTheirFrameGrids) {
    system_resources::initialize();
    const engine::ResAnim* anim = system_resources::get()->getResAnim(GetParam().name);
    ASSERT_NE(anim, nullptr) << GetParam().name;
    EXPECT_EQ(anim->getColumns(), GetParam().columns);
    EXPECT_EQ(anim->getRows(), GetParam().rows);
    EXPECT_EQ(anim->getFrame(0).getSize(), engine::Vector2(GetParam().width, GetParam().height));
}

INSTANTIATE_TEST_SUITE_P(Images, SystemImages,
                         ::testing::Values(ImageCase{"tree", 1, 1, 32, 32}, ImageCase{"finger", 1, 1, 32, 32},
                                           ImageCase{"t2p", 1, 1, 32, 32}, ImageCase{"checkbox", 1, 2, 16, 16},
                                           ImageCase{"checker", 1, 1, 64, 64}, ImageCase{"remove", 1, 1, 32, 32},
                                           ImageCase{"images", 1, 1, 32, 32}, ImageCase{"logo", 1, 1, 150, 107},
                                           ImageCase{"btn", 1, 1, 62, 58}, ImageCase{"button", 3, 1, 166, 44}));

// The guides are read from the element the animation was loaded from. A missing attribute would
// read as 0, so the values also prove that it is there.
TEST_F(SystemResources, TheNinePatchKeepsItsGuides) {
    system_resources::initialize();
    const engine::ResAnim* btn = system_resources::get()->getResAnim("btn");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->getAttribute("guideX1").as_int(), 19);
    EXPECT_EQ(btn->getAttribute("guideY2").as_int(), 42);
}

// Text added without a target is not kept for later: the trace holds only the second call's line,
// with the line break that addTrace appends.
TEST(SystemTrace, WithoutATargetTheTextIsDropped) {
    system_resources::setTraceTarget(nullptr);
    system_resources::addTrace("channels: %d", 8);  // nothing to check but that it is harmless
    std::string trace;
    system_resources::setTraceTarget(&trace);
    system_resources::addTrace("channels: %d", 8);
    // The target is a plain pointer to a local string, so it is cleared before the string goes
    // away.
    system_resources::setTraceTarget(nullptr);
    EXPECT_EQ(trace, "channels: 8\n");
}

// Each line is 99 characters and a line break, so five calls fill the 500 exactly. The sixth adds
// nothing, and neither does a single text far longer than the whole limit.
TEST(SystemTrace, KeepsTheFirstFiveHundredCharacters) {
    std::string trace;
    system_resources::setTraceTarget(&trace);
    const std::string line(99, 'x');
    for (int i = 0; i < 6; ++i)
        system_resources::addTrace("%s", line.c_str());
    const std::string huge(5000, 'y');
    system_resources::addTrace("%s", huge.c_str());
    system_resources::setTraceTarget(nullptr);
    ASSERT_EQ(trace.size(), 500u);
    std::string expected;
    for (int i = 0; i < 5; ++i)
        expected += line + "\n";
    EXPECT_EQ(trace, expected);
}

}  // namespace
