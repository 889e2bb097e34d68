// The resources scripts obtain from the bundle, on a real GL context:
// image frames as the item's sizes place them, masks, described atlases and
// bitmap fonts, shared by key, and the checks of kind and type before use.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/res_hit_test.h"
#include "bundle/script_resources.h"
#include "bundle/spine_loading.h"
#include "bundle/vek_res_anim.h"
#include "engine/res/font.h"
#include "engine/res/load_context.h"
#include "tests/bundle/loader_environment.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/stdout_capture.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using namespace loader_test;
using bundle_writer::compiledFont;
using bundle_writer::maskItem;
using bundle_writer::tgaSolid;

constexpr const char* kImageKey = "?1010?1?0?";
constexpr const char* kPageKey = "?0110?1?0?";

bundle::CompiledFontChar glyph(int32_t code, uint16_t page, float x, float advance) {
    bundle::CompiledFontChar c;
    c.code = code;
    c.page = page;
    c.x = x;
    c.y = 2;
    c.width = 4;
    c.height = 6;
    c.xoffset = 1;
    c.yoffset = -6;
    c.xadvance = advance;
    c.next = 0.25f;
    return c;
}

bundle::CompiledFontDescription fontDescription(const std::string& page, uint16_t scaleW, uint16_t scaleH) {
    bundle::CompiledFontDescription d;
    d.size = 32;
    d.lineHeight = 40;
    d.base = 30;
    d.scaleW = scaleW;
    d.scaleH = scaleH;
    d.pages = {page};
    d.chars = {glyph('0', 0, 0, 10), glyph('1', 0, 4, 12), glyph('2', 0, 8, 11), glyph('A', 0, 12, 9),
               glyph('B', 3, 0, 9)};
    return d;
}

TestItem image(const std::string& name, uint64_t hash, int w, int h) {
    TestItem item{.name = name, .nameHash = hash, .content = tgaSolid(w, h, 0xFF0000FF), .kind = bundle::kResKindImage};
    item.width = uint16_t(w);
    item.height = uint16_t(h);
    return item;
}

class ScriptResources : public LocalSuite {
protected:
    void SetUp() override {
        LocalSuite::SetUp();
        // Textures are made at once on the thread marked as the main one.
        engine::LoadResourcesContext::initMainThread();
        gl = std::make_unique<engine::test::GlDrawing>(engine::test::GlKind::desktop);
        if (!gl->ok())
            VEK_SKIP_WITHOUT_DISPLAY(gl->error());
        collection = new engine::Resources();
    }
    void TearDown() override {
        collection = nullptr;
        LocalSuite::TearDown();
        gl.reset();
    }

    static TestBundle resourceBundle() {
        TestBundle bundle;
        TestItem a = image(std::string("img/a.png") + kImageKey, 0x101, 4, 2);
        a.displayWidth = 8;
        a.displayHeight = 4;
        a.offsetX = 1;
        a.offsetY = 2;
        // Two of the texture's four rows hold the stored image.
        TestItem padded = image(std::string("img/pad.png") + kImageKey, 0x102, 4, 4);
        padded.width = 3;
        padded.height = 2;
        bundle.items = {a, padded, image("img/half.png?1010?0.5?0?", 0x103, 2, 1)};
        bundle.items.push_back({.name = std::string("snd/x.ogg") + kImageKey, .nameHash = 0x104, .content = "ogg", .kind = bundle::kResKindSound});
        bundle.items.push_back({.name = "snd/x.ogg", .nameHash = 0x105, .content = "ogg", .kind = bundle::kResKindSound});
        bundle.items.push_back({.name = "img/a.png.mask", .nameHash = 0x106,
                                .content = maskItem(bundle::ResHitTest::readMask({})), .kind = bundle::kResKindHitTest});
        bundle.items.push_back({.name = "img/pad.png.mask", .nameHash = 0x107, .content = "x", .kind = bundle::kResKindImage});
        bundle.items.push_back({.name = "134947670.atlas", .nameHash = 0x108, .content = "atlas"});
        bundle.items.push_back({.name = "fonts/f.fnt", .nameHash = 0x109,
                                .content = compiledFont(fontDescription("fonts/f_0.png", 32, 16)),
                                .kind = bundle::kResKindFont, .names = {"fonts/f_0.png"}});
        bundle.items.push_back(image(std::string("fonts/f_0.png") + kPageKey, 0x10A, 16, 8));
        bundle.items.push_back({.name = "fonts/z.fnt", .nameHash = 0x10B,
                                .content = compiledFont(fontDescription("fonts/z_0.png", 0, 0)),
                                .kind = bundle::kResKindFont, .names = {"fonts/z_0.png"}});
        bundle.items.push_back(image(std::string("fonts/z_0.png") + kPageKey, 0x10C, 20, 10));
        return bundle;
    }

