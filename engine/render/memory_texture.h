#pragma once
// The CPU-side texture: one pixel buffer owned by the texture and the
// description of the image in it. Image files are decoded into memory
// textures, and GPU textures are uploaded from them.
#include <cstddef>
#include <cstdint>

#include "engine/fs/file_handle.h"
#include "engine/render/texture.h"

namespace engine {

class MemoryTexture : public Texture {
public:
    using ByteBuffer = file::ByteBuffer;

    MemoryTexture();
    ~MemoryTexture() override;

    int getWidth() const override { return _image.width; }
    int getHeight() const override { return _image.height; }
    TextureFormat getFormat() const override { return _image.format; }

    // The flags are ignored. The rectangle (the whole image when null) is
    // clipped to the image; a rectangle outside it gives an empty view.
    ImageData lock(int flags, const Rect* rect) override;
    using Texture::lock;
    void unlock() override {}
    // Converts the source into the texture at (x, y); the part of the
    // source that falls outside the texture is left out.
    void updateRegion(int x, int y, const ImageData& source) override;

    // Sizes the buffer for width x height pixels of the format (new bytes
    // are zero, bytes already there stay) and describes a tight image in
    // it. Compressed and undefined formats get an empty buffer. A negative
    // size, or one whose rows do not fit a 32-bit pitch, is reported and
    // leaves an empty image; the result tells which happened.
    bool init(int width, int height, TextureFormat format);
    // init with the source's size and format, then the source's pixels.
    void initFromImage(const ImageData& source);
    // Decodes an image file held in memory (PNG, TGA, PVR, PKM; see
    // image_decoding.h). PVR and PKM files are adopted as they are: the
    // texture takes the bytes and hands back its own, emptied, buffer.
    // On failure the texture holds a transparent 16 x 16 R8G8B8A8 image.
    bool initFromBuffer(ByteBuffer& bytes, bool premultiplied, TextureFormat format);

    void fillZero();
    // Makes the destination this texture's size in the format and converts the pixels into it.
    void convert(MemoryTexture& destination, TextureFormat format);
    // Empties the buffer (keeping its capacity) and describes the empty image.
    void cleanup();
    void swap(MemoryTexture& other);

    // The description of the pixels. Its data pointer is not kept up to
    // date for adopted files; lock() gives the pixels.
    const ImageData& getImage() const { return _image; }
    // Where the first pixel lies in the buffer: past the header of an adopted file.
    size_t getDataOffset() const { return _dataOffset; }
    const ByteBuffer& getBuffer() const { return _buffer; }

    // For the decoders: take over a file's bytes, with pixels starting at
    // the offset and described by the image (whose data pointer stays null).
    void adopt(ByteBuffer& bytes, size_t dataOffset, const ImageData& image);

private:
    ImageData _image;
    size_t _dataOffset = 0;
    ByteBuffer _buffer;
};

}  // namespace engine
