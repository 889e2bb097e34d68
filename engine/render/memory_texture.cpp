/*
 * Keeps an image in one byte buffer and reaches its pixels through views computed on demand. init
 * sizes the buffer and adopt takes over a ready one; after either, lock builds a view from the
 * buffer, the data offset and the image description, which therefore have to change together.
 * updateRegion and convert both work through such views and leave the pixel conversion to
 * convertImage.
 */
#include "engine/render/memory_texture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "engine/core/log.h"
#include "engine/render/pixel_conversion.h"

namespace engine {

namespace {

// The part of the rectangle inside a width x height image; empty when they do not meet.
Rect clipToImage(const Rect& rect, int width, int height) {
    const long left = std::max<long>(rect.x, 0);
    const long top = std::max<long>(rect.y, 0);
    const long right = std::min<long>(long(rect.x) + rect.w, width);
    // A 5 x 5 rectangle at (-2, 0) in a 4 x 4 image becomes 3 x 4 at (0, 0).
    const long bottom = std::min<long>(long(rect.y) + rect.h, height);
    if (right <= left || bottom <= top)
        return Rect(0, 0, 0, 0);
    return Rect(int(left), int(top), int(right - left), int(bottom - top));
}

}  // namespace

MemoryTexture::MemoryTexture() = default;

MemoryTexture::~MemoryTexture() = default;

ImageData MemoryTexture::lock(int, const Rect* rect) {
    const Rect whole(0, 0, _image.width, _image.height);
    const Rect area = clipToImage(rect ? *rect : whole, _image.width, _image.height);
    // Formats without a pixel size get an empty buffer from init, so they end here with an empty
    // view.
    if (area.isEmpty() || _buffer.size() <= _dataOffset)
        return ImageData();
    ImageData view(area.w, area.h, _image.pitch, _image.format, nullptr);
    // Computed from the buffer because _image.data is null after adopt. The view keeps the whole
    // image's pitch, so its rows stay apart by full image rows.
    view.data = _buffer.data() + _dataOffset + ptrdiff_t(area.x) * view.bytesPerPixel +
                ptrdiff_t(area.y) * _image.pitch;
    return view;
}

void MemoryTexture::updateRegion(int x, int y, const ImageData& source) {
    const Rect target = clipToImage(Rect(x, y, source.width, source.height), _image.width, _image.height);
    if (target.isEmpty() || source.data == nullptr)
        return;
    // The same cut, seen from the source's own corner.
    const ImageData visible = source.getRect(Rect(target.x - x, target.y - y, target.w, target.h));
    ImageData destination = lock(kLockReadWrite, &target);
    convertImage(visible, destination);
    unlock();
}

bool MemoryTexture::init(int width, int height, TextureFormat format) {
    // An adopted file may have left an offset behind; pixels now start at the buffer's first byte.
    _dataOffset = 0;
    const long long bytesPerPixel = getBytesPerPixel(format);
    // Computed in 64 bits so that the INT_MAX test sees the true row size before it is narrowed to
    // int.
    const long long pitch = (long long)width * bytesPerPixel;
    if (width < 0 || height < 0 || pitch > INT_MAX) {
        log::errorFormatted("MemoryTexture. can't make an image of %d x %d pixels", width, height);
        cleanup();
        return false;
    }
    _buffer.resize(size_t(pitch) * size_t(height));
    _image = ImageData(width, height, int(pitch), format, _buffer.data());
    return true;
}

void MemoryTexture::initFromImage(const ImageData& source) {
    // The source must not view this texture's own buffer, since init may reallocate it before the
    // pixels are read.
    if (init(source.width, source.height, source.format))
        updateRegion(0, 0, source);
}

void MemoryTexture::fillZero() { std::fill(_buffer.begin(), _buffer.end(), uint8_t(0)); }

void MemoryTexture::convert(MemoryTexture& destination, TextureFormat format) {
    if (&destination == this) {
        // Converting in place needs the old pixels while the new ones are written.
        MemoryTexture copy;
        // Recurses just once, because the destination is now a different object.
        convert(copy, format);
        swap(copy);
        return;
    }
    if (!destination.init(_image.width, _image.height, format))
        return;
    convertImage(lock(kLockRead, nullptr), destination.lock(kLockWrite, nullptr));
}

void MemoryTexture::cleanup() {
    _buffer.clear();
    _dataOffset = 0;
    _image = ImageData();
}

void MemoryTexture::swap(MemoryTexture& other) {
    std::swap(_image, other._image);
    std::swap(_dataOffset, other._dataOffset);
    // Swapping vectors keeps their storage in place, so the data pointers exchanged with _image
    // stay valid.
    _buffer.swap(other._buffer);
}

void MemoryTexture::adopt(ByteBuffer& bytes, size_t dataOffset, const ImageData& image) {
    // Clearing before the swap is what hands the caller an empty buffer instead of old pixels.
    _buffer.clear();
    _buffer.swap(bytes);
    _dataOffset = dataOffset;
    _image = image;
    _image.data = nullptr;
}

}  // namespace engine