    void install(const TestBundle& bundle) {
        bundle.writeFiles(tree.bundles, kBundleName, kBundleKey);
        installBundle(bundle);
    }

    // Starts the loader and hands every item over.
    void deliverAll() {
        bundle::ResAsyncLoader::start([] {});
        handOverAgain();
    }

    // Hands over what the running loader fetches (again) until it has
    // delivered or refused every item it was asked for.
    void handOverAgain() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!bundle::ResAsyncLoader::isBlockLoaded(-1) && std::chrono::steady_clock::now() < deadline) {
            bundle::ResAsyncLoader::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(bundle::ResAsyncLoader::isBlockLoaded(-1));
    }

    std::unique_ptr<engine::test::GlDrawing> gl;
    engine::spResources collection;
};

TEST_F(ScriptResources, ImagesGetOneFramePlacedAndSizedByTheirItem) {
    install(resourceBundle());
    const engine::spResAnim a = bundle::obtainImage(*collection, "img/a.png", bundle::ResCollectorProp(), 1.0f);
    const engine::spResAnim padded = bundle::obtainImage(*collection, "img/pad.png", bundle::ResCollectorProp(), 1.0f);
    EXPECT_EQ(a->getFramesCount(), 0);
    EXPECT_EQ(a->getName(), "0000000000000101.1");
    deliverAll();

    ASSERT_EQ(a->getFramesCount(), 1);
    const engine::AnimationFrame& frame = a->getFrame(0);
    EXPECT_EQ(frame.getSize(), engine::Vector2(8, 4));  // the display size
    EXPECT_EQ(frame.getDestRect(), engine::RectF(2, 4, 8, 4));  // the offset in display units
    EXPECT_EQ(frame.getSrcRect(), engine::RectF(0, 0, 1, 1));
    ASSERT_TRUE(frame.getBaseTexture());
    EXPECT_EQ(frame.getBaseTexture()->getWidth(), 4);
    EXPECT_EQ(a->getScaleFactor(), engine::Vector2(2, 2));
    EXPECT_EQ(a->getLoadCounter(), 1);

    const engine::AnimationFrame& part = padded->getFrame(0);
    EXPECT_EQ(part.getSrcRect(), engine::RectF(0, 0, 0.75f, 0.5f));
    EXPECT_EQ(part.getDestRect(), engine::RectF(0, 0, 3, 2));
    EXPECT_EQ(part.getSize(), engine::Vector2(3, 2));
    // The decoded image is not kept once the texture holds it.
    const auto record =
        std::dynamic_pointer_cast<bundle::CachedFileInfoImage>(bundle::ResCollector::instance().findImage("img/a.png", bundle::ResCollectorProp())->info);
    EXPECT_FALSE(record->image);
}

TEST_F(ScriptResources, OneKeyOneObjectAndTheScaleSelectsTheCopy) {
    install(resourceBundle());
    const engine::spResAnim a = bundle::obtainImage(*collection, "img/a.png", bundle::ResCollectorProp(), 1.0f);
    EXPECT_EQ(bundle::obtainImage(*collection, "img/a.png", bundle::ResCollectorProp(), 1.0f), a);
    // World scale 2, options scale 1 and world scale 1, options scale 2 both
    // look up the copy for scale 0.5.
    bundle::ResCollectorProp twice;
    twice.scale = 2;
    const engine::spResAnim half = bundle::obtainImage(*collection, "img/half.png", bundle::ResCollectorProp(), 2.0f);
    EXPECT_EQ(bundle::obtainImage(*collection, "img/half.png", twice, 1.0f), half);
    EXPECT_NE(half, a);
    test_support::StdoutCapture capture;
    EXPECT_THROW(bundle::obtainImage(*collection, "img/half.png", bundle::ResCollectorProp(), 1.0f), std::logic_error);
    EXPECT_TRUE(capture.contains("resource 'img/half.png?1010?1?0?' not found"));
}

