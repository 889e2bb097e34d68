#pragma once
// Load contexts: the strategy a resource's onLoad receives for turning
// decoded images into GPU textures. GL calls may only happen on the main
// thread: there the texture is made at once; a loader thread hands the work
// to the main thread's queue and waits until the main thread has done it.
// The main thread must therefore never wait for a loader thread.
#include "engine/core/object.h"
#include "engine/render/memory_texture.h"
#include "engine/render/native_texture.h"

namespace engine {

// Built by the resource on its own stack; its references keep both
// textures alive while the main thread works on them.
struct CreateTextureRequest {
    intrusive_ptr<MemoryTexture> source;
    spNativeTexture target;
    bool linearFilter = true;
    bool clampToEdge = true;

    // Switches the target to nearest filtering and/or repeat wrapping when
    // asked; new GPU textures already filter linearly and clamp to edge.
    void applyFlags() const;
};

class LoadResourcesContext {
public:
    virtual ~LoadResourcesContext() = default;

    // Creates (or fills) the request's target from its source image.
    virtual void createTexture(CreateTextureRequest& request) = 0;
    // Whether the texture still needs loading.
    virtual bool shouldLoad(const spNativeTexture& texture) = 0;

    // Records the calling thread as the main thread (engine start-up).
    static void initMainThread();
    static bool isMainThread();
    // The single-thread context on the main thread, the multi-thread one elsewhere.
    static LoadResourcesContext* current();
    // Used by restore callbacks after a GPU context loss.
    static LoadResourcesContext* restoreContext();
    static LoadResourcesContext* singleThreadContext();
    static LoadResourcesContext* multiThreadContext();
};

// Creates textures directly; main thread only.
class SingleThreadResourcesContext : public LoadResourcesContext {
public:
    void createTexture(CreateTextureRequest& request) override;
    // True when the texture has no GPU object yet.
    bool shouldLoad(const spNativeTexture& texture) override;
};

// Posts the creation to the main thread and blocks until it ran. Called on
// the main thread itself it creates at once, since waiting for its own
// queue would never end.
class MTLoadingResourcesContext : public LoadResourcesContext {
public:
    void createTexture(CreateTextureRequest& request) override;
    bool shouldLoad(const spNativeTexture& texture) override;
};

// Direct creation for every texture: after a context loss every handle is stale.
class RestoreResourcesContext : public SingleThreadResourcesContext {
public:
    bool shouldLoad(const spNativeTexture& texture) override;
};

// A new native texture without a GPU object, from the process-wide video
// driver; a texture that never holds one when there is no driver (logged).
spNativeTexture newNativeTexture();

}  // namespace engine
