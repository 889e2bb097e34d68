/*
 * Turns the bytes of an image file into a memory texture. initFromBuffer() detects the type from
 * the first bytes, then hands PNG and JPEG to replaceable hooks and the other types to their own
 * readers. readImageSize() relies on the same detection but reads only header fields. The hooks
 * and the texture limit are atomics shared by all threads, while the file note for log lines is
 * kept per thread, so decodes running side by side do not mix their names.
 */
#include "engine/render/image_decoding.h"

#include <atomic>
#include <climits>
#include <exception>
#include <new>
#include <string>

#include "engine/core/log.h"
#include "engine/render/image_file_decoders.h"
#include "engine/render/memory_texture.h"

namespace engine {

namespace {

using image_file::readBE16;
using image_file::readBE32;
using image_file::readLE16;
using image_file::readLE32;

// Both tags are compared after a little-endian read, so the lowest byte is the first in the file:
// 0x50, 0x56, 0x52, 0x03.
constexpr uint32_t kPvr3Version = 0x03525650;  // "PVR" and 3
constexpr uint32_t kPvr2Tag = 0x21525650;      // "PVR!"

// Hooks are atomic so that a late setter cannot tear a pointer another thread is reading.
std::atomic<ImageDecodeHook> pngHook{decodePngWithLibpng};
std::atomic<ImageDecodeHook> jpegHook{noJpegDecoder};
std::atomic<int> largestSide{0};

// What this thread's decode adds to its lines (image_file::fileNote).
thread_local std::string decodingFileNote;


// A size field read into an int, or false when it does not fit one.
bool toSize(uint32_t value, int& out) {
    if (value > uint32_t(INT_MAX))
        return false;
    out = int(value);
    return true;
}

bool decodeRecognised(MemoryTexture& texture, file::ByteBuffer& bytes, bool premultiplied, TextureFormat format) {
    const uint8_t* data = bytes.data();
    // The cast keeps the value because initFromBuffer() lets no buffer above INT_MAX through.
    const int size = int(bytes.size());
    switch (detectImageType(data, bytes.size())) {
    case ImageType::PNG: return callPngDecodeHook(texture, data, size, premultiplied, format);
    case ImageType::JPEG: return callJpegDecodeHook(texture, data, size, premultiplied, format);
    // The adopt readers get the buffer itself, since the texture takes it over on success; the
    // hooks and the TGA reader only see a pointer into it. After an adopt call, data may no longer
    // point at the image.
    case ImageType::PKM: return image_file::adoptPkm(texture, bytes);
    case ImageType::PVR3: return image_file::adoptPvr3(texture, bytes);
    case ImageType::PVR2: return image_file::adoptPvr2(texture, bytes);
    case ImageType::TGA: return image_file::decodeTga(texture, data, bytes.size(), premultiplied, format);
    default: return false;
    }
}

}  // namespace

// The outer note is copied and put back by the destructor, so scopes must end in reverse order on
// the thread that opened them. With an empty name the outer note stays in force: an unnamed
// texture decoded inside a caller's scope still logs the caller's file.
DecodingFileScope::DecodingFileScope(const std::string& name) : _outer(decodingFileNote) {
    if (!name.empty())
        decodingFileNote = " (file '" + name + "')";
}

DecodingFileScope::~DecodingFileScope() { decodingFileNote = _outer; }

namespace image_file {

// The pointer goes stale when a scope on this thread begins or ends, so use it at once and do not
// store it.
const char* fileNote() { return decodingFileNote.c_str(); }

bool withinLargestTexture(const char* kind, uint64_t width, uint64_t height) {
    // The limit is read once, so the test and the message agree even if another thread sets it
    // meanwhile. With no known limit, 16384 x 100 passes and 16385 x 100 is refused.
    const int known = largestTextureSide();
    const int largest = known > 0 ? known : kLargestPictureSide;
    if (width <= uint64_t(largest) && height <= uint64_t(largest))
        return true;
    log::errorFormatted("%s error: %llu x %llu pixels exceed the largest texture of %d x %d pixels%s", kind,
                        static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), largest,
                        largest, fileNote());
    return false;
}

}  // namespace image_file

bool noJpegDecoder(MemoryTexture&, const uint8_t*, int, bool, TextureFormat) { return false; }

void setPngDecodeHook(ImageDecodeHook hook) { pngHook = hook ? hook : decodePngWithLibpng; }
void setJpegDecodeHook(ImageDecodeHook hook) { jpegHook = hook ? hook : noJpegDecoder; }

