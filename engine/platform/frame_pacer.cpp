#include "engine/platform/frame_pacer.h"

#include <SDL2/SDL_video.h>

#include "engine/core/log.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_context_info.h"

namespace engine::platform {

bool FramePacer::contextHasSync(const char* version, const char* extensions) {
    if (gl::isESVersionText(version))
        return gl::majorVersionOf(version) >= 3;
    return gl::versionAtLeast(version, 3, 2) || gl::extensionListHas(extensions, "GL_ARB_sync");
}

FramePacer::SyncCalls FramePacer::loadCurrentContextCalls() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Core profiles list no extension string; version 3.2 decides there.
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    glGetError();
    SyncCalls calls;
    if (!contextHasSync(version, extensions))
        return calls;
    calls.fenceSync = reinterpret_cast<Sync (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glFenceSync"));
    calls.clientWaitSync =
        reinterpret_cast<unsigned (*)(Sync, unsigned, uint64_t)>(SDL_GL_GetProcAddress("glClientWaitSync"));
    calls.deleteSync = reinterpret_cast<void (*)(Sync)>(SDL_GL_GetProcAddress("glDeleteSync"));
    return calls;
}

void FramePacer::start(int framesInFlight, SyncCalls calls) {
    stop();
    _limit = 0;
    if (framesInFlight <= 0)
        return;
    if (!calls.complete()) {
        log::messageLine("frame pacing off: the GL driver has no sync objects");
        return;
    }
    _calls = calls;
    _limit = framesInFlight;
    _ring.assign(size_t(framesInFlight), nullptr);
    _next = 0;
}

bool FramePacer::signalled(Sync sync, uint64_t timeoutNs) const {
    // The flush also when only asking: a fence the driver has not yet been
    // handed (a swap that does not flush) is never signalled otherwise.
    const unsigned result = _calls.clientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, timeoutNs);
    return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
}

void FramePacer::releaseLateFences() {
    size_t done = 0;
    while (done < _lateKept.size() && signalled(_lateKept[done], 0))
        _calls.deleteSync(_lateKept[done++]);
    _lateKept.erase(_lateKept.begin(), _lateKept.begin() + std::ptrdiff_t(done));
}

void FramePacer::afterSwap() {
    if (_limit <= 0)
        return;
    releaseLateFences();
    Sync& slot = _ring[_next];
    if (slot) {
        // While the late fences fill their list, the frames go unpaced:
        // the slot is only asked, never waited for again.
        const bool full = _lateKept.size() >= kMaxLateFences;
        if (!signalled(slot, full ? 0 : kWaitLimitNs)) {
            ++_late;
            if (full)
                return;  // the slot keeps its fence: it is waited for again at the next swap
            _lateKept.push_back(slot);
        } else {
            _calls.deleteSync(slot);
        }
    }
    slot = _calls.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    _next = (_next + 1) % _ring.size();
}

size_t FramePacer::heldFences() const {
    size_t held = _lateKept.size();
    for (Sync sync : _ring)
        held += sync ? 1 : 0;
    return held;
}

void FramePacer::stop() {
    if (!_ring.empty()) {
        // Only asked, never waited for: a stop waits for no driver. What is
        // not signalled yet ends with the context.
        for (Sync& sync : _ring) {
            if (sync && signalled(sync, 0))
                _calls.deleteSync(sync);
            sync = nullptr;
        }
        releaseLateFences();
    }
    _ring.clear();
    _lateKept.clear();
    _limit = 0;
}

}  // namespace engine::platform
