#pragma once
// The process-wide cache of render-target textures used by post-processing
// effects. Sizes are rounded up to steps of 256 pixels and a target is reused
// while it is at most 256 pixels too large, so a growing or moving actor does
// not allocate a texture every frame. Targets nobody else holds become free,
// and free targets die 3 s after their last hand-out, or earlier when more
// than 3 are free. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/render/native_texture.h"
#include "engine/render/texture_format.h"

namespace engine {

class RenderTargetCache {
public:
    // Free targets older than this (ms since their last hand-out) are dropped.
    static constexpr int64_t kFreeLifetimeMs = 3000;
    // At most this many free targets are kept.
    static constexpr size_t kMaxFree = 3;
    // Targets grow in steps of this many pixels.
    static constexpr int kSizeStep = 256;

    static RenderTargetCache& instance();

    // A render target of at least width x height (rounded up) in the format:
    // the caller's current target when it still fits, else a fitting free
    // one, else a new one. Stamped with the engine time.
    spNativeTexture acquire(const spNativeTexture& current, int width, int height, TextureFormat format);
    // Frees targets that only the cache holds, and drops old and surplus free ones.
    void age();
    // Releases the GL textures of the targets in use and forgets every target.
    void clear();
    // "print", then one "texture <w> <h>" line per free target.
    void dump() const;

    const std::vector<spNativeTexture>& inUse() const { return _inUse; }
    const std::vector<spNativeTexture>& free() const { return _free; }

    // (v - 1) / 256 * 256 + 256 in truncating integer arithmetic: 1..256 give 256, 0 too.
    static int roundedSize(int v);
    // The engine time (ms) at which the cache last handed the texture out.
    static int64_t stampOf(const NativeTexture& texture);

private:
    static bool fits(const NativeTexture& texture, int width, int height, TextureFormat format);
    static bool ranksBelow(const NativeTexture& entry, int width, int height, TextureFormat format);
    static void stamp(NativeTexture& texture);
    // Where a target of that size and format goes in (or is looked for in) the free list.
    size_t freePosition(int width, int height, TextureFormat format) const;

    std::vector<spNativeTexture> _inUse;
    // Kept in rank order: format, then size.
    std::vector<spNativeTexture> _free;
};

}  // namespace engine
