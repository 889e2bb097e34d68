/*
 * Turns the bytes of PVR version 2 and version 3 files into texture contents without decoding
 * pixels. Both paths read the header, map its format code to a TextureFormat, check the size
 * against the data and then let the texture adopt the buffer. They differ in the header's layout
 * and in where the pixels lie at that point. A refused file is logged and its buffer left
 * unchanged.
 */
#include <climits>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/image_file_decoders.h"
#include "engine/render/memory_texture.h"

namespace engine::image_file {

namespace {

constexpr size_t kHeaderSize = 52;

// The alpha mask matters only for the two PVRTC types, where nonzero picks the variant with alpha.
TextureFormat pvr2Format(uint8_t pixelType, uint32_t alphaMask) {
    switch (pixelType) {
    case 0x10: return TextureFormat::R4G4B4A4;
    case 0x11: return TextureFormat::R5G5B5A1;
    case 0x12: return TextureFormat::R8G8B8A8;
    case 0x13: return TextureFormat::R5G6B5;
    case 0x15: return TextureFormat::R8G8B8;
    case 0x18: return alphaMask ? TextureFormat::PVRTC_2RGBA : TextureFormat::PVRTC_2RGB;
    case 0x19: return alphaMask ? TextureFormat::PVRTC_4RGBA : TextureFormat::PVRTC_4RGB;
    default: log::errorFormatted("unknown pvr2 flag format%s", fileNote()); return TextureFormat::undefined;
    }
}

// The 64-bit format code comes in two halves. With the high half zero, the low one is a number
// that indexes the table; otherwise the low half holds channel names and the high half their bit
// counts.
TextureFormat pvr3Format(uint32_t low, uint32_t high) {
    // 6 is the last index of the table below, so the limit and the table must change together.
    if (high == 0 && low <= 6) {
        static constexpr TextureFormat kCompressed[] = {
            TextureFormat::PVRTC_2RGB, TextureFormat::PVRTC_2RGBA, TextureFormat::PVRTC_4RGB,
            TextureFormat::PVRTC_4RGBA, TextureFormat::PVRTCII_2, TextureFormat::PVRTCII_4,
            TextureFormat::ETC1,
        };
        return kCompressed[low];
    }
    // Channel names r, g, b with bit counts 5, 6, 5.
    if (low == 0x00626772 && high == 0x00050605)
        return TextureFormat::R5G6B5;
    log::messageFormattedLine("unknown format %x  %x%s", low, high, fileNote());
    return TextureFormat::undefined;
}

// The pixel data must hold the top image; an unknown format cannot be
// measured and is left to the upload to refuse.
bool checkSize(const char* kind, TextureFormat format, uint32_t width, uint32_t height, size_t dataSize) {
    // The upper limits keep the later casts to int from overflowing, and refusing height 0
    // protects the division in adoptedImage().
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX ||
        dataSize < levelDataSize(format, width, height)) {
        log::errorFormatted("%s %u x %u pixels do not fit in %zu bytes of data%s", kind, width, height, dataSize,
                            fileNote());
        return false;
    }
    return withinLargestTexture(kind, width, height);
}

// Uploads take the adopted pixels as they are, so no pixel size is recorded.
ImageData adoptedImage(uint32_t width, uint32_t height, size_t dataSize, TextureFormat format) {
    // Bytes per row are all the data divided by the height, so 131072 bytes at height 256 give
    // 512. Any further levels in the data are counted in. The height must have passed checkSize().
    ImageData image(int(width), int(height), int(dataSize / height), format, nullptr);
    image.bytesPerPixel = 0;
    return image;
}

}  // namespace

bool adoptPvr2(MemoryTexture& texture, file::ByteBuffer& bytes) {
    if (bytes.size() < kHeaderSize) {
        log::errorFormatted("pvr2 header too short: %zu bytes%s", bytes.size(), fileNote());
        return false;
    }
    const uint8_t* header = bytes.data();
    // The height comes before the width in the header, here and in version 3.
    const uint32_t height = readLE32(header + 4);
    const uint32_t width = readLE32(header + 8);
    const TextureFormat format = pvr2Format(header[16], readLE32(header + 40));
    const size_t dataSize = bytes.size() - kHeaderSize;
    if (!checkSize("pvr2", format, width, height, dataSize))
        return false;
    // The pixels stay where they are; the offset makes the texture skip the header.
    texture.adopt(bytes, kHeaderSize, adoptedImage(width, height, dataSize, format));
    return true;
}

bool adoptPvr3(MemoryTexture& texture, file::ByteBuffer& bytes) {
    if (bytes.size() < kHeaderSize) {
        log::errorFormatted("pvr3 header too short: %zu bytes%s", bytes.size(), fileNote());
        return false;
    }
    const uint8_t* header = bytes.data();
    const uint32_t height = readLE32(header + 24);
    const uint32_t width = readLE32(header + 28);
    const uint32_t metadataSize = readLE32(header + 48);
    // The size check above keeps this subtraction from wrapping. A file of 1000 bytes can have at
    // most 948 bytes of metadata.
    if (metadataSize > bytes.size() - kHeaderSize) {
        log::errorFormatted("pvr3 metadata of %u bytes reaches past the end of %zu bytes%s", metadataSize,
                            bytes.size(), fileNote());
        return false;
    }
    const size_t dataStart = kHeaderSize + metadataSize;
    const size_t dataSize = bytes.size() - dataStart;
    const TextureFormat format = pvr3Format(readLE32(header + 8), readLE32(header + 12));
    if (!checkSize("pvr3", format, width, height, dataSize))
        return false;
    // Moves the pixels to the front over header and metadata, so the header fields must be read
    // before this. The two ranges may overlap, which rules out memcpy.
    std::memmove(bytes.data(), bytes.data() + dataStart, dataSize);
    bytes.resize(dataSize);
    texture.adopt(bytes, 0, adoptedImage(width, height, dataSize, format));
    return true;
}

}  // namespace engine::image_file
