// How a picture reaches a script's resource: decoded on the loader's
// thread, put on the GPU in bands of rows over frames within the per-frame
// budget, and shown only once whole, drawn exactly as its file holds it;
// a picture the GPU cannot take is refused by its file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/res_collector_prop.h"
#include "bundle/vek_res_font_bm.h"
#include "engine/render/image_decoding.h"
#include "engine/render/memory_texture.h"
#include "engine/render/texture_maker.h"
#include "engine/render/texture_maker_service.h"
#include "engine/scene/actor.h"
#include "lua/kit/lua_kit.h"
#include "tests/lua/res/res_world.h"
#include "tests/support/display_required.h"
#include "tests/support/log_capture.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using engine::Color;

constexpr int kSide = 32;  // the drawn picture: kSide x kSide

// Every pixel differs from its neighbours, in each channel, and is opaque
// (premultiplying leaves it as it is).
uint32_t pixelAt(int x, int y) {
    return uint32_t(x * 8) << 24 | uint32_t(y * 8) << 16 | uint32_t((x * 5 + y * 3) & 0xFF) << 8 | 0xFF;
}

loader_test::TestItem picture(const std::string& name, uint64_t hash, int w, int h) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(pixelAt(x % 256, y % 256));
    loader_test::TestItem item{.name = name + "?1010?1?0?", .nameHash = hash,
                               .content = bundle_writer::tgaImage(w, h, pixels), .kind = bundle::kResKindImage};
    item.width = uint16_t(w);
    item.height = uint16_t(h);
    return item;
}

// The signature and the header of a PNG of 4096 x 4096 pixels, RGBA of 8
// bits a channel, with nothing after it.
std::string overclaimingPng() {
    std::string png = "\x89PNG\r\n\x1a\n";
    const unsigned char header[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 16, 0, 0, 0, 16, 0, 8, 6, 0, 0, 0};
    png.append(reinterpret_cast<const char*>(header), sizeof header);
    png.append("\x00\x00\x00\x00", 4);  // its check sum, wrong as the rest of the file is missing
    return png;
}

std::string randomBytes() {
    std::string bytes(4096, '\0');
    uint32_t noise = 77;
    for (char& c : bytes) {
        noise = noise * 1664525u + 1013904223u;
        c = char(noise >> 24);
    }
    return bytes;
}

// A PNG that promises a header's worth more than its data holds, one of
// only noise, and the same noise after a PNG's signature.
struct DamagedPicture {
    const char* path;
    uint64_t hash;
    std::string (*bytes)();
};
const DamagedPicture kDamagedPictures[] = {
    {"img/promises.png", 0x403, overclaimingPng},
    {"img/noise.png", 0x404, randomBytes},
    {"img/signed_noise.png", 0x405, [] { return std::string("\x89PNG\r\n\x1a\n") + randomBytes(); }},
};

// The lines of `text` that hold `part` and name `path` in quotes.
int linesNaming(const std::string& text, const std::string& path, const std::string& part) {
    int lines = 0;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(begin, end - begin);
        lines += line.find("'" + path + "'") != std::string::npos && line.find(part) != std::string::npos;
        begin = end + 1;
    }
    return lines;
}

class PictureArrival : public res_test::ResWorld {
protected:
    loader_test::TestBundle bundle() const override {
        loader_test::TestBundle bundle = res_test::fixtureBundle();
        bundle.items.push_back(picture("img/sea.png", 0x401, kSide, kSide));
        bundle.items.push_back(picture("img/banner.png", 0x402, 40, 2));
        for (const DamagedPicture& damaged : kDamagedPictures) {
            loader_test::TestItem item{.name = std::string(damaged.path) + "?1010?1?0?", .nameHash = damaged.hash,
                                       .content = damaged.bytes(), .kind = bundle::kResKindImage};
            item.width = 24;
            item.height = 12;
            bundle.items.push_back(item);
        }
        return bundle;
    }
    void SetUp() override {
        ResWorld::SetUp();
        if (vek_test::setUpEnded())
            return;
        makeWorld();
    }
    void TearDown() override {
        engine::setLargestTextureSide(_largest);
        ResWorld::TearDown();
    }

    int framesOf(const char* global) {
        lua_getglobal(L(), global);
        const int frames = LuaIntf::CppObject::fetch<engine::ResAnim>(L(), -1)->getFramesCount();
        lua_pop(L(), 1);
        return frames;
    }

