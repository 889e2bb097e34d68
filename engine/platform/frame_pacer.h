#pragma once
// Bounds how many frames the GL driver may hold queued behind the one being
// built. A swap that does not wait (vertical sync off, an off-screen or
// software driver) lets the main thread run several frames ahead until the
// driver's queue is full; from then on the driver stalls inside the next
// frame's draw calls, and frame times alternate between runs of short and
// of long frames: animation steps of 4 ms, then of 20. After each swap the
// pacer leaves a fence in the command stream and waits for the fence of
// `framesInFlight` swaps ago, so every frame waits for its share of the
// drawing and the times stay even. With vertical sync the swap paces the
// frames already and the fences are found signalled.
//
// A fence is deleted only once the driver has said it is signalled: one
// whose wait gave up is kept aside and asked again, without waiting, at the
// next swaps, since a driver may still signal a fence it was told to
// delete. While kMaxLateFences are kept so, the swaps leave no new fence
// (the frames go unpaced) until the driver catches up.
//
// Needs GL sync objects (OpenGL 3.2, ARB_sync, OpenGL ES 3.0); without them
// pacing is off and said once.
#include <cstdint>
#include <vector>

namespace engine::platform {

class FramePacer {
public:
    using Sync = void*;
    // The three GL sync calls, as the driver gives them.
    struct SyncCalls {
        Sync (*fenceSync)(unsigned condition, unsigned flags) = nullptr;
        unsigned (*clientWaitSync)(Sync sync, unsigned flags, uint64_t timeoutNs) = nullptr;
        void (*deleteSync)(Sync sync) = nullptr;
        bool complete() const { return fenceSync && clientWaitSync && deleteSync; }
    };

    // A fence that is not signalled after this long is left behind: a slow
    // frame goes on rather than the terminal stopping on a stuck driver.
    static constexpr uint64_t kWaitLimitNs = 250'000'000;
    // Fences kept after their wait gave up, at most.
    static constexpr size_t kMaxLateFences = 8;

    // Whether a context of this GL_VERSION text and GL_EXTENSIONS list has
    // sync objects.
    static bool contextHasSync(const char* version, const char* extensions);
    // The calls of the current context, or none (complete() false) when the
    // context has no sync objects.
    static SyncCalls loadCurrentContextCalls();

    FramePacer() = default;
    // 0 frames in flight turns pacing off.
    void start(int framesInFlight, SyncCalls calls);
    // After each swap: leaves this frame's fence, waits for the oldest one.
    void afterSwap();
    // Before the context goes: deletes every fence found signalled, without
    // waiting for any; a fence the driver has not signalled yet is left to
    // the context's own end.
    void stop();

    bool active() const { return _limit > 0; }
    // Fences waited for that were still not signalled at kWaitLimitNs.
    uint64_t lateFences() const { return _late; }
    // Fences not yet deleted: in flight, or late and kept.
    size_t heldFences() const;

private:
    bool signalled(Sync sync, uint64_t timeoutNs) const;
    // Deletes the kept late fences that the driver has signalled since.
    void releaseLateFences();

    SyncCalls _calls;
    std::vector<Sync> _ring;
    // Oldest first; fences signal in the order they were made.
    std::vector<Sync> _lateKept;
    size_t _next = 0;
    int _limit = 0;
    uint64_t _late = 0;
};

}  // namespace engine::platform
