/*
 * Carries decoded images to the GPU through one of three shared contexts, chosen by the calling
 * thread or asked for by name. Off the main thread the request travels as a pointer through the
 * main thread's queue, and the sender waits while createOnMainThread fills the target. Both routes
 * apply the filter and wrap flags last, after the upload call. initMainThread has to run before
 * current, since the choice rests on the recorded thread.
 */
#include "engine/res/load_context.h"

#include "engine/core/core_state.h"
#include "engine/core/log.h"
#include "engine/render/texture_format.h"
#include "engine/render/video_driver.h"

namespace engine {

namespace {

// The contexts hold no data of their own, so one instance of each serves all callers.
SingleThreadResourcesContext singleThreadInstance;
MTLoadingResourcesContext multiThreadInstance;
RestoreResourcesContext restoreInstance;

bool hasGpuObject(const spNativeTexture& texture) {
    // A null pointer counts as having no GPU object, so a texture not yet made is reported as
    // needing a load.
    return texture && texture->getHandle() != 0;
}

void createDirectly(CreateTextureRequest& request) {
    if (!request.target || !request.source)
        return;
    request.target->init(request.source->lock(), false);
    request.applyFlags();
}

// Runs on the main thread for a loader thread that waits for it.
void createOnMainThread(const ThreadMessageQueue::Message& message) {
    // The request belongs to the sender, and the bare pointer stays valid only because the sender
    // is blocked until this function returns.
    auto& request = *static_cast<CreateTextureRequest*>(message.cbData);
    if (!request.target || !request.source)
        return;
    MemoryTexture& source = *request.source;
    // Compressed data goes up whole in init. Other formats get their storage first and their
    // pixels second, so a target that already has a handle skips the first step and is only
    // refilled.
    if (isCompressedFormat(source.getFormat())) {
        request.target->init(source.lock(), false);
    } else {
        if (request.target->getHandle() == 0)
            request.target->init(source.getWidth(), source.getHeight(), source.getFormat(), false);
        request.target->updateRegion(0, 0, source.lock());
    }
    request.applyFlags();
}

}  // namespace

void CreateTextureRequest::applyFlags() const {
    if (!target)
        return;
    // Only false values act: a request with both flags true does not undo nearest filtering or
    // repeat wrapping set earlier on a reused target.
    if (!linearFilter)
        target->setLinearFilter(false);
    if (!clampToEdge)
        target->setClampToEdge(false);
}

void LoadResourcesContext::initMainThread() { core::markMainThread(); }

bool LoadResourcesContext::isMainThread() { return core::isMainThread(); }

LoadResourcesContext* LoadResourcesContext::current() {
    if (isMainThread())
        return &singleThreadInstance;
    return &multiThreadInstance;
}

LoadResourcesContext* LoadResourcesContext::restoreContext() { return &restoreInstance; }
LoadResourcesContext* LoadResourcesContext::singleThreadContext() { return &singleThreadInstance; }
LoadResourcesContext* LoadResourcesContext::multiThreadContext() { return &multiThreadInstance; }

void SingleThreadResourcesContext::createTexture(CreateTextureRequest& request) { createDirectly(request); }

bool SingleThreadResourcesContext::shouldLoad(const spNativeTexture& texture) { return !hasGpuObject(texture); }

void MTLoadingResourcesContext::createTexture(CreateTextureRequest& request) {
    ThreadMessageQueue::Message message;
    message.cbData = &request;
    if (isMainThread()) {
        // The main thread drains this queue itself: sending to it would wait forever.
        createOnMainThread(message);
        return;
    }
    core::getMainThreadQueue().sendCallback(nullptr, nullptr, &createOnMainThread, &request);
}

bool MTLoadingResourcesContext::shouldLoad(const spNativeTexture& texture) { return !hasGpuObject(texture); }

bool RestoreResourcesContext::shouldLoad(const spNativeTexture&) { return true; }

spNativeTexture newNativeTexture() {
    // A missing driver and a driver that returns null both lead to the fallback below, so callers
    // get a non-null texture and can call init on it unchecked.
    if (IVideoDriver::instance()) {
        spNativeTexture texture = IVideoDriver::instance()->createTexture();
        if (texture)
            return texture;
    }
    log::warning("no video driver: the texture gets no GPU object");
    return spNativeTexture(new NativeTextureNull());
}

}  // namespace engine
