// Resource description files loaded end to end from hand-written fixtures:
// atlases packed at load time, prebuilt atlases with their meta
// description, Starling atlases, buffers, inherited paths, and the errors
// told for what cannot be loaded.
#include <gtest/gtest.h>

#include <string>

#include "engine/res/res_anim.h"
#include "engine/res/res_atlas_generic.h"
#include "engine/res/res_atlas_prebuilt.h"
#include "engine/res/res_buffer.h"
#include "engine/res/res_starling_atlas.h"
#include "engine/res/resources.h"
#include "res_test_support.h"

using namespace engine;

namespace {

// Gives each test its own mounted data, registered resource types and captured output. These are
// members, so they are set up before SetUp runs and before a description is read.
class DescriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here makes the test framework skip the test body, so the bodies may
        // count on a working GL context.
        ASSERT_TRUE(restest::useEngineGl(&error)) << error;
    }

    // Ignores the result of loadFromXml, since a partly usable description is a valid subject
    // here. The test that needs the result calls loadFromXml itself.
    spResources load(const std::string& path, ResourcesLoadOptions options = ResourcesLoadOptions()) {
        spResources resources(new Resources());
        resources->loadFromXml(path, options);
        return resources;
    }

    // Searches all output captured so far in the test, so a message may come from any earlier
    // step, not just the latest load.
    bool logged(const std::string& part) const { return log.text().find(part) != std::string::npos; }

    restest::DataMount mount;
    restest::StandardTypes types;
    restest::StdoutCapture log;
};

// A frame's source rectangle in texels of its base texture.
Rect texels(const AnimationFrame& frame) {
    const RectF& src = frame.getSrcRect();
    const float w = float(frame.getBaseTexture()->getWidth());
    const float h = float(frame.getBaseTexture()->getHeight());
    // Source rectangles are fractions of the texture size. Adding a half before the cut to int
    // rounds to the nearest texel, so a product such as 69.9999 becomes 70 and not 69.
    return Rect(int(src.getX() * w + 0.5f), int(src.getY() * h + 0.5f), int(src.getWidth() * w + 0.5f),
                int(src.getHeight() * h + 0.5f));
}

// RGBA of one texel of a texture's GPU object.
std::vector<uint8_t> texel(const NativeTexture& texture, int x, int y) {
    // Reads back the whole texture for each call, which is simple but slow. Rows are packed
    // without gaps at four bytes a texel: (160, 150) in a texture 256 wide starts at byte (150 *
    // 256 + 160) * 4 = 154240.
    const std::vector<uint8_t> pixels = restest::texturePixels(texture);
    const size_t at = (size_t(y) * texture.getWidth() + x) * 4;
    return std::vector<uint8_t>(pixels.begin() + at, pixels.begin() + at + 4);
}

}  // namespace

// Each 64 x 64 frame takes a cell of 2 + 64 + 2 = 68. Frames therefore start at 2, 70 and 138
// across, and the fourth would end at 272, beyond 256, so it starts a row at 68 + 2 = 70.
TEST_F(DescriptionTest, GenericAtlasPacksFramesIntoOneTexture) {
    spResources resources = load("generic.xml");
    ResAnim* strip = resources->getResAnim("strip");
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->getFramesCount(), 4);
    EXPECT_EQ(strip->getColumns(), 4);
    const AnimationFrame& first = strip->getFrame(0);
    ASSERT_TRUE(first.getBaseTexture());
    EXPECT_NE(first.getBaseTexture()->getHandle(), 0u);
    EXPECT_TRUE(first.isPremultiplied());
    EXPECT_EQ(first.getSize(), Vector2(64, 64));
    EXPECT_EQ(first.getDestRect(), RectF(0, 0, 64, 64));
    // Padding 2 around each frame: three fit a row of 256, the fourth goes below.
    EXPECT_EQ(texels(strip->getFrame(0)), Rect(2, 2, 64, 64));
    EXPECT_EQ(texels(strip->getFrame(1)), Rect(70, 2, 64, 64));
    EXPECT_EQ(texels(strip->getFrame(2)), Rect(138, 2, 64, 64));
    EXPECT_EQ(texels(strip->getFrame(3)), Rect(2, 70, 64, 64));
    EXPECT_TRUE(first.getHitTestData().empty());  // not trimmed: no mask

    // Pixels of each frame, its edge copied into the padding, corners left clear.
    const NativeTexture& texture = *first.getBaseTexture();
    // Only an upper limit is checked, since the texture may be smaller than the atlas size.
    EXPECT_LE(texture.getWidth(), 256);
    EXPECT_EQ(texel(texture, 2, 2), (std::vector<uint8_t>{40, 0, 0, 255}));
    EXPECT_EQ(texel(texture, 1, 2), (std::vector<uint8_t>{40, 0, 0, 255}));
    EXPECT_EQ(texel(texture, 2, 1), (std::vector<uint8_t>{40, 0, 0, 255}));
    EXPECT_EQ(texel(texture, 1, 1)[3], 0);
    // This texel lies in the third frame, 2 to the right of its left edge at 138, so it shows that
    // each frame's own pixels were copied.
    EXPECT_EQ(texel(texture, 140, 60), (std::vector<uint8_t>{140, 0, 0, 255}));
}

