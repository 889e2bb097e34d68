#pragma once
// Packs the system images onto the one prebuilt atlas page and writes the
// atlas counterpart of the prebuilt meta description: the texture record,
// one image record per image (frame grid, hit-test view, frame placements)
// and the Base64 hit-test bytes.
#include <string>
#include <vector>

#include "canvas.h"
#include "system_icons.h"

namespace sysgen {

struct SystemAtlas {
    Canvas page;
    std::string metaAtlasElement;  // the "<atlas>...</atlas>" counterpart
};

// Throws std::runtime_error when the frames do not fit the page.
SystemAtlas buildSystemAtlas(const std::vector<SystemImage>& images, int pageSize, const std::string& pageFile);

// RFC 4648 Base64 with padding.
std::string encodeBase64(const std::vector<uint8_t>& bytes);

// The 1-bit mask of one frame: a cell of 4 x 4 pixels is set when any of its
// pixels has alpha above 5; rows of 32-bit little-endian words.
std::vector<uint8_t> buildFrameMask(const Canvas& frame, int& cellsWide, int& cellsHigh, int& pitch);

}  // namespace sysgen
