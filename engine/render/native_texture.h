#pragma once
// A texture that lives on the GPU. Because a GL context can be lost, every
// native texture is also a Restorable: on context loss the registry frees
// its GL objects, and the owner that registered a restore callback fills it
// again afterwards (after each init, since init leaves the registry).
#include <cstdint>
#include <vector>

#include "engine/core/restorable.h"
#include "engine/render/texture.h"

namespace engine {

// The native handle: an opaque pointer-sized value holding the GL texture
// name; 0 means that the texture holds no GPU object.
using NativeTextureHandle = uintptr_t;

class NativeTexture : public Texture, public Restorable {
public:
    // Takes over an existing GL texture of that size and format.
    virtual void init(NativeTextureHandle handle, int width, int height, TextureFormat format) = 0;
    // A texture of that size without pixels; a render target can be drawn into.
    virtual void init(int width, int height, TextureFormat format, bool renderTarget = false) = 0;
    // A texture holding the image. With keepCopy the pixels are also kept in
    // system memory, so that lock() can show them and unlock() write them back.
    virtual void init(const ImageData& source, bool keepCopy = false) = 0;

    virtual void setLinearFilter(bool enable) = 0;
    virtual void setClampToEdge(bool enable) = 0;
    virtual NativeTextureHandle getHandle() const = 0;

    // The native textures that hold a GPU object, in the order they took
    // it, each with a reference of its own (the textures inspector shows
    // them). Main thread only.
    static std::vector<intrusive_ptr<NativeTexture>> getCreatedTextures();
    // Logs the list above, one line per texture.
    static void dumpCreatedTextures();
};

using spNativeTexture = intrusive_ptr<NativeTexture>;

// GL texture names that native textures currently hold (the debug overlay
// shows it after "textures="). Main thread only, like all GL work.
extern int createdTexturesCount;

// A native texture without any GPU object: everything is 0 or does nothing.
class NativeTextureNull : public NativeTexture {
public:
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
    TextureFormat getFormat() const override { return TextureFormat::undefined; }
    ImageData lock(int, const Rect*) override { return ImageData(); }
    using Texture::lock;
    void unlock() override {}
    void updateRegion(int, int, const ImageData&) override {}

    void init(NativeTextureHandle, int, int, TextureFormat) override {}
    void init(int, int, TextureFormat, bool) override {}
    void init(const ImageData&, bool) override {}
    void setLinearFilter(bool) override {}
    void setClampToEdge(bool) override {}
    NativeTextureHandle getHandle() const override { return 0; }

    void release() override {}
    void* getRestorableObject() override { return nullptr; }
};

}  // namespace engine
