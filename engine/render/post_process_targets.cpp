#include "engine/render/post_process_targets.h"

#include <algorithm>

#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/render/video_driver.h"

namespace engine {

RenderTargetCache& RenderTargetCache::instance() {
    static RenderTargetCache cache;
    return cache;
}

int RenderTargetCache::roundedSize(int v) { return (v - 1) / kSizeStep * kSizeStep + kSizeStep; }

// The stamp lives in the texture's user-data word; the full 64-bit engine
// time is kept there so that the age test never meets the 32-bit wrap.
int64_t RenderTargetCache::stampOf(const NativeTexture& texture) {
    return int64_t(reinterpret_cast<intptr_t>(texture.getUserData()));
}

void RenderTargetCache::stamp(NativeTexture& texture) {
    texture.setUserData(reinterpret_cast<void*>(intptr_t(getTimeMS64())));
}

bool RenderTargetCache::fits(const NativeTexture& texture, int width, int height, TextureFormat format) {
    const int w = texture.getWidth();
    const int h = texture.getHeight();
    return texture.getHandle() != 0 && texture.getFormat() == format && w >= width && h >= height &&
           w <= width + kSizeStep && h <= height + kSizeStep;
}

bool RenderTargetCache::ranksBelow(const NativeTexture& entry, int width, int height, TextureFormat format) {
    return unsigned(entry.getFormat()) < unsigned(format) || entry.getWidth() < width || entry.getHeight() < height;
}

size_t RenderTargetCache::freePosition(int width, int height, TextureFormat format) const {
    // The rank is no strict order (a wide, low target and a narrow, tall one
    // both rank below each other), so the first entry that does not rank
    // below is found by walking the list; it holds a handful of entries.
    size_t i = 0;
    while (i < _free.size() && ranksBelow(*_free[i], width, height, format))
        ++i;
    return i;
}

spNativeTexture RenderTargetCache::acquire(const spNativeTexture& current, int width, int height,
                                           TextureFormat format) {
    const int w = roundedSize(width);
    const int h = roundedSize(height);

    if (current && fits(*current, w, h, format)) {
        stamp(*current);
        // A current target that the cache forgot (after a clear) is tracked again.
        if (std::find(_inUse.begin(), _inUse.end(), current) == _inUse.end())
            _inUse.push_back(current);
        return current;
    }

    spNativeTexture texture;
    const size_t at = freePosition(w, h, format);
    if (at < _free.size() && fits(*_free[at], w, h, format)) {
        texture = _free[at];
        _free.erase(_free.begin() + ptrdiff_t(at));
    } else {
        IVideoDriver* driver = IVideoDriver::instance();
        if (!driver)
            return spNativeTexture();
        texture = driver->createTexture();
        if (!texture)
            return spNativeTexture();
        texture->init(w, h, format, true);
    }
    stamp(*texture);
    _inUse.push_back(texture);
    return texture;
}

void RenderTargetCache::age() {
    const int64_t now = getTimeMS64();

    for (size_t i = 0; i < _inUse.size();) {
        if (_inUse[i]->getRefCounter() == 1) {
            spNativeTexture texture = _inUse[i];
            _inUse.erase(_inUse.begin() + ptrdiff_t(i));
            const size_t at = freePosition(texture->getWidth(), texture->getHeight(), texture->getFormat());
            _free.insert(_free.begin() + ptrdiff_t(at), texture);
        } else {
            ++i;
        }
    }

    std::erase_if(_free, [now](const spNativeTexture& texture) {
        return now - stampOf(*texture) >= kFreeLifetimeMs;
    });
    if (_free.size() > kMaxFree)
        _free.erase(_free.begin(), _free.end() - ptrdiff_t(kMaxFree));
}

void RenderTargetCache::clear() {
    // Effects may still hold targets in use; their GL objects go now, and
    // the next acquire sees that such a target has no GL texture any more.
    for (const spNativeTexture& texture : _inUse)
        texture->release();
    _inUse.clear();
    _free.clear();
}

void RenderTargetCache::dump() const {
    log::messageLine("print");
    for (const spNativeTexture& texture : _free)
        logFormattedLine("texture %d %d", texture->getWidth(), texture->getHeight());
}

}  // namespace engine
