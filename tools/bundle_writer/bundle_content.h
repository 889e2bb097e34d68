#pragma once
// The contents of bundle items, written as the run-time reads them: images
// (32-bit TGA), compiled bitmap-font descriptions and hit-test masks. Each
// comes as the bytes of an item's content, ready for BundleItem::content.
#include <cstdint>
#include <string>
#include <vector>

#include "bundle/compiled_font_description.h"
#include "bundle/res_hit_test.h"

namespace bundle_writer {

// A TGA of w x h pixels, given as 0xRRGGBBAA row by row from the top.
std::string tgaImage(int w, int h, const std::vector<uint32_t>& pixels);
// A TGA of one colour.
std::string tgaSolid(int w, int h, uint32_t rgba);

// The compiled description: the fields of the reader's record, written
// whole (nothing of `truncated`).
std::string compiledFont(const bundle::CompiledFontDescription& font);

// A mask item whose byte count is the mask's bytes (their low 16 bits for
// a mask of more than 65,535 bytes, as the reader takes them).
std::string maskItem(const bundle::MaskItem& mask);

}  // namespace bundle_writer
