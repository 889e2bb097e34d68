#pragma once
// The interface that CPU-side and GPU-side textures share: a size, a pixel
// format, and access to the pixels through locked views.
#include "engine/core/object.h"
#include "engine/core/rect.h"
#include "engine/render/image_data.h"
#include "engine/render/texture_format.h"

namespace engine {

class Texture : public Object {
public:
    // Lock flags, a bit set.
    enum LockFlags : int {
        kLockRead = 1,
        kLockWrite = 2,
        kLockReadWrite = kLockRead | kLockWrite,
    };

    ~Texture() override = default;

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual TextureFormat getFormat() const = 0;

    // A view of the pixels of the rectangle (the whole texture when null).
    // The view stays valid until unlock() or until the texture changes size.
    virtual ImageData lock(int flags, const Rect* rect) = 0;
    virtual void unlock() = 0;
    // Writes the source view into the texture with its top-left corner at (x, y).
    virtual void updateRegion(int x, int y, const ImageData& source) = 0;
    // Called by animation resources right after an upload; no texture needs it.
    virtual void apply(int stage) {}

    // Locks for reading and writing.
    ImageData lock(const Rect* rect = nullptr) { return lock(kLockReadWrite, rect); }
};

}  // namespace engine
