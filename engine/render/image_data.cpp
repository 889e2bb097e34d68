#include "engine/render/image_data.h"

#include <cstddef>

namespace engine {

namespace {

// Offsets are formed in the pointer's width: a 32-bit product of a large
// image's row and pitch would overflow before it reaches the pointer.
// An empty view stays empty: no address is formed from a null pointer.
uint8_t* offset(uint8_t* data, int x, int y, int bytesPerPixel, int pitch) {
    if (data == nullptr)
        return nullptr;
    return data + ptrdiff_t(x) * bytesPerPixel + ptrdiff_t(y) * pitch;
}

}  // namespace

ImageData::ImageData(int width_, int height_, int pitch_, TextureFormat format_, void* data_)
    : width(width_),
      height(height_),
      bytesPerPixel(getBytesPerPixel(format_)),
      pitch(pitch_),
      data(static_cast<uint8_t*>(data_)),
      format(format_) {}

ImageData::ImageData(const ImageData& layout, void* data_)
    : ImageData(layout.width, layout.height, layout.pitch, layout.format, data_) {}

ImageData ImageData::getRect(const Rect& rect) const {
    ImageData view(rect.w, rect.h, pitch, format, nullptr);
    view.data = offset(data, rect.x, rect.y, view.bytesPerPixel, pitch);
    return view;
}

uint8_t* ImageData::getPixelPtr(int x, int y) const {
    return offset(data, x, y, bytesPerPixel, pitch);
}

}  // namespace engine
