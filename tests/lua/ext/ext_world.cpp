#include "tests/lua/ext/ext_world.h"

#include <string>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "engine/ext/vek_font_data.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/text_font_writer.h"

namespace ext_test {
namespace {

engine::VekGlyph glyph(uint32_t code, uint16_t x) {
    engine::VekGlyph g;
    g.id = code;
    g.size.width = 5;
    g.size.height = 8;
    for (int page = 0; page < 2; ++page) {
        engine::VekGlyphPage e;
        e.tex_pos.x = x;
        e.tex_pos.w = 4;
        e.tex_pos.h = 8;
        e.size.w = 4;
        e.size.h = 8;
        g.pages.push_back(e);
    }
    return g;
}

// A page image of a text font, listed as the bundle writer lists the pages
// of every font: under the fixed page options (never trimmed, lossless), not
// under the options a script's own oxy.ResProp starts with ("?1010?1?0?").
loader_test::TestItem page(const std::string& name, uint64_t hash, uint32_t rgba) {
    loader_test::TestItem item{.name = name + "?0110?1?0?", .nameHash = hash,
                               .content = bundle_writer::tgaSolid(8, 8, rgba), .kind = bundle::kResKindImage};
    item.width = 8;
    item.height = 8;
    return item;
}

}  // namespace

loader_test::TestBundle ExtWorld::bundle() const {
    loader_test::TestBundle out = res_test::fixtureBundle();
    engine::VekFontData font;
    font.pages = {"fonts/t_0.png", "fonts/t_1.png"};
    font.height = 8;
    font.glyphs = {glyph('A', 0), glyph('B', 4)};
    const std::string compiled = bundle_writer::compiledTextFontContent(font);
    out.items.push_back({.name = "fonts/t.vek", .nameHash = 0x401, .content = compiled,
                         .kind = bundle::kResKindFontVek, .names = font.pages});
    out.items.push_back(page("fonts/t_0.png", 0x402, 0xFFFFFFFF));
    out.items.push_back(page("fonts/t_1.png", 0x403, 0xFF0000FF));
    out.items.push_back({.name = "fonts/cut.vek", .nameHash = 0x404, .content = compiled.substr(0, compiled.size() - 3),
                         .kind = bundle::kResKindFontVek});
    return out;
}

}  // namespace ext_test
