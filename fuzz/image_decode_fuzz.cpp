// Decodes arbitrary bytes as an image file. The first input byte picks the
// premultiply flag and the requested format; the rest is the file. Every
// outcome must leave a texture whose description stays inside its buffer,
// and every decoded pixel must be readable and convertible.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <vector>

#include "engine/render/image_decoding.h"
#include "engine/render/memory_texture.h"
#include "engine/render/pixel_conversion.h"

namespace {

// The engine log writes to std::cout; decoding bad files logs a lot.
const bool quietLog = [] {
    std::cout.setstate(std::ios::badbit);
    return true;
}();

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Reads every pixel byte the texture's lock claims, so that a description
// reaching past the buffer shows up as a sanitizer error. Blocks of
// compressed or unknown formats are only measured: pitch times height must
// stay inside the buffer.
unsigned touchPixels(engine::MemoryTexture& texture) {
    const engine::ImageData view = texture.lock();
    if (view.data == nullptr)
        return 0;
    const uint8_t* begin = texture.getBuffer().data();
    const uint8_t* end = begin + texture.getBuffer().size();
    check(view.data >= begin && view.data <= end);
    if (view.bytesPerPixel == 0) {
        check(view.pitch >= 0 && uint64_t(view.pitch) * uint64_t(view.height) <= uint64_t(end - view.data));
        return 0;
    }
    const size_t rowBytes = size_t(view.width) * size_t(view.bytesPerPixel);
    unsigned sum = 0;
    for (int y = 0; y < view.height; ++y) {
        const uint8_t* row = view.data + ptrdiff_t(y) * view.pitch;
        check(row >= begin && row + rowBytes <= end);
        for (size_t i = 0; i < rowBytes; ++i)
            sum += row[i];
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool premultiplied = data[0] & 1;
    const auto format = static_cast<engine::TextureFormat>((data[0] >> 1) % 19);
    std::vector<uint8_t> file(data + 1, data + size);
    const std::vector<uint8_t> original = file;

    engine::ImageType type = engine::ImageType::unknown;
    int width = 0, height = 0;
    const bool sized = engine::readImageSize(file.data(), file.size(), type, width, height);
    check(type == engine::detectImageType(file.data(), file.size()));

    engine::intrusive_ptr<engine::MemoryTexture> texture(new engine::MemoryTexture());
    const bool decoded = texture->initFromBuffer(file, premultiplied, format);
    if (!decoded) {
        check(texture->getWidth() == 16 && texture->getHeight() == 16);
        check(file == original);
    } else if (sized && type != engine::ImageType::PNG) {
        check(texture->getWidth() == width && texture->getHeight() == height);
    }
    volatile unsigned sum = touchPixels(*texture);
    (void)sum;

    // Adopted files of unknown or compressed formats have no pixels to
    // convert (and a size no data vouches for).
    if (engine::getBytesPerPixel(texture->getFormat()) != 0) {
        engine::MemoryTexture converted;
        texture->convert(converted, engine::TextureFormat::R8G8B8A8);
        touchPixels(converted);
    }
    return 0;
}
