/*
 * Checks a 16-byte PKM header and passes the ETC1 blocks behind it to the texture still
 * compressed.
 */
#include "engine/core/log.h"
#include "engine/render/image_file_decoders.h"
#include "engine/render/memory_texture.h"

namespace engine::image_file {

namespace {

constexpr size_t kHeaderSize = 16;

}  // namespace

bool adoptPkm(MemoryTexture& texture, file::ByteBuffer& bytes) {
    // Must precede the header reads and the subtraction below, which would wrap.
    if (bytes.size() < kHeaderSize) {
        log::errorFormatted("pkm header too short: %zu bytes%s", bytes.size(), fileNote());
        return false;
    }
    // The block-padded size: the blocks cover it exactly.
    const uint32_t width = readBE16(bytes.data() + 8);
    const uint32_t height = readBE16(bytes.data() + 10);
    const size_t dataSize = bytes.size() - kHeaderSize;
    // The zero tests also protect the later division by height.
    if (width == 0 || height == 0 || dataSize < levelDataSize(TextureFormat::ETC1, width, height)) {
        log::errorFormatted("pkm %u x %u pixels do not fit in %zu bytes%s", width, height, bytes.size(), fileNote());
        return false;
    }
    if (!withinLargestTexture("pkm", width, height))
        return false;
    // The pitch is bytes per pixel row: 2048 bytes for 64 x 64 give 32.
    ImageData image(int(width), int(height), int(dataSize / height), TextureFormat::ETC1, nullptr);
    texture.adopt(bytes, kHeaderSize, image);
    return true;
}

}  // namespace engine::image_file
