/*
 * Turns a bitmap font description into plain values, choosing the XML or the text reader by the
 * first three bytes. The text reader goes by line order alone: info, common, the page lines, the
 * glyph count and the glyph lines must follow one another, and the word that opens a line is not
 * checked. Both readers give defaults for missing values instead of failing. The text reader's
 * keys and values are views into the caller's bytes, which are copied into strings and numbers
 * before it returns.
 */
#include "engine/res/res_font_description.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

namespace engine {

namespace {

using KeyValues = std::vector<std::pair<std::string_view, std::string_view>>;

// One line of the text form split into key=value pairs. Quotes do not
// group: a value ends at a quote, CR, space or line end, and what follows a
// closing quote up to the next space belongs to no key.
class TextLines {
public:
    TextLines(const char* text, size_t size) : _p(text), _end(text + size) {}

    bool atEnd() const { return _p >= _end; }

    // The line page id=0 file="a b.png" yields id with 0 and file with a: the value stops at the
    // space, and the rest has no "=" and is dropped, as is the leading word. A last line without a
    // line end is still returned.
    KeyValues nextLine() {
        KeyValues pairs;
        while (_p < _end) {
            while (_p < _end && (*_p == ' ' || *_p == '\r'))
                ++_p;
            if (_p >= _end)
                break;
            // The line end is consumed here, so the next call starts on a fresh line. A blank line
            // returns no pairs but still counts as one line for the readers.
            if (*_p == '\n') {
                ++_p;
                return pairs;
            }
            const char* keyStart = _p;
            while (_p < _end && *_p != ' ' && *_p != '\n' && *_p != '=')
                ++_p;
            const std::string_view key(keyStart, size_t(_p - keyStart));
            if (_p < _end && *_p == '=') {
                ++_p;
                while (_p < _end && (*_p == '"' || *_p == '\r'))
                    ++_p;
                const char* valueStart = _p;
                while (_p < _end && *_p != '"' && *_p != '\r' && *_p != ' ' && *_p != '\n')
                    ++_p;
                pairs.emplace_back(key, std::string_view(valueStart, size_t(_p - valueStart)));
                while (_p < _end && *_p != ' ' && *_p != '\n')
                    ++_p;
            }
        }
        return pairs;
    }

private:
    const char* _p;
    const char* _end;
};

// The first of several equal keys wins. The result points into the pairs, so they must outlive its
// use.
const std::string_view* find(const KeyValues& pairs, std::string_view key) {
    for (const auto& pair : pairs)
        if (pair.first == key)
            return &pair.second;
    return nullptr;
}

// Decimal integer: leading blanks and a sign allowed, trailing characters
// ignored, no digits give 0. Saturates instead of overflowing.
int toInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Pinning at 2^31 after each digit keeps the next multiplication far inside a long long.
        // It is one above the largest int so that -9999999999 ends at exactly -2147483648, while
        // the positive form is lowered to 2147483647 below.
        if (value > 0x7fffffffLL)
            value = 0x80000000LL;
    }
    value = negative ? -value : value;
    if (value > 0x7fffffffLL)
        value = 0x7fffffffLL;
    return int(value);
}

// The fallback stands for an absent key; a key that is there without digits gives 0.
int intOf(const KeyValues& pairs, std::string_view key, int fallback = 0) {
    const std::string_view* value = find(pairs, key);
    return value ? toInt(*value) : fallback;
}

}  // namespace

BMFontDescription parseBMFontText(const char* text, size_t size) {
    BMFontDescription out;
    TextLines lines(text, size);

    const KeyValues info = lines.nextLine();
    out.size = float(intOf(info, "size"));
    const KeyValues common = lines.nextLine();
    out.lineHeight = float(intOf(common, "lineHeight"));
    out.base = float(intOf(common, "base"));
    out.scaleW = float(intOf(common, "scaleW"));
    out.scaleH = float(intOf(common, "scaleH"));
    const int pageCount = intOf(common, "pages");

    for (int i = 0; i < pageCount; ++i) {
        // The announced count can be as large as an int holds, so this check bounds the work and
        // memory by the text's real length.
        if (lines.atEnd()) {
            out.truncated = true;
            return out;
        }
        const KeyValues page = lines.nextLine();
        const std::string_view* file = find(page, "file");
        // A line without a file still takes a place, because glyphs refer to pages by position.
        out.pages.emplace_back(file ? std::string(*file) : std::string());
    }

    if (lines.atEnd()) {
        out.truncated = true;
        return out;
    }
    const int count = intOf(lines.nextLine(), "count");
    for (int i = 0; i < count; ++i) {
        if (lines.atEnd()) {
            out.truncated = true;
            return out;
        }
        const KeyValues line = lines.nextLine();
        BMFontCharEntry entry;
        entry.id = intOf(line, "id", -1);
        entry.x = intOf(line, "x");
        entry.y = intOf(line, "y");
        entry.width = intOf(line, "width");
        entry.height = intOf(line, "height");
        entry.xoffset = intOf(line, "xoffset");
        entry.yoffset = intOf(line, "yoffset");
        entry.xadvance = intOf(line, "xadvance");
        entry.page = intOf(line, "page");
        out.chars.push_back(entry);
    }
    return out;
}

BMFontDescription parseBMFontXml(const uint8_t* data, size_t size) {
    BMFontDescription out;
    pugi::xml_document document;
    // Parse errors are not fatal: what the reader built is used.
    document.load_buffer(data, size);
    // With pugixml's default options the declaration and comments are not kept in the tree, so the
    // first child is the root element.
    const pugi::xml_node root = document.first_child();
    const pugi::xml_node info = root.child("info");
    out.size = info.attribute("size").as_float();
    // Sections are looked up as later siblings of one another, so their order matters. A missing
    // one gives a null node, and what follows it reads as zeros and empty lists.
    const pugi::xml_node common = info.next_sibling("common");
    out.lineHeight = common.attribute("lineHeight").as_float();
    out.base = common.attribute("base").as_float();
    out.scaleW = common.attribute("scaleW").as_float();
    out.scaleH = common.attribute("scaleH").as_float();
    const pugi::xml_node pages = common.next_sibling("pages");
    for (pugi::xml_node page = pages.child("page"); page; page = page.next_sibling("page"))
        out.pages.emplace_back(page.attribute("file").as_string());
    const pugi::xml_node chars = pages.next_sibling("chars");
    // Glyphs are counted by the elements present, not by an announced number, so this form never
    // sets truncated.
    for (pugi::xml_node item : chars.children()) {
        BMFontCharEntry entry;
        entry.id = item.attribute("id").as_int();
        entry.x = item.attribute("x").as_int();
        entry.y = item.attribute("y").as_int();
        entry.width = item.attribute("width").as_int();
        entry.height = item.attribute("height").as_int();
        entry.xoffset = item.attribute("xoffset").as_int();
        entry.yoffset = item.attribute("yoffset").as_int();
        entry.xadvance = item.attribute("xadvance").as_int();
        entry.page = item.attribute("page").as_int();
        out.chars.push_back(entry);
    }
    return out;
}

BMFontDescription parseBMFontDescription(const uint8_t* data, size_t size) {
    // The size test keeps the comparison inside the buffer. XML without its declaration goes to
    // the text reader.
    if (size >= 3 && std::memcmp(data, "<?x", 3) == 0)
        return parseBMFontXml(data, size);
    return parseBMFontText(reinterpret_cast<const char*>(data), size);
}

}  // namespace engine
