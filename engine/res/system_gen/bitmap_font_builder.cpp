/*
 * Turns a font file and a list of characters into one page image and the XML text that describes
 * it. Each character is rasterised into its own coverage buffer, the glyphs are given places on
 * the page, and then both outputs are written from the same records. Any failure on the way
 * throws, so a caller gets either a complete font or none.
 */
#include "bitmap_font_builder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace sysgen {

namespace {

// The values left and top are the bitmap's offsets from the pen position, with top counted upwards
// from the baseline; coverage holds one byte per pixel, rows without padding.
struct RenderedGlyph {
    unsigned code = 0;
    int width = 0, height = 0;
    int left = 0, top = 0, advance = 0;
    std::vector<uint8_t> coverage;
    int x = 0, y = 0;  // place on the page
};

struct FreeTypeLibrary {
    FT_Library handle = nullptr;
    FreeTypeLibrary() {
        // A throwing constructor means the destructor does not run, so a library that failed to
        // start is not released.
        if (FT_Init_FreeType(&handle))
            throw std::runtime_error("FreeType did not start");
    }
    ~FreeTypeLibrary() { FT_Done_FreeType(handle); }
};

// The library must outlive the face, so the face has to be declared after it.
struct FreeTypeFace {
    FT_Face handle = nullptr;
    FreeTypeFace(FT_Library library, const std::string& path) {
        if (FT_New_Face(library, path.c_str(), 0, &handle))
            throw std::runtime_error("cannot open font " + path);
    }
    ~FreeTypeFace() { FT_Done_Face(handle); }
};

RenderedGlyph renderGlyph(FT_Face face, unsigned code) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // FreeType reports a character the font lacks as index 0, which would otherwise draw the
    // font's placeholder glyph.
    if (index == 0)
        throw std::runtime_error("font has no glyph for U+" + std::to_string(code));
    // Fully hinted: at 12 pixels the stems then fill whole pixels and the
    // text reads crisp on the overlay.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        throw std::runtime_error("cannot render U+" + std::to_string(code));
    // The face has a single glyph slot that the next load overwrites, hence the copy of metrics
    // and pixels.
    const FT_GlyphSlot slot = face->glyph;
    RenderedGlyph g;
    g.code = code;
    g.width = int(slot->bitmap.width);
    g.height = int(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // FreeType advances count in 64ths of a pixel, and adding 32 rounds to the nearest: 480 (7.5
    // pixels) gives 8, 464 (7.25 pixels) gives 7.
    g.advance = int((slot->advance.x + 32) >> 6);
    g.coverage.resize(size_t(g.width) * size_t(g.height));
    // Source rows are pitch bytes apart, which can be more than the width, so the rows are not
    // copied as one block.
    for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col)
            g.coverage[size_t(row) * size_t(g.width) + size_t(col)] =
                slot->bitmap.buffer[row * slot->bitmap.pitch + col];
    return g;
}

// Shelf packing, tallest glyphs first, one pixel of space around each glyph
// so that linear filtering never reaches a neighbour.
void packGlyphs(std::vector<RenderedGlyph*>& glyphs, int pageWidth, int pageHeight) {
    // A shelf is as high as its tallest glyph, so placing similar heights together wastes less
    // room. The stable sort keeps the requested order among equal heights and makes the layout
    // repeatable.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const RenderedGlyph* a, const RenderedGlyph* b) { return a->height > b->height; });
    int x = 1, y = 1, shelf = 0;
    for (RenderedGlyph* g : glyphs) {
        if (g->width == 0 || g->height == 0)
            continue;  // nothing to draw: placed at 0, 0 with size 0
        // The extra 1 is the free column on the right: on a page 128 wide, a 5 pixel glyph at x
        // 122 still fits (122 + 5 + 1 = 128), while a 6 pixel one starts a new shelf.
        if (x + g->width + 1 > pageWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        // The width is tested again because a glyph too wide for the page would not fit a fresh
        // shelf either.
        if (y + g->height + 1 > pageHeight || g->width + 2 > pageWidth)
            throw std::runtime_error("glyphs do not fit the font page");
        g->x = x;
        g->y = y;
        x += g->width + 1;
        shelf = std::max(shelf, g->height);
    }
}

}  // namespace

BitmapFont buildBitmapFont(const BitmapFontRequest& request) {
    FreeTypeLibrary library;
    FreeTypeFace face(library.handle, request.ttfPath);
    // A width of 0 tells FreeType to use the same size as the height.
    if (FT_Set_Pixel_Sizes(face.handle, 0, FT_UInt(request.pixelSize)))
        throw std::runtime_error("cannot size font " + request.ttfPath);

    std::vector<RenderedGlyph> rendered;
    rendered.reserve(request.codePoints.size());
    for (unsigned code : request.codePoints)
        rendered.push_back(renderGlyph(face.handle, code));

    // Packing sorts these pointers and writes the places through them, so the records themselves
    // stay in the requested order for the description. The pointers are taken once rendered has
    // stopped growing, as a reallocation would leave them dangling.
    std::vector<RenderedGlyph*> order;
    for (RenderedGlyph& g : rendered)
        order.push_back(&g);
    packGlyphs(order, request.pageWidth, request.pageHeight);

    // The page is white throughout the glyphs and carries the coverage in alpha, so the text can
    // be tinted when it is drawn.
    BitmapFont font{std::string(), Canvas(request.pageWidth, request.pageHeight)};
    for (const RenderedGlyph& g : rendered)
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                font.page.set(g.x + col, g.y + row,
                              Rgba{255, 255, 255, g.coverage[size_t(row) * size_t(g.width) + size_t(col)]});

    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<font>\n";
    out << "  <info face=\"" << request.faceName << "\" size=\"" << request.pixelSize
        << "\" bold=\"0\" italic=\"0\" unicode=\"1\" aa=\"1\"/>\n";
    out << "  <common lineHeight=\"" << request.lineHeight << "\" base=\"" << request.base << "\" scaleW=\""
        << request.pageWidth << "\" scaleH=\"" << request.pageHeight << "\" pages=\"1\" packed=\"0\"/>\n";
    out << "  <pages>\n    <page id=\"0\" file=\"" << request.pageFile << "\"/>\n  </pages>\n";
    out << "  <chars count=\"" << rendered.size() << "\">\n";
    // The description measures yoffset down from the line's top: with base 12 and a glyph top of 9
    // it is 3. A blank such as a space has size 0 but keeps its entry, because its advance still
    // moves the pen.
    for (const RenderedGlyph& g : rendered)
        out << "    <char id=\"" << g.code << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\"" << g.width
            << "\" height=\"" << g.height << "\" xoffset=\"" << g.left << "\" yoffset=\""
            << (request.base - g.top) << "\" xadvance=\"" << g.advance << "\" page=\"0\" chnl=\"15\"/>\n";
    out << "  </chars>\n</font>\n";
    font.description = out.str();
    return font;
}

}  // namespace sysgen
