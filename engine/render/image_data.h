#pragma once
// A view of pixels that lie in memory owned by someone else (a memory
// texture's buffer, a decoder's rows, a texture's lock buffer). Row 0 is the
// top row; a negative pitch describes an image stored bottom-up.
#include <cstdint>

#include "engine/core/rect.h"
#include "engine/render/texture_format.h"

namespace engine {

class ImageData {
public:
    // The empty view: every field zero, format undefined, data null.
    ImageData() = default;
    // A view; bytes per pixel comes from the format (0 when it has no pixel size).
    ImageData(int width, int height, int pitch, TextureFormat format, void* data);
    // The size, pitch and format of another view, over different bytes.
    ImageData(const ImageData& layout, void* data);

    // The view of a rectangle inside this one. It does not clip: the caller
    // keeps the rectangle inside the image.
    ImageData getRect(const Rect& rect) const;
    // Address of pixel (x, y); not bounds-checked. Null for a view without data.
    uint8_t* getPixelPtr(int x, int y) const;

    int width = 0;
    int height = 0;
    // Normally the format's size; 0 for compressed data (some readers store 0 for every format).
    int bytesPerPixel = 0;
    // Bytes from the start of one row to the start of the next.
    int pitch = 0;
    // First byte of row 0; null for an empty view.
    uint8_t* data = nullptr;
    TextureFormat format = TextureFormat::undefined;
};

}  // namespace engine
