#pragma once
// Copying, converting, premultiplying and filling views of pixels. Every
// format change in the engine goes through these functions.
//
// Each operation first checks its views: equal width and height, data
// present, non-zero pitch and a pixel size. When the check fails it does
// nothing, so compressed and undefined views are never touched.
#include "engine/core/color.h"
#include "engine/render/image_data.h"

namespace engine {

// Equal formats copy the rows; otherwise each pixel is read in the source
// format and written in the destination format. Formats without a pixel
// reader or writer (compressed, undefined, unknown) write nothing.
void convertImage(const ImageData& source, const ImageData& destination);

// Like convertImage, but the colour is multiplied by the alpha that the
// destination format can hold; no row-copy shortcut, even for equal formats.
void convertImagePremultiplied(const ImageData& source, const ImageData& destination);

// Copies the rows as bytes whatever the formats. A row copies as many bytes
// as the narrower of the two rows holds, so a destination with smaller
// pixels is never written past its rows.
void copyImage(const ImageData& source, const ImageData& destination);

// As copyImage, with the rows in reverse order: source row 0 lands on the
// destination's last row.
void copyImageFlipped(const ImageData& source, const ImageData& destination);

// Writes the colour into every pixel in the destination's format.
void fillImage(const ImageData& destination, const Color& color);

}  // namespace engine
