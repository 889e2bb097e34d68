// The default PNG decoder, on libpng.
//
// libpng reports errors by long-jumping back to a recovery point. A long
// jump skips destructors, so the functions that set the recovery point, and
// everything libpng may jump out of, hold only plain data: buffers and the
// texture are prepared by their callers, whose frames the jump never crosses.
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/image_decoding.h"
#include "engine/render/image_file_decoders.h"
#include "engine/render/memory_texture.h"
#include "engine/render/pixel_conversion.h"

namespace engine {

namespace {

// The most a deflate stream expands: one byte of input never yields more
// than 1032 bytes of output. An image that needs more data than its image
// data chunks could inflate to is refused before any pixel memory is set
// aside; chunks of other kinds, however long, add nothing to that.
constexpr uint64_t kMaxInflateRatio = 1032;


constexpr size_t kSignatureSize = 8;

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// The image as libpng delivers it after the transforms below.
struct PngLayout {
    png_uint_32 width;
    png_uint_32 height;
    int colorType;
    size_t rowBytes;
    bool interlaced;
    // Bytes the image data chunks must inflate to: the file's own filtered
    // rows, at the stored bit depth, pass by pass when interlaced.
    uint64_t filteredBytes;
};

// libpng's errors and warnings go to the engine log, where the failed image
// is reported. An error then goes back to the recovery point: plain data
// only here, this long-jumps.
[[noreturn]] void reportPngError(png_structp png, png_const_charp message) {
    log::errorFormatted("png error: %s%s", message ? message : "", image_file::fileNote());
    png_longjmp(png, 1);
}

void reportPngWarning(png_structp, png_const_charp message) {
    log::warning("png: %s%s", message ? message : "", image_file::fileNote());
}

void readFromSource(png_structp png, png_bytep destination, size_t length) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position) {
        log::errorFormatted("png error%s", image_file::fileNote());
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(destination, source->data + source->position, length);
    source->position += length;
}

int storedChannels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey and palette indices
    }
}

// Every row starts with its filter byte; an empty interlace pass has no rows.
uint64_t filteredRowsBytes(uint64_t columns, uint64_t rows, unsigned bitsPerPixel) {
    if (columns == 0 || rows == 0)
        return 0;
    return rows * (1 + (columns * bitsPerPixel + 7) / 8);
}

uint64_t filteredBytes(png_uint_32 width, png_uint_32 height, unsigned bitsPerPixel, int interlace) {
    if (interlace != PNG_INTERLACE_ADAM7)
        return filteredRowsBytes(width, height, bitsPerPixel);
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass)
        total += filteredRowsBytes(PNG_PASS_COLS(uint64_t(width), pass), PNG_PASS_ROWS(uint64_t(height), pass),
                                   bitsPerPixel);
    return total;
}

// The bytes of all image data (IDAT) chunks that are really in the file; a
// chunk cut short by the end of the file counts with what is there.
uint64_t imageDataBytes(const uint8_t* data, size_t size) {
    uint64_t total = 0;
    size_t at = kSignatureSize;
    while (at <= size && size - at >= 8) {
        const uint64_t length = image_file::readBE32(data + at);
        const bool imageData = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        at += 8;
        const uint64_t present = std::min<uint64_t>(length, size - at);
        if (imageData)
            total += present;
        if (present < length || std::memcmp(data + at - 4, "IEND", 4) == 0)
            break;
        at += size_t(present);
        at += std::min<size_t>(4, size - at);  // the chunk's checksum
    }
    return total;
}

// May long-jump out; plain data only.
void readLayout(png_structp png, png_infop info, PngLayout* layout) {
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    layout->filteredBytes = filteredBytes(width, height, unsigned(storedChannels(colorType) * bitDepth), interlace);

    // 16-bit channels to 8, sub-byte pixels unpacked, low-depth grey
    // expanded, transparency chunks turned into an alpha channel. Palette
    // images come as one index a byte and are expanded after the read
    // (expandPalette), where an index beyond the palette is seen and said;
    // libpng's own check of that would stop or stay silent depending on the
    // bit depth.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_check_for_invalid_index(png, 0);
    else
        png_set_expand(png);
    // Grey with alpha (also grey whose transparency chunk became alpha)
    // has no format of its own here that keeps both bytes: it goes through
    // RGBA, which keeps the alpha.
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
        (colorType == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS)))
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->colorType = png_get_color_type(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
    layout->interlaced = interlace == PNG_INTERLACE_ADAM7;
}

bool readLayoutGuarded(png_structp png, png_infop info, PngLayout* layout) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    readLayout(png, info, layout);
    return true;
}