void setLargestTextureSide(int pixels) { largestSide = pixels > 0 ? pixels : 0; }
int largestTextureSide() { return largestSide.load(); }

bool callPngDecodeHook(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                       TextureFormat format) {
    return pngHook.load()(texture, data, size, premultiplied, format);
}

bool callJpegDecodeHook(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                        TextureFormat format) {
    return jpegHook.load()(texture, data, size, premultiplied, format);
}

ImageType detectImageType(const void* data, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (b == nullptr)
        return ImageType::unknown;
    if (size >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return ImageType::PNG;
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ImageType::JPEG;
    if (size >= 3 && b[0] == 'P' && b[1] == 'K' && b[2] == 'M')
        return ImageType::PKM;
    if (size >= 4 && readLE32(b) == kPvr3Version)
        return ImageType::PVR3;
    // TGA has no signature at its start, so three header fields stand in for one: no image ID, no
    // colour map, type 2 for uncompressed true colour. Other kinds of TGA are not recognised.
    if (size >= 3 && b[0] == 0 && b[1] == 0 && b[2] == 2)
        return ImageType::TGA;
    // The tag is the last of the tests and sits at bytes 44 to 47, hence the 48 bytes.
    if (size >= 48 && readLE32(b + 44) == kPvr2Tag)
        return ImageType::PVR2;
    return ImageType::unknown;
}

// The outputs are reset first, so a failure leaves both sizes at 0. The type is still set to what
// was detected, so a JPEG gives false together with ImageType::JPEG.
bool readImageSize(const void* data, size_t size, ImageType& type, int& width, int& height) {
    type = ImageType::unknown;
    width = 0;
    height = 0;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    const ImageType detected = detectImageType(data, size);
    uint32_t w = 0, h = 0;
    // The end of the last size field read below: the PNG height lies at bytes 20 to 23, so 24
    // bytes are needed.
    size_t needed = 0;
    switch (detected) {
    case ImageType::PNG: needed = 24; break;
    case ImageType::PKM: needed = 12; break;
    case ImageType::PVR3: needed = 32; break;
    case ImageType::TGA: needed = 16; break;
    case ImageType::PVR2: needed = 12; break;
    default:
        type = detected;
        log::errorFormatted("unknown file format to read size%s", image_file::fileNote());
        return false;
    }
    type = detected;
    if (size < needed) {
        log::errorFormatted("image header of %zu bytes too short to read size%s", size, image_file::fileNote());
        return false;
    }
    switch (detected) {
    case ImageType::PNG: w = readBE32(b + 16), h = readBE32(b + 20); break;
    case ImageType::PKM: w = readBE16(b + 8), h = readBE16(b + 10); break;
    // Both PVR versions store the height in front of the width, the reverse of the other types.
    case ImageType::PVR3: w = readLE32(b + 28), h = readLE32(b + 24); break;
    case ImageType::TGA: w = readLE16(b + 12), h = readLE16(b + 14); break;
    default: w = readLE32(b + 8), h = readLE32(b + 4); break;
    }
    // A field of 2147483648 is one more than an int holds and would turn negative. The first field
    // may already be written when the second fails, so both are cleared. A size of 0 passes.
    if (!toSize(w, width) || !toSize(h, height)) {
        width = height = 0;
        log::errorFormatted("image size %u x %u out of range%s", w, h, image_file::fileNote());
        return false;
    }
    return true;
}

bool MemoryTexture::initFromBuffer(ByteBuffer& bytes, bool premultiplied, TextureFormat format) {
    cleanup();
    // Must outlive the decode and the lines logged after it, as they all take the file name from
    // this scope.
    const DecodingFileScope note(hasName() ? getName() : std::string());
    bool decoded = false;
    if (!bytes.empty() && bytes.size() <= size_t(INT_MAX)) {
        // Decoding never throws: a decoder that runs out of memory (or a
        // hook that throws) takes the failure path like any bad file.
        try {
            decoded = decodeRecognised(*this, bytes, premultiplied, format);
        } catch (const std::bad_alloc&) {
            log::errorFormatted("MemoryTexture. out of memory while decoding%s", image_file::fileNote());
        } catch (const std::exception& e) {
            log::errorFormatted("MemoryTexture. decoding failed: %s%s", e.what(), image_file::fileNote());
        }
    }
    if (decoded)
        return true;
    // Empty or oversized input, a reader that declines and a caught exception all end up here, so
    // this warning can follow a more exact error line.
    log::warning("MemoryTexture. can't unpack data unknown file format%s", image_file::fileNote());
    init(16, 16, TextureFormat::R8G8B8A8);
    fillZero();
    return false;
}

}  // namespace engine
