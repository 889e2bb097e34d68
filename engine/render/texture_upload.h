#pragma once
// Handing pixel rows to GL. GL reads an upload as rows packed one after the
// other, top row first, each padded to the unpack alignment; images in the
// engine may have any pitch (sub-rectangles, bottom-up rows, padded rows).
// Uploads therefore set the unpack alignment to 1 and repack rows whose
// pitch is not the tight row length.
#include <cstdint>
#include <vector>

#include "engine/render/image_data.h"

namespace engine {

// Bytes of one tight row of the view's format (0 for compressed or unknown formats).
long long tightRowBytes(const ImageData& view);

// Whether the rows of an uncompressed view can be read safely: a size that
// is not negative, and for a non-empty view data and a pitch at least as
// long as one row. Reports the problem as an error line naming `what`.
bool isUploadableView(const ImageData& view, const char* what);

// The view's rows, tightly packed, top row first: the view's own bytes when
// they already are, else a copy in `scratch`. The view must be uploadable.
const uint8_t* tightRows(const ImageData& view, std::vector<uint8_t>& scratch);

// glTexImage2D / glTexSubImage2D of a whole uncompressed view on the bound
// texture, after setting the unpack alignment to 1.
void uploadImage(const ImageData& view, unsigned glFormat, unsigned glType);
void uploadSubImage(int x, int y, const ImageData& view, unsigned glFormat, unsigned glType);

}  // namespace engine
