#include "app/host_frame_watch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/logging.h"
#include "base/script_stop.h"

namespace host {
namespace {

static_assert(kFrameStallSeconds == 3, "kFrameStallReason names the bound");

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLookEvery{100};
// What a script asked where it stands takes at most to answer while it runs.
constexpr std::chrono::milliseconds kNoScriptWait{2000};

// When the frame under way began, in ms of the steady clock, or 0 between
// frames; and the frames begun so far, so that one frame is said once.
std::atomic<int64_t> frameBegunAt{0};
std::atomic<uint64_t> framesBegun{0};
std::atomic<lua_State*> frameWorld{nullptr};

// The watch's own: the main thread takes the lock only to end it.
std::mutex watchMutex;
std::condition_variable watchWake;
bool watchEnds = false;
std::thread* watchThread = nullptr;

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() + 1;
}

void watch() {
    uint64_t asked = 0;     // the frame the script was asked about
    uint64_t saidHere = 0;  // the frame the watch itself said no script runs in
    int64_t askedAt = 0;
    std::unique_lock hold(watchMutex);
    while (!watchWake.wait_for(hold, kLookEvery, [] { return watchEnds; })) {
        const uint64_t frame = framesBegun.load();
        const int64_t begun = frameBegunAt.load();
        const int64_t now = nowMs();
        if (begun == 0 || now - begun < int64_t(kFrameStallSeconds) * 1000)
            continue;
        lua_State* world = frameWorld.load();
        if (frame != asked) {
            // The frame may have ended since it was read: the script then
            // has no request left to answer (frameEnded).
            asked = frame;
            askedAt = now;
            if (world)
                base::script_stop::askWhere(world, kFrameStallReason);
        } else if (saidHere != frame && now - askedAt >= kNoScriptWait.count() && frameBegunAt.load() == begun &&
                   !(world && base::script_stop::toldWhere(world))) {
            // No instruction of a script since: the main thread is inside
            // one native call (or waits in one), which no traceback shows.
            saidHere = frame;
            LOG_WARN << kFrameStallReason << "; no script of it has run since: the main thread is inside a native call";
        }
    }
}

}  // namespace

void startFrameWatch() {
    if (watchThread)
        return;
    watchThread = new std::thread(&watch);
}

void endFrameWatch() {
    if (!watchThread)
        return;
    {
        std::lock_guard hold(watchMutex);
        watchEnds = true;
    }
    watchWake.notify_all();
    watchThread->join();
    delete watchThread;
    watchThread = nullptr;
}

void frameBegins() {
    framesBegun.fetch_add(1);
    frameBegunAt.store(nowMs());
}

void frameEnds() {
    frameBegunAt.store(0);
    base::script_stop::frameEnded();
}

void setFrameWorld(lua_State* world) { frameWorld.store(world); }

}  // namespace host