// One decoded row on its way into the texture: converted from `row` into
// row `y` of the destination.
struct RowSink {
    void (*take)(RowSink& sink, int y);
    png_bytep row;
};

// The rows one at a time into one row's buffer, each handed to the sink
// before the next is read: a non-interlaced picture needs no buffer of the
// whole image beside its texture. May long-jump out of png_read_row, never
// out of the sink.
bool readRowByRowGuarded(png_structp png, int height, RowSink* sink) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int y = 0; y < height; ++y) {
        png_read_row(png, sink->row, nullptr);
        sink->take(*sink, y);
    }
    png_read_end(png, nullptr);
    return true;
}

bool readRowsGuarded(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

TextureFormat sourceFormat(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE: return TextureFormat::R8G8B8A8;  // once expanded
    case PNG_COLOR_TYPE_GRAY: return TextureFormat::L8;
    case PNG_COLOR_TYPE_RGB: return TextureFormat::R8G8B8;
    case PNG_COLOR_TYPE_RGB_ALPHA: return TextureFormat::R8G8B8A8;
    default: return TextureFormat::undefined;
    }
}

// Formats that only hold part of a PNG's colours are widened to RGBA.
TextureFormat destinationFormat(TextureFormat requested) {
    switch (requested) {
    case TextureFormat::L8:
    case TextureFormat::A8L8:
    case TextureFormat::R8G8B8: return TextureFormat::R8G8B8A8;
    default: return image_file::decodedPixelFormat(requested);
    }
}

// The palette's colours with their alpha, 256 entries whatever its size;
// returns how many colours it has.
int paletteTable(png_structp png, png_infop info, uint8_t table[256][4]) {
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &palette, &colours);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_get_tRNS(png, info, &alpha, &alphas, nullptr);
    for (int i = 0; i < 256; ++i) {
        table[i][0] = table[i][1] = table[i][2] = 0;
        if (i < colours && palette) {
            table[i][0] = palette[i].red;
            table[i][1] = palette[i].green;
            table[i][2] = palette[i].blue;
        }
        table[i][3] = i < alphas && alpha ? alpha[i] : 255;
    }
    return colours;
}

// One row of indices to RGBA; returns how many were beyond the palette.
uint64_t expandRow(const uint8_t table[256][4], int colours, const uint8_t* row, int width, uint8_t* rgba) {
    uint64_t beyond = 0;
    for (int x = 0; x < width; ++x) {
        beyond += row[x] >= colours;
        std::memcpy(rgba, table[row[x]], 4);
        rgba += 4;
    }
    return beyond;
}

// Palette indices (one a byte, rows `pitch` apart) to tight RGBA rows, with
// the transparency chunk's alpha for the first entries and opaque for the
// rest. An index beyond the palette is drawn opaque black, and said.
void expandPalette(png_structp png, png_infop info, const uint8_t* indices, size_t pitch, int width, int height,
                   uint8_t* rgba) {
    uint8_t table[256][4];
    const int colours = paletteTable(png, info, table);
    uint64_t beyond = 0;
    for (int y = 0; y < height; ++y)
        beyond += expandRow(table, colours, indices + size_t(y) * pitch, width, rgba + size_t(y) * size_t(width) * 4);
    if (beyond)
        log::warning("png: %llu pixels have a palette index beyond the palette of %d colours and are drawn black%s",
                     static_cast<unsigned long long>(beyond), colours, image_file::fileNote());
}

