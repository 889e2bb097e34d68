/*
 * Works out how many bytes an image of a given size takes in a texture format, and which pixel
 * format a decoder writes when the requested one is missing or unsuitable.
 */
#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/image_file_decoders.h"

namespace engine::image_file {

namespace {

// Rounds up: 5 pixels in blocks of 4 give (5 + 3) / 4 = 2. The sum is 64-bit, so a width near the
// 32-bit limit can't wrap.
uint64_t blocks(uint32_t pixels, uint32_t blockSize) { return (uint64_t(pixels) + blockSize - 1) / blockSize; }

// Compressed data in blocks of 8 bytes, each covering blockWidth x blockHeight pixels.
uint64_t blockData(uint32_t width, uint32_t height, uint32_t blockWidth, uint32_t blockHeight,
                   uint64_t minimumBlocks) {
    // With 8 x 4 blocks and a minimum of 2, an 8 x 8 image has 1 x 2 blocks, raised to 2 x 2, so
    // 32 bytes.
    return std::max(blocks(width, blockWidth), minimumBlocks) * std::max(blocks(height, blockHeight), minimumBlocks) *
           8;
}

}  // namespace

uint64_t levelDataSize(TextureFormat format, uint32_t width, uint32_t height) {
    switch (format) {
    case TextureFormat::PVRTC_2RGB:
    case TextureFormat::PVRTC_2RGBA: return blockData(width, height, 8, 4, 2);
    case TextureFormat::PVRTC_4RGB:
    case TextureFormat::PVRTC_4RGBA: return blockData(width, height, 4, 4, 2);
    case TextureFormat::PVRTCII_2: return blockData(width, height, 8, 4, 1);
    case TextureFormat::PVRTCII_4:
    case TextureFormat::ETC1: return blockData(width, height, 4, 4, 1);
    default: return uint64_t(width) * height * unsigned(getBytesPerPixel(format));
    }
}

TextureFormat decodedPixelFormat(TextureFormat requested) {
    if (requested == TextureFormat::undefined)
        return TextureFormat::R8G8B8A8;
    // Zero bytes per pixel marks formats without single addressable pixels, such as compressed
    // ones.
    if (getBytesPerPixel(requested) == 0) {
        log::warning("MemoryTexture. can't decode into %s, using R8G8B8A8%s", textureFormatToString(requested), fileNote());
        return TextureFormat::R8G8B8A8;
    }
    return requested;
}

}  // namespace engine::image_file
