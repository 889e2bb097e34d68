#include "tools/game_bundle/game_fonts.h"

#include <stdexcept>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "bundle/compiled_font_description.h"
#include "engine/ext/vek_font_data.h"
#include "engine/res/glyph.h"
#include "engine/res/res_font_description.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/bundle_writer/text_font_writer.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {
namespace {

bundle::CompiledFontDescription compiled(const engine::BMFontDescription& d) {
    bundle::CompiledFontDescription out;
    out.size = int32_t(d.size < 0 ? -d.size : d.size);
    out.lineHeight = d.lineHeight;
    out.base = d.base;
    out.scaleW = uint16_t(d.scaleW);
    out.scaleH = uint16_t(d.scaleH);
    for (const engine::BMFontCharEntry& entry : d.chars) {
        bundle::CompiledFontChar c;
        c.code = engine::packUtf8Code(entry.id);
        c.page = uint16_t(entry.page);
        c.x = float(entry.x);
        c.y = float(entry.y);
        c.width = float(entry.width);
        c.height = float(entry.height);
        c.xoffset = float(entry.xoffset);
        // The compiled form measures from the base line, BMFont from the line's top.
        c.yoffset = float(entry.yoffset) - d.base;
        c.xadvance = float(entry.xadvance);
        out.chars.push_back(c);
    }
    return out;
}

}  // namespace

void addBitmapFont(GameFolder& folder, const std::string& path) {
    const std::string text = folder.read(path);
    const engine::BMFontDescription description =
        engine::parseBMFontDescription(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (description.pages.empty() || description.chars.empty())
        throw std::runtime_error("not a bitmap-font description: it lists no pages or no characters");
    if (description.truncated)
        throw std::runtime_error("the description ends before its announced pages or glyphs");
    if (description.size == 0 || description.scaleW < 0 || description.scaleW > 65535 || description.scaleH < 0 ||
        description.scaleH > 65535)
        throw std::runtime_error("a size of 0, or a page size out of 0 to 65535");
    for (const engine::BMFontCharEntry& entry : description.chars)
        if (entry.page < 0 || size_t(entry.page) >= description.pages.size())
            throw std::runtime_error("character " + std::to_string(entry.id) + " names page " +
                                     std::to_string(entry.page) + ", which the font does not have");
    bundle::CompiledFontDescription font = compiled(description);
    for (const std::string& page : description.pages)
        font.pages.push_back(folder.resolve(folderOf(path), page));

    // Read back as the terminal reads the item.
    const std::string content = bundle_writer::compiledFont(font);
    const bundle::CompiledFontDescription check = bundle::readCompiledFontDescription(
        std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    if (check.truncated || check.chars.size() != font.chars.size() || check.pages != font.pages)
        throw std::runtime_error("the compiled description does not read back whole");

    bundle_writer::BundleItem item = bundle_writer::publishedItem(path, bundle::kResKindFont, content);
    item.names = font.pages;
    folder.add(item);
    for (const std::string& page : font.pages)
        folder.addPage(page);
}

void addTextFont(GameFolder& folder, const std::string& path) {
    const std::string bytes = folder.read(path);
    engine::VekFontData font;
    std::string error;
    if (!font.readCompiled(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error))
        throw std::runtime_error("not a text font of the program's own format: " + error);
    if (font.pages.empty() || font.glyphs.empty())
        throw std::runtime_error("the text font has no pages or no glyphs");
    for (std::string& page : font.pages)
        page = folder.resolve(folderOf(path), page);
    bundle_writer::BundleItem item =
        bundle_writer::publishedItem(path, bundle::kResKindFontVek, bundle_writer::compiledTextFontContent(font));
    item.names = font.pages;
    folder.add(item);
    for (const std::string& page : font.pages)
        folder.addPage(page);
}

}  // namespace game_bundle
