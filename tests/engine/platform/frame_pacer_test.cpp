// Frame pacing: which contexts have sync objects, the fence of N swaps ago
// is the one waited for, every fence is deleted once and only once the
// driver has signalled it, a late fence lets the frame go on and is kept
// until it is signalled, and on the offscreen Mesa context the engine paces
// its swaps and its fences live by those rules under Mesa's own answers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/core.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/platform_state.h"
#include "engine/render/gl_api.h"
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

// The sync calls of a driver made of static functions fence, wait and erase.
template <class Driver>
FramePacer::SyncCalls callsOf() {
    FramePacer::SyncCalls c;
    c.fenceSync = &Driver::fence;
    c.clientWaitSync = &Driver::wait;
    c.deleteSync = &Driver::erase;
    return c;
}

// A driver whose fences are numbers, signalled in the order they were made
// up to `signalledUpTo`. A wait with a limit on a fence beyond it runs out;
// it records what is waited for and deleted, and every misuse of a fence:
// a wait or a delete after its delete, a delete before it is signalled.
struct FakeDriver {
    static inline uintptr_t made = 0;
    static inline uintptr_t signalledUpTo = UINTPTR_MAX;
    static inline bool waitsFail = false;
    static inline std::vector<uintptr_t> waited;
    static inline std::map<uintptr_t, int> deleted;
    static inline std::vector<std::string> misuse;

    static FramePacer::Sync fence(unsigned, unsigned) { return reinterpret_cast<FramePacer::Sync>(++made); }
    static unsigned wait(FramePacer::Sync sync, unsigned, uint64_t) {
        const auto number = reinterpret_cast<uintptr_t>(sync);
        if (deleted.count(number))
            misuse.push_back("fence " + std::to_string(number) + " waited for after its delete");
        waited.push_back(number);
        if (waitsFail)
            return GL_WAIT_FAILED;
        return number <= signalledUpTo ? GL_ALREADY_SIGNALED : GL_TIMEOUT_EXPIRED;
    }
    static void erase(FramePacer::Sync sync) {
        const auto number = reinterpret_cast<uintptr_t>(sync);
        if (deleted.count(number))
            misuse.push_back("fence " + std::to_string(number) + " deleted again");
        if (number > signalledUpTo)
            misuse.push_back("fence " + std::to_string(number) + " deleted before it was signalled");
        ++deleted[number];
    }

    static FramePacer::SyncCalls calls() {
        made = 0;
        signalledUpTo = UINTPTR_MAX;
        waitsFail = false;
        waited.clear();
        deleted.clear();
        misuse.clear();
        return callsOf<FakeDriver>();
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
        EXPECT_EQ(FakeDriver::misuse, std::vector<std::string>{}) << inFlight;
    }
}

TEST(FramePacer, AFenceWhoseWaitRanOutIsKeptUntilTheDriverSignalsIt) {
    FramePacer pacer;
    pacer.start(2, FakeDriver::calls());
    FakeDriver::signalledUpTo = 0;  // the driver is behind
    for (int swap = 0; swap < 5; ++swap)
        pacer.afterSwap();
    // Swaps 3 to 5 waited for fences 1 to 3 in vain, and the frames went on.
    EXPECT_EQ(pacer.lateFences(), 3u);
    EXPECT_EQ(FakeDriver::made, 5u);
    EXPECT_EQ(pacer.heldFences(), 5u);
    EXPECT_TRUE(FakeDriver::deleted.empty());

    // The driver catches up to fence 3: the next swap deletes the three
    // kept, waits for fence 4 in vain and keeps it.
    FakeDriver::signalledUpTo = 3;
    pacer.afterSwap();
    EXPECT_EQ(FakeDriver::deleted.size(), 3u);
    EXPECT_EQ(pacer.lateFences(), 4u);
    EXPECT_EQ(pacer.heldFences(), 3u);

    FakeDriver::signalledUpTo = UINTPTR_MAX;
    pacer.stop();
    EXPECT_EQ(FakeDriver::deleted.size(), FakeDriver::made);
    EXPECT_EQ(pacer.heldFences(), 0u);
    EXPECT_EQ(FakeDriver::misuse, std::vector<std::string>{});
}

