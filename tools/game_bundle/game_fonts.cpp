/*
 * Compiles bitmap and text fonts into bundle items and has the folder take in the pages they name.
 * A bitmap font is parsed as a whole, then its raw text is checked again by checkTextForm or
 * checkXmlForm, which compare what it announces with what it lists. Range checks come next,
 * because compiled narrows the numbers without looking at them. The written item is read back
 * before it is added. A text font is read, given resolved page names and written anew. Both paths
 * report a refusal as std::runtime_error, and their own checks all come before folder.add.
 */
#include "tools/game_bundle/game_fonts.h"

#include <pugixml.hpp>

#include <algorithm>
#include <iterator>
#include <map>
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

// Narrows without checking, so it relies on addBitmapFont having refused page sizes outside 0 to
// 65535 and characters naming a page that is not there. It leaves out.pages empty: the caller
// fills it with resolved paths.
bundle::CompiledFontDescription compiled(const engine::BMFontDescription& d) {
    bundle::CompiledFontDescription out;
    // Only the magnitude is kept: sizes of -32 and 32 both compile to 32.
    out.size = int32_t(d.size < 0 ? -d.size : d.size);
    out.lineHeight = d.lineHeight;
    // This is also the value taken from each yoffset below: with a base of 26, a yoffset of 5
    // becomes -21, so a glyph that starts above the base line gets a negative offset.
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

// The keys of a line of the text form, as the terminal splits it: a value
// ends at a quote, a space or the line's end.
std::map<std::string, std::string> keysOf(const std::string& line) {
    std::map<std::string, std::string> keys;
    size_t at = 0;
    while (at < line.size()) {
        // A carriage return counts as blank here and ends a value below, so files with CR LF line
        // ends give the same keys as those with LF alone.
        const size_t start = line.find_first_not_of(" \r", at);
        if (start == std::string::npos)
            break;
        const size_t stop = line.find_first_of(" =", start);
        if (stop == std::string::npos || line[stop] != '=') {
            // A word without "=", such as the leading "page", gives no key. When nothing follows
            // it, stop is npos, which is past any size and ends the loop.
            at = stop;
            continue;
        }
        size_t value = stop + 1;
        // Skipping every quote in a row lets an empty value through as empty: in face="" size=32
        // both quotes are passed and the value ends at once at the space.
        while (value < line.size() && line[value] == '"')
            ++value;
        const size_t end = std::min(line.find_first_of("\" \r", value), line.size());
        // A key given twice keeps its last value.
        keys[line.substr(start, stop - start)] = line.substr(value, end - value);
        // Goes on from the next space, which drops a closing quote. A quoted value with a space is
        // cut at it: file="a b.png" gives "a", and the rest is passed over as a word without "=".
        at = line.find(' ', end);
    }
    return keys;
}

// A line of one word has no separator, and substr with npos then returns it whole. A line that
// begins with a space gives an empty word.
std::string firstWord(const std::string& line) { return line.substr(0, line.find_first_of(" \r")); }

// Takes an optional minus and one to nine digits. The upper bound matters to the std::stoi calls
// in checkTextForm: 999999999 still fits an int, while a longer number could make them throw an
// error of their own.
bool isNumber(const std::string& text) {
    const size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
    return text.size() > digits && text.size() < digits + 10 &&
           text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The text form line by line, as the terminal reads it by position: every
// page line it announces, numbered in order with its file, and every
// character line it announces (the last one whole, unless a line feed ends
// it: a file cut inside it would give a glyph of missing fields).
void checkTextForm(const std::string& text) {
    std::vector<std::string> lines;
    // The bound is inclusive so that a text ending in a line feed yields one more, empty line:
    // "a\n" gives "a" and "". The checks below use that to tell a finished last line from one that
    // may be cut.
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const auto line = [&](size_t i) {
        // A line past the last one that holds anything: the file is cut short.
        if (i >= lines.size() || (i + 1 == lines.size() && lines[i].empty()))
            throw std::runtime_error("the description ends at line " + std::to_string(i) +
                                     ", before the pages and characters it announces");
        return lines[i];
    };
    const std::map<std::string, std::string> common = keysOf(line(1));
    if (firstWord(line(1)) != "common" || !isNumber(common.count("pages") ? common.at("pages") : ""))
        throw std::runtime_error("line 2 is no \"common\" line giving the number of pages");
    const int pages = std::stoi(common.at("pages"));
    for (int i = 0; i < pages; ++i) {
        // The id is compared as text, so "01" does not pass for page 1.
        const std::map<std::string, std::string> page = keysOf(line(size_t(2 + i)));
        if (firstWord(line(size_t(2 + i))) != "page" || !page.count("id") || page.at("id") != std::to_string(i) ||
            !page.count("file") || page.at("file").empty())
            throw std::runtime_error("the description announces " + std::to_string(pages) + " page(s), line " +
                                     std::to_string(3 + i) + " is no \"page id=" + std::to_string(i) +
                                     "\" line naming its file");
    }
    const size_t charsLine = size_t(2 + pages);
    const std::map<std::string, std::string> chars = keysOf(line(charsLine));
    if (firstWord(line(charsLine)) != "chars" || !isNumber(chars.count("count") ? chars.at("count") : ""))
        throw std::runtime_error("line " + std::to_string(charsLine + 1) + " is no \"chars count=\" line");
    const int count = std::stoi(chars.at("count"));
    for (int i = 0; i < count; ++i) {
        const size_t at = charsLine + 1 + size_t(i);
        const std::map<std::string, std::string> c = keysOf(line(at));
        // A line that a line feed ends needs only its first word and a numeric id here; the other
        // fields are asked of the last line alone.
        bool whole = firstWord(line(at)) == "char" && c.count("id") && isNumber(c.at("id"));
        // The last line of a file without a final line feed may be cut inside.
        if (at + 1 >= lines.size())
            for (const char* key : {"x", "y", "width", "height", "xoffset", "yoffset", "xadvance", "page"})
                whole = whole && c.count(key) && isNumber(c.at(key));
        if (!whole)
            throw std::runtime_error("the description announces " + std::to_string(count) + " characters, line " +
                                     std::to_string(at + 1) + " is no whole \"char\" line (id, x, y, width, " +
                                     "height, xoffset, yoffset, xadvance and page)");
    }
}

// The XML form: a document that parses whole, as many "page" elements as
// "common" announces, numbered in order, and as many "char" elements as
// "chars" counts.
void checkXmlForm(const std::string& text) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed)
        throw std::runtime_error(std::string("the XML description is damaged: ") + parsed.description() +
                                 " at byte " + std::to_string(parsed.offset));
    // With its default options pugixml leaves the XML declaration and comments out of the tree, so
    // the first child is the root element.
    const pugi::xml_node root = document.first_child();
    // Each element is sought after the one before it, so the order info, common, pages, chars is
    // required. A missing one gives a null node, and everything sought from it is null too, which
    // counts as nothing listed.
    const pugi::xml_node common = root.child("info").next_sibling("common");
    const pugi::xml_node pages = common.next_sibling("pages");
    int found = 0;
    // The default of -1 keeps a page without an id from passing as page 0.
    for (pugi::xml_node page = pages.child("page"); page; page = page.next_sibling("page"), ++found)
        if (page.attribute("id").as_int(-1) != found)
            throw std::runtime_error("page element " + std::to_string(found + 1) + " is not page id=\"" +
                                     std::to_string(found) + "\"");
    if (common.attribute("pages") && common.attribute("pages").as_int() != found)
        throw std::runtime_error("the description announces " + std::string(common.attribute("pages").value()) +
                                 " page(s) and lists " + std::to_string(found));
    const pugi::xml_node chars = pages.next_sibling("chars");
    const size_t listed = size_t(std::distance(chars.children("char").begin(), chars.children("char").end()));
    if (chars.attribute("count") && chars.attribute("count").as_ullong() != listed)
        throw std::runtime_error("the description announces " + std::string(chars.attribute("count").value()) +
                                 " characters and lists " + std::to_string(listed));
}

}  // namespace