TEST_F(ScriptResources, ItemsAndSharedResourcesAreCheckedBeforeUse) {
    install(resourceBundle());
    const auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    };
    engine::Resources& c = *collection;
    EXPECT_EQ(message([&] { bundle::obtainImage(c, "snd/x.ogg", bundle::ResCollectorProp(), 1.0f); }),
              "resource 'snd/x.ogg?1010?1?0?' is a sound, not an image");
    EXPECT_EQ(message([&] { bundle::obtainBitmapFont(c, "snd/x.ogg"); }),
              "resource 'snd/x.ogg' is a sound, not a bitmap font");
    EXPECT_EQ(message([&] { bundle::obtainMask(c, "img/pad.png", 1.0f, 1.0f); }),
              "resource 'img/pad.png.mask' is an image, not a hit-test mask");
    // Under a font's key the collection holds an animation.
    engine::spResAnim squatter(new engine::ResAnim());
    squatter->setName(bundle::ResCollector::instance().getCacheFileName(*bundle::ResCollector::instance().findFont("fonts/f.fnt")));
    c.add(squatter.get());
    EXPECT_EQ(message([&] { bundle::obtainBitmapFont(c, "fonts/f.fnt"); }),
              "resource '0000000000000109.1' of the collection is not a bitmap font");
    // Nothing was added by the refused calls.
    EXPECT_EQ(c.getNameMap().size(), 1u);
}

