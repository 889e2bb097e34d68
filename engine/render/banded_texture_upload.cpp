/*
 * Copies an image from memory into a native texture in bands of rows. The progress lives in
 * _nextRow and _done: texture not made, rows pending, finished. step() and totalBytes() use the
 * same row arithmetic, so for an unchanged image the values step() returns add up to the total.
 */
#include "engine/render/banded_texture_upload.h"

#include <algorithm>
#include <utility>

#include "engine/render/texture_format.h"

namespace engine {

namespace {

uint64_t rowBytes(const MemoryTexture& image) {
    return uint64_t(std::max(image.getWidth(), 0)) * unsigned(getBytesPerPixel(image.getFormat()));
}

// Images that go up in one piece: those without rows of whole pixels.
bool wholeOnly(const MemoryTexture& image) {
    return isCompressedFormat(image.getFormat()) || rowBytes(image) == 0 || image.getHeight() <= 0;
}

}  // namespace

BandedTextureUpload::BandedTextureUpload(intrusive_ptr<MemoryTexture> source, spNativeTexture target)
    : _source(std::move(source)), _target(std::move(target)) {
    _done = !_source || !_target;
}

uint64_t BandedTextureUpload::totalBytes() const {
    if (!_source)
        return 0;
    if (wholeOnly(*_source))
        return _source->getBuffer().size();
    return rowBytes(*_source) * unsigned(_source->getHeight());
}

uint64_t BandedTextureUpload::step(uint64_t budget, bool atLeastOneRow) {
    if (_done)
        return 0;
    MemoryTexture& image = *_source;
    const uint64_t row = rowBytes(image);
    // This return comes before the texture is made, so a refused step changes no state and can
    // simply be repeated.
    if (!atLeastOneRow && budget < (wholeOnly(image) ? totalBytes() : row))
        return 0;
    if (wholeOnly(image)) {
        _target->init(image.lock(), false);
        _done = true;
        return totalBytes();
    }
    if (_nextRow < 0) {
        _target->init(image.getWidth(), image.getHeight(), image.getFormat(), false);
        _nextRow = 0;
    }
    const int left = image.getHeight() - _nextRow;
    // With rows of 4096 bytes, a budget of 10000 gives 2 rows and a budget of 0 is raised to 1;
    // the last band is cut to the rows left. The divisor is not 0, as wholeOnly() has taken that
    // case.
    const int rows = int(std::clamp<uint64_t>(budget / row, 1, uint64_t(left)));
    const Rect band(0, _nextRow, image.getWidth(), rows);
    _target->updateRegion(0, _nextRow, image.lock(Texture::kLockRead, &band));
    _nextRow += rows;
    _done = _nextRow >= image.getHeight();
    return row * unsigned(rows);
}

}  // namespace engine
