#pragma once
// Recognising image files by their first bytes and decoding them into
// memory textures. Decoding never throws: it reports by result and a log
// line, and a failed decode leaves a transparent 16 x 16 image behind.
//
// Images may come from the network, so every header field is checked
// against the bytes that are really there before it is used.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/texture_format.h"

namespace engine {

class MemoryTexture;

enum class ImageType : int {
    unknown = 0,
    PNG = 1,
    PKM = 2,
    PVR2 = 3,
    PVR3 = 4,
    TGA = 5,
    JPEG = 6,
};

// Decodes one file into the texture: (texture, first byte, byte count,
// premultiplied alpha, requested format). True when it filled the texture.
using ImageDecodeHook = bool (*)(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                                 TextureFormat format);

// The default PNG hook: libpng. Grey, grey with alpha, RGB, RGBA and
// palette images of any bit depth, interlaced or not, become the requested
// format (R8G8B8A8 when undefined, L8, A8L8 or R8G8B8 is asked for).
bool decodePngWithLibpng(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                         TextureFormat format);
// The default JPEG hook: there is no JPEG decoder, so it always declines.
bool noJpegDecoder(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                   TextureFormat format);

// Hooks are set, if at all, before decoding starts. A null hook puts the default back.
void setPngDecodeHook(ImageDecodeHook hook);
void setJpegDecodeHook(ImageDecodeHook hook);
bool callPngDecodeHook(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                       TextureFormat format);
bool callJpegDecodeHook(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                        TextureFormat format);

// The largest side of a picture that a terminal draws: the largest texture
// the GPUs it runs on take. A publication refuses larger pictures; a
// machine whose GPU takes less (largestTextureSide) refuses them at load.
constexpr int kLargestPictureSide = 16384;

// The largest width and height of a texture, as the GL driver reports it
// while one exists; 0 when there is no driver to ask. PNG decoding refuses
// larger images before it sets memory aside for them, since no upload could
// take them. The driver sets it on the main thread; decoders on any thread read it.
void setLargestTextureSide(int pixels);
int largestTextureSide();

// The file type from its first bytes; bytes too few for a test do not match it.
ImageType detectImageType(const void* data, size_t size);

// Names a file in every decoder line on this thread while it lives
// (" (file 'name')"), for the reads of a header before the decode, which
// names its texture's file itself; an empty name adds nothing. Scopes nest.
class DecodingFileScope {
public:
    explicit DecodingFileScope(const std::string& name);
    ~DecodingFileScope();
    DecodingFileScope(const DecodingFileScope&) = delete;
    DecodingFileScope& operator=(const DecodingFileScope&) = delete;

private:
    std::string _outer;
};

// Type, width and height from the header alone. False, after the error
// "unknown file format to read size", for JPEG, unknown files and headers
// shorter than the size fields.
bool readImageSize(const void* data, size_t size, ImageType& type, int& width, int& height);

}  // namespace engine