TEST_F(ScriptResources, ADamagedItemOfAnyKindIsNamedByThePathItWasAskedFor) {
    struct Case {
        const char* shown;  // the path the lines name
        uint64_t hash;      // the item whose file is damaged
        std::function<void(engine::Resources&)> ask;
    } cases[] = {
        {"img/a.png.mask", 0x106, [](engine::Resources& c) { bundle::obtainMask(c, "img/a.png", 1.0f, 1.0f); }},
        {"fonts/f.fnt", 0x109, [](engine::Resources& c) { bundle::obtainBitmapFont(c, "fonts/f.fnt"); }},
        {"anim/hero.atlas", 0x10D, [](engine::Resources&) { bundle::createSpineAtlas("anim/hero.atlas"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        resetLoaderState();
        TestBundle bundle = resourceBundle();
        bundle.items.push_back({.name = "anim/hero.atlas", .nameHash = 0x10D, .content = "hero.png\n"});
        install(bundle);
        const auto damaged = std::find_if(bundle.items.begin(), bundle.items.end(),
                                          [&](const TestItem& i) { return i.nameHash == c.hash; });
        ASSERT_NE(damaged, bundle.items.end());
        std::vector<uint8_t> broken = damaged->cacheFile();
        broken.back() ^= 0x33;
        writeHostFile(tree.bundles + "/" + damaged->cacheName(), broken);
        engine::spResources asking(new engine::Resources());
        test_support::StdoutCapture capture;
        c.ask(*asking);
        deliverAll();
        EXPECT_TRUE(capture.contains("'" + std::string(c.shown) + "' stays empty: resource file '" +
                                     damaged->cacheName() + "' is missing or damaged"))
            << capture.text();
    }
}

TEST_F(ScriptResources, AnImageDeliveredBeforeIsReadAgainAndMustPassItsCheck) {
    const TestBundle bundle = resourceBundle();
    install(bundle);
    deliverAll();
    // Not asked for at the start, so only found there: read and decoded
    // for the first world that asks, and its texture taken by its animation.
    engine::spResources first(new engine::Resources());
    const engine::spResAnim firstAnim = bundle::obtainImage(*first, "img/a.png", bundle::ResCollectorProp(), 1.0f);
    handOverAgain();
    EXPECT_EQ(firstAnim->getFramesCount(), 1);
    // A second world's is read again from the content file and decoded on
    // the loader's thread, never on this one: it has its frame once delivered.
    const engine::spResAnim second = bundle::obtainImage(*collection, "img/a.png", bundle::ResCollectorProp(), 1.0f);
    handOverAgain();
    EXPECT_EQ(second->getFramesCount(), 1);

    // Damaged now: refused like a missing file. The world that asked stays
    // without a frame and is told so; one that asks afterwards gets the
    // error, and nothing is registered for it.
    std::vector<uint8_t> broken = bundle.items[0].cacheFile();
    broken.back() ^= 0x33;
    writeHostFile(tree.bundles + "/" + bundle.items[0].cacheName(), broken);
    engine::spResources third(new engine::Resources());
    test_support::StdoutCapture capture;
    const engine::spResAnim refused = bundle::obtainImage(*third, "img/a.png", bundle::ResCollectorProp(), 1.0f);
    handOverAgain();
    EXPECT_EQ(refused->getFramesCount(), 0);
    const std::string refusal = "resource file '0000000000000101.1' is missing or damaged";
    EXPECT_TRUE(capture.contains("'img/a.png' stays empty: " + refusal)) << capture.text();
    engine::spResources fourth(new engine::Resources());
    try {
        bundle::obtainImage(*fourth, "img/a.png", bundle::ResCollectorProp(), 1.0f);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "picture 'img/a.png' cannot be had: " + refusal);
    }
    EXPECT_TRUE(fourth->getNameMap().empty());
}

TEST_F(ScriptResources, APictureAskedForAgainAThousandTimesLeavesNoThreadUnjoined) {
    install(resourceBundle());
    deliverAll();
    engine::spResources first(new engine::Resources());
    bundle::obtainImage(*first, "img/a.png", bundle::ResCollectorProp(), 1.0f);
    const std::shared_ptr<bundle::ResAsyncLoader> loader = bundle::ResCollector::instance().loader;
    ASSERT_TRUE(loader);
    // Each world after the first has the picture fetched again, on a
    // thread started for it.
    size_t mostHeld = 0;
    for (int i = 0; i < 1000; ++i) {
        engine::spResources world(new engine::Resources());
        const engine::spResAnim again = bundle::obtainImage(*world, "img/a.png", bundle::ResCollectorProp(), 1.0f);
        handOverAgain();
        ASSERT_EQ(again->getFramesCount(), 1) << i;
        mostHeld = std::max(mostHeld, loader->threadsHeld());
    }
    EXPECT_LE(mostHeld, 2u);
    // Once the last has ended, the next frame joins it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!loader->threadsEnded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int frame = 0; frame < 100 && loader->threadsHeld() > 0; ++frame) {
        bundle::ResAsyncLoader::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(loader->threadsHeld(), 0u);
}

TEST_F(ScriptResources, AtlasesAreNamedByTheirDescriptionAndStartEmpty) {
    install(resourceBundle());
    const bundle::OxyAtlasDesc empty;
    const engine::spResAnim atlas = bundle::obtainAtlas(*collection, empty);
    EXPECT_EQ(atlas->getName(), "134947670");
    EXPECT_EQ(atlas->getFramesCount(), 0);
    EXPECT_EQ(atlas->getLoadCounter(), 1);
    EXPECT_EQ(bundle::obtainAtlas(*collection, empty), atlas);
    bundle::OxyAtlasDesc other;
    other.imagesById[1] = "img/a.png";
    other.imagesById[2] = "img/b.png";
    test_support::StdoutCapture capture;
    try {
        bundle::obtainAtlas(*collection, other);
        ADD_FAILURE() << "an atlas the bundle lacks was made";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "no atlas of the bundle lists the pictures 1 'img/a.png', 2 'img/b.png': an atlas is named by the "
                  "pictures of a resource description (.xml), each under the id of its place in it, 1, 2, ...");
    }
    EXPECT_TRUE(capture.contains("' not found: no resource description of the bundle lists 1 'img/a.png', 2 "
                                 "'img/b.png', in this order\n"))
        << capture.text();
}

// Where the bundle lists its atlases' pictures (as the publishing tool
// writes them), a description that names none of them is told the first id
// that differs from the nearest atlas (the fewest ids differ), with what
// each has under it: once in the log and once in the error, none of the
// other pictures.
TEST_F(ScriptResources, ADescriptionOfNoAtlasIsToldTheIdThatDiffersFromTheNearestAtlas) {
    TestBundle bundle = resourceBundle();
    bundle::OxyAtlasDesc cards;
    for (int32_t id = 1; id <= 53; ++id)
        cards.imagesById[id] = "cards/" + std::to_string(id) + ".png";
    bundle::OxyAtlasDesc few;
    for (int32_t id = 1; id <= 3; ++id)
        few.imagesById[id] = "chips/" + std::to_string(id) + ".png";
    uint64_t hash = 0x200;
    for (const bundle::OxyAtlasDesc* atlas : {&cards, &few}) {
        TestItem item{.name = atlas->name() + ".atlas", .nameHash = ++hash, .content = "atlas"};
        for (const auto& [id, picture] : atlas->imagesById)
            item.names.push_back(picture);
        bundle.items.push_back(item);
    }
    // A binary item with names that do not name it is no atlas.
    bundle.items.push_back({.name = "data/x.bin", .nameHash = 0x300, .content = "x", .names = {"cards/1.png"}});
    install(bundle);
    const struct {
        const char* name;
        std::function<void(bundle::OxyAtlasDesc&)> change;
        std::string difference;
    } cases[] = {
        {"another picture", [](bundle::OxyAtlasDesc& d) { d.imagesById[17] = "cards/x.png"; },
         "id 17 is 'cards/x.png' here, 'cards/17.png' in the nearest atlas of the bundle (53 pictures; 1 id differs)"},
        {"one more", [](bundle::OxyAtlasDesc& d) { d.imagesById[54] = "cards/54.png"; },
         "id 54 is 'cards/54.png' here and not in the nearest atlas of the bundle (53 pictures; 1 id differs)"},
        {"one fewer", [](bundle::OxyAtlasDesc& d) { d.imagesById.erase(53); },
         "id 53 is not given here, 'cards/53.png' in the nearest atlas of the bundle (53 pictures; 1 id differs)"},
        {"two swapped", [](bundle::OxyAtlasDesc& d) { std::swap(d.imagesById[30], d.imagesById[31]); },
         "id 30 is 'cards/31.png' here, 'cards/30.png' in the nearest atlas of the bundle (53 pictures; 2 ids "
         "differ)"},
        {"nearer the small one", [](bundle::OxyAtlasDesc& d) { d.imagesById = {{1, "chips/1.png"}, {2, "chips/2.png"}}; },
         "id 3 is not given here, 'chips/3.png' in the nearest atlas of the bundle (3 pictures; 1 id differs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bundle::OxyAtlasDesc wanted = cards;
        c.change(wanted);
        test_support::StdoutCapture capture;
        try {
            bundle::obtainAtlas(*collection, wanted);
            ADD_FAILURE() << "an atlas the bundle lacks was made";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "no atlas of the bundle lists these pictures: " + c.difference +
                                                 ": an atlas is named by the pictures of a resource description "
                                                 "(.xml), each under the id of its place in it, 1, 2, ...");
        }
        EXPECT_TRUE(capture.contains("atlas '" + wanted.name() + ".atlas' not found: " + c.difference + "\n"))
            << capture.text();
        EXPECT_FALSE(capture.contains("cards/2.png")) << capture.text();
    }
}

TEST_F(ScriptResources, MasksAreScaledByTheWorldAndTheOptions) {
    install(resourceBundle());
    const engine::spResAnim mask = bundle::obtainMask(*collection, "img/a.png", 2.0f, 0.5f);
    EXPECT_EQ(bundle::obtainMask(*collection, "img/a.png", 2.0f, 0.5f), mask);
    deliverAll();
    ASSERT_EQ(mask->getFramesCount(), 1);
    EXPECT_EQ(mask->getScaleFactor(), engine::Vector2(1, 1));
}

TEST_F(ScriptResources, BitmapFontsBuildTheirGlyphsOnceTheirPagesArrived) {
    install(resourceBundle());
    const engine::spVekResFontBM font = bundle::obtainBitmapFont(*collection, "fonts/f.fnt");
    EXPECT_EQ(bundle::obtainBitmapFont(*collection, "fonts/f.fnt"), font);
    EXPECT_EQ(font->getFont(), nullptr);
    // The pages are the description item's dependencies, fetched ahead of it.
    const std::shared_ptr<bundle::CompiledResInfoItem> item = bundle::ResCollector::instance().findFont("fonts/f.fnt");
    ASSERT_EQ(item->dependencies.size(), 1u);
    EXPECT_EQ(item->dependencies[0]->nameHash, 0x10Au);

    test_support::StdoutCapture capture;
    deliverAll();
    const engine::Font* glyphs = font->getFont();
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->getSize(), 32);
    EXPECT_EQ(glyphs->getBaseline(), 32);
    EXPECT_EQ(glyphs->getLineHeight(), 42);  // 32 + 40 - 30
    int size = 0;
    EXPECT_TRUE(font->isDistanceField(size));
    EXPECT_EQ(size, 32);
    EXPECT_EQ(font->getLoadCounter(), 1);

    // Digits share the widest digit's advance, centred in it; letters keep theirs.
    const struct Expected {
        int code;
        float advance, xoffset;
    } expected[] = {{'0', 12, 2}, {'1', 12, 1}, {'2', 12, 1.5f}, {'A', 9, 1}};
    for (const Expected& e : expected) {
        const engine::Glyph* g = glyphs->getGlyph(e.code);
        ASSERT_NE(g, nullptr) << char(e.code);
        EXPECT_EQ(g->advance, engine::Vector2(e.advance, 0.25f)) << char(e.code);
        EXPECT_EQ(g->offset, engine::Vector2(e.xoffset, -6)) << char(e.code);
    }
    // Fractions of the announced page size, 32 x 16 (the image is 16 x 8).
    EXPECT_EQ(glyphs->getGlyph('1')->src, engine::RectF(4.0f / 32, 2.0f / 16, 4.0f / 32, 6.0f / 16));
    ASSERT_EQ(font->getPages().size(), 1u);
    EXPECT_NE(font->getPages()[0].texture->getHandle(), 0u);
    // The glyph on page 3, which the font lacks, is left out.
    EXPECT_EQ(glyphs->getGlyph('B'), nullptr);
    EXPECT_EQ(glyphs->getGlyphCount(), 4u);
    EXPECT_TRUE(capture.contains("1 glyphs name a page the font does not have")) << capture.text();
}

