/*
 * Turns a pair of runtime format values into one compiled loop that walks both views row by row,
 * reading each pixel into a common Channels value and writing it out again. Equal formats bypass
 * that in convertImage and take the byte copy, which also serves the plain and flipped copies. The
 * loops themselves check nothing, so the public functions test the views before a loop starts. No
 * state is kept between calls.
 */
#include "engine/render/pixel_conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/render/pixel_channels.h"

namespace engine {

namespace {

using pixel::Channels;
using pixel::Format;

// Pitch only has to be non-zero: a negative one passes, and the loops then step backwards through
// memory from data.
bool isUsable(const ImageData& view) {
    return view.data != nullptr && view.pitch != 0 && view.bytesPerPixel != 0 && view.width > 0 &&
           view.height > 0;
}

// The equal sizes let the loops take their bounds from the source alone.
bool isUsablePair(const ImageData& source, const ImageData& destination) {
    return source.width == destination.width && source.height == destination.height && isUsable(source) &&
           isUsable(destination);
}

// A view whose pixels are narrower than its format's would make the
// reader or writer step over the end of each row.
bool holdsWholePixels(const ImageData& view) {
    // A size of 0 marks a format without whole-byte pixels and is refused. Wider pixels pass:
    // R8G8B8 stored 4 bytes apart is accepted, since 4 >= 3.
    const int size = getBytesPerPixel(view.format);
    return size != 0 && view.bytesPerPixel >= size;
}

template <TextureFormat S, TextureFormat D, bool Premultiply>
void convertPixels(const ImageData& source, const ImageData& destination) {
    const uint8_t* sourceRow = source.data;
    uint8_t* destinationRow = destination.data;
    // The steps come from the views, not from the formats, so pixels stored wider than their
    // format still line up.
    const ptrdiff_t sourceStep = source.bytesPerPixel;
    const ptrdiff_t destinationStep = destination.bytesPerPixel;
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* s = sourceRow;
        uint8_t* d = destinationRow;
        for (int x = 0; x < source.width; ++x) {
            Channels c = Format<S>::read(s);
            // Decided at compile time, so the plain conversion carries no test per pixel.
            if constexpr (Premultiply)
                c = pixel::premultiply<D>(c);
            Format<D>::write(d, c);
            s += sourceStep;
            d += destinationStep;
        }
        sourceRow += source.pitch;
        destinationRow += destination.pitch;
    }
}

using ConvertFunction = void (*)(const ImageData&, const ImageData&);

// The source format is already fixed here; the switch fixes the destination. The null result for
// other formats makes convertEachPixel do nothing.
template <TextureFormat S, bool Premultiply>
ConvertFunction pickWriter(TextureFormat destination) {
    switch (destination) {
    case TextureFormat::A8: return convertPixels<S, TextureFormat::A8, Premultiply>;
    case TextureFormat::L8: return convertPixels<S, TextureFormat::L8, Premultiply>;
    case TextureFormat::A8L8: return convertPixels<S, TextureFormat::A8L8, Premultiply>;
    case TextureFormat::R8G8B8A8: return convertPixels<S, TextureFormat::R8G8B8A8, Premultiply>;
    case TextureFormat::B8G8R8A8: return convertPixels<S, TextureFormat::B8G8R8A8, Premultiply>;
    case TextureFormat::R8G8B8: return convertPixels<S, TextureFormat::R8G8B8, Premultiply>;
    case TextureFormat::R5G5B5A1: return convertPixels<S, TextureFormat::R5G5B5A1, Premultiply>;
    case TextureFormat::R4G4B4A4: return convertPixels<S, TextureFormat::R4G4B4A4, Premultiply>;
    case TextureFormat::R5G6B5: return convertPixels<S, TextureFormat::R5G6B5, Premultiply>;
    case TextureFormat::B5G6R5: return convertPixels<S, TextureFormat::B5G6R5, Premultiply>;
    default: return nullptr;
    }
}

// First half of the dispatch: the runtime source format becomes a template argument, then
// pickWriter does the same for the destination. Nine readers times ten writers give 90 loops for
// each value of Premultiply.
template <bool Premultiply>
ConvertFunction pickConversion(TextureFormat source, TextureFormat destination) {
    switch (source) {
    case TextureFormat::A8: return pickWriter<TextureFormat::A8, Premultiply>(destination);
    // A8L8 reads as its luminance byte, exactly as L8.
    case TextureFormat::L8:
    // Sharing the L8 reader works because convertPixels advances by the view's own bytesPerPixel,
    // so the second byte of each A8L8 pixel is stepped over.
    case TextureFormat::A8L8: return pickWriter<TextureFormat::L8, Premultiply>(destination);
    case TextureFormat::R8G8B8A8: return pickWriter<TextureFormat::R8G8B8A8, Premultiply>(destination);
    case TextureFormat::B8G8R8A8: return pickWriter<TextureFormat::B8G8R8A8, Premultiply>(destination);
    case TextureFormat::R8G8B8: return pickWriter<TextureFormat::R8G8B8, Premultiply>(destination);
    case TextureFormat::R5G5B5A1: return pickWriter<TextureFormat::R5G5B5A1, Premultiply>(destination);
    case TextureFormat::R4G4B4A4: return pickWriter<TextureFormat::R4G4B4A4, Premultiply>(destination);
    case TextureFormat::R5G6B5: return pickWriter<TextureFormat::R5G6B5, Premultiply>(destination);
    case TextureFormat::B5G6R5: return pickWriter<TextureFormat::B5G6R5, Premultiply>(destination);
    default: return nullptr;
    }
}

template <bool Premultiply>
void convertEachPixel(const ImageData& source, const ImageData& destination) {
    if (!isUsablePair(source, destination) || !holdsWholePixels(source) || !holdsWholePixels(destination))
        return;
    if (ConvertFunction convert = pickConversion<Premultiply>(source.format, destination.format))
        convert(source, destination);
}

// Rows are moved with memmove: a texture may be updated from a view of itself.
void copyRows(const ImageData& source, const ImageData& destination, bool flipped) {
    if (!isUsablePair(source, destination))
        return;
    // At 100 pixels with 4 bytes each in the source and 3 in the destination, 300 bytes of each
    // row are copied; the pixels are not repacked.
    const size_t rowLength =
        size_t(source.width) * size_t(std::min(source.bytesPerPixel, destination.bytesPerPixel));
    const size_t height = size_t(source.height);
    // Rows without padding and with equal pitch form one block, such as 100 pixels of 4 bytes at
    // pitch 400. The sign is tested before the cast, which would turn a negative pitch into a huge
    // size.
    if (!flipped && source.pitch > 0 && size_t(source.pitch) == rowLength && destination.pitch == source.pitch) {
        std::memmove(destination.data, source.data, rowLength * height);
        return;
    }
    const uint8_t* s = source.data;
    uint8_t* d = destination.data;
    ptrdiff_t destinationStep = destination.pitch;
    if (flipped) {
        // Starts on the last row and walks back: with 4 rows at pitch 400, d begins at offset 1200
        // and moves by -400. The cast makes the product ptrdiff_t wide.
        d += ptrdiff_t(source.height - 1) * destination.pitch;
        destinationStep = -destinationStep;
    }
    for (size_t y = 0; y < height; ++y) {
        std::memmove(d, s, rowLength);
        s += source.pitch;
        d += destinationStep;
    }
}

// Relies on fillImage having checked the view.
template <TextureFormat D>
void fillPixels(const ImageData& destination, Channels c) {
    uint8_t* row = destination.data;
    for (int y = 0; y < destination.height; ++y) {
        uint8_t* d = row;
        for (int x = 0; x < destination.width; ++x) {
            Format<D>::write(d, c);
            d += destination.bytesPerPixel;
        }
        row += destination.pitch;
    }
}

}  // namespace

