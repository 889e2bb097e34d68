/*
 * Decodes 32-bit TGA data into a MemoryTexture. The header is checked first, then the stored
 * pixels are described in place as a B8G8R8A8 view, and the texture is initialised and filled from
 * that view, with or without premultiplying. Until the size checks pass, the texture is left
 * untouched.
 */
#include "engine/core/log.h"
#include "engine/render/image_file_decoders.h"
#include "engine/render/memory_texture.h"
#include "engine/render/pixel_conversion.h"

namespace engine::image_file {

namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTopRowFirst = 0x20;

}  // namespace

bool decodeTga(MemoryTexture& texture, const uint8_t* data, size_t size, bool premultiplied,
               TextureFormat format) {
    if (size < kHeaderSize) {
        log::errorFormatted("tga header too short: %zu bytes%s", size, fileNote());
        return false;
    }
    if (data[16] != 32) {
        log::warning("tga 32bpp only supported%s", fileNote());
        return false;
    }
    const int width = int(readLE16(data + 12));
    const int height = int(readLE16(data + 14));
    const size_t rowBytes = size_t(width) * 4;
    // The subtraction cannot wrap, because sizes below the header's were rejected above.
    if (width == 0 || height == 0 || size - kHeaderSize < rowBytes * size_t(height)) {
        log::errorFormatted("tga %d x %d pixels do not fit in %zu bytes%s", width, height, size, fileNote());
        return false;
    }
    if (!withinLargestTexture("tga", unsigned(width), unsigned(height)))
        return false;

    // Files store blue, green, red, alpha; without the top-row-first bit
    // the last stored row is the image's top row.
    uint8_t* pixels = const_cast<uint8_t*>(data) + kHeaderSize;
    ImageData source(width, height, int(rowBytes), TextureFormat::B8G8R8A8, pixels);
    if (!(data[17] & kTopRowFirst)) {
        // Starts at the last stored row and walks backwards. For 2 x 4 pixels, rowBytes is 8, so
        // the view begins 24 bytes into the pixels with pitch -8.
        source.data = pixels + size_t(height - 1) * rowBytes;
        source.pitch = -int(rowBytes);
    }

    if (!texture.init(width, height, decodedPixelFormat(format)))
        return false;
    if (premultiplied)
        convertImagePremultiplied(source, texture.lock());
    else
        texture.updateRegion(0, 0, source);
    return true;
}

}  // namespace engine::image_file
