#pragma once
// The readers of the individual image file types, used by
// MemoryTexture::initFromBuffer. Each one checks its header against the
// bytes it is given and returns false, leaving the bytes alone, when the
// file cannot be what the header says.
#include <cstddef>
#include <cstdint>

#include "engine/fs/file_handle.h"
#include "engine/render/texture_format.h"

namespace engine {

class MemoryTexture;

namespace image_file {

// What every line of a decode adds to say which file it is about:
// " (file 'name')" while initFromBuffer decodes into a texture named after
// its file on this thread, else "".
const char* fileNote();

// False, after the line "<kind> error: W x H pixels exceed the largest
// texture of L x L pixels", when a side is over largestTextureSide() (or
// kLargestPictureSide while no driver says): no upload could take the
// image, so it is refused before memory is set aside. This is the one
// bound of a decode's size.
bool withinLargestTexture(const char* kind, uint64_t width, uint64_t height);

// Header fields: multi-byte values at an offset the caller has checked.
inline uint32_t readLE16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t readBE16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }
inline uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t readBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Bytes of the top (level 0) image of width x height pixels in the format,
// as the GPU reads them; 0 when the format's size is not known. PVRTC
// images are stored at least two blocks wide and high.
uint64_t levelDataSize(TextureFormat format, uint32_t width, uint32_t height);

// The format a decoded PNG or TGA is written in: the request, or
// R8G8B8A8 when the request is undefined or names a format without
// uncompressed pixels.
TextureFormat decodedPixelFormat(TextureFormat requested);

// 32-bit uncompressed true-colour TGA, both row orders; the bytes are not taken.
bool decodeTga(MemoryTexture& texture, const uint8_t* data, size_t size, bool premultiplied,
               TextureFormat format);

// ETC1 blocks behind a 16-byte header. The texture takes the bytes.
bool adoptPkm(MemoryTexture& texture, file::ByteBuffer& bytes);
// PVR version 2: the header stays in front of the pixels. The texture takes the bytes.
bool adoptPvr2(MemoryTexture& texture, file::ByteBuffer& bytes);
// PVR version 3: header and metadata are cut away. The texture takes the bytes.
bool adoptPvr3(MemoryTexture& texture, file::ByteBuffer& bytes);

}  // namespace image_file
}  // namespace engine
