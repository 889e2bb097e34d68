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

void FramePacer::afterSwap() {
    if (_limit <= 0)
        return;
    Sync fence = _calls.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    Sync& slot = _ring[_next];
    if (slot) {
        const unsigned result = _calls.clientWaitSync(slot, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitLimitNs);
        if (result == GL_TIMEOUT_EXPIRED || result == GL_WAIT_FAILED)
            ++_late;
        _calls.deleteSync(slot);
    }
    slot = fence;
    _next = (_next + 1) % _ring.size();
}

void FramePacer::stop() {
    for (Sync& sync : _ring) {
        if (sync)
            _calls.deleteSync(sync);
        sync = nullptr;
    }
    _ring.clear();
    _limit = 0;
}

}  // namespace engine::platform