    // The global "image" drawn at (0, 0) at its size.
    void drawImage() {
        run(R"(
            root = oxy.Actor()
            oxy.Sprite(image:getFrame(1)):setParent(root)
        )");
        lua_getglobal(L(), "root");
        engine::Actor* root = LuaIntf::CppObject::fetch<engine::Actor>(L(), -1);
        lua_pop(L(), 1);
        scene->draw(*root);
    }
    // The drawn pixels that differ from the picture's (the first few reported).
    int wrongPixels() {
        int wrong = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint32_t p = pixelAt(x, y);
                const Color expected(uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), 255);
                if (scene->pixel(x, y) != expected && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        return wrong;
    }

    const int _largest = engine::largestTextureSide();
};

TEST_F(PictureArrival, ALargePictureGoesUpInBandsAndIsShownOnlyOnceWholeAndExact) {
    // Eight rows a frame: the picture takes four frames to go up. The
    // bundle's other pictures go up by the same budget, one for all of
    // them in a frame: no row of theirs is wider than it.
    const uint64_t budget = 8 * kSide * 4;
    bundle::ResAsyncLoader::limits().uploadBytesPerFrame = budget;
    test_support::LogCapture log;
    run(R"(image = oxy.ResAnim("img/sea.png"))");
    bundle::ResAsyncLoader::start([] {});
    const std::shared_ptr<bundle::ResAsyncLoader> loader = bundle::ResCollector::instance().loader;
    const auto item = bundle::ResCollector::instance().findImage("img/sea.png", bundle::ResCollectorProp());
    int framesUnderWay = 0;
    while (!bundle::ResAsyncLoader::isBlockLoaded(-1)) {
        bundle::ResAsyncLoader::pump();
        // The whole budget at most, for all the pictures under way.
        EXPECT_LE(loader->uploadedInLastStep(), budget);
        if (loader->uploadsUnderWay() > 0 && !item->loaded) {
            ++framesUnderWay;
            // Still on its way: the script sees what it sees of any picture not yet delivered.
            EXPECT_EQ(framesOf("image"), 0);
            EXPECT_FALSE(bundle::ResAsyncLoader::isBlockLoaded(-1));
        }
    }
    EXPECT_GE(framesUnderWay, kSide / 8 - 1);
    ASSERT_EQ(framesOf("image"), 1);
    // Only the picture asked for was decoded, on the loader's thread.
    EXPECT_FALSE(log.contains("can't unpack")) << log.text();

    drawImage();
    EXPECT_EQ(wrongPixels(), 0);
}