TEST_F(ScriptResources, APageSizeOfZeroTakesTheImagesSize) {
    install(resourceBundle());
    const engine::spVekResFontBM font = bundle::obtainBitmapFont(*collection, "fonts/z.fnt");
    deliverAll();
    ASSERT_NE(font->getFont(), nullptr);
    ASSERT_EQ(font->getPages().size(), 1u);
    EXPECT_EQ(font->getPages()[0].texture->getWidth(), 20);
    EXPECT_EQ(font->getFont()->getGlyph('1')->src, engine::RectF(4.0f / 20, 2.0f / 10, 4.0f / 20, 6.0f / 10));
}

TEST_F(ScriptResources, AFontWhoseDescriptionFailsItsCheckHasNoGlyphs) {
    const TestBundle bundle = resourceBundle();
    install(bundle);
    deliverAll();
    // Delivered before, its bytes taken by a first font: a second world's
    // font reads the content file, which is damaged now.
    engine::spResources first(new engine::Resources());
    EXPECT_EQ(bundle::obtainBitmapFont(*first, "fonts/f.fnt")->getFont()->getGlyphCount(), 4u);
    const TestItem& description = bundle.items[8];
    std::vector<uint8_t> broken = description.cacheFile();
    broken.back() ^= 0x11;
    writeHostFile(tree.bundles + "/" + description.cacheName(), broken);
    test_support::StdoutCapture capture;
    const engine::spVekResFontBM font = bundle::obtainBitmapFont(*collection, "fonts/f.fnt");
    // Built once its page, fetched again, is back.
    handOverAgain();
    ASSERT_NE(font->getFont(), nullptr);
    EXPECT_EQ(font->getFont()->getGlyphCount(), 0u);
    EXPECT_TRUE(capture.contains("is damaged")) << capture.text();
    EXPECT_TRUE(capture.contains("no description, the font has no glyphs")) << capture.text();
}

}  // namespace