void addBitmapFont(GameFolder& folder, const std::string& path) {
    const std::string text = folder.read(path);
    const engine::BMFontDescription description =
        engine::parseBMFontDescription(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // A description that begins in neither way gets no check of its form and depends on the
    // parser's result and the checks below.
    if (text.rfind("<?x", 0) == 0)
        checkXmlForm(text);
    else if (firstWord(text.substr(0, text.find('\n'))) == "info")
        checkTextForm(text);
    if (description.pages.empty() || description.chars.empty())
        throw std::runtime_error("not a bitmap-font description: it lists no pages or no characters");
    if (description.truncated)
        throw std::runtime_error("the description ends before its announced pages or glyphs");
    // Must come before compiled, where a page width of 65536 would be narrowed to 0.
    if (description.size == 0 || description.scaleW < 0 || description.scaleW > 65535 || description.scaleH < 0 ||
        description.scaleH > 65535)
        throw std::runtime_error("a size of 0, or a page size out of 0 to 65535");
    for (const engine::BMFontCharEntry& entry : description.chars)
        if (entry.page < 0 || size_t(entry.page) >= description.pages.size())
            throw std::runtime_error("character " + std::to_string(entry.id) + " names page " +
                                     std::to_string(entry.page) + ", which the font does not have");
    bundle::CompiledFontDescription font = compiled(description);
    // The item stores the resolved paths, not the names as written, so that they match the pages
    // handed to the folder below.
    for (const std::string& page : description.pages)
        font.pages.push_back(folder.resolve(folderOf(path), page));

    // Read back as the terminal reads the item.
    const std::string content = bundle_writer::compiledFont(font);
    const bundle::CompiledFontDescription check = bundle::readCompiledFontDescription(
        std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    // Compares the number of characters and the page names, not the fields of each glyph.
    if (check.truncated || check.chars.size() != font.chars.size() || check.pages != font.pages)
        throw std::runtime_error("the compiled description does not read back whole");

    bundle_writer::BundleItem item = bundle_writer::publishedItem(path, bundle::kResKindFont, content);
    item.names = font.pages;
    folder.add(item);
    for (const std::string& page : font.pages)
        folder.addPage(page, true);
}

void addTextFont(GameFolder& folder, const std::string& path) {
    const std::string bytes = folder.read(path);
    engine::VekFontData font;
    std::string error;
    if (!font.readCompiled(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error))
        throw std::runtime_error("not a text font of the program's own format: " + error);
    if (font.pages.empty() || font.glyphs.empty())
        throw std::runtime_error("the text font has no pages or no glyphs");
    // Changes the names inside the font itself, which is why the item below is written anew from
    // it instead of taking the file's bytes.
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
