#pragma once
// How each pixel format reaches the GPU: the GL pixel format and type of an
// upload, and whether the data are compressed blocks.
#include "engine/render/texture_format.h"

namespace engine {

struct GLPixelFormat {
    unsigned format = 0;  // GL pixel format (also the internal format), 0 when there is none
    unsigned type = 0;    // GL component type; 0 for compressed formats
    bool compressed = false;

    bool isKnown() const { return format != 0; }
};

// The GL form of a format. Formats that GL ES 2 cannot take as they are
// (undefined, A8, B8G8R8A8, R8G8B8, B5G6R5, PVRTC II and unknown values) log
// "unknown format: %d\n" and give format 0.
GLPixelFormat textureFormatToGL(TextureFormat format);

// The same without the log line, for callers that only ask.
GLPixelFormat lookupTextureFormatGL(TextureFormat format);

}  // namespace engine
