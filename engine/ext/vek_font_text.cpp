// The text form of the font tables: lines of key=value in the sections
// "[info]", "[pages]" and "[chars]"; a glyph's "page" lines open the blocks
// of its images on the pages in order.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/path.h"
#include "engine/ext/vek_font_data.h"
#include "engine/fs/file.h"

namespace engine {
namespace {

enum class Section { None, Info, Pages, Chars };

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal 64-bit number from the start of the text: leading white space
// skipped, reading stops where the number cannot go on; 0 when there is none.
int64_t leadingNumber(std::string_view text) {
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

// One number of a list at `at`: white space skipped, an optional sign, then
// digits. False when there is no number there or it does not fit 32 bits.
bool listNumber(std::string_view text, size_t& at, int64_t& value) {
    while (at < text.size() && isSpace(text[at]))
        ++at;
    size_t p = at;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    if (p >= text.size() || !isDigit(text[p]))
        return false;
    int64_t v = 0;
    for (; p < text.size() && isDigit(text[p]); ++p) {
        v = v * 10 + (text[p] - '0');
        if (v > int64_t(UINT32_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = v;
    at = p;
    if (at < text.size() && text[at] == ',')
        ++at;
    return true;
}

// Up to N values of the list into `fields`. keepMissing: fields without a
// value keep theirs (the kerning bands), else they become 0.
template <class T, size_t N>
void readValueList(std::string_view text, T (&fields)[N], bool keepMissing) {
    size_t at = 0;
    size_t n = 0;
    for (; n < N; ++n) {
        int64_t value = 0;
        if (!listNumber(text, at, value))
            break;
        const T converted = static_cast<T>(value);
        if (int64_t(converted) != value)
            throw std::overflow_error("bad value (" + std::to_string(int64_t(converted)) + "," + std::to_string(value) +
                                      ") " + std::string(text));
        fields[n] = converted;
    }
    if (!keepMissing)
        for (; n < N; ++n)
            fields[n] = 0;
}

// A single value that must fit the field; stored cut to the field first.
template <class T>
T singleValue(std::string_view text, T& field) {
    const int64_t value = leadingNumber(text);
    field = static_cast<T>(value);
    if (value < 0 || uint64_t(value) > uint64_t(std::numeric_limits<T>::max()))
        throw std::overflow_error("bad value 2");
    return field;
}

struct TextReader {
    VekFontData& data;
    std::string folder;
    Section section = Section::None;
    // The glyph being read and its open page block; both are renewed
    // whenever their table grows.
    VekGlyph* glyph = nullptr;
    VekGlyphPage* entry = nullptr;

    void line(std::string_view text) {
        const size_t eq = text.find('=');
        const std::string_view key = text.substr(0, eq);
        const bool hasValue = eq != std::string_view::npos;
        const std::string_view value = hasValue ? text.substr(eq + 1) : std::string_view();
        if (key == "[info]" || key == "[pages]" || key == "[chars]") {
            section = key == "[info]" ? Section::Info : key == "[pages]" ? Section::Pages : Section::Chars;
            entry = nullptr;
            return;
        }
        if (!hasValue) {
            // Ends the section; lines are skipped until the next header.
            section = Section::None;
            entry = nullptr;
            return;
        }
        if (key.empty())
            return;
        switch (section) {
        case Section::None: return;
        case Section::Info:
            if (key == "height")
                singleValue(value, data.height);
            return;
        case Section::Pages: data.pages.push_back(folder + std::string(value)); return;
        case Section::Chars: charsLine(key, value); return;
        }
    }

    void charsLine(std::string_view key, std::string_view value) {
        if (key == "id") {
            entry = nullptr;
            data.glyphs.emplace_back();
            glyph = &data.glyphs.back();
            singleValue(value, glyph->id);
            return;
        }
        if (!glyph)
            return;
        if (key == "page") {
            glyph->pages.emplace_back();
            entry = &glyph->pages.back();
            return;
        }
        if (entry) {
            pageLine(key, value);
            return;
        }
        if (key == "kern_left") {
            readValueList(value, glyph->kern_left, true);
        } else if (key == "kern_right") {
            readValueList(value, glyph->kern_right, true);
        } else if (key == "size") {
            uint8_t both[2] = {glyph->size.width, glyph->size.height};
            readValueList(value, both, false);
            glyph->size.width = both[0];
            glyph->size.height = both[1];
        } else if (key == "top") {
            singleValue(value, glyph->top);
        }
    }

    void pageLine(std::string_view key, std::string_view value) {
        if (key == "tex_pos") {
            uint16_t four[4] = {};
            readValueList(value, four, false);
            entry->tex_pos.x = four[0];
            entry->tex_pos.y = four[1];
            entry->tex_pos.w = uint8_t(four[2]);
            entry->tex_pos.h = uint8_t(four[3]);
        } else if (key == "size") {
            uint8_t two[2] = {};
            readValueList(value, two, false);
            entry->size.w = two[0];
            entry->size.h = two[1];
        } else if (key == "pos") {
            int8_t two[2] = {};
            readValueList(value, two, false);
            entry->pos.x = two[0];
            entry->pos.y = two[1];
        } else if (key == "dup_id") {
            uint32_t id = 0;
            singleValue(value, id);
            const size_t index = size_t(entry - glyph->pages.data());
            for (const VekGlyph& g : data.glyphs)
                if (g.id == id) {
                    if (index < g.pages.size() && &g.pages[index] != entry)
                        *entry = g.pages[index];
                    break;
                }
        }
    }
};

}  // namespace

void VekFontData::readText(const std::string& path) {
    file::ByteBuffer buffer;
    file::readFile(path, buffer, ReportError);
    pages.clear();
    glyphs.clear();
    height = 0;
    replaced();
    if (buffer.empty())
        return;

    TextReader reader{*this, path::extractFolder(path)};
    std::string_view text(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\0' && text[end] != '\n' && text[end] != '\r')
            ++end;
        if (end > start)
            reader.line(text.substr(start, end - start));
        start = end + 1;
    }
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const VekGlyph& a, const VekGlyph& b) { return a.id < b.id; });
}

}  // namespace engine
