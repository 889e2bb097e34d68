#pragma once
// The pixel formats every image in the engine is described with, their
// text forms (as resource descriptions name them) and their sizes.
#include <string>

namespace engine {

enum class TextureFormat : unsigned {
    undefined = 0,
    A8 = 1,         // alpha
    L8 = 2,         // luminance
    A8L8 = 3,       // byte 0 luminance, byte 1 alpha
    R8G8B8A8 = 4,   // bytes red, green, blue, alpha
    B8G8R8A8 = 5,   // bytes blue, green, red, alpha; no text form of its own
    R8G8B8 = 6,     // bytes red, green, blue
    R5G5B5A1 = 7,   // 16-bit word: red 15-11, green 10-6, blue 5-1, alpha 0
    R4G4B4A4 = 8,   // 16-bit word: red 15-12, green 11-8, blue 7-4, alpha 3-0
    R5G6B5 = 9,     // 16-bit word: red 15-11, green 10-5, blue 4-0
    B5G6R5 = 10,    // 16-bit word: blue 15-11, green 10-5, red 4-0; no text form
    PVRTC_2RGB = 11,
    PVRTC_2RGBA = 12,
    PVRTC_4RGB = 13,
    PVRTC_4RGBA = 14,
    PVRTCII_2 = 15,
    PVRTCII_4 = 16,
    ETC1 = 17,
};

// The largest value with a meaning; anything above it is "unknown".
inline constexpr unsigned kLastTextureFormat = 17;

// Bytes of one pixel; 0 for undefined, for the compressed formats (their
// data are blocks) and for any value above the last format.
int getBytesPerPixel(TextureFormat format);

// True exactly for the PVRTC, PVRTC II and ETC1 formats.
bool isCompressedFormat(TextureFormat format);

// The text form: the format's name, "undefined" for 0, and "unknown" for
// B8G8R8A8, B5G6R5 and any value above the last format.
const char* textureFormatToString(TextureFormat format);

// The format named by a text form or a short form ("8888", "888", "5551",
// "4444", "565"), ASCII letter case ignored. Any other text (null, empty,
// "undefined", a format without a text form) gives undefined.
TextureFormat textureFormatFromString(const char* text);
TextureFormat textureFormatFromString(const std::string& text);

}  // namespace engine