// The 10 x 10 image has one visible pixel at (7, 2). Only that pixel is stored in the atlas, while
// the size and the destination rectangle still place it where it was in the full image. The
// upper-case name also shows that lookup ignores case.
TEST_F(DescriptionTest, TrimmedFrameKeepsItsPlaceAndMask) {
    spResources resources = load("generic.xml");
    ResAnim* dots = resources->getResAnim("DOTS");
    ASSERT_NE(dots, nullptr);
    const AnimationFrame& frame = dots->getFrame(0);
    EXPECT_EQ(frame.getDestRect(), RectF(7, 2, 1, 1));
    EXPECT_EQ(frame.getSize(), Vector2(10, 10));
    EXPECT_EQ(texels(frame).w, 1);
    const HitTestData& mask = frame.getHitTestData();
    ASSERT_FALSE(mask.empty());
    // The numbers fit mask cells of 4 x 4 texels: 10 texels need 3 cells, and the pixel at (7, 2)
    // falls into column 7 / 4 = 1 of row 0. The pitch of 4 is larger than the width, so rows must
    // be stepped by pitch.
    EXPECT_EQ(mask.w, 3);
    EXPECT_EQ(mask.h, 3);
    EXPECT_EQ(mask.pitch, 4);
    EXPECT_TRUE(mask.cell(1, 0));
    EXPECT_FALSE(mask.cell(0, 0));
    EXPECT_EQ(texel(*frame.getBaseTexture(), texels(frame).x, texels(frame).y),
              (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST_F(DescriptionTest, SetElementsChangeScaleAndHitTestForFollowingImages) {
    spResources resources = load("generic.xml");
    ResAnim* cells = resources->getResAnim("cells");
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->getFramesCount(), 3);
    // With a scale of 0.5 a frame of 32 texels is drawn 16 units wide, and the texel scale is the
    // inverse, 1 / 0.5 = 2. The atlas still stores all 32 texels.
    EXPECT_EQ(cells->getScaleFactor(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(cells->getTexelScale(), Vector2(2, 2));
    EXPECT_EQ(cells->getFrame(1).getSize(), Vector2(16, 16));
    EXPECT_EQ(cells->getFrame(1).getDestRect(), RectF(0, 0, 16, 16));
    EXPECT_EQ(texels(cells->getFrame(1)).w, 32);
    EXPECT_TRUE(cells->getFrame(1).getHitTestData().empty());  // hit_test="false"

    // An image that yields no frames still makes an animation that can be found, with the scale
    // then in force. Callers must check the frame count and not only for null.
    ResAnim* nothing = resources->getResAnim("nothing");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->getFramesCount(), 0);
    EXPECT_EQ(nothing->getScaleFactor(), Vector2(0.5f, 0.5f));
}

// A rejected factor neither stops the load nor resets the scale to 1. The first bad value comes
// while 1 is in force, so the 32 texel frame stays 32 units. The second comes after 0.5, so the
// frame is 16 units.
TEST_F(DescriptionTest, AScaleFactorThatIsNoFiniteNumberOrTooLargeIsToldAndTheScaleBeforeItKept) {
    spResources resources = load("unusable_scale.xml");
    const struct {
        const char* name;
        float scale;
        float side;
    } expected[] = {{"huge", 1, 32}, {"half", 0.5f, 16}};
    for (const auto& e : expected) {
        ResAnim* anim = resources->getResAnim(e.name);
        ASSERT_NE(anim, nullptr) << e.name;
        ASSERT_EQ(anim->getFramesCount(), 3) << e.name;
        EXPECT_EQ(anim->getScaleFactor(), Vector2(e.scale, e.scale)) << e.name;
        EXPECT_EQ(anim->getFrame(1).getSize(), Vector2(e.side, e.side)) << e.name;
    }
    EXPECT_TRUE(logged("resource description: scale_factor '0111111111111111111111111111111111111111' is no usable "
                       "scale (a finite number from -65535 to 65535); 1 is kept"))
        << log.text();
    EXPECT_TRUE(logged("resource description: scale_factor 'nan' is no usable scale (a finite number from -65535 to "
                       "65535); 0.5 is kept"))
        << log.text();
}

// Without padding two 32 texel frames fill a width of 64 and the third starts the next row. The
// texture is cut to 64 x 64, the box around all three frames, although its last quarter holds
// none.
TEST_F(DescriptionTest, WithoutExtendFramesTouchAndTheTextureIsTheUsedPart) {
    spResources resources = load("touching.xml");
    ResAnim* cells = resources->getResAnim("cells");
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->getFramesCount(), 3);
    EXPECT_EQ(texels(cells->getFrame(0)), Rect(0, 0, 32, 32));
    EXPECT_EQ(texels(cells->getFrame(1)), Rect(32, 0, 32, 32));
    EXPECT_EQ(texels(cells->getFrame(2)), Rect(0, 32, 32, 32));
    const NativeTexture& texture = *cells->getFrame(0).getBaseTexture();
    EXPECT_EQ(texture.getWidth(), 64);
    EXPECT_EQ(texture.getHeight(), 64);
    // Texels 31 and 32 are the last column of the first frame and the first column of the second.
    // Their pure colours show that the frames meet with no gap and no mixing.
    EXPECT_EQ(texel(texture, 31, 5), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(texel(texture, 32, 5), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(texel(texture, 3, 40), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(DescriptionTest, AtlasNamesUnknownElementsAndBuffers) {
    ResourcesLoadOptions options;
    options.addShortNames = true;
    spResources resources = load("generic.xml", options);
    EXPECT_EQ(resources->getName(), "generic.xml");
    EXPECT_EQ(resources->getXmlPath(), "generic.xml");
    EXPECT_TRUE(logged("error: unknown resource. type: 'unknownthing' id: 'skip'")) << log.text();

    auto* main = dynamic_cast<ResAtlasGeneric*>(resources->get("main", Silent));
    ASSERT_NE(main, nullptr);
    // Parents form a chain from the animation to its atlas and from the atlas to the collection.
    EXPECT_EQ(main->getParent(), resources.get());
    EXPECT_EQ(resources->getResAnim("strip")->getParent(), main);
    // An atlas without a name of its own is filed under one made from the description's file name.
    EXPECT_NE(resources->get("!atlas:generic.xml", Silent), nullptr);
    // The short name is a second key for the same object, not a copy.
    EXPECT_EQ(resources->get("short", Silent), resources->get("ui/short", Silent));
    // Atlases and the buffer are in the list; the unknown element made nothing.
    EXPECT_EQ(resources->getResourceList().size(), 3u);

    auto* blob = dynamic_cast<ResBuffer*>(resources->get("blob", Silent));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(std::string(blob->getBuffer().begin(), blob->getBuffer().end()), "buffer bytes\n");
    // Unloading empties the buffer but leaves the resource itself in the collection.
    blob->unload();
    EXPECT_EQ(blob->getSize(), 0u);
}

// Three ways to find a file: a path from a "set" element, a leading "./" for the description's own
// folder, and no prefix at all. The fixtures have different destination rectangles, so these show
// which image was opened.
TEST_F(DescriptionTest, PathsComeFromSetElementsOrTheDescriptionsFolder) {
    spResources resources = load("ui/ui.xml");
    ResAnim* inset = resources->getResAnim("inset");  // anims/inset.png
    ASSERT_NE(inset, nullptr);
    EXPECT_EQ(inset->getFrame(0).getDestRect(), RectF(4, 6, 8, 8));
    ResAnim* local = resources->getResAnim("local");  // ./dot.png is ui/dot.png
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->getFrame(0).getDestRect(), RectF(7, 2, 1, 1));

    auto* rooted = dynamic_cast<ResBuffer*>(resources->get("rooted", Silent));
    auto* beside = dynamic_cast<ResBuffer*>(resources->get("beside", Silent));
    ASSERT_NE(rooted, nullptr);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(rooted->getPath(), "blob.bin");  // the empty "set" path cleared "anims/"
    EXPECT_EQ(beside->getPath(), "ui/missing.bin");
    // A buffer whose file cannot be read is still created with its path, and the failure is only
    // told in the log.
    EXPECT_TRUE(logged("can't read file: ui/missing.bin to buffer")) << log.text();
    EXPECT_EQ(rooted->getSize(), 13u);
}

// Sizes and placement come from the description alone, so frames are complete before the texture
// file is read. The source rectangle is 30 of the frame's 32 texels wide, and the destination
// starts at 1 because one column was trimmed on the left.
TEST_F(DescriptionTest, PrebuiltAtlasReadsPlacementFromTheMetaDescription) {
    ResourcesLoadOptions options;
    options.addShortNames = true;
    spResources resources = load("pre.xml", options);
    auto* atlas = dynamic_cast<ResAtlasPrebuilt*>(resources->get("pre", Silent));
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->getAtlasTextures().size(), 1u);
    const ResAtlas::AtlasTexture& record = atlas->getAtlasTextures()[0];
    // This reference points into the atlas's own list, so the checks after load and unload below
    // look at the same record.
    EXPECT_EQ(record.basePath, "pre.xml.ox/atlas/1_0.png");
    EXPECT_EQ(record.base->getWidth(), 256);
    EXPECT_EQ(record.base->getHandle(), 0u);  // load="false": declared only

    ResAnim* ok = resources->getResAnim("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok, resources->getResAnim("ui/ok"));
    ASSERT_EQ(ok->getFramesCount(), 1);
    const AnimationFrame& frame = ok->getFrame(0);
    EXPECT_EQ(frame.getSrcRect(), RectF(156 / 256.f, 140 / 256.f, 30 / 256.f, 32 / 256.f));
    EXPECT_EQ(frame.getDestRect(), RectF(1, 0, 30, 32));
    EXPECT_EQ(frame.getSize(), Vector2(32, 32));
    EXPECT_TRUE(frame.isPremultiplied());
    const HitTestData& mask = frame.getHitTestData();
    ASSERT_FALSE(mask.empty());
    // The mask borrows its bytes from the atlas instead of copying them, so it may only be read
    // while the atlas lives. Its 8 cells span the 32 units of the frame, 4 to a cell.
    EXPECT_EQ(mask.data, atlas->getHitTestBytes().data());
    EXPECT_EQ(mask.w, 8);
    EXPECT_EQ(mask.pitch, 4);
    EXPECT_TRUE(mask.cell(0, 0));
    EXPECT_TRUE(mask.cell(1, 1));
    EXPECT_FALSE(mask.cell(1, 0));

    // Loading creates the GPU object from the texture file.
    atlas->load();
    ASSERT_NE(record.base->getHandle(), 0u);
    // (160, 150) lies inside the frame, which covers 156 to 186 across and 140 to 172 down.
    EXPECT_EQ(texel(*record.base, 160, 150), (std::vector<uint8_t>{0, 255, 0, 255}));
    atlas->unload();
    EXPECT_EQ(record.base->getHandle(), 0u);
    EXPECT_EQ(record.base->getWidth(), 256);  // frames stay valid
}

// Restoring must work on the same texture objects, since frames hold references to them and would
// not notice a replacement.
TEST_F(DescriptionTest, PrebuiltAndStarlingTexturesComeBackAfterAContextLoss) {
    spResources resources = load("pre.xml");  // both load at once
    auto* atlas = dynamic_cast<ResAtlasPrebuilt*>(resources->get("pre", Silent));
    ASSERT_NE(atlas, nullptr);
    atlas->load();
    // These are counted references of their own, not borrowed ones: both textures are still
    // examined after the collection and its atlases have been destroyed.
    const spNativeTexture base = atlas->getAtlasTextures()[0].base;
    const spNativeTexture sheet = resources->getResAnim("walk_0")->getFrame(0).getBaseTexture();
    for (const spNativeTexture& texture : {base, sheet}) {
        // Registration is what lets restore reach the atlas that can fill the texture again, so it
        // is checked before the loss.
        ASSERT_TRUE(texture->isRegistered());
        // What a context loss does to the texture, then the restore pass.
        texture->release();
        EXPECT_EQ(texture->getHandle(), 0u);
        texture->restore();
        EXPECT_NE(texture->getHandle(), 0u);
        EXPECT_TRUE(texture->isRegistered());  // registered again for the next loss
    }
    // A new handle alone would not prove that the image was read again, so the pixels are compared
    // too.
    EXPECT_EQ(texel(*base, 160, 150), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(texel(*sheet, 40, 3), (std::vector<uint8_t>{0, 255, 255, 255}));

    // Once the atlases are gone, textures kept by frames elsewhere no longer call back into them.
    resources = nullptr;
    EXPECT_FALSE(sheet->isRegistered());
    EXPECT_FALSE(base->isRegistered());
}

// Frames of a row differ in column and frames of a column differ in row. A bad record costs only
// its own frame, and the rest of the animation is kept.
TEST_F(DescriptionTest, PrebuiltGridsSkipBadRecordsAndImagesWithoutGrid) {
    spResources resources = load("pre.xml");
    ResAnim* row = resources->getResAnim("row");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->getFramesCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row->getFrame(i).getColumn(), i);
        EXPECT_EQ(row->getFrame(i).getRow(), 0);
    }
    EXPECT_EQ(row->getFrame(2).getSize(), Vector2(166, 44));

    ResAnim* col = resources->getResAnim("col");
    ASSERT_NE(col, nullptr);
    ASSERT_EQ(col->getFramesCount(), 2);  // the record of texture 5 is skipped
    EXPECT_EQ(col->getFrame(1).getRow(), 1);
    // The arguments are column, then row. Comparing addresses shows that both calls return the
    // same stored frame.
    EXPECT_EQ(&col->getFrame(0, 1), &col->getFrame(1));
    EXPECT_EQ(col->getFrame(1).getDestRect(), RectF(0, 0, 32, 32));  // "fs" scale 2
    // The inverse of the frame scale 2: half a texel for each unit.
    EXPECT_EQ(col->getTexelScale(), Vector2(0.5f, 0.5f));

    // An image without frame data makes no resource at all, while the one checked next exists with
    // no frames.
    EXPECT_EQ(resources->get("nofs", Silent), nullptr);
    ResAnim* empty = resources->getResAnim("emptyone");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getFramesCount(), 0);
}

// The size of 512 comes from the meta description, so the source fractions are right before the
// image is opened. With loading switched off, the test can tell this from a size read out of the
// image.
TEST_F(DescriptionTest, StarlingAtlasWithMetaCounterpartIsSizedFromIt) {
    ResourcesLoadOptions options;
    options.loadAll = false;
    spResources resources = load("pre.xml", options);
    ResAnim* walk = resources->getResAnim("walk_0");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFramesCount(), 2);
    EXPECT_EQ(walk->getColumns(), 2);
    const spNativeTexture& texture = walk->getFrame(0).getBaseTexture();
    EXPECT_EQ(texture->getWidth(), 512);
    EXPECT_EQ(walk->getFrame(1).getSrcRect(), RectF(32 / 512.f, 0, 32 / 512.f, 32 / 512.f));

    ResAnim* walk1 = resources->getResAnim("walk_1");
    ASSERT_NE(walk1, nullptr);
    // The offset (2, 3) goes into the destination rectangle only. The frame size stays that of the
    // visible part, 10 x 12.
    EXPECT_EQ(walk1->getFrame(0).getDestRect(), RectF(2, 3, 10, 12));
    EXPECT_EQ(walk1->getFrame(0).getSize(), Vector2(10, 12));
    EXPECT_EQ(resources->getResAnim("b")->getFrame(0).getSize(), Vector2(8, 6));
    // The second run named "a" replaced the first.
    EXPECT_FLOAT_EQ(resources->getResAnim("a")->getFrame(0).getSrcRect().getX(), 8 / 512.f);

    // The Starling atlas is only in the list, under its unlowered name.
    ASSERT_EQ(resources->getResourceList().size(), 2u);
    auto* starling = dynamic_cast<ResStarlingAtlas*>(resources->getResourceList()[1].get());
    ASSERT_NE(starling, nullptr);
    EXPECT_EQ(starling->getName(), "!atlas:pre.xml");
    // Lookup by name does not find it, so code that needs this atlas has to go through the list or
    // an animation's parent.
    EXPECT_EQ(resources->get("!atlas:pre.xml", Silent), nullptr);
    EXPECT_EQ(starling->getImagePath(), "sheet.png");
    // Nothing is read from the image until the atlas loads.
    EXPECT_EQ(texture->getHandle(), 0u);
    starling->load();
    // Loading fills the texture object the frames already point to, so the reference taken before
    // the load sees the new handle.
    EXPECT_NE(texture->getHandle(), 0u);
    EXPECT_EQ(texel(*texture, 40, 3), (std::vector<uint8_t>{0, 255, 255, 255}));
    starling->unload();
    EXPECT_EQ(texture->getHandle(), 0u);
}

// With no meta description the size has to come from the image. It is 64 wide, so the second frame
// of 32 starts at 32 / 64 = 0.5.
TEST_F(DescriptionTest, StarlingWithoutMetaReadsTheImageHeaderOrDecodes) {
    spResources resources = load("starling.xml");
    ResAnim* walk = resources->getResAnim("walk_0");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getFrame(0).getBaseTexture()->getWidth(), 64);
    EXPECT_EQ(walk->getFrame(1).getSrcRect(), RectF(0.5f, 0, 0.5f, 1));

    // An image whose size no header tells: decoded at once, and as it is not
    // an image, the transparent 16 x 16 image stands in.
    ResAnim* lost = resources->getResAnim("lost");
    ASSERT_NE(lost, nullptr);
    const spNativeTexture& texture = lost->getFrame(0).getBaseTexture();
    EXPECT_EQ(texture->getWidth(), 16);
    EXPECT_NE(texture->getHandle(), 0u);
    EXPECT_EQ(lost->getFrame(0).getSrcRect(), RectF(0, 0, 0.5f, 0.5f));
}

// A missing file leaves the collection named and empty. The load counter follows the option and
// not the outcome, so it is 1 after a failed load with loadAll set.
TEST_F(DescriptionTest, MissingDescriptionCreatesNothing) {
    for (bool loadAll : {true, false}) {
        ResourcesLoadOptions options;
        options.loadAll = loadAll;
        spResources resources(new Resources());
        EXPECT_FALSE(resources->loadFromXml("folder/missing.xml", options));
        EXPECT_EQ(resources->getName(), "missing.xml");
        EXPECT_TRUE(resources->getResourceList().empty());
        EXPECT_EQ(resources->getLoadCounter(), loadAll ? 1 : 0);
    }
    EXPECT_TRUE(logged("can't read file: folder/missing.xml to buffer")) << log.text();
    spResources resources = load("generic.xml");
    EXPECT_EQ(resources->get("Nowhere"), nullptr);
    // The message shows the name in lower case, as it was looked up, not as the caller wrote it.
    EXPECT_TRUE(logged("can't find resource: 'nowhere' in 'generic.xml'")) << log.text();
}

// A syntax error does not discard the elements read before it. The resource named "first" must
// still be there.
TEST_F(DescriptionTest, MalformedDescriptionIsToldAndWhatParsedIsUsed) {
    spResources resources = load("broken.xml");
    EXPECT_TRUE(logged("resource description broken.xml")) << log.text();
    EXPECT_NE(resources->get("first", Silent), nullptr);
}

// A second description adds to the collection: generic.xml brings 3 entries, so the other 3 of the
// 6 come from ui/ui.xml. The stored path is that of the latest load.
TEST_F(DescriptionTest, LoadingTwiceAccumulates) {
    spResources resources(new Resources());
    resources->loadFromXml("ui/ui.xml");
    resources->loadFromXml("generic.xml");
    EXPECT_NE(resources->get("inset", Silent), nullptr);
    EXPECT_NE(resources->get("strip", Silent), nullptr);
    EXPECT_EQ(resources->getXmlPath(), "generic.xml");
    EXPECT_EQ(resources->getResourceList().size(), 6u);
}

TEST_F(DescriptionTest, CollectionLoadAndUnloadReachItsResources) {
    ResourcesLoadOptions options;
    options.loadAll = false;
    spResources resources = load("generic.xml", options);
    auto* blob = dynamic_cast<ResBuffer*>(resources->get("blob", Silent));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->getSize(), 0u);
    // Starting from a count of zero makes the next load the first one and the unload after it its
    // match, so both must reach the buffer.
    resources->setLoadCounter(0);
    resources->load();
    // 13 is the length of the text "buffer bytes" with its line end.
    EXPECT_EQ(blob->getSize(), 13u);
    resources->unload();
    EXPECT_EQ(blob->getSize(), 0u);
}
