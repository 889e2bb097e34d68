// Frame pacing: which contexts have sync objects, the fence of N swaps ago
// is the one waited for, every fence is deleted once, a late fence lets the
// frame go on, and on the offscreen Mesa context the engine paces its swaps.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/platform/core.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/platform_state.h"
#include "engine_session.h"

namespace engine::platform {
namespace {

TEST(FramePacer, SyncObjectsComeWithGl32Es30OrTheExtension) {
    const struct {
        const char* version;
        const char* extensions;
        bool sync;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", nullptr, true},
        {"3.2.0 NVIDIA 470", "", true},
        {"3.1 Mesa 20.0", "GL_ARB_copy_buffer GL_ARB_sync GL_ARB_texture_rg", true},
        {"3.1 Mesa 20.0", "GL_ARB_sync", true},
        {"3.1 Mesa 20.0", "GL_ARB_sync_plus GL_XARB_sync", false},
        {"2.1 Mesa 20.0", "GL_ARB_texture_rg", false},
        {"OpenGL ES 3.2 Mesa 22.3.6", nullptr, true},
        {"OpenGL ES 3.0 V@415.0", "", true},
        {"OpenGL ES 2.0 Mesa 22.3.6", "GL_OES_mapbuffer", false},
        {"OpenGL ES-CM 1.1", nullptr, false},
        {"", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FramePacer::contextHasSync(c.version, c.extensions), c.sync)
            << (c.version ? c.version : "(null)") << " / " << (c.extensions ? c.extensions : "(null)");
}

// A driver whose fences are numbers; it records what is waited for and
// deleted, and answers every wait with `answer`.
struct FakeDriver {
    static inline uintptr_t made = 0;
    static inline std::vector<uintptr_t> waited;
    static inline std::map<uintptr_t, int> deleted;
    static inline unsigned answer = 0x911A;  // already signalled

    static FramePacer::Sync fence(unsigned, unsigned) { return reinterpret_cast<FramePacer::Sync>(++made); }
    static unsigned wait(FramePacer::Sync sync, unsigned, uint64_t) {
        waited.push_back(reinterpret_cast<uintptr_t>(sync));
        return answer;
    }
    static void erase(FramePacer::Sync sync) { ++deleted[reinterpret_cast<uintptr_t>(sync)]; }

    static FramePacer::SyncCalls calls() {
        made = 0;
        waited.clear();
        deleted.clear();
        answer = 0x911A;
        FramePacer::SyncCalls c;
        c.fenceSync = &fence;
        c.clientWaitSync = &wait;
        c.deleteSync = &erase;
        return c;
    }
};

TEST(FramePacer, EachSwapWaitsForTheFenceOfFramesInFlightSwapsAgo) {
    for (const int inFlight : {1, 2, 3}) {
        FramePacer pacer;
        pacer.start(inFlight, FakeDriver::calls());
        ASSERT_TRUE(pacer.active());
        for (int swap = 1; swap <= 6; ++swap) {
            pacer.afterSwap();
            // The swaps before the ring is full wait for nothing.
            const size_t expected = swap > inFlight ? size_t(swap - inFlight) : 0;
            ASSERT_EQ(FakeDriver::waited.size(), expected) << inFlight << " in flight, swap " << swap;
            if (expected > 0)
                EXPECT_EQ(FakeDriver::waited.back(), uintptr_t(swap - inFlight));
        }
        pacer.stop();
        EXPECT_FALSE(pacer.active());
        // Every fence made is deleted exactly once, the waited ones and
        // the ones still in flight at the stop.
        ASSERT_EQ(FakeDriver::deleted.size(), 6u) << inFlight;
        for (const auto& [fence, times] : FakeDriver::deleted)
            EXPECT_EQ(times, 1) << "fence " << fence;
    }
}

TEST(FramePacer, ALateFenceIsCountedAndTheFrameGoesOn) {
    FramePacer pacer;
    pacer.start(1, FakeDriver::calls());
    FakeDriver::answer = 0x911B;  // the wait's time ran out
    for (int swap = 0; swap < 4; ++swap)
        pacer.afterSwap();
    EXPECT_EQ(pacer.lateFences(), 3u);
    EXPECT_EQ(FakeDriver::deleted.size(), 3u);
    FakeDriver::answer = 0x911D;  // the wait failed
    pacer.afterSwap();
    EXPECT_EQ(pacer.lateFences(), 4u);
    pacer.stop();
}

TEST(FramePacer, OffWithoutFramesInFlightOrWithoutSyncCalls) {
    FramePacer zero;
    zero.start(0, FakeDriver::calls());
    zero.afterSwap();
    EXPECT_FALSE(zero.active());
    EXPECT_EQ(FakeDriver::made, 0u);

    FramePacer missing;
    FramePacer::SyncCalls partial = FakeDriver::calls();
    partial.clientWaitSync = nullptr;
    missing.start(2, partial);
    missing.afterSwap();
    EXPECT_FALSE(missing.active());
    EXPECT_EQ(FakeDriver::made, 0u);
}

TEST(FramePacer, TheEnginePacesItsSwapsOnTheOffscreenContext) {
    test::EngineSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    const FramePacer& pacer = detail::PlatformState::instance().pacer;
    ASSERT_TRUE(pacer.active()) << "Mesa's context offers sync objects";
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(beginRendering());
        swapDisplayBuffers();
    }
    EXPECT_EQ(pacer.lateFences(), 0u);
}

TEST(FramePacer, TheSettingTurnsPacingOff) {
    InitOptions options = test::EngineSession::defaultOptions();
    options.framesInFlight = 0;
    test::EngineSession session(options);
    ASSERT_TRUE(session.ok()) << session.error();
    EXPECT_FALSE(detail::PlatformState::instance().pacer.active());
}

}  // namespace
}  // namespace engine::platform
