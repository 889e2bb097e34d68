#include "engine/platform/frame_pacer.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL_video.h>

#include <cstdio>
#include <cstring>

#include "engine/core/log.h"

namespace engine::core {
namespace {

// The sync objects' values (OpenGL 3.2 and ES 3.0 share them); the ES 2
// headers the renderer is built on do not have them.
constexpr unsigned kSyncGpuCommandsComplete = 0x9117;
constexpr unsigned kSyncFlushCommandsBit = 0x1;
constexpr unsigned kTimeoutExpired = 0x911B;
constexpr unsigned kWaitFailed = 0x911D;

bool hasExtension(const char* extensions, const char* name) {
    if (!extensions)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

}  // namespace

bool FramePacer::contextHasSync(const char* version, const char* extensions) {
    if (!version)
        return false;
    int major = 0;
    int minor = 0;
    const char* es = "OpenGL ES ";
    if (std::strncmp(version, es, std::strlen(es)) == 0) {
        if (std::sscanf(version + std::strlen(es), "%d.%d", &major, &minor) != 2)
            return false;
        return major >= 3;
    }
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    return major > 3 || (major == 3 && minor >= 2) || hasExtension(extensions, "GL_ARB_sync");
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
    Sync fence = _calls.fenceSync(kSyncGpuCommandsComplete, 0);
    Sync& slot = _ring[_next];
    if (slot) {
        const unsigned result = _calls.clientWaitSync(slot, kSyncFlushCommandsBit, kWaitLimitNs);
        if (result == kTimeoutExpired || result == kWaitFailed)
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

}  // namespace engine::core
