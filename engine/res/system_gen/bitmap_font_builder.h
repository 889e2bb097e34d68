#pragma once
// Renders one bitmap font of the system archive with FreeType: the glyphs of
// a character list are rasterised at a pixel size, packed onto one page and
// described in the XML form of the bitmap-font description.
#include <string>
#include <vector>

#include "canvas.h"

namespace sysgen {

struct BitmapFontRequest {
    std::string ttfPath;
    std::string faceName;     // written into the description's info element
    std::string pageFile;     // page image name, beside the description
    int pixelSize = 12;
    int lineHeight = 15;
    int base = 12;
    int pageWidth = 128;
    int pageHeight = 64;
    std::vector<unsigned> codePoints;
};

struct BitmapFont {
    std::string description;  // the ".fnt" text, XML form
    Canvas page;
};

// Throws std::runtime_error when the font cannot be read, a character is
// missing from it or the glyphs do not fit the page.
BitmapFont buildBitmapFont(const BitmapFontRequest& request);

}  // namespace sysgen
