// The render-target cache of post-processing on a real GL context: size
// rounding, reuse of fitting targets, aging of unreferenced ones and the
// reset that releases them.
#include <gtest/gtest.h>

#include "engine/core/engine_time.h"
#include "engine/render/post_process_targets.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/gl_test_context.h"

namespace engine {
namespace {

using test::GlDrawing;
using test::GlKind;

TEST(RenderTargetRounding, RoundsUpToSteps) {
    struct Case {
        int size;
        int rounded;
    };
    const Case cases[] = {{0, 256}, {1, 256}, {255, 256}, {256, 256}, {257, 512}, {512, 512}, {513, 768}, {1024, 1024}};
    for (const Case& c : cases)
        EXPECT_EQ(RenderTargetCache::roundedSize(c.size), c.rounded) << c.size;
}

class RenderTargetCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!drawing.ok())
            VEK_SKIP_WITHOUT_DISPLAY(drawing.error());
        cache().clear();
        // A known starting point for the engine time.
        ticks = 100000;
        advanceTimeMS(ticks);
    }
    void TearDown() override { cache().clear(); }

    static RenderTargetCache& cache() { return RenderTargetCache::instance(); }
    void advance(uint32_t ms) {
        ticks += ms;
        advanceTimeMS(ticks);
    }
    // A target acquired and dropped at once, so that the next aging frees it.
    void makeFreeTarget(int width, int height) {
        spNativeTexture t = cache().acquire(nullptr, width, height, TextureFormat::R8G8B8A8);
        ASSERT_TRUE(t);
    }

    GlDrawing drawing{GlKind::es};
    uint32_t ticks = 0;
};

TEST_F(RenderTargetCacheTest, NewTargetIsRoundedAndReusedAsCurrent) {
    spNativeTexture first = cache().acquire(nullptr, 300, 10, TextureFormat::R8G8B8A8);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getWidth(), 512);
    EXPECT_EQ(first->getHeight(), 256);
    EXPECT_NE(first->getHandle(), 0u);
    EXPECT_EQ(RenderTargetCache::stampOf(*first), getTimeMS64());

    advance(40);
    // 512 <= 256 + 256, so the current target still fits a 200 x 200 request.
    spNativeTexture second = cache().acquire(first, 200, 200, TextureFormat::R8G8B8A8);
    EXPECT_EQ(second, first);
    EXPECT_EQ(RenderTargetCache::stampOf(*second), getTimeMS64());
    EXPECT_EQ(cache().inUse().size(), 1u);
}

TEST_F(RenderTargetCacheTest, CurrentTargetOfAnotherFormatIsNotReused) {
    spNativeTexture first = cache().acquire(nullptr, 100, 100, TextureFormat::R8G8B8A8);
    spNativeTexture second = cache().acquire(first, 100, 100, TextureFormat::R4G4B4A4);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getFormat(), TextureFormat::R4G4B4A4);
}

TEST_F(RenderTargetCacheTest, FreeTargetIsReusedOnlyWhenNotTooLarge) {
    makeFreeTarget(1024, 1024);
    cache().age();
    ASSERT_EQ(cache().free().size(), 1u);

    // 1024 > 256 + 256: a new target, and the large one stays free.
    spNativeTexture small = cache().acquire(nullptr, 256, 256, TextureFormat::R8G8B8A8);
    EXPECT_EQ(small->getWidth(), 256);
    EXPECT_EQ(cache().free().size(), 1u);

    // 1024 <= 800 rounded (1024) + 256: the free one is taken out of the list.
    const NativeTexture* large = cache().free().front().get();
    spNativeTexture reused = cache().acquire(nullptr, 800, 900, TextureFormat::R8G8B8A8);
    EXPECT_EQ(reused.get(), large);
    EXPECT_TRUE(cache().free().empty());
}

TEST_F(RenderTargetCacheTest, HeldTargetsStayInUse) {
    spNativeTexture held = cache().acquire(nullptr, 64, 64, TextureFormat::R8G8B8A8);
    cache().age();
    EXPECT_EQ(cache().inUse().size(), 1u);
    EXPECT_TRUE(cache().free().empty());
    held = nullptr;
    cache().age();
    EXPECT_TRUE(cache().inUse().empty());
    EXPECT_EQ(cache().free().size(), 1u);
}

TEST_F(RenderTargetCacheTest, FreeTargetDiesThreeSecondsAfterItsLastHandOut) {
    makeFreeTarget(64, 64);
    advance(2999);
    cache().age();
    EXPECT_EQ(cache().free().size(), 1u) << "2999 ms after the hand-out it is kept";
    advance(1);
    cache().age();
    EXPECT_TRUE(cache().free().empty()) << "3000 ms after the hand-out it is gone";
}

TEST_F(RenderTargetCacheTest, AgingKeepsTheLastThreeFreeTargets) {
    // Five targets of distinct sizes, all dropped in one frame.
    std::vector<spNativeTexture> targets;
    for (int i = 1; i <= 5; ++i)
        targets.push_back(cache().acquire(nullptr, i * 256, 256, TextureFormat::R8G8B8A8));
    std::vector<NativeTexture*> raw;
    for (const spNativeTexture& t : targets)
        raw.push_back(t.get());
    targets.clear();
    cache().age();

    ASSERT_EQ(cache().free().size(), 3u);
    // The free list is in rank order (narrow first), and the last three stay.
    EXPECT_EQ(cache().free()[0].get(), raw[2]);
    EXPECT_EQ(cache().free()[1].get(), raw[3]);
    EXPECT_EQ(cache().free()[2].get(), raw[4]);
}

TEST_F(RenderTargetCacheTest, ClearReleasesTargetsInUse) {
    spNativeTexture held = cache().acquire(nullptr, 64, 64, TextureFormat::R8G8B8A8);
    ASSERT_NE(held->getHandle(), 0u);
    cache().clear();
    EXPECT_EQ(held->getHandle(), 0u);
    EXPECT_TRUE(cache().inUse().empty());

    // A target without GL texture no longer fits: the next acquire makes a new one.
    spNativeTexture next = cache().acquire(held, 64, 64, TextureFormat::R8G8B8A8);
    EXPECT_NE(next, held);
    EXPECT_NE(next->getHandle(), 0u);
}

TEST_F(RenderTargetCacheTest, DumpListsFreeTargets) {
    makeFreeTarget(300, 10);
    cache().age();
    testing::internal::CaptureStdout();
    cache().dump();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("print"), std::string::npos);
    EXPECT_NE(out.find("texture 512 256"), std::string::npos);
}

}  // namespace
}  // namespace engine