void convertImage(const ImageData& source, const ImageData& destination) {
    // Equal formats keep their exact bytes, with no round trip through Channels.
    if (source.format == destination.format)
        copyRows(source, destination, false);
    else
        convertEachPixel<false>(source, destination);
}

void convertImagePremultiplied(const ImageData& source, const ImageData& destination) {
    convertEachPixel<true>(source, destination);
}

void copyImage(const ImageData& source, const ImageData& destination) { copyRows(source, destination, false); }

void copyImageFlipped(const ImageData& source, const ImageData& destination) {
    copyRows(source, destination, true);
}

void fillImage(const ImageData& destination, const Color& color) {
    // There is no source to compare with, so the destination is checked alone.
    if (!isUsable(destination) || !holdsWholePixels(destination))
        return;
    const Channels c{color.r(), color.g(), color.b(), color.a()};
    // Lists the same formats as pickWriter. A new writable format needs a case in both, or fills
    // of it silently do nothing.
    switch (destination.format) {
    case TextureFormat::A8: fillPixels<TextureFormat::A8>(destination, c); break;
    case TextureFormat::L8: fillPixels<TextureFormat::L8>(destination, c); break;
    case TextureFormat::A8L8: fillPixels<TextureFormat::A8L8>(destination, c); break;
    case TextureFormat::R8G8B8A8: fillPixels<TextureFormat::R8G8B8A8>(destination, c); break;
    case TextureFormat::B8G8R8A8: fillPixels<TextureFormat::B8G8R8A8>(destination, c); break;
    case TextureFormat::R8G8B8: fillPixels<TextureFormat::R8G8B8>(destination, c); break;
    case TextureFormat::R5G5B5A1: fillPixels<TextureFormat::R5G5B5A1>(destination, c); break;
    case TextureFormat::R4G4B4A4: fillPixels<TextureFormat::R4G4B4A4>(destination, c); break;
    case TextureFormat::R5G6B5: fillPixels<TextureFormat::R5G6B5>(destination, c); break;
    case TextureFormat::B5G6R5: fillPixels<TextureFormat::B5G6R5>(destination, c); break;
    default: break;
    }
}

}  // namespace engine
