/*
 * Maps pixel formats to their sizes and text forms, and text back to formats. Questions about a
 * format index kFormats by the enum's value through findInfo; questions about text search kNames
 * in order. The tables are separate because kNames also holds short forms and leaves some formats
 * out. Both are constant, so the calls share no changing state.
 */
#include "engine/render/texture_format.h"

#include <iterator>

#include "engine/core/text.h"

namespace engine {

namespace {

struct FormatInfo {
    const char* text;
    int bytesPerPixel;
};

// Indexed by the format's value.
constexpr FormatInfo kFormats[] = {
    {"undefined", 0},   {"A8", 1},          {"L8", 1},          {"A8L8", 2},
    {"R8G8B8A8", 4},    {"unknown", 4},     {"R8G8B8", 3},      {"R5G5B5A1", 2},
    {"R4G4B4A4", 2},    {"R5G6B5", 2},      {"unknown", 2},     {"PVRTC_2RGB", 0},
    {"PVRTC_2RGBA", 0}, {"PVRTC_4RGB", 0},  {"PVRTC_4RGBA", 0}, {"PVRTCII_2", 0},
    {"PVRTCII_4", 0},   {"ETC1", 0},
};
// Stops the build when the table and kLastTextureFormat disagree, which keeps findInfo inside the
// array. Only the count is checked: two swapped rows would still compile and give wrong sizes.
static_assert(std::size(kFormats) == kLastTextureFormat + 1);

struct FormatName {
    const char* text;
    TextureFormat format;
};

// The names a resource description may use, in the order they are tried.
// B8G8R8A8 and B5G6R5 are internal layouts and deliberately not nameable.
constexpr FormatName kNames[] = {
    {"A8", TextureFormat::A8},
    {"L8", TextureFormat::L8},
    {"A8L8", TextureFormat::A8L8},
    {"R8G8B8", TextureFormat::R8G8B8},
    {"888", TextureFormat::R8G8B8},
    {"R8G8B8A8", TextureFormat::R8G8B8A8},
    {"8888", TextureFormat::R8G8B8A8},
    {"R5G5B5A1", TextureFormat::R5G5B5A1},
    {"5551", TextureFormat::R5G5B5A1},
    {"R4G4B4A4", TextureFormat::R4G4B4A4},
    {"4444", TextureFormat::R4G4B4A4},
    {"R5G6B5", TextureFormat::R5G6B5},
    {"565", TextureFormat::R5G6B5},
    {"PVRTC_2RGB", TextureFormat::PVRTC_2RGB},
    {"PVRTC_2RGBA", TextureFormat::PVRTC_2RGBA},
    {"PVRTC_4RGB", TextureFormat::PVRTC_4RGB},
    {"PVRTC_4RGBA", TextureFormat::PVRTC_4RGBA},
    {"PVRTCII_2", TextureFormat::PVRTCII_2},
    {"PVRTCII_4", TextureFormat::PVRTCII_4},
    {"ETC1", TextureFormat::ETC1},
};

const FormatInfo* findInfo(TextureFormat format) {
    // The enum's underlying type is unsigned, so one comparison covers the whole range: 17 gives
    // the last row, 18 gives null.
    const auto value = static_cast<unsigned>(format);
    return value <= kLastTextureFormat ? &kFormats[value] : nullptr;
}

}  // namespace

int getBytesPerPixel(TextureFormat format) {
    const FormatInfo* info = findInfo(format);
    return info ? info->bytesPerPixel : 0;
}

bool isCompressedFormat(TextureFormat format) {
    // Relies on the compressed formats sitting together at the end of the enum, 11 to 17. An
    // uncompressed format appended after ETC1 would be reported as compressed.
    const auto value = static_cast<unsigned>(format);
    return value >= static_cast<unsigned>(TextureFormat::PVRTC_2RGB) && value <= kLastTextureFormat;
}

const char* textureFormatToString(TextureFormat format) {
    const FormatInfo* info = findInfo(format);
    return info ? info->text : "unknown";
}

TextureFormat textureFormatFromString(const char* text) {
    if (text == nullptr)
        return TextureFormat::undefined;
    for (const FormatName& name : kNames) {
        // The first match wins, so "8888" gives R8G8B8A8. "unknown" matches no entry, so the text
        // of B8G8R8A8 does not lead back to it.
        if (compareNoCase(text, name.text) == 0)
            return name.format;
    }
    return TextureFormat::undefined;
}

TextureFormat textureFormatFromString(const std::string& text) {
    return textureFormatFromString(text.c_str());
}

}  // namespace engine
