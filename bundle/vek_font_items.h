#pragma once
// The bundle's items of the program's own text font: the font's file (an
// item of kind 5, its compiled tables) and its page images (image items
// under the fixed page options of every font page, the font item's companion
// names). The pages become dependencies of the font item, so the loader
// hands the font over only after them; the font then reads its tables and
// makes its page textures from the pages' decoded images, or from their
// cache files when those are gone. Main thread only.
#include <memory>
#include <string>

#include "bundle/compiled_bundle.h"
#include "engine/ext/vek_res_font.h"

namespace bundle {

// Makes the font item's page images its dependencies and asks the loader
// for them. A page that is no image item of the bundle throws.
void requestTextFontPages(const std::shared_ptr<CompiledResInfoItem>& item);

// The completion step of a delivered font item: the tables from its bytes
// (taken from its record, else read again from its cache file, which must
// pass its check), the page images found, the font loaded, and the item's
// companion names and dependencies filled when it has none. A file that
// cannot be had or is refused leaves a loaded font without glyphs (logged).
// A page name that is no image item of the bundle throws.
void fillTextFont(engine::VekResFont& font, const std::shared_ptr<CompiledResInfoItem>& item);

}  // namespace bundle
