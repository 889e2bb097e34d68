#pragma once
// Uploading a large image into a new GPU texture over several frames, as a
// frame cannot carry the whole of it: the first step makes the texture
// without pixels, and each step then fills a band of whole rows within a
// byte budget. The texture must not be drawn before done(): the rows below
// the last band hold nothing defined yet. Main thread only, like all GL work.
#include <cstdint>

#include "engine/render/memory_texture.h"
#include "engine/render/native_texture.h"

namespace engine {

class BandedTextureUpload {
public:
    BandedTextureUpload(intrusive_ptr<MemoryTexture> source, spNativeTexture target);

    // Uploads the next band: as many whole rows as the budget holds, and
    // with `atLeastOneRow` one row even when the budget holds none (so that
    // an upload advances every frame). An image whose format has no rows of
    // pixels (compressed) or that is empty goes up whole in one step, when
    // the budget holds it or at least one row is asked for. Returns the
    // bytes uploaded.
    uint64_t step(uint64_t budget, bool atLeastOneRow = true);
    bool done() const { return _done; }
    // The bytes the whole upload hands to the GPU.
    uint64_t totalBytes() const;

    const spNativeTexture& target() const { return _target; }

private:
    intrusive_ptr<MemoryTexture> _source;
    spNativeTexture _target;
    int _nextRow = -1;  // -1: the texture is not made yet
    bool _done = false;
};

}  // namespace engine
