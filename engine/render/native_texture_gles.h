#pragma once
// A native texture on one GL texture object, with a framebuffer when it is a
// render target.
#include <cstdint>
#include <vector>

#include "engine/render/native_texture.h"

namespace engine {

class NativeTextureGLES : public NativeTexture {
public:
    NativeTextureGLES();
    ~NativeTextureGLES() override;

    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }
    TextureFormat getFormat() const override { return _format; }

    // Records the lock. Without a system-memory copy there are no pixels to
    // show: the view is empty and unlock() uploads nothing, so that a lock
    // never writes a rectangle of zeros over the texture. With a copy the
    // view shows the copy's pixels (the rectangle clipped to the texture)
    // and unlock() after a write lock uploads them.
    ImageData lock(int flags, const Rect* rect) override;
    using Texture::lock;
    void unlock() override;
    // Writes the source into the texture at (x, y), converted to the
    // texture's format when it differs. The part outside the texture is
    // left out; a source that cannot be read is reported and ignored.
    void updateRegion(int x, int y, const ImageData& source) override;

    void init(NativeTextureHandle handle, int width, int height, TextureFormat format) override;
    void init(int width, int height, TextureFormat format, bool renderTarget = false) override;
    void init(const ImageData& source, bool keepCopy = false) override;

    void setLinearFilter(bool enable) override;
    void setClampToEdge(bool enable) override;
    NativeTextureHandle getHandle() const override { return _id; }
    unsigned getFramebuffer() const { return _fbo; }
    bool hasSystemMemoryCopy() const { return !_copy.empty(); }

    // Makes this texture stand for an existing framebuffer, such as the
    // window's, without a GL texture. It does not own that framebuffer and
    // never deletes it.
    void initAsFramebuffer(unsigned framebuffer, int width, int height);

    // Frees the GL objects this texture owns and leaves the restorable
    // registry; releasing again does nothing further.
    void release() override;
    // The texture itself, as a NativeTexture*.
    void* getRestorableObject() override { return static_cast<NativeTexture*>(this); }

private:
    void freeGLObjects();
    // The list of live GL textures holds the texture while it has a name.
    void trackName();
    void untrackName();
    void adopt(unsigned id, int width, int height, TextureFormat format, bool counted);

    unsigned _id = 0;
    unsigned _fbo = 0;
    bool _ownsFramebuffer = false;
    // Whether _id was added to createdTexturesCount (names taken over from
    // outside are not), so that releasing keeps the count balanced.
    bool _counted = false;
    bool _tracked = false;
    TextureFormat _format = TextureFormat::undefined;
    int _width = 0;
    int _height = 0;
    // Tight rows of the image, kept only when asked for.
    std::vector<uint8_t> _copy;
    int _lockFlags = 0;
    Rect _lockRect;
};

// The textures that hold a GL texture name, in the order they took it, each
// with a reference of its own. Main thread only.
std::vector<spNativeTexture> liveGLTextures();

// Generates and binds a GL texture with the default parameters (linear
// filtering, clamp to edge), adds it to createdTexturesCount and returns its name.
unsigned createGLTexture();

}  // namespace engine