class PngReadStruct {
public:
    PngReadStruct() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, reportPngError, reportPngWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

bool decodePng(MemoryTexture& texture, const uint8_t* data, size_t size, bool premultiplied, TextureFormat format) {
    PngReadStruct reader;
    if (!reader.info) {
        log::errorFormatted("png error: libpng could not start%s", image_file::fileNote());
        return false;
    }
    PngSource source{data, size, 0};
    png_set_read_fn(reader.png, &source, readFromSource);

    PngLayout layout{};
    if (!readLayoutGuarded(reader.png, reader.info, &layout))
        return false;
    const bool palette = layout.colorType == PNG_COLOR_TYPE_PALETTE;
    const TextureFormat decoded = sourceFormat(layout.colorType);
    // Bytes of one pixel as libpng hands it over: an index, for a palette.
    const int storedSize = palette ? 1 : getBytesPerPixel(decoded);
    if (storedSize == 0 || layout.width == 0 || layout.height == 0 || layout.width > INT_MAX / 4 ||
        layout.height > INT_MAX || layout.rowBytes < size_t(layout.width) * size_t(storedSize) ||
        layout.rowBytes > INT_MAX) {
        log::errorFormatted("png error: unusable layout of %u x %u pixels%s", layout.width, layout.height,
                            image_file::fileNote());
        return false;
    }
    if (!image_file::withinLargestTexture("png", layout.width, layout.height))
        return false;
    const uint64_t imageData = imageDataBytes(data, size);
    if (layout.filteredBytes > imageData * kMaxInflateRatio) {
        log::errorFormatted("png error: %u x %u pixels cannot come from %llu bytes of image data%s", layout.width,
                            layout.height, static_cast<unsigned long long>(imageData), image_file::fileNote());
        return false;
    }

    const int width = int(layout.width);
    const int height = int(layout.height);
    const TextureFormat target = destinationFormat(format);
    // Rows land straight in the texture when no conversion is needed;
    // otherwise they are decoded into a buffer of their own first.
    const uint64_t texturePitch = uint64_t(width) * unsigned(getBytesPerPixel(target));
    const bool direct = !palette && decoded == target && !premultiplied && texturePitch == layout.rowBytes;
    // What a decode sets aside is bounded by the sides, checked above
    // against the largest texture: a small file whose data inflates as far
    // as deflate allows cannot ask for more than the largest picture the
    // GPU holds needs.
    if (!texture.init(width, height, target))
        return false;
    ImageData destination = texture.lock();
    if (!direct && !layout.interlaced) {
        // Row by row: the peak of a decode is its texture and one row.
        struct Rows : RowSink {
            png_structp png;
            png_infop info;
            int width;
            TextureFormat decoded;
            bool palette;
            bool premultiplied;
            uint64_t beyond;  // palette indices beyond the palette
            int colours;
            uint8_t table[256][4];
            uint8_t* expanded;
            const ImageData* destination;
        };
        std::vector<uint8_t> row(layout.rowBytes);
        std::vector<uint8_t> expanded(palette ? size_t(width) * 4 : 0);
        Rows rows{};
        rows.row = row.data();
        rows.png = reader.png;
        rows.info = reader.info;
        rows.width = width;
        rows.decoded = decoded;
        rows.palette = palette;
        rows.premultiplied = premultiplied;
        rows.expanded = expanded.data();
        rows.destination = &destination;
        if (palette)
            rows.colours = paletteTable(reader.png, reader.info, rows.table);
        rows.take = [](RowSink& sink, int y) {
            Rows& r = static_cast<Rows&>(sink);
            uint8_t* pixels = r.row;
            if (r.palette) {
                r.beyond += expandRow(r.table, r.colours, r.row, r.width, r.expanded);
                pixels = r.expanded;
            }
            const int pitch = r.width * getBytesPerPixel(r.decoded);
            const ImageData source(r.width, 1, pitch, r.decoded, pixels);
            const ImageData target = r.destination->getRect(Rect(0, y, r.width, 1));
            if (r.premultiplied)
                convertImagePremultiplied(source, target);
            else
                convertImage(source, target);
        };
        const bool read = readRowByRowGuarded(reader.png, height, &rows);
        if (rows.beyond)
            log::warning("png: %llu pixels have a palette index beyond the palette of %d colours and are drawn "
                         "black%s",
                         static_cast<unsigned long long>(rows.beyond), rows.colours, image_file::fileNote());
        texture.unlock();
        return read;
    }
    std::vector<uint8_t> decodedPixels;
    if (!direct)
        decodedPixels.resize(layout.rowBytes * size_t(height));
    uint8_t* pixels = direct ? destination.data : decodedPixels.data();
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels + y * layout.rowBytes;

    if (!readRowsGuarded(reader.png, rows.data()))
        return false;
    if (!direct) {
        std::vector<uint8_t> expanded;
        int decodedPitch = int(layout.rowBytes);
        if (palette) {
            expanded.resize(size_t(width) * 4 * size_t(height));
            decodedPitch = width * 4;
            expandPalette(reader.png, reader.info, pixels, layout.rowBytes, width, height, expanded.data());
            pixels = expanded.data();
        }
        const ImageData decodedImage(width, height, decodedPitch, decoded, pixels);
        if (premultiplied)
            convertImagePremultiplied(decodedImage, destination);
        else
            convertImage(decodedImage, destination);
    }
    texture.unlock();
    return true;
}

}  // namespace

bool decodePngWithLibpng(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                         TextureFormat format) {
    if (data == nullptr || size <= 0)
        return false;
    try {
        return decodePng(texture, data, size_t(size), premultiplied, format);
    } catch (const std::bad_alloc&) {
        log::errorFormatted("png error: out of memory%s", image_file::fileNote());
        return false;
    }
}

}  // namespace engine
