/*
 * Translates engine pixel formats into the values a GL upload takes. The switch in
 * lookupTextureFormatGL is the single mapping; textureFormatToGL wraps it and adds the log line.
 */
#include "engine/render/texture_format_gl.h"

#include "engine/core/log.h"
#include "engine/render/gl_api.h"

namespace engine {

GLPixelFormat lookupTextureFormatGL(TextureFormat format) {
    switch (format) {
    case TextureFormat::L8: return {GL_LUMINANCE, GL_UNSIGNED_BYTE, false};
    case TextureFormat::A8L8: return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false};
    case TextureFormat::R8G8B8A8: return {GL_RGBA, GL_UNSIGNED_BYTE, false};
    case TextureFormat::R5G5B5A1: return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, false};
    case TextureFormat::R4G4B4A4: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false};
    case TextureFormat::R5G6B5: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
    // Compressed formats carry no component type, so callers have to look at the compressed flag
    // before using type.
    case TextureFormat::PVRTC_2RGB: return {0x8C01, 0, true};
    case TextureFormat::PVRTC_2RGBA: return {0x8C03, 0, true};
    case TextureFormat::PVRTC_4RGB: return {0x8C00, 0, true};
    case TextureFormat::PVRTC_4RGBA: return {0x8C02, 0, true};
    case TextureFormat::ETC1: return {0x8D64, 0, true};
    // The default members leave format at 0, which is what isKnown() tests.
    default: return {};
    }
}

GLPixelFormat textureFormatToGL(TextureFormat format) {
    const GLPixelFormat result = lookupTextureFormatGL(format);
    if (!result.isKnown())
        log::errorFormatted("unknown format: %d\n", int(format));
    return result;
}

}  // namespace engine