namespace {

TEST_F(ScriptResources, AnUnloadedFontReadsItsPagesAgainWhenLoaded) {
    const TestBundle bundle = resourceBundle();
    install(bundle);
    const engine::spVekResFontBM font = bundle::obtainBitmapFont(*collection, "fonts/f.fnt");
    deliverAll();
    const engine::spNativeTexture page = font->getPages().at(0).texture;
    ASSERT_NE(page->getHandle(), 0u);
    font->unload();
    EXPECT_EQ(page->getHandle(), 0u);
    ASSERT_NE(font->getFont(), nullptr);  // glyphs and pages stay
    font->load(nullptr);
    EXPECT_NE(page->getHandle(), 0u);
    EXPECT_EQ(page->getHeight(), 8);  // read and decoded again from the page file
    // Without its file the page decodes to the small transparent image.
    std::filesystem::remove(tree.bundles + "/" + bundle.items[9].cacheName());
    font->unload();
    test_support::StdoutCapture capture;
    font->load(nullptr);
    EXPECT_EQ(page->getHeight(), 16);  // 16 x 16
    EXPECT_TRUE(capture.contains("can't read file")) << capture.text();
    // The decoder's line names the page as the font's description does.
    EXPECT_TRUE(capture.contains("MemoryTexture. can't unpack data unknown file format (file 'fonts/f_0.png')"))
        << capture.text();
}

}  // namespace