// With the texture maker running, as the host's service list starts it, a
// picture larger than a frame's upload is made into its texture on the
// maker's thread and context: no band of it goes up on the main thread,
// and it is drawn exactly in the frame right after it arrives.
TEST_F(PictureArrival, ALargePictureIsMadeOnTheTextureMakersContextAndDrawnExactlyRightAfterItArrives) {
    struct MakerRunning {
        MakerRunning() { engine::TextureMakerService::start({}); }
        ~MakerRunning() { engine::TextureMakerService::release(); }
    } maker;
    ASSERT_TRUE(engine::TextureMaker::instance());
    bundle::ResAsyncLoader::limits().uploadBytesPerFrame = 8 * kSide * 4;
    run(R"(image = oxy.ResAnim("img/sea.png"))");
    bundle::ResAsyncLoader::start([] {});
    const std::shared_ptr<bundle::ResAsyncLoader> loader = bundle::ResCollector::instance().loader;
    const auto item = bundle::ResCollector::instance().findImage("img/sea.png", bundle::ResCollectorProp());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!bundle::ResAsyncLoader::isBlockLoaded(-1) && std::chrono::steady_clock::now() < end) {
        engine::TextureMakerService::frameUpdate();
        bundle::ResAsyncLoader::pump();
        EXPECT_EQ(loader->uploadedInLastStep(), 0u);
        if (!item->loaded)
            EXPECT_EQ(framesOf("image"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(framesOf("image"), 1);
    drawImage();
    EXPECT_EQ(wrongPixels(), 0);
}

// The maker released while a picture it was ordered for is on its way (the
// host's end, or a maker that never came): the picture goes up in bands on
// the main thread instead, and arrives all the same, exact.
TEST_F(PictureArrival, APictureOrderedFromAMakerThatGoesArrivesInBandsInstead) {
    engine::TextureMakerService::start({});
    ASSERT_TRUE(engine::TextureMaker::instance());
    // A large order ahead of the loader's keeps the maker busy while the
    // maker goes: the small picture's own would be made at once, and on a
    // loaded machine before the loop below looks.
    engine::intrusive_ptr<engine::MemoryTexture> ahead(new engine::MemoryTexture());
    ahead->init(2048, 2048, engine::TextureFormat::R8G8B8A8);
    engine::TextureOrder aheadOrder(engine::TextureMaker::instance()->make(ahead));
    bundle::ResAsyncLoader::limits().uploadBytesPerFrame = 8 * kSide * 4;
    run(R"(image = oxy.ResAnim("img/sea.png"))");
    bundle::ResAsyncLoader::start([] {});
    const std::shared_ptr<bundle::ResAsyncLoader> loader = bundle::ResCollector::instance().loader;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (loader->uploadsUnderWay() == 0 && !bundle::ResAsyncLoader::isBlockLoaded(-1) &&
           std::chrono::steady_clock::now() < end) {
        bundle::ResAsyncLoader::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(framesOf("image"), 0);
    engine::TextureMakerService::release();
    uint64_t uploadedHere = 0;
    while (!bundle::ResAsyncLoader::isBlockLoaded(-1) && std::chrono::steady_clock::now() < end) {
        bundle::ResAsyncLoader::pump();
        uploadedHere += loader->uploadedInLastStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The picture's bytes and those of the bundle's other small items.
    EXPECT_GE(uploadedHere, uint64_t(kSide) * kSide * 4);
    ASSERT_EQ(framesOf("image"), 1);
    drawImage();
    EXPECT_EQ(wrongPixels(), 0);
}

// A world that asks for a picture another world took is not given it
// decoded on the spot: the loader fetches and decodes it again, and it
// arrives as any picture does, the same pixels.
TEST_F(PictureArrival, APictureAskedForAgainArrivesThroughTheLoaderAgain) {
    run(R"(image = oxy.ResAnim("img/sea.png"))");
    deliverAll();
    ASSERT_EQ(framesOf("image"), 1);
    makeWorld();
    run(R"(image = oxy.ResAnim("img/sea.png"))");
    EXPECT_EQ(framesOf("image"), 0);
    EXPECT_FALSE(bundle::ResAsyncLoader::isBlockLoaded(-1));
    deliverAll();
    ASSERT_EQ(framesOf("image"), 1);
    EXPECT_TRUE(bundle::ResAsyncLoader::isBlockLoaded(-1));
    drawImage();
    EXPECT_EQ(wrongPixels(), 0);
}

// So are a font's pages: a second world's font waits for them, and is
// built from them once they are back on the GPU.
TEST_F(PictureArrival, AFontAskedForAgainWaitsForItsPagesToArriveAgain) {
    const auto pagesOf = [this]() -> const std::vector<engine::VekResFontBM::Page>& {
        lua_getglobal(L(), "font");
        const auto* font = LuaIntf::CppObject::fetch<engine::VekResFontBM>(L(), -1);
        lua_pop(L(), 1);
        return font->getPages();
    };
    run(R"(font = oxy.ResFontBM("fonts/f.fnt"))");
    deliverAll();
    ASSERT_EQ(pagesOf().size(), 1u);
    makeWorld();
    run(R"(font = oxy.ResFontBM("fonts/f.fnt"))");
    EXPECT_TRUE(pagesOf().empty());
    deliverAll();
    ASSERT_EQ(pagesOf().size(), 1u);
    const engine::spNativeTexture& page = pagesOf()[0].texture;
    ASSERT_TRUE(page);
    EXPECT_NE(page->getHandle(), 0u);
    EXPECT_EQ(page->getWidth(), 32);
    EXPECT_EQ(page->getHeight(), 16);
}

// The machine's own limit, lowered here below the banner's width: the
// picture is refused at load by its file, a script that asked for it
// before is told in a line, and one that asks after raises, naming both.
TEST_F(PictureArrival, APictureOverTheGpusLargestTextureIsRefusedByItsFile) {
    engine::setLargestTextureSide(32);
    const std::string file = loader_test::TestItem{.nameHash = 0x402}.cacheName();
    test_support::LogCapture log;
    run(R"(early = oxy.ResAnim("img/banner.png"))");
    deliverAll();
    EXPECT_EQ(framesOf("early"), 0);
    // Named as the script asked for it, the source path of the game's
    // author, and by its item's file where the loader says it leaves it out.
    const std::string refusal =
        "picture file 'img/banner.png' of 40 x 2 pixels cannot be drawn: the largest texture this machine's GPU "
        "takes is 32 pixels a side";
    EXPECT_TRUE(log.contains(refusal + " (item file 'bundles/" + file + "'); that item is left out")) << log.text();
    EXPECT_TRUE(log.contains("'img/banner.png' stays empty: " + refusal)) << log.text();
    EXPECT_TRUE(log.contains("tga error: 40 x 2 pixels exceed the largest texture of 32 x 32 pixels "
                             "(file 'img/banner.png')"))
        << log.text();
    EXPECT_FALSE(log.contains("(file 'bundles/" + file + "')")) << log.text();

    // Asked for in a world that has not asked before.
    makeWorld();
    ASSERT_EQ(luaL_loadstring(L(), R"(return select(2, pcall(function() return oxy.ResAnim("img/banner.png") end)))"), LUA_OK);
    ASSERT_EQ(lua_pcall(L(), 0, 1, 0), LUA_OK);
    const std::string error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "";
    EXPECT_NE(error.find("img/banner.png"), std::string::npos) << error;
    EXPECT_NE(error.find(refusal), std::string::npos) << error;
}

// The record of a picture of the bundle, found without asking for it.
std::shared_ptr<bundle::CachedFileInfoImage> recordOf(const std::string& path) {
    const auto item = bundle::CompiledScripts::findRes(bundle::ResCollector::instance().bundle().get(),
                                                       path + bundle::ResCollectorProp().key());
    return std::dynamic_pointer_cast<bundle::CachedFileInfoImage>(item->info);
}

// A world reads the pictures it asks for: the loader's start finds the
// others' files and counts them, but reads none of them (no decode, no
// pixels, no texture), so that a large picture of another world costs this
// one nothing. One asked for afterwards, or between the start and its turn,
// arrives through the loader as any picture does.
TEST_F(PictureArrival, OnlyThePicturesAWorldAsksForAreRead) {
    test_support::LogCapture log;
    run(R"(image = oxy.ResAnim("img/sea.png"))");
    bundle::ResAsyncLoader::start([] {});
    // Asked for while the loader runs, before its turn or after it.
    run(R"(banner = oxy.ResAnim("img/banner.png"))");
    deliverAll();
    EXPECT_EQ(framesOf("image"), 1);
    EXPECT_EQ(framesOf("banner"), 1);
    int32_t total = 0, size = 0, loaded = 0, loadedSize = 0, start = 0;
    bool ready = false;
    ASSERT_TRUE(bundle::ResAsyncLoader::getProgress(total, size, loaded, loadedSize, start, ready));
    EXPECT_EQ(loaded, total);
    EXPECT_EQ(bundle::ResCollector::instance().loader->refusedFiles, 0);
    // The damaged pictures no one asked for were never decoded.
    EXPECT_FALSE(log.contains("cannot be decoded")) << log.text();
    for (const DamagedPicture& damaged : kDamagedPictures) {
        const auto record = recordOf(damaged.path);
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->image || record->texture) << damaged.path;
    }
    run(std::string("late = oxy.ResAnim(\"") + kDamagedPictures[0].path + "\")");
    EXPECT_EQ(framesOf("late"), 0);
    deliverAll();
    EXPECT_EQ(framesOf("late"), 1);
}

// A picture whose file cannot be decoded, however it is damaged, gives its
// script the frame its bundle record describes, with an empty texture, and
// one line naming the picture as the script asked for it: a game sizes and
// places it as it would the picture, instead of failing on "no frames".
TEST_F(PictureArrival, ADamagedPictureGivesItsRecordsFrameWithAnEmptyTextureAndOneLine) {
    for (const DamagedPicture& damaged : kDamagedPictures) {
        SCOPED_TRACE(damaged.path);
        makeWorld();
        test_support::LogCapture log;
        run(std::string("image = oxy.ResAnim(\"") + damaged.path + "\")");
        deliverAll();
        ASSERT_EQ(framesOf("image"), 1) << log.text();
        run(R"(
            assert(image:getW() == 24, image:getW())
            assert(image:getH() == 12, image:getH())
        )");
        // Drawn, it shows nothing: inside its frame the scene is as beside it.
        drawImage();
        EXPECT_EQ(scene->pixel(3, 3), scene->pixel(60, 28));
        EXPECT_EQ(scene->pixel(22, 10), scene->pixel(60, 28));
        EXPECT_EQ(linesNaming(log.text(), damaged.path, "cannot be decoded"), 1) << log.text();
        EXPECT_FALSE(log.contains("stays empty")) << log.text();
        EXPECT_FALSE(log.contains("left out")) << log.text();
        // Asked for again by another world: the same.
        makeWorld();
        run(std::string("again = oxy.ResAnim(\"") + damaged.path + "\")");
        deliverAll();
        EXPECT_EQ(framesOf("again"), 1);
    }
}

}  // namespace
