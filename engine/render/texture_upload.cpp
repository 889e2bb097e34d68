/*
 * Checks image views and hands their pixels to the bound GL texture. Both upload functions pass
 * the view through tightRows, which copies only when the rows are not already packed, then set the
 * unpack alignment and upload. They do not validate, so isUploadableView has to be called
 * beforehand.
 */
#include "engine/render/texture_upload.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/gl_api.h"

namespace engine {

long long tightRowBytes(const ImageData& view) {
    return (long long)view.width * getBytesPerPixel(view.format);
}

bool isUploadableView(const ImageData& view, const char* what) {
    if (view.width < 0 || view.height < 0) {
        log::errorFormatted("%s: bad image size %d x %d", what, view.width, view.height);
        return false;
    }
    // An empty view passes before its format, data and pitch are looked at, so it may have null
    // data.
    if (view.width == 0 || view.height == 0)
        return true;
    const long long row = tightRowBytes(view);
    if (row == 0) {
        log::errorFormatted("%s: format %d has no pixel size", what, int(view.format));
        return false;
    }
    if (view.data == nullptr) {
        log::errorFormatted("%s: image without pixels", what);
        return false;
    }
    // The pitch is negative for bottom-up rows, so its magnitude is compared.
    if (std::llabs((long long)view.pitch) < row) {
        log::errorFormatted("%s: pitch %d is shorter than a row of %lld bytes", what, view.pitch, row);
        return false;
    }
    return true;
}

const uint8_t* tightRows(const ImageData& view, std::vector<uint8_t>& scratch) {
    const size_t row = size_t(tightRowBytes(view));
    if (view.height <= 0 || row == 0)
        return view.data;
    // A negative pitch never equals the row length, so bottom-up views always take the copy below.
    if (view.pitch == (long long)row)
        return view.data;
    scratch.resize(row * size_t(view.height));
    const uint8_t* source = view.data;
    uint8_t* destination = scratch.data();
    for (int y = 0; y < view.height; ++y) {
        std::memcpy(destination, source, row);
        destination += row;
        // Steps by the signed pitch while the destination steps by the tight row. For R8G8B8 3
        // pixels wide with pitch 12, 9 bytes are copied and 3 skipped.
        source += view.pitch;
    }
    return scratch.data();
}

void uploadImage(const ImageData& view, unsigned glFormat, unsigned glType) {
    std::vector<uint8_t> scratch;
    const uint8_t* rows = tightRows(view, scratch);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(glFormat), view.width, view.height, 0, glFormat, glType, rows);
}

void uploadSubImage(int x, int y, const ImageData& view, unsigned glFormat, unsigned glType) {
    if (view.width <= 0 || view.height <= 0)
        return;
    // Has to live until the GL call returns, as rows may point into it; GL has read the client
    // memory by then.
    std::vector<uint8_t> scratch;
    const uint8_t* rows = tightRows(view, scratch);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, view.width, view.height, glFormat, glType, rows);
}

}  // namespace engine
