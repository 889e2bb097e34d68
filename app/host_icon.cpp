// The window icon: an 8-bit RGB or RGBA "icon.png" decoded straight into an
// SDL surface. libpng reports errors by longjmp, so nothing with a destructor
// may live between setjmp and the end of the decode.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "app/host_startup.h"

namespace host {
namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->offset) {
        png_error(png, "pngReaderCallback failed");
        return;
    }
    std::memcpy(out, reader->data + reader->offset, count);
    reader->offset += count;
}

// Errors and warnings stay quiet: a bad icon leaves the window without one.
void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

}  // namespace

SDL_Surface* decodeIconPng(const void* bytes, size_t size) {
    if (!bytes || size == 0)
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &onPngError, &onPngWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    MemoryReader reader{static_cast<const uint8_t*>(bytes), size, 0};
    // Volatile: changed after setjmp and read after a longjmp back to it.
    SDL_Surface* volatile surface = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        if (surface)
            SDL_FreeSurface(surface);
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, &reader, &readFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_set_packing(png);
    png_read_update_info(png, info);

    Uint32 format = 0;
    if (depth == 8 && colorType == PNG_COLOR_TYPE_RGBA)
        format = SDL_PIXELFORMAT_ABGR8888;
    else if (depth == 8 && colorType == PNG_COLOR_TYPE_RGB)
        format = SDL_PIXELFORMAT_RGB24;
    // An icon has no business being huge; this also keeps the row table small.
    if (format == 0 || width == 0 || height == 0 || width > 4096 || height > 4096) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    surface = SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), format == SDL_PIXELFORMAT_RGB24 ? 24 : 32,
                                             format);
    if (!surface) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    rows = new png_bytep[height];
    for (png_uint_32 i = 0; i < height; ++i)
        rows[i] = static_cast<png_bytep>(surface->pixels) + size_t(i) * size_t(surface->pitch);
    png_read_image(png, rows);
    delete[] rows;
    rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return surface;
}

}  // namespace host