TEST(FramePacer, ADriverThatNeverSignalsHoldsABoundedNumberOfFences) {
    for (const bool waitsFail : {false, true}) {
        FramePacer pacer;
        pacer.start(2, FakeDriver::calls());
        FakeDriver::signalledUpTo = 0;
        FakeDriver::waitsFail = waitsFail;
        for (int swap = 0; swap < 100; ++swap)
            pacer.afterSwap();
        EXPECT_EQ(pacer.lateFences(), 98u) << "every wait from the third swap on";
        EXPECT_EQ(FakeDriver::made, FramePacer::kMaxLateFences + 2) << waitsFail;
        EXPECT_EQ(pacer.heldFences(), FakeDriver::made) << waitsFail;
        // Still not signalled at the stop: left to the context's end.
        pacer.stop();
        EXPECT_EQ(pacer.heldFences(), 0u);
        EXPECT_TRUE(FakeDriver::deleted.empty()) << waitsFail;
        EXPECT_EQ(FakeDriver::misuse, std::vector<std::string>{}) << waitsFail;
    }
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

// Mesa's own sync calls, watched: the driver is asked for a fence's status
// before its delete, and the context and the thread of every call are
// noted. While `giveUpAtOnce` holds, the pacer's waits end at once, as on a
// driver far behind, so that fences whose wait ran out are kept and
// released as the driver signals them.
struct WatchedDriver {
    using Sync = FramePacer::Sync;
    static inline FramePacer::SyncCalls real;
    static inline void (*getSynciv)(Sync, unsigned, int, int*, int*) = nullptr;
    static inline SDL_GLContext context = nullptr;
    static inline std::thread::id thread;
    static inline bool giveUpAtOnce = true;
    static inline std::set<Sync> live;
    static inline int made = 0;
    static inline std::vector<std::string> misuse;

    static void noteCall(const char* call) {
        if (SDL_GL_GetCurrentContext() != context)
            misuse.push_back(std::string(call) + " without the context current");
        if (std::this_thread::get_id() != thread)
            misuse.push_back(std::string(call) + " off the main thread");
    }
    static bool signalled(Sync sync) {
        int status = 0;
        getSynciv(sync, GL_SYNC_STATUS, 1, nullptr, &status);
        return status == GL_SIGNALED;
    }
    static Sync fence(unsigned condition, unsigned flags) {
        noteCall("glFenceSync");
        const Sync sync = real.fenceSync(condition, flags);
        live.insert(sync);
        ++made;
        return sync;
    }
    static unsigned wait(Sync sync, unsigned flags, uint64_t timeoutNs) {
        noteCall("glClientWaitSync");
        if (!live.count(sync))
            misuse.push_back("a wait for a fence deleted or never made");
        return real.clientWaitSync(sync, flags, giveUpAtOnce ? 0 : timeoutNs);
    }
    static void erase(Sync sync) {
        noteCall("glDeleteSync");
        if (!live.count(sync))
            misuse.push_back("a delete of a fence deleted or never made");
        else if (!signalled(sync))
            misuse.push_back("a delete of a fence the driver has not signalled");
        live.erase(sync);
        real.deleteSync(sync);
    }
    static FramePacer::SyncCalls calls() { return callsOf<WatchedDriver>(); }
};

TEST(FramePacer, MesasFencesAreDeletedOnceSignalledOnTheMainThreadWithTheContextCurrent) {
    InitOptions options = test::EngineSession::defaultOptions();
    options.framesInFlight = 0;  // the engine's own pacer off: the watched one paces
    test::EngineSession session(options);
    ASSERT_TRUE(session.ok()) << session.error();
    WatchedDriver::real = FramePacer::loadCurrentContextCalls();
    ASSERT_TRUE(WatchedDriver::real.complete()) << "Mesa's context offers sync objects";
    WatchedDriver::getSynciv =
        reinterpret_cast<void (*)(FramePacer::Sync, unsigned, int, int*, int*)>(SDL_GL_GetProcAddress("glGetSynciv"));
    ASSERT_NE(WatchedDriver::getSynciv, nullptr);
    WatchedDriver::context = getGLContext();
    WatchedDriver::thread = std::this_thread::get_id();

    FramePacer pacer;
    pacer.start(2, WatchedDriver::calls());
    for (int frame = 0; frame < 120; ++frame) {
        ASSERT_TRUE(beginRendering());
        glClearColor(float(frame % 7) / 7.0f, 0.5f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        swapDisplayBuffers();
        pacer.afterSwap();
    }
    WatchedDriver::giveUpAtOnce = false;
    pacer.stop();
    EXPECT_EQ(pacer.heldFences(), 0u);
    // Kept fences were released as Mesa signalled them: more were made than
    // the pacer ever holds at once.
    EXPECT_GT(size_t(WatchedDriver::made), FramePacer::kMaxLateFences + 2);
    EXPECT_EQ(WatchedDriver::misuse, std::vector<std::string>{}) << pacer.lateFences() << " late fences";
    // What the stop left to the context's end, if the driver was that slow.
    glFinish();
    for (FramePacer::Sync sync : WatchedDriver::live)
        WatchedDriver::real.deleteSync(sync);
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
